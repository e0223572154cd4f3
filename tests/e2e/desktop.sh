# A private desktop for driving the real program from outside: an X server on
# a display nobody else has (it picks the number itself), a window manager
# for the title bars, and the screen readers' bus. Sourced; run it inside a
# session bus of its own (dbus-run-session).

# start_desktop FOLDER WIDTHxHEIGHT: sets DISPLAY and adds every process it
# starts to PIDS, for the caller to end.
start_desktop() {
    local folder=$1 size=$2
    source "$(dirname "${BASH_SOURCE[0]}")/../xserver.sh"
    start_x_server "$folder" "${size}x24" || return 1
    PIDS+=("$XVFB_PID")
    # Its cache folder is the test's own: two window managers must not share one.
    XDG_CACHE_HOME=$folder/cache openbox >"$folder/openbox.log" 2>&1 &
    local wm=$!
    PIDS+=($wm)
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    PIDS+=($!)
    # The window manager is up once it has put its check window on the root.
    # Under load that can take long; a minute means it will not come.
    local deadline=$((SECONDS + 60))
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        if ((SECONDS > deadline)) || ! kill -0 "$wm" 2>/dev/null; then
            echo "the window manager did not start:" >&2
            cat "$folder/openbox.log" >&2
            return 1
        fi
        sleep 0.1
    done
}
