#!/usr/bin/env bash
# Wayland, where a program cannot place its own windows: under a headless
# Weston the program starts natively and opens its windows (read over
# AT-SPI); with both Wayland and X there it asks for X (XWayland), so its
# windows keep their places; an explicit QT_QPA_PLATFORM is kept either way.
source "$(dirname "$0")/lib.sh"

command -v weston >/dev/null || fail "weston is not installed"
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
weston --backend=headless-backend.so --socket=trawler-wl --width=1024 --height=768 \
    >"$WORK/weston.log" 2>&1 &
PIDS+=($!)
deadline=$((SECONDS + 30))
until [[ -S $XDG_RUNTIME_DIR/trawler-wl ]] || ((SECONDS > deadline)); do sleep 0.1; done
[[ -S $XDG_RUNTIME_DIR/trawler-wl ]] || { cat "$WORK/weston.log" >&2; fail "weston did not start"; }

home=$WORK/home
mkdir -p "$home/docs" "$XDG_CONFIG_HOME/trawler"
touch "$home/docs/letter.txt"
printf '%s\r\n' /usr/bin/true /usr/bin/true /usr/bin/true '*.*' "$DRIVE" "$home/docs" ' 0 ' \
    >"$XDG_CONFIG_HOME/trawler/TRAWLER.INI"

# Starts the program with the given environment; its platform goes to a log
# of this run's own, so that no run can read what an earlier one wrote.
RUNS=0
run() {
    LOG=$WORK/trawler-$((++RUNS)).log
    : >"$LOG"
    (cd "$home" && exec env QT_LOGGING_RULES='qt.qpa.plugin=true' "$@" "$TRAWLER") \
        >>"$LOG" 2>&1 &
    RUNNING=$!
    PIDS+=("$RUNNING")
}
platform_used() {
    local deadline=$((SECONDS + 30))
    until grep -o 'Successfully loaded Qt platform plugin "[a-z-]*"' "$LOG"; do
        ((SECONDS <= deadline)) || { cat "$LOG" >&2; fail "no platform was loaded"; }
        sleep 0.1
    done
}
stop() {
    kill "$RUNNING" 2>/dev/null || true
    wait "$RUNNING" 2>/dev/null || true
}

# Wayland alone: native, and its windows open and read.
run env -u DISPLAY WAYLAND_DISPLAY=trawler-wl
[[ $(platform_used) == *'"wayland"' ]] || fail "not on Wayland: $(platform_used)"
atspi tree >/dev/null
/usr/bin/python3 "$E2E/atspi.py" text 'The Trawler v1.5' 'letter.txt' >/dev/null ||
    fail "the main window did not open on Wayland"
stop

# Both: X is asked for.
run env WAYLAND_DISPLAY=trawler-wl
[[ $(platform_used) == *'"xcb"' ]] || fail "with both, not on X: $(platform_used)"
window 'The Trawler v1.5' 15 >/dev/null
stop

# Both, and the user chose Wayland: kept.
run env WAYLAND_DISPLAY=trawler-wl QT_QPA_PLATFORM=wayland
[[ $(platform_used) == *'"wayland"' ]] || fail "QT_QPA_PLATFORM=wayland was not kept"
stop
echo "wayland: native under weston with its windows open; X preferred when both are there; QT_QPA_PLATFORM kept"
