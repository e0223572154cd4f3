# A private X server for one test, shared by the suites' wrapper and the
# end-to-end desktop. Sourced.
#
# start_x_server FOLDER WIDTHxHEIGHTxDEPTH: starts Xvfb, exports DISPLAY and
# XVFB_PID once a client can really connect. The display number is drawn at
# random from thousands rather than taken as the lowest free one: a server
# of another test that is shutting down on a number could otherwise take
# the socket of a new one on the same number with it. A number in use, or a
# server that cannot be reached, is given up and another drawn. The server
# does not reset when its last client goes (-noreset): the probe that
# checks it is reachable would otherwise leave it resetting, and refusing
# connections, just when the test's own first client comes.
start_x_server() {
    local folder=$1 screen=$2 attempt number deadline
    for attempt in 1 2 3 4 5 6 7 8; do
        rm -f "$folder/x-ready"
        mkfifo "$folder/x-ready"
        Xvfb ":$((1000 + RANDOM % 30000))" -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset \
            3>"$folder/x-ready" \
            >"$folder/xvfb.log" 2>&1 &
        XVFB_PID=$!
        # The read waits for the number, and ends empty if the server dies first.
        number=
        read -r number <"$folder/x-ready" || true
        if [[ -n $number ]]; then
            deadline=$((SECONDS + 10))
            until xdpyinfo -display ":$number" >/dev/null 2>&1; do
                kill -0 "$XVFB_PID" 2>/dev/null && ((SECONDS <= deadline)) || break
                sleep 0.05
            done
            if xdpyinfo -display ":$number" >/dev/null 2>&1; then
                export DISPLAY=:$number XVFB_PID
                return 0
            fi
        fi
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        echo "X server attempt $attempt failed; trying again" >&2
    done
    echo "the X server did not start:" >&2
    cat "$folder/xvfb.log" >&2
    return 1
}
