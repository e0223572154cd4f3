# The ground for a test of the real program from outside: a private X server
# with a window manager, a private session bus with the screen readers' bus
# on it, a private settings folder, and helpers that wait for windows by
# their titles. Sourced by each test; the program is "$TRAWLER".
set -euo pipefail

if [[ -z ${TRAWLER_E2E_SESSION:-} ]]; then
    # A session bus of our own, shared with no other test.
    export TRAWLER_E2E_SESSION=1
    exec dbus-run-session -- bash "$0" "$@"
fi

TRAWLER=$(realpath "$1")
E2E=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
WORK=$(mktemp -d)
# The drive the browser shows for the tests' folders: the mount point they
# lie on ("/", or "/tmp" where /tmp is a volume of its own).
DRIVE=$(stat -c %m "$WORK")
export XDG_CONFIG_HOME=$WORK/config
export XDG_CACHE_HOME=$WORK/cache
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
PIDS=()

finish() {
    local status=$?
    if ((status != 0)) && [[ -n ${DISPLAY:-} ]]; then
        # A name of its own: runs side by side must not overwrite each other's.
        local shot
        shot=$(mktemp "${TMPDIR:-/tmp}/$(basename "$0" .sh)-failed-XXXXXX.png") &&
            import -window root "$shot" 2>/dev/null &&
            echo "screen at the failure: $shot" >&2
    fi
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do kill "${PIDS[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$WORK"
    exit "$status"
}
trap finish EXIT

source "$E2E/desktop.sh"
start_desktop "$WORK" 1024x768

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A title as a pattern that matches it exactly ("View?" holds a "?").
exact_title() {
    printf '^%s$' "$(sed 's/[][\.*^$?+(){}|]/\\&/g' <<<"$1")"
}

# The id of the visible window titled exactly $1, waiting up to $2 seconds.
window() {
    local title limit=${2:-10} id
    title=$(exact_title "$1")
    local deadline=$((SECONDS + limit))
    while ((SECONDS <= deadline)); do
        id=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -1 || true)
        [[ -n $id ]] && { echo "$id"; return 0; }
        sleep 0.1
    done
    fail "no window titled '$title' within $limit s"
}

# Waits until no visible window has the title $1.
gone() {
    local deadline=$((SECONDS + ${2:-10}))
    while ((SECONDS <= deadline)); do
        xdotool search --onlyvisible --name "$(exact_title "$1")" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "window '$1' is still there"
}

# The program's windows as a screen reader reads them.
atspi() {
    /usr/bin/python3 "$E2E/atspi.py" "$@"
}

# Clicks (or with "2", double-clicks) the control a screen reader knows by
# these names, inside the window titled $1.
click_on() {
    local clicks=1
    if [[ $1 == 2 ]]; then clicks=2; shift; fi
    local at
    at=$(atspi where "$@") || fail "cannot find $*"
    # shellcheck disable=SC2086
    xdotool mousemove --sync $at click --repeat "$clicks" --delay 80 1
}

# The program's windows on the screen, menus and other pop-ups included.
shown_windows() {
    xdotool search --onlyvisible --classname '^trawler$' 2>/dev/null | sort || true
}

# Presses $1 (a menu's key, or "click 3" for the right button), then waits
# until the menu it opens is on the screen.
open_menu() {
    local before deadline=$((SECONDS + 10))
    before=$(shown_windows)
    # shellcheck disable=SC2086
    if [[ $1 == click* ]]; then xdotool $1; else xdotool key "$1"; fi
    # A window that was not there before (a tooltip may go as the menu comes).
    until comm -13 <(echo "$before") <(shown_windows) | grep -q .; do
        ((SECONDS <= deadline)) || fail "no menu opened after $1"
        sleep 0.05
    done
}

# A helper program that records its arguments, one a line, in $2.
recorder() {
    mkdir -p "$(dirname "$1")"
    cat >"$1" <<SCRIPT
#!/bin/sh
: > "$2.tmp"
for a in "\$@"; do printf '%s\n' "\$a" >> "$2.tmp"; done
mv "$2.tmp" "$2"
SCRIPT
    chmod +x "$1"
}

# Waits for a recorder's file, then prints it.
recorded() {
    local deadline=$((SECONDS + 10))
    while [[ ! -e $1 ]] && ((SECONDS <= deadline)); do sleep 0.1; done
    [[ -e $1 ]] || fail "the helper did not run ($1)"
    cat "$1"
}
