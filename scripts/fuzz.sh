#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UBSan) and runs
# each for a bounded time, starting from the seeds in fuzz/corpus/. The
# corpus grown by a run stays in a temporary folder; the seeds are not
# changed. A crash, a hang (over 5 s for one input) or a leak fails the run
# and leaves the input that caused it in fuzz-artifacts/.
#   scripts/fuzz.sh [seconds per target, 30 by default]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_settings fuzz_pattern fuzz_media fuzz_filenames fuzz_treefile >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p fuzz-artifacts
for target in settings pattern media filenames treefile; do
    mkdir -p "$work/$target"
    cp fuzz/corpus/$target/* "$work/$target/"
    if ! build/fuzz/fuzz/fuzz_$target -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
        -max_len=4096 -print_final_stats=1 -artifact_prefix=fuzz-artifacts/$target- \
        "$work/$target" >"$work/$target.log" 2>&1; then
        tail -40 "$work/$target.log" >&2
        echo "fuzz_$target found a fault; the input is in fuzz-artifacts/" >&2
        exit 1
    fi
    runs=$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/$target.log" | grep -o '[0-9]*$')
    echo "fuzz_$target: $runs inputs in ${seconds} s, no fault"
done
