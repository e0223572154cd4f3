#!/usr/bin/env bash
# Runs one test on an X server of its own, so that suites run side by side
# never take focus or windows from each other.
set -euo pipefail
dir=$(mktemp -d)
XVFB_PID=
cleanup() {
    [[ -n $XVFB_PID ]] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' INT TERM
source "$(dirname "${BASH_SOURCE[0]}")/xserver.sh"
start_x_server "$dir" 1280x1024x24
# This server, whatever session the caller runs in (a Wayland desktop sets
# both of these).
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
status=0
"$@" || status=$?
exit "$status"
