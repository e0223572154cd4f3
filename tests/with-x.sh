#!/usr/bin/env bash
# Runs one test on an X server of its own, so that suites run side by side
# never take focus or windows from each other. The server picks a free
# display number itself and says which once it is ready to take clients.
set -euo pipefail
dir=$(mktemp -d)
pid=
cleanup() {
    [[ -n $pid ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' INT TERM
mkfifo "$dir/ready"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/ready" >"$dir/xvfb.log" 2>&1 &
pid=$!
# Blocks until the server writes its number, or gives an end of file when it
# dies first.
number=
read -r number <"$dir/ready" || true
if [[ -z $number ]]; then
    echo "the X server did not start:" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
fi
export DISPLAY=:$number
unset WAYLAND_DISPLAY
status=0
"$@" || status=$?
exit "$status"
