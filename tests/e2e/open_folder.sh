#!/usr/bin/env bash
# Opened on a folder as a file manager's "Open With" opens it: the menu
# entry's own Exec line with a folder whose name is not UTF-8, then with a file; the windows'
# class is the menu entry's StartupWMClass; Ctrl+Q remembers the folder byte
# for byte; a path that names nothing opens no window.
source "$(dirname "$0")/lib.sh"

entry=$E2E/../../data/org.trawler.Trawler.desktop
home=$WORK/home
folder=$home/caf$'\xe9'
mkdir -p "$folder" "$home/notes" "$home/remembered" "$XDG_CONFIG_HOME/trawler"
touch "$folder/letter.txt" "$home/notes/a.txt" "$home/notes/plan.cpp" "$home/notes/z.txt"
printf '%s\r\n' /usr/bin/true /usr/bin/true /usr/bin/true '*.txt' "$DRIVE" "$home/remembered" ' 0 ' \
    >"$XDG_CONFIG_HOME/trawler/TRAWLER.INI"

# The Exec line as a file manager runs it: %f is the one path, as one word.
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[[ $exec_line == 'trawler %f' ]] || fail "the menu entry runs: $exec_line"
# It takes a folder, but claims no type: it must never become the default
# program for folders.
! grep -q '^MimeType=' "$entry" || fail "the menu entry claims a type: $(grep '^MimeType=' "$entry")"
run_entry() {
    local words
    read -ra words <<<"$exec_line"
    words[0]=$TRAWLER
    for i in "${!words[@]}"; do [[ ${words[i]} == %f ]] && words[i]=$1; done
    (cd "$home" && exec "${words[@]}") >"$WORK/trawler.log" 2>&1 &
    RUNNING=$!
    PIDS+=("$RUNNING")
}
M='The Trawler v1.5'

run_entry "$folder"
main=$(window "$M" 15)
[[ $(atspi selected "$M" Directories) == caf$'\uFFFD' ]] ||
    fail "the browser is not in the folder: $(atspi selected "$M" Directories)"
atspi text "$M" 'letter.txt' >/dev/null || fail "the folder's file is not listed"
class=$(xprop -id "$main" WM_CLASS | sed 's/.*= //')
wmclass=$(sed -n 's/^StartupWMClass=//p' "$entry")
[[ $class == "\"trawler\", \"$wmclass\"" ]] || fail "the window's class is $class, not $wmclass"
xdotool windowactivate --sync "$main" key ctrl+q
deadline=$((SECONDS + 10))
while kill -0 "$RUNNING" 2>/dev/null; do
    ((SECONDS <= deadline)) || fail "Ctrl+Q did not end the program"
    sleep 0.1
done
[[ $(sed -n 6p "$XDG_CONFIG_HOME/trawler/TRAWLER.INI") == "$folder"$'\r' ]] ||
    fail "Quit remembered: $(sed -n 6p "$XDG_CONFIG_HOME/trawler/TRAWLER.INI" | od -c)"

# A file: its folder, the file highlighted, the pattern widened to show it.
run_entry notes/plan.cpp
window "$M" 15 >/dev/null
deadline=$((SECONDS + 10))
until [[ $(atspi selected "$M" Files 2>/dev/null) == plan.cpp ]]; do
    ((SECONDS <= deadline)) || fail "plan.cpp is not highlighted: $(atspi tree)"
done
# The folder named is the program's current folder: a search starts there,
# not in the folder the program was started from.
xdotool windowactivate --sync "$(window "$M" 5)" key ctrl+f
S='The Trawler - Full Search'
window "$S" 15 >/dev/null
deadline=$((SECONDS + 10))
until [[ $(atspi selected "$S" Directories 2>/dev/null) == notes ]]; do
    ((SECONDS <= deadline)) ||
        fail "the search starts in $(atspi selected "$S" Directories), not in notes"
done
kill "$RUNNING"

# A path that names nothing: an error, and no window.
status=0
(cd "$home" && exec "$TRAWLER" no-such-folder) >"$WORK/missing.log" 2>&1 || status=$?
((status == 2)) || fail "a missing path gave status $status"
grep -q "cannot open 'no-such-folder'" "$WORK/missing.log" || fail "$(cat "$WORK/missing.log")"
# The path is taken by its own bytes, never by another argument that looks
# the same once decoded (here a folder that exists, given as a title).
mkdir "$home/nothing"$'\xe8'
status=0
(cd "$home" && exec "$TRAWLER" nothing$'\xe9' -title nothing$'\xe8') >"$WORK/alike.log" 2>&1 ||
    status=$?
((status == 2)) || fail "a missing path beside a look-alike gave status $status"
grep -q "cannot open 'nothing"$'\uFFFD'"'" "$WORK/alike.log" || fail "$(cat "$WORK/alike.log")"
echo "open folder: the menu entry's Exec line opens a folder (not UTF-8) and a file; the class matches; Ctrl+Q remembers it"
