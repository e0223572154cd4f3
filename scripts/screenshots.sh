#!/usr/bin/env bash
# Makes the search window's pictures in docs/ again: the program runs on a
# private X server with a window manager (for the title bars), over a small
# demonstration tree in /tmp/demo, and is driven with xdotool as a user would.
# Settings go to a temporary folder; the user's own are never touched.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target trawler

demo=/tmp/demo
if [[ -e $demo ]]; then
    echo "$demo exists already; move it away first" >&2
    exit 1
fi
work=$(mktemp -d)
pids=()
cleanup() {
    # The program first, the X server last.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work" "$demo"
}
trap cleanup EXIT

# The tree the pictures show.
mkdir -p "$demo"/{letters/2025,letters/2026,pictures/holiday,sounds,notes}
touch "$demo"/{readme.txt,notes.doc,config.ini,archive.zip,photo.gif,song.wav,intro.avi}
touch "$demo"/letters/{bank.txt,landlord.txt} "$demo"/letters/2025/{january.txt,march.txt}
touch "$demo"/letters/2026/{april.txt,june.txt,summary.doc}
touch "$demo"/pictures/{cat.jpg,dog.jpg} "$demo"/pictures/holiday/{beach.jpg,hills.jpg,todo.txt}
touch "$demo"/sounds/{bell.wav,birds.wav} "$demo"/notes/{shopping.txt,ideas.txt,plan.cpp}

# Settings that open the browser window straight away, at the demo tree.
mkdir -p "$work/config/trawler"
printf '%s\r\n' /usr/bin/display /usr/bin/gedit /usr/bin/file-roller '*.*' / "$demo" ' 0 ' \
    >"$work/config/trawler/TRAWLER.INI"

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)

(cd "$demo" && XDG_CONFIG_HOME="$work/config" exec "$root/build/default/trawler") &
pids+=($!)

# Waits for a window by its exact title (the splash shows for eight seconds).
window() {
    xdotool search --sync --onlyvisible --name "^$1\$" | head -1
}

# The window with its frame, as the window manager draws it.
shoot() {
    local id=$1 out=$2
    sleep 0.5
    local frame
    frame=$(xwininfo -id "$id" -children | awk '/Parent window id/ {print $4}')
    import -window "$frame" "$out"
    echo "wrote $out"
}

main=$(window 'The Trawler v1.5')
xdotool windowactivate --sync "$main"
xdotool key --window "$main" alt+o
sleep 0.3
xdotool key f
search=$(window 'The Trawler - Full Search')
xdotool windowmove --sync "$search" 300 60
shoot "$search" docs/search-criteria.png

# A pattern, then Enter: the default button searches.
xdotool key alt+c
xdotool type '*.txt'
xdotool key Return
sleep 1
shoot "$search" docs/search-results.png

# Mid-search: a tree of a hundred thousand folders, which takes a second or
# two, and the program paused while its window shows the search under way
# (the X server keeps the picture).
xdotool key Return # "Reset"
python3 - "$demo/archive" <<'PY'
import os, sys
root = sys.argv[1]
for d in range(400):
    for f in range(250):
        folder = os.path.join(root, "box%03d" % d, "part%03d" % f)
        os.makedirs(folder)
        open(os.path.join(folder, "item.dat"), "w").close()
PY
program=${pids[2]}
xdotool key alt+c
xdotool type '*.*'
xdotool key Return
sleep 0.5
kill -STOP "$program"
shoot "$search" docs/search-running.png
kill -CONT "$program"
