#!/usr/bin/env bash
# Runs a command as on a screen reader's desktop: on a session bus of its
# own (so no two suites share one), with the accessibility bus started on it
# and the toolkit's bridge to it switched on.
set -euo pipefail
if [[ -z ${TRAWLER_OWN_BUS:-} ]]; then
    export TRAWLER_OWN_BUS=1
    exec dbus-run-session -- bash "$0" "$@"
fi
# The call starts the accessibility bus and returns once it answers.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
exec "$@"
