#!/usr/bin/env bash
# Makes every window's picture in docs/ again: the program runs on a private
# X server with a window manager (for the title bars) and a screen readers'
# bus (to find its controls), over a small demonstration tree in /tmp/demo,
# and is driven with xdotool as a user would: the splash, the browser with
# its menu and a tooltip, the question, setup and a helper picker, the About
# box, the search before, during and after a search with a found file's
# menu, and the browser at scale 2 (a 4K screen).
# Settings go to a temporary folder; the user's own are never touched.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [[ -z ${TRAWLER_SHOTS_SESSION:-} ]]; then
    scripts/install-deps.sh
    cmake --preset default >/dev/null
    cmake --build --preset default --target trawler
    export TRAWLER_SHOTS_SESSION=1
    exec dbus-run-session -- bash "$0" "$@"
fi

demo=/tmp/demo
if [[ -e $demo ]]; then
    echo "$demo exists already; move it away first" >&2
    exit 1
fi
work=$(mktemp -d)
PIDS=()
cleanup() {
    # The program first, the X server last.
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do kill "${PIDS[i]}" 2>/dev/null || true; done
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

# Settings that open the browser window after the splash, at the demo tree.
mkdir -p "$work/config/trawler"
printf '%s\r\n' /usr/bin/display /usr/bin/gedit /usr/bin/file-roller '*.*' / "$demo" ' 0 ' \
    >"$work/config/trawler/TRAWLER.INI"
export XDG_CONFIG_HOME=$work/config QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

source "$root/tests/e2e/desktop.sh"
start_desktop "$work" 800x600

start() {
    (cd "$demo" && exec env "$@" "$root/build/default/trawler") >/dev/null 2>&1 &
    program=$!
    PIDS+=("$program")
}

# Waits for a window by its exact title (the splash shows for eight seconds).
window() {
    local exact
    exact=$(sed 's/[][\.*^$?+(){}|]/\\&/g' <<<"$1")
    xdotool search --sync --onlyvisible --name "^$exact\$" | head -1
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

# A part of the screen: width, height, left and top.
shoot_area() {
    sleep 0.5
    import -window root -crop "$1x$2+$3+$4" +repage "$5"
    echo "wrote $5"
}

# The screen centre of a control, by the names a screen reader knows.
where() {
    /usr/bin/python3 "$root/tests/e2e/atspi.py" where "$@"
}

start
splash=$(window WELCOME)
shoot "$splash" docs/intro.png
main=$(window 'The Trawler v1.5')
xdotool windowmove --sync "$main" 60 60
xdotool windowactivate --sync "$main"
shoot "$main" docs/main.png

# The Options menu, open over the window.
xdotool key alt+o
eval "$(xdotool getwindowgeometry --shell "$main")"
shoot_area "$((WIDTH + 20))" "$((HEIGHT + 55))" "$((X - 10))" "$((Y - 45))" docs/menu.png
xdotool key Escape Escape

# What a double-click on a file will do, said before it is done.
read -r fx fy < <(where 'The Trawler v1.5' Files photo.gif)
xdotool mousemove "$fx" "$fy"
sleep 0.3
xdotool mousemove "$((fx + 2))" "$((fy + 1))"
sleep 1.5
shoot_area 300 70 "$((fx - 60))" "$((fy - 30))" docs/tooltip.png

# The question, for a type no helper is set up for.
read -r qx qy < <(where 'The Trawler v1.5' Files notes.doc)
xdotool mousemove "$qx" "$qy" click --repeat 2 --delay 80 1
question=$(window 'View?')
shoot "$question" docs/question.png
read -r cx cy < <(where 'View?' Cancel)
xdotool mousemove "$cx" "$cy" click 1

# Setup, and its picker for the graphics viewer.
xdotool windowactivate --sync "$main"
xdotool key alt+o
sleep 0.3
xdotool key s
setup=$(window SETUP)
shoot "$setup" docs/setup.png
read -r bx by < <(where SETUP 'Browse for the Graphics Browser')
xdotool mousemove "$bx" "$by" click 1
picker=$(window 'Graphics Viewer Browse')
shoot "$picker" docs/picker.png
read -r px py < <(where 'Graphics Viewer Browse' Cancel)
xdotool mousemove "$px" "$py" click 1
read -r sx sy < <(where SETUP Cancel)
xdotool mousemove "$sx" "$sy" click 1

# The About box.
xdotool windowactivate --sync "$main"
xdotool key alt+a
about=$(window About)
shoot "$about" docs/about.png
read -r ox oy < <(where About OK)
xdotool mousemove "$ox" "$oy" click 1

# The search, before a search.
xdotool windowactivate --sync "$main"
xdotool key alt+o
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

# A found file's menu: open it, show it in the browser, copy its path.
read -r mx my < <(where 'The Trawler - Full Search' 'Files Found' "$demo/letters/2026/april.txt")
xdotool mousemove "$mx" "$my" click 3
eval "$(xdotool getwindowgeometry --shell "$search")"
shoot_area "$((WIDTH + 110))" "$((HEIGHT + 55))" "$((X - 10))" "$((Y - 45))" docs/search-menu.png
xdotool key Escape

# Mid-search: a tree of a hundred thousand folders, which takes a second or
# two, and the program paused while its window shows the search under way
# (the X server keeps the picture).
xdotool windowactivate --sync "$search"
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
xdotool key alt+c
xdotool type '*.*'
xdotool key Return
sleep 0.5
kill -STOP "$program"
shoot "$search" docs/search-running.png
kill -CONT "$program"
kill "$program"
wait "$program" 2>/dev/null || true
rm -rf "$demo/archive"

# The browser at scale 2, as on a 4K screen.
start QT_SCALE_FACTOR=2
main=$(window 'The Trawler v1.5')
xdotool windowmove --sync "$main" 20 20
shoot "$main" docs/main-scale2.png
