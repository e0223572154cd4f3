#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need;
# with --run, only those that building and running the program need.
# Quick when they are all there already: apt is asked only for what is missing.
set -euo pipefail

# Building the program and running it.
packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-multimedia-dev qt6-qpa-plugins libgl-dev
    fonts-liberation fonts-dejavu-core
    gstreamer1.0-plugins-good gstreamer1.0-plugins-base gstreamer1.0-libav
    gstreamer1.0-x gstreamer1.0-gl qt6-wayland
)
# The package's checks (lintian, hardening-check from devscripts), its build
# (debhelper), the folder-default check (xdg-utils) and the screen reader
# (orca) need none of their many recommendations.
checkers=()
if [[ ${1:-} != --run ]]; then
    packages+=(
    clang-format git qt6-tools-dev gstreamer1.0-tools
    xvfb xauth xdotool imagemagick
    pulseaudio pulseaudio-utils sox
    openbox x11-utils dbus at-spi2-core python3-pyatspi
    desktop-file-utils appstream dpkg-dev man-db
    clang libclang-rt-14-dev
    weston
    fd-find
    fuse3 libfuse3-dev
    e2fsprogs
    )
    # Orca, the screen reader, without speech-dispatcher and its voices:
    # the tests read what it would say from its log.
    checkers=(lintian devscripts debhelper xdg-utils orca)
    # A 32-bit compiler, to check that a 32-bit build gets 64-bit offsets.
    [[ $(dpkg --print-architecture) != amd64 ]] || checkers+=(g++-multilib)
fi

missing_of() {
    local p status
    for p in "$@"; do
        status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
        [[ $status == "install ok installed" ]] || echo "$p"
    done
}
mapfile -t missing < <(missing_of "${packages[@]}")
missing_checkers=()
((${#checkers[@]} == 0)) || mapfile -t missing_checkers < <(missing_of "${checkers[@]}")
[[ ${#missing[@]} -eq 0 && ${#missing_checkers[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
echo "Installing: ${missing[*]} ${missing_checkers[*]}"
# Another install under way (an upgrade, a second test run) holds the
# package lock: wait for it, up to ten minutes, rather than fail.
wait_lock=(-o DPkg::Lock::Timeout=600)
"${sudo[@]}" apt-get "${wait_lock[@]}" update -qq
# With their recommendations: the Qt platform plugins and media plugins
# that a desktop program needs at run time come that way.
install=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${wait_lock[@]}" install -y -qq)
((${#missing[@]} == 0)) || "${install[@]}" "${missing[@]}"
((${#missing_checkers[@]} == 0)) || "${install[@]}" --no-install-recommends "${missing_checkers[@]}"
