#!/usr/bin/env bash
# What a screen reader user hears, heard from Orca itself: its debug log
# holds a line for each utterance. The menus' toggles and submenus, the
# count at a search's end, each key spoken soon with ten thousand files
# listed (the times are printed), a folder opened read alone, Escape and
# Enter in the dialogs, each spoken as a dialog, the context menu and
# Backspace.
source "$(dirname "$0")/lib.sh"

# Orca will not start beside another of the same user.
if pgrep -u "$(id -u)" -x orca >/dev/null; then
    echo "SKIP: another Orca of this user is running; this test starts its own"
    exit 77
fi

home=$WORK/home
mkdir -p "$home/docs" "$XDG_CONFIG_HOME/trawler"
/usr/bin/python3 -c "
for i in range(10000):
    open('$home/docs/f%05d.txt' % i, 'w').close()"
touch "$home/docs/odd.zzz"
printf '%s\r\n' /usr/bin/true /usr/bin/true /usr/bin/true '*.*' "$DRIVE" "$home/docs" ' 0 ' \
    >"$XDG_CONFIG_HOME/trawler/TRAWLER.INI"
(cd "$home" && exec "$TRAWLER") >"$WORK/trawler.log" 2>&1 &
PIDS+=($!)
main=$(window 'The Trawler v1.5' 15)

LOG=$WORK/orca.log
export XDG_DATA_HOME=$WORK/data
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH=$E2E/orca/nospeech /usr/bin/python3 "$E2E/orca/start_orca.py" \
    --debug-file "$LOG" -u "$WORK/orca-settings" >"$WORK/orca.out" 2>&1 &
orca=$!
PIDS+=($orca)

# Waits for Orca to speak a line matching $1 after line $2 of its log.
wait_heard() {
    local deadline=$((SECONDS + 60))
    until heard=$(/usr/bin/python3 "$E2E/orca/heard.py" "$LOG" "$2" "$1" 2>/dev/null); do
        if ((SECONDS > deadline)); then
            grep -o "SPEECH OUTPUT: .*" "$LOG" | tail -n 15 >&2
            local kept
            kept=$(mktemp "${TMPDIR:-/tmp}/orca-log-XXXXXX.txt") && cp "$LOG" "$kept" &&
                echo "Orca's log at the failure: $kept" >&2
            fail "Orca did not say /$1/"
        fi
        sleep 0.1
    done
}
# Presses the key $1. A chord's modifier is held until Orca has heard it:
# the toolkit hands each key to the screen reader before it acts on it,
# and a chord pressed and let go at once can reach the program in pieces.
press() {
    if [[ $1 != *+* ]]; then
        xdotool key "$1"
        return
    fi
    local modifier=${1%%+*} from
    from=$(wc -l <"$LOG")
    xdotool keydown "$modifier"
    wait_heard "^(left |right )?${modifier/ctrl/control} $" "$from"
    xdotool key "${1#*+}"
    xdotool keyup "$modifier"
}
# Presses $1, then waits for Orca to say $2; prints what it said and when.
said_from=0
say_after() {
    said_from=$(wc -l <"$LOG")
    press "$1"
    wait_heard "$2" "$said_from"
    printf '  %-10s %s\n' "$1" "$heard"
}
# Waits until the window titled $1 is the active one, with a control of it
# focused: a key pressed before then would go elsewhere.
focus_in() {
    local deadline=$((SECONDS + 30))
    until atspi focused "$1" >/dev/null 2>&1; do
        ((SECONDS <= deadline)) || fail "no control of '$1' has the focus"
        sleep 0.1
    done
}
# Fails if Orca said something matching $1 since the last key of say_after.
not_said() {
    if tail -n +"$((said_from + 1))" "$LOG" | grep -o "SPEECH OUTPUT: '.*" | grep -qE -- "$1"; then
        tail -n +"$((said_from + 1))" "$LOG" | grep -o "SPEECH OUTPUT: '.*" >&2
        fail "Orca said /$1/ there"
    fi
}

deadline=$((SECONDS + 60))
until grep -q "SPEECH OUTPUT: 'Screen reader on.'" "$LOG" 2>/dev/null; do
    if ! kill -0 "$orca" 2>/dev/null && grep -q "Another screen reader" "$WORK/orca.out"; then
        echo "SKIP: another Orca of this user started meanwhile; this test starts its own"
        exit 77
    fi
    ((SECONDS <= deadline)) || { cat "$WORK/orca.out" >&2; fail "Orca did not start"; }
    sleep 0.1
done
xdotool windowactivate --sync "$main"
wait_heard "^The Trawler v1.5 frame" 0
focus_in 'The Trawler v1.5'

echo "the menu:"
say_after alt+o "^Setup"
say_after Down "^Full Search"
# An entry that opens a submenu says so; a toggle says whether it is ticked.
say_after Down "^View collapsed"
say_after Right "^Hidden Files check box not checked"
xdotool key Escape # the submenu closes in silence
say_after Escape "^Options"
say_after Escape "combo box|list|text"

echo "the search, from key to speech:"
say_after ctrl+f "^The Trawler - Full Search dialog"
focus_in 'The Trawler - Full Search'
say_after Tab "^Exit push button"
say_after Tab "^Search Criteria"
# A folder opened in the folder list is read alone, not the whole window again.
say_after Tab "^Directories"
# It starts at the program's folder, the home folder it was started in.
say_after Down "^docs"
say_after Return "^notification docs, open folder"
not_said "dialog"
say_after Up "^home"
say_after Return "^notification home, open folder"
not_said "dialog"
say_after shift+Tab "^Search Criteria"
# Tab selected the box's text: what is typed replaces it. Orca is let catch
# up with the typing first: with over a hundred events waiting, it drops
# what does not come from the focus, an announcement among them.
from=$(wc -l <"$LOG")
xdotool type --delay 2 '*.txt'
wait_heard "^Selection deleted" "$from"
# The count, once the search has ended, wherever the focus is.
say_after Return "^notification Files Found: 10000\.?$"
# Each key with the ten thousand files listed: the times are printed.
say_after Tab "^Exit push button"
say_after Tab "^Files Found"
say_after End "f09999\.txt"
say_after Home "f00000\.txt"
say_after Tab "^Reset push button"
say_after alt+x "^The Trawler v1.5 frame"
gone 'The Trawler - Full Search'
focus_in 'The Trawler v1.5'

echo "the dialogs:"
# Setup: Escape cancels it, Enter on a focused button presses it.
say_after alt+o "^Setup"
say_after Return "^SETUP dialog"
focus_in SETUP
say_after Escape "^The Trawler v1.5 frame"
gone SETUP
focus_in 'The Trawler v1.5'
press alt+o
wait_heard "^Setup" "$(($(wc -l <"$LOG") - 1))"
say_after Return "^SETUP dialog"
focus_in SETUP
# A picker is spoken as a dialog, and Escape leaves it.
for field in "Text Editor" Archiver "Ok push button"; do say_after Tab "^$field"; done
say_after Tab "^Browse for the Graphics Browser"
say_after space "^Graphics Viewer Browse dialog"
focus_in 'Graphics Viewer Browse'
say_after Escape "^SETUP dialog"
gone 'Graphics Viewer Browse'
focus_in SETUP
# ... and Enter on its Cancel button.
say_after space "^Graphics Viewer Browse dialog"
focus_in 'Graphics Viewer Browse'
say_after shift+Tab "^Cancel push button"
say_after Return "^SETUP dialog"
gone 'Graphics Viewer Browse'
focus_in SETUP
say_after shift+Tab "^Ok push button"
say_after Return "^The Trawler v1.5 frame"
gone SETUP
focus_in 'The Trawler v1.5'
# About: opened with the focus on OK, which Enter presses.
say_after alt+a "^OK push button"
focus_in About
say_after Return "^The Trawler v1.5 frame"
gone About
focus_in 'The Trawler v1.5'
# The question, for a file of no type of the program's: Escape cancels it,
# Enter presses the button with the focus.
from=$(wc -l <"$LOG")
before=
for _ in $(seq 6); do
    [[ $(atspi focused 'The Trawler v1.5') == 'list: Files' ]] && break
    from=$(wc -l <"$LOG")
    xdotool key Tab
    deadline=$((SECONDS + 10))
    while focus=$(atspi focused 'The Trawler v1.5') && [[ $focus == "$before" ]]; do
        ((SECONDS <= deadline)) || break
    done
    before=$focus
done
wait_heard "^Files\.$" "$from"
say_after End "odd\.zzz"
say_after Return "^View\? dialog"
focus_in 'View?'
say_after Escape "^The Trawler v1.5 frame"
gone 'View?'
focus_in 'The Trawler v1.5'
say_after Return "^View\? dialog"
focus_in 'View?'
# Its Text Editor button asks first whether to go on; Escape says no.
say_after Return "^alert WARNING"
focus_in WARNING
say_after Escape "^The Trawler v1.5 frame"
gone 'View?'
focus_in 'The Trawler v1.5'

echo "the file list:"
# The context menu, opened from the keyboard, says its first entry.
say_after shift+F10 "^Open"
xdotool key Escape
deadline=$((SECONDS + 10))
until [[ $(atspi focused 'The Trawler v1.5') == 'list: Files' ]]; do
    ((SECONDS <= deadline)) || fail "Escape does not close the context menu"
done
# Backspace opens the folder above, where the focus stays: it is announced.
say_after BackSpace "^notification $home\.?$"
echo "Orca: the menus' toggles and submenus, the search's count at its end, each key spoken with 10,000 files listed, a folder opened read alone, Escape and Enter in each dialog, the context menu and Backspace"
