#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a normal
# build, and one with AddressSanitizer and UndefinedBehaviorSanitizer.
# Each suite runs on a private X server (Xvfb) of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

# The sources must be formatted with the project's clang-format settings.
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run --Werror "${sources[@]}"
echo "clang-format: ${#sources[@]} files formatted"

jobs=$(nproc)

build() {
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1"
}
run_tests() {
    ctest --preset "$1" -j "$jobs"
}

build asan
run_tests asan
# The tree walk's workers and a folder's opening and reading under ThreadSanitizer.
build tsan
run_tests tsan
# The settings reader, the pattern matcher, the media commands, the text of
# file names and the reader of remembered trees under libFuzzer, 30 seconds each.
scripts/fuzz.sh 30
build default
# The menu entry, the AppStream entry and the Debian package, installed and removed.
scripts/package-test.sh
# Every suite again as an ordinary user, where rights hold as they do for
# the program's users (as root, any folder can be read).
scripts/test-as-user.sh
# Last, so that CTest's summary closes the output: as from a Wayland session,
# which every suite must set aside for the display it starts.
QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=wayland-x run_tests default
