#!/bin/sh
# Runs a test against a private PulseAudio daemon with a null sink: no
# system service, a runtime folder of its own, gone when the test ends.
set -eu
dir=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT INT TERM
export XDG_RUNTIME_DIR="$dir" HOME="$dir" PULSE_SERVER="unix:$dir/native"
# No session bus: two daemons on one bus (one autolaunched for the X display)
# would fight over the name org.PulseAudio1 when suites run side by side.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-bus"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --disable-shm=yes \
    --use-pid-file=no --log-target=stderr \
    --load="module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
    --load="module-null-sink sink_name=trawler_null" >"$dir/pulse.log" 2>&1 &
pid=$!
i=0
until pactl info >/dev/null 2>&1; do
    i=$((i + 1))
    if [ "$i" -gt 100 ]; then
        echo "PulseAudio did not start:" >&2
        cat "$dir/pulse.log" >&2
        exit 1
    fi
    sleep 0.1
done
"$@"
