#!/usr/bin/env bash
# A new user's first day, driven from outside: the splash, setup with typed
# paths, the browser, a double-click reaching the editor, a type pick, a full
# search with a double-click on what it found, Quit, the settings file byte
# for byte, and a second start that comes back where the first one ended.
source "$(dirname "$0")/lib.sh"

home=$WORK/home
mkdir -p "$home/notes/deep" "$home/pictures"
touch "$home/notes/a b.txt" "$home/notes/plan.cpp" "$home/notes/deep/found.txt" \
    "$home/pictures/cat.gif"
viewer=$WORK/bin/viewer editor=$WORK/bin/editor archiver=$WORK/bin/archiver
recorder "$viewer" "$WORK/viewer.args"
recorder "$editor" "$WORK/editor.args"
recorder "$archiver" "$WORK/archiver.args"

start() {
    (cd "$home" && exec "$TRAWLER") >"$WORK/trawler.log" 2>&1 &
    TRAWLER_PID=$!
    PIDS+=("$TRAWLER_PID")
}

# --- first start: no settings yet -----------------------------------------
start
window WELCOME 10 >/dev/null
started=$SECONDS
setup=$(window SETUP 15)
((SECONDS - started >= 6)) || fail "setup came before the splash's eight seconds"
gone WELCOME
for box in "Graphics Browser:$viewer" "Text Editor:$editor" "Archiver Program:$archiver"; do
    click_on SETUP "${box%%:*}"
    xdotool key ctrl+a
    xdotool type --delay 2 "${box#*:}"
done
click_on SETUP Ok
gone SETUP
main=$(window 'The Trawler v1.5' 10)

# --- the browser: into a folder, a double-click on a text file ------------
click_on 2 'The Trawler v1.5' Directories notes
click_on 2 'The Trawler v1.5' Files 'a b.txt'
[[ $(recorded "$WORK/editor.args") == "$home/notes/a b.txt" ]] ||
    fail "the editor got: $(cat "$WORK/editor.args")"

# --- a type pick: only C++ files, and the status line says so -------------
click_on 'The Trawler v1.5' '*.*   - All Files'
click_on 'The Trawler v1.5' '*.CPP - C++ Files'
atspi text 'The Trawler v1.5' 'Double-Click on the Text File to Edit.' >/dev/null ||
    fail "the status line did not change"
atspi tree >"$WORK/tree"
grep -q "list item: 'plan.cpp'" "$WORK/tree" || fail "plan.cpp is not listed"
if grep -q "list item: 'a b.txt'" "$WORK/tree"; then fail "the text file is still listed"; fi

# --- a full search from the menu, a double-click on what it found ---------
rm -f "$WORK/editor.args"
xdotool windowactivate --sync "$main"
open_menu alt+o
xdotool key f
window 'The Trawler - Full Search' 10 >/dev/null
click_on 'The Trawler - Full Search' 'Search Criteria'
xdotool key ctrl+a
xdotool type --delay 2 "found.txt"
xdotool key Return
atspi text 'The Trawler - Full Search' 'Files Found: 1' >/dev/null || fail "the count is not 1"
click_on 2 'The Trawler - Full Search' 'Files Found' "$home/notes/deep/found.txt"
[[ $(recorded "$WORK/editor.args") == "$home/notes/deep/found.txt" ]] ||
    fail "the editor got: $(cat "$WORK/editor.args")"
click_on 'The Trawler - Full Search' Exit
gone 'The Trawler - Full Search'

# --- Quit, and the settings as written ------------------------------------
xdotool windowactivate --sync "$main"
xdotool key alt+q
deadline=$((SECONDS + 10))
while kill -0 "$TRAWLER_PID" 2>/dev/null && ((SECONDS <= deadline)); do sleep 0.1; done
kill -0 "$TRAWLER_PID" 2>/dev/null && fail "the program is still running after Quit"
printf '%s\r\n' "$viewer" "$editor" "$archiver" '*.CPP' "$DRIVE" "$home/notes" ' 5 ' >"$WORK/expected.ini"
cmp "$XDG_CONFIG_HOME/trawler/TRAWLER.INI" "$WORK/expected.ini" || {
    od -c "$XDG_CONFIG_HOME/trawler/TRAWLER.INI" >&2
    fail "the settings file is not as expected"
}

# --- the second start comes back where the first ended ---------------------
start
window WELCOME 10 >/dev/null
window 'The Trawler v1.5' 15 >/dev/null
atspi text 'The Trawler v1.5' '*.CPP - C++ Files' >/dev/null || fail "the type entry was not restored"
atspi tree >"$WORK/tree"
grep -q "list item: 'plan.cpp'" "$WORK/tree" || fail "the folder was not restored"
grep -q "list item: 'deep'" "$WORK/tree" || fail "the folder list is not at notes"
echo "first run: splash, setup, browser, editor, type pick, search, quit, settings, restart: all as a user sees them"
