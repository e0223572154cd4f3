#!/usr/bin/env bash
# From Ctrl+Q to the end of the process: the real program on a private
# desktop (X server, window manager, screen readers' bus), opened on a
# folder, quit by its key, RUNS times. Prints each time and the median.
# With "searching", Ctrl+Q comes from the search window while its search
# waits on a mount that hangs (the tests' FUSE file system, HUNGFS).
#   bench/bench_quit.sh build/default/trawler [RUNS] [searching]
source "$(dirname "$0")/../tests/e2e/lib.sh"
runs=${2:-10}
home=$WORK/home
mkdir -p "$home/folder" "$XDG_CONFIG_HOME/trawler"
touch "$home/folder/a.txt"
printf '%s\r\n' /usr/bin/true /usr/bin/true /usr/bin/true '*.*' / "$home" ' 0 ' \
    >"$XDG_CONFIG_HOME/trawler/TRAWLER.INI"
M='The Trawler v1.5'
hungfs=${HUNGFS:-$(dirname "$TRAWLER")/tests/hungfs}
# A fresh hung mount for run $1, held hung by file descriptor 9.
mount_hung() {
    local mnt=$WORK/mnt$1
    mkdir -p "$mnt"
    mkfifo "$WORK/control$1"
    "$hungfs" "$mnt" <"$WORK/control$1" &
    FS=$!
    PIDS+=("$FS")
    exec 9>"$WORK/control$1"
    until [[ $(stat -c %d "$mnt") != $(stat -c %d "$WORK") ]]; do sleep 0.05; done
}
# Lets the hung calls through, so that a thread left in one can end; the end
# of its input unmounts it, and the file system ends.
release_hung() {
    echo release >&9
    exec 9>&-
    wait "$FS" || true
    if mountpoint -q "$WORK/mnt$1"; then
        fusermount3 -u -z "$WORK/mnt$1"
    fi
}
times=()
for ((i = 0; i < runs; i++)); do
    folder=$home/folder
    if [[ ${3:-} == searching ]]; then
        mount_hung "$i"
        folder=$WORK/mnt$i
    fi
    "$TRAWLER" "$folder" >"$WORK/trawler.log" 2>&1 9>&- &
    pid=$!
    PIDS+=("$pid")
    main=$(window "$M" 15)
    xdotool windowactivate --sync "$main" 2>/dev/null || true
    if [[ ${3:-} == searching ]]; then
        xdotool key ctrl+f
        main=$(window 'The Trawler - Full Search' 15)
        xdotool windowactivate --sync "$main" 2>/dev/null || true
        xdotool key Return
        atspi text 'The Trawler - Full Search' Cancel >/dev/null || fail 'the search did not start'
    fi
    start=$(date +%s%N)
    xdotool key ctrl+q
    while kill -0 "$pid" 2>/dev/null && [[ $(ps -o stat= -p "$pid") != Z* ]]; do :; done
    end=$(date +%s%N)
    # A thread in a hung call keeps the ended process from being reaped
    # until the call returns, as with any hung mount.
    [[ ${3:-} == searching ]] && release_hung "$i"
    wait "$pid" || fail "the program ended with status $?"
    times+=($(((end - start) / 1000000)))
done
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
echo "quit, ms from Ctrl+Q to the end of the process: ${times[*]}"
echo "median $(sed -n "$(((runs + 1) / 2))p" <<<"$sorted") ms, longest $(tail -1 <<<"$sorted") ms"
