#!/usr/bin/env bash
# What a screen reader hears from the running program over AT-SPI: every
# control by its name, the status line, the count and the found files; and
# that the keyboard alone reaches every control of the main window.
source "$(dirname "$0")/lib.sh"

home=$WORK/home
mkdir -p "$home/docs" "$XDG_CONFIG_HOME/trawler"
touch "$home/docs/letter.txt" "$home/docs/notes.txt" "$home/docs/song.wav"
printf '%s\r\n' /usr/bin/true /usr/bin/true /usr/bin/true '*.*' "$DRIVE" "$home/docs" ' 0 ' \
    >"$XDG_CONFIG_HOME/trawler/TRAWLER.INI"
(cd "$home" && exec "$TRAWLER") >"$WORK/trawler.log" 2>&1 &
PIDS+=($!)
main=$(window 'The Trawler v1.5' 15)
W='The Trawler v1.5'

atspi tree >"$WORK/tree"
# A line of what the reader hears, whatever its depth.
expect() {
    sed 's/^ *//' "$WORK/tree" | grep -qxF -- "$1" || { cat "$WORK/tree" >&2; fail "a screen reader does not hear: $1"; }
}
expect "text: 'Pattern'"
expect "list: 'Directories'"
expect "list: 'Files'"
expect "list item: 'letter.txt'"
expect "label: 'Double-Click on a file to View it.'"
[[ $(atspi label "$W" "$DRIVE") == Drives ]] || fail "the drive box is not labelled Drives"
[[ $(atspi label "$W" '*.*   - All Files') == "List Files by Type" ]] ||
    fail "the type box is not labelled"
for name in 'Pattern:' 'Drives:' 'List Files by Type:'; do expect "label: '$name'"; done

# The keyboard alone: Tab goes round every control of the window.
xdotool windowactivate --sync "$main"
declare -A reached=()
focus=$(atspi focused "$W")
for _ in $(seq 8); do
    xdotool key Tab
    # The focus has moved on once the reader hears another control.
    deadline=$((SECONDS + 10))
    while next=$(atspi focused "$W") && [[ $next == "$focus" ]]; do
        ((SECONDS <= deadline)) || fail "Tab did not move the focus from $focus"
    done
    focus=$next
    reached["$focus"]=1
done
for control in 'text: Pattern' 'list: Directories' 'list: Files' "combo box: $DRIVE" \
    'combo box: *.*   - All Files'; do
    [[ -n ${reached[$control]:-} ]] || fail "Tab never reaches $control (reached: ${!reached[*]})"
done

# The search: its controls, the count and what it found.
open_menu alt+o
xdotool key f
S='The Trawler - Full Search'
window "$S" 10 >/dev/null
atspi tree >"$WORK/tree"
expect "text: 'Search Criteria'"
expect "push button: 'Search'"
[[ $(atspi label "$S" "$DRIVE") == Drives ]] || fail "the search's drive box is not labelled Drives"
click_on "$S" 'Search Criteria'
xdotool key ctrl+a
xdotool type --delay 2 '*.txt'
# The search starts at the main window's folder.
click_on "$S" Search
atspi text "$S" 'Files Found: 2' >/dev/null || { atspi tree >&2; fail "the count is not read as 'Files Found: 2'"; }
atspi tree >"$WORK/tree"
# Each found file is one list item, read as its path: no header, no cells.
expect "list: 'Files Found'"
expect "list item: '$home/docs/letter.txt'"
expect "list item: '$home/docs/notes.txt'"
! grep -qE "^ *(table|column header|row header|table cell):" "$WORK/tree" ||
    { cat "$WORK/tree" >&2; fail "the found files are read as a table"; }
# The highlight, moved by the keyboard, is the item the reader is on.
click_on "$S" "$home/docs/letter.txt"
xdotool key End
deadline=$((SECONDS + 10))
until [[ $(atspi selected "$S" 'Files Found') == "$home/docs/notes.txt" ]]; do
    ((SECONDS <= deadline)) || fail "End in the found list is not heard as the last file"
done
echo "screen reader: every control named, status line, count and found files read as a list, Tab reaches every control"
