#!/usr/bin/env bash
# Quit while a sound is opened or plays, in the real program: Ctrl+Q while
# the sound's file hangs on a share ends the program at once; Ctrl+Q while
# it plays ends it at the sound's end. Each time the program exits with
# status 0, not a signal, and the settings are written. Run with an audio
# server of its own (with-pulse.sh); the tests' FUSE file system, given as
# the second argument, stands in for the hung share.
source "$(dirname "$0")/lib.sh"
HUNGFS=${2:-}
M='The Trawler v1.5'
mkdir -p "$XDG_CONFIG_HOME/trawler" "$WORK/sounds"
settings=$XDG_CONFIG_HOME/trawler/TRAWLER.INI
write_settings() {
    printf '%s\r\n' /usr/bin/true /usr/bin/true /usr/bin/true '*.*' "$DRIVE" "$WORK" ' 0 ' >"$settings"
}

# Starts the program on a file, highlighted, and waits for the file list to
# take the keys.
start_on() {
    write_settings
    "$TRAWLER" "$1" >"$WORK/trawler.log" 2>&1 &
    RUNNING=$!
    PIDS+=("$RUNNING")
    main=$(window "$M" 20)
    xdotool windowactivate --sync "$main"
    local deadline=$((SECONDS + 10))
    until [[ $(atspi focused "$M" 2>/dev/null) == *"$(basename "$1")"* ||
        $(atspi selected "$M" Files 2>/dev/null) == "$(basename "$1")" ]]; do
        ((SECONDS < deadline)) || fail "the file list does not hold $(basename "$1")"
        sleep 0.1
    done
}

# The program's exit: status 0, and the settings written by its Quit.
ended_well() {
    local status=0
    wait "$RUNNING" || status=$?
    ((status == 0)) || fail "$1: the program ended with status $status: $(cat "$WORK/trawler.log")"
    [[ $(grep -c . "$settings") == 7 && $(sed -n 6p "$settings") == "$(dirname "$2")"$'\r' ]] ||
        fail "$1: the settings were not written: $(cat -A "$settings")"
}

# A sound that plays for three seconds: Ctrl+Q meanwhile is kept for its end.
sox -q -n -b 16 "$WORK/sounds/tone.wav" synth 3 sine 440 2>/dev/null
start_on "$WORK/sounds/tone.wav"
xdotool key Return
deadline=$((SECONDS + 10))
until [[ -n $(pactl list short sink-inputs 2>/dev/null) ]]; do
    ((SECONDS < deadline)) || fail "the sound never played"
    sleep 0.05
done
xdotool key ctrl+q
xdotool search --onlyvisible --name "$(exact_title "$M")" >/dev/null ||
    fail "Quit did not wait for the sound's end"
gone "$M" 15
ended_well "Quit while the sound plays" "$WORK/sounds/tone.wav"
[[ -z $(pactl list short sink-inputs 2>/dev/null) ]] || fail "the sound plays on after the end"

# A sound whose file hangs: Ctrl+Q ends the program at once.
if [[ -z $HUNGFS || ! -w /dev/fuse ]] || ! command -v fusermount3 >/dev/null; then
    echo "SKIP: no FUSE here (or the tests' file system was not built): the hung half is not run"
    exit 0
fi
mnt=$WORK/mnt
mkdir -p "$mnt"
mkfifo "$WORK/control"
"$HUNGFS" "$mnt" <"$WORK/control" >"$WORK/hungfs.out" 2>&1 &
PIDS+=($!)
exec 3>"$WORK/control"
deadline=$((SECONDS + 10))
until [[ $(stat -c %d "$mnt") != $(stat -c %d "$WORK") ]]; do
    ((SECONDS < deadline)) || fail "the FUSE file system did not mount"
    sleep 0.1
done
echo release >&3
start_on "$mnt/hung/c.wav"
echo hang >&3
deadline=$((SECONDS + 10))
until grep -q ok "$WORK/hungfs.out"; do
    ((SECONDS < deadline)) || fail "the FUSE file system did not hang again"
    sleep 0.05
done
# A double-click of the mouse, as the user gives it: the list's own
# double-click handler must not run a loop of its own.
read -r x y < <(atspi where "$M" Files c.wav)
xdotool mousemove --sync "$x" "$y" click --repeat 2 --delay 80 1
xdotool key ctrl+q
gone "$M" 3
echo release >&3
ended_well "Quit while the sound's file hangs" "$mnt/hung/c.wav"
exec 3>&-
echo "quit while playing: both ended well"
