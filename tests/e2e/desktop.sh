# A private desktop for driving the real program from outside: an X server on
# a display nobody else has (it picks the number itself), a window manager
# for the title bars, and the screen readers' bus. Sourced; run it inside a
# session bus of its own (dbus-run-session).

# start_desktop FOLDER WIDTHxHEIGHT: sets DISPLAY and adds every process it
# starts to PIDS, for the caller to end.
start_desktop() {
    local folder=$1 size=$2
    # The server says its display number once it takes clients; until then
    # the read waits, and it ends empty if the server dies first.
    mkfifo "$folder/display"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$folder/display" >/dev/null 2>&1 &
    PIDS+=($!)
    local number=
    read -r number <"$folder/display" || true
    [[ -n $number ]] || { echo "the X server did not start" >&2; return 1; }
    export DISPLAY=:$number
    openbox >/dev/null 2>&1 &
    PIDS+=($!)
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    PIDS+=($!)
    # The window manager is up once it has put its check window on the root.
    # Under load that can take long; a minute means it will not come.
    local deadline=$((SECONDS + 60))
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        ((SECONDS <= deadline)) || { echo "the window manager did not start" >&2; return 1; }
        sleep 0.1
    done
}
