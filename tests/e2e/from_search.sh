#!/usr/bin/env bash
# From a found file to its folder, as a user goes: the tooltip says what a
# double-click will do, the right-click menu's "Show in Browser" lands the
# browser on the file, and the file dragged onto the browser opens.
source "$(dirname "$0")/lib.sh"

home=$WORK/home
mkdir -p "$home/letters/2026" "$home/notes" "$XDG_CONFIG_HOME/trawler"
touch "$home/letters/2026/april.txt" "$home/notes/plan.cpp" "$home/notes/ideas.txt"
editor=$WORK/bin/editor
recorder "$editor" "$WORK/editor.args"
printf '%s\r\n' /usr/bin/true "$editor" /usr/bin/true '*.cpp' "$DRIVE" "$home/notes" ' 0 ' \
    >"$XDG_CONFIG_HOME/trawler/TRAWLER.INI"
(cd "$home" && exec "$TRAWLER") >"$WORK/trawler.log" 2>&1 &
PIDS+=($!)
M='The Trawler v1.5' S='The Trawler - Full Search'
main=$(window "$M" 15)
xdotool windowactivate --sync "$main"
open_menu alt+o
xdotool key f
search=$(window "$S" 10)
xdotool windowmove --sync "$search" 420 40
click_on "$S" 'Search Criteria'
xdotool key ctrl+a
xdotool type --delay 2 '*.txt'
click_on 2 "$S" Directories home
click_on "$S" Search
atspi text "$S" 'Files Found: 2' >/dev/null || fail "the search did not find the two letters"
april=$home/letters/2026/april.txt

# Before a double-click: what it will do.
read -r ax ay < <(atspi where "$S" 'Files Found' "$april")
xdotool mousemove --sync "$ax" "$ay" mousemove --sync "$((ax + 2))" "$((ay + 1))"
tip=
deadline=$((SECONDS + 10))
until [[ -n $tip ]] || ((SECONDS > deadline)); do
    tip=$(atspi tree | grep -o "tool tip: 'Opens in [^']*'" || true)
done
[[ $tip == "tool tip: 'Opens in $editor'" ]] || fail "the tooltip says: ${tip:-nothing}"

# The right-click menu: Show in Browser.
open_menu 'click 3'
xdotool key b
deadline=$((SECONDS + 10))
until [[ $(atspi selected "$M" Files 2>/dev/null) == april.txt ]]; do
    ((SECONDS <= deadline)) || fail "the browser does not show april.txt: $(atspi tree)"
done
atspi selected "$M" Directories | grep -qx 2026 || fail "the browser is not in the letters' folder"
[[ $(xdotool getactivewindow) == "$main" ]] || fail "the browser did not come forward"

# A drag from the found files onto the browser opens the file.
xdotool windowactivate --sync "$search"
read -r ix iy < <(atspi where "$S" 'Files Found' "$home/notes/ideas.txt")
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove "$ix" "$iy" mousedown 1
# The hand moves in steps, as a person's does, each one arrived before the next.
for step in 1 2 3 4 5 6; do
    xdotool mousemove --sync "$((ix + (X + WIDTH / 2 - ix) * step / 6))" "$((iy + (Y + HEIGHT / 2 - iy) * step / 6))"
done
xdotool mouseup 1
[[ $(recorded "$WORK/editor.args") == "$home/notes/ideas.txt" ]] ||
    fail "the drop opened: $(cat "$WORK/editor.args")"
echo "from the search: tooltip, Show in Browser and a drag onto the browser, as a user does them"
