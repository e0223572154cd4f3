#!/usr/bin/env bash
# Checks what a packager and a user get, from fresh clones of what is
# committed: the Debian package built by dpkg-buildpackage as a distribution
# builds it, sources and binary, and again from the source package alone at
# another path, byte for byte the same; lintian
# with neither an error nor a warning; hardened; installed with apt beside a
# file manager that stays the default for folders, started under Xvfb by the
# package's own autopkgtest, and removed without a trace. Then the builds
# others run: with dpkg-buildflags' flags, and a plain Release build, each
# without the project's warnings-as-errors; and the README's cmake --install
# route, stripped, and back out with the uninstall target. The install is
# left out when a trawler package is already on the machine, so a user's
# own installation is never replaced or removed.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
arch=$(dpkg --print-architecture)

# Built as the README says from a clone, sources and binary; then again,
# at another path and another moment, from the source package alone.
build_package() {
    (cd "$1" && "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get -o DPkg::Lock::Timeout=600 build-dep -y -qq ./ >"$1/../deps.log" 2>&1) ||
        { tail -20 "$1/../deps.log" >&2; echo "apt-get build-dep failed" >&2; exit 1; }
    (cd "$1" && dpkg-buildpackage -us -uc "$2" >"$1/../build.log" 2>&1) ||
        { tail -40 "$1/../build.log" >&2; echo "dpkg-buildpackage $2 failed in $1" >&2; exit 1; }
}
git clone -q . "$work/a/trawler"
build_package "$work/a/trawler" -F
dsc=$work/a/trawler_${version}.dsc
[[ -f $dsc ]] || { echo "dpkg-buildpackage made no source package $dsc" >&2; exit 1; }
sleep 1
mkdir -p "$work/b/a/longer/path"
dpkg-source -x "$dsc" "$work/b/a/longer/path/trawler" >/dev/null
build_package "$work/b/a/longer/path/trawler" -b
deb=$work/a/trawler_${version}_${arch}.deb
[[ -f $deb ]] || { echo "dpkg-buildpackage made no $deb" >&2; exit 1; }
cmp "$deb" "$work/b/a/longer/path/trawler_${version}_${arch}.deb" ||
    { echo "two builds of the same sources differ" >&2; exit 1; }
echo "package: $(basename "$deb") and $(basename "$dsc"); the .deb built again from the" \
    "source package at another path is byte for byte the same"
# The floor suites ran as the package was built, tst_treewalk among them.
for log in "$work/a/build.log" "$work/b/a/longer/path/build.log"; do
    grep -q "tst_treewalk .*Passed" "$log" && grep -q "100% tests passed" "$log" ||
        { echo "the suites did not run, or did not pass, in the build of $log" >&2; exit 1; }
done
echo "package: as it was built, $(grep -o '[0-9]*% tests passed.*out of [0-9]*' "$work/a/build.log" | head -1)"

desktop-file-validate data/org.trawler.Trawler.desktop
appstreamcli validate --no-net "$work/a/trawler/obj-"*/org.trawler.Trawler.metainfo.xml
man --warnings -l -Tutf8 data/trawler.1 >/dev/null

contents=$(dpkg-deb -c "$deb")
for f in usr/bin/trawler usr/share/applications/org.trawler.Trawler.desktop \
    usr/share/metainfo/org.trawler.Trawler.metainfo.xml \
    usr/share/icons/hicolor/32x32/apps/trawler.png \
    usr/share/icons/hicolor/scalable/apps/trawler.svg usr/share/man/man1/trawler.1.gz \
    usr/share/doc/trawler/copyright usr/share/doc/trawler/changelog.gz; do
    grep -q " \./$f\$" <<<"$contents" || { echo "package lacks $f" >&2; exit 1; }
done
# One change log, the program's, whose package is native.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/trawler/changelog.gz | zcat |
    grep -q "The lists follow the disk" || { echo "the package's change log is not the program's" >&2; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
grep -q libqt6widgets6 <<<"$depends" || { echo "package does not depend on Qt: $depends" >&2; exit 1; }
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -q qt6-wayland <<<"$recommends" || { echo "qt6-wayland not recommended" >&2; exit 1; }
# An empty transitional package in Debian 12: its plugin is in -good.
! grep -q gstreamer1.0-pulseaudio <<<"$depends, $recommends" ||
    { echo "the package names gstreamer1.0-pulseaudio, which holds nothing" >&2; exit 1; }
echo "package: depends on: $depends"

# Debian's own checks of a package, the pedantic ones included.
lintian --pedantic --fail-on error,warning "$deb" "$dsc"
echo "package: lintian --pedantic reports no error and no warning"

# Hardened as Debian builds. hardening-check's control-flow check needs
# start files built for it, which Debian 12's are not (its own /usr/bin/ls
# fails it too): the instructions are looked for in the program instead.
dpkg-deb -x "$deb" "$work/unpacked"
hardening-check --nocfprotection "$work/unpacked/usr/bin/trawler"
cet=$(objdump -d "$work/unpacked/usr/bin/trawler" | grep -c endbr64 || true)
((cet > 0)) || { echo "no control-flow protection in the program" >&2; exit 1; }
echo "package: hardened (PIE, stack protector, fortify, relro, bind now, CET)"

# 64-bit offsets and inode numbers in every file the package compiled, and
# a 32-bit build without them fails (where a 32-bit compiler is at hand).
commands=$(echo "$work"/a/trawler/obj-*/compile_commands.json)
without=$(grep '"command"' "$commands" | grep -vc -- -D_FILE_OFFSET_BITS=64 || true)
((without == 0)) || { echo "$without files compiled without -D_FILE_OFFSET_BITS=64" >&2; exit 1; }
if echo 'int main() {}' | g++ -m32 -x c++ -o /dev/null - 2>/dev/null; then
    largefiles() { echo '#include "system/files/largefiles.h"' | g++ -m32 -std=c++20 -I. "$@" -fsyntax-only -x c++ -; }
    largefiles -D_FILE_OFFSET_BITS=64 || { echo "a 32-bit build has no 64-bit offsets" >&2; exit 1; }
    ! largefiles 2>/dev/null || { echo "a 32-bit build without 64-bit offsets is not stopped" >&2; exit 1; }
    echo "package: 64-bit offsets everywhere; a 32-bit build without them fails"
else
    echo "package: 64-bit offsets everywhere; no 32-bit compiler here to try a build without them"
fi

# The builds others run: Debian's flags by hand, and a plain Release build.
git clone -q . "$work/flags"
(
    cd "$work/flags"
    eval "$(dpkg-buildflags --export=sh)"
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build >"$work/flags.log" 2>&1 || { tail -30 "$work/flags.log" >&2; exit 1; }
    # The flags reach the compiler: the calls are fortified, the dates refused.
    hardening-check --nocfprotection build/trawler >/dev/null ||
        { hardening-check --nocfprotection build/trawler >&2; exit 1; }
    grep -q -- -Wdate-time build/compile_commands.json ||
        { echo "CPPFLAGS did not reach the compiler" >&2; exit 1; }
)
echo "package: a build with dpkg-buildflags' flags succeeds, hardened and fortified"
git clone -q . "$work/release"
(
    cd "$work/release"
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRAWLER_WERROR=ON >/dev/null
    cmake --build build >"$work/release.log" 2>&1 || { tail -30 "$work/release.log" >&2; exit 1; }
    # No build type given: optimised, and so fortified, all the same.
    cmake -S . -B plain -G Ninja -DTRAWLER_TESTS=OFF >/dev/null
    grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' plain/CMakeCache.txt ||
        { echo "a build without a type is not a release build" >&2; exit 1; }
)
echo "package: a Release build with warnings as errors succeeds; no type means Release"

# Every window's text fits with only the fonts a minimal installation has:
# those the package depends on (the first alternative the machine has) and
# DejaVu, which fontconfig itself brings. The layouts are sized for Arial's
# metrics; with DejaVu alone the titles and introductions are clipped.
font_packages=(fonts-dejavu-core)
while read -r alternatives; do
    for package in ${alternatives//|/ }; do
        if [[ $package == fonts-* ]] && dpkg-query -W -f='${Status}' "$package" 2>/dev/null |
            grep -q "install ok installed"; then
            font_packages+=("$package")
            break
        fi
    done
done < <(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/([^)]*)//g')
fonts=$work/minimal-fonts
mkdir -p "$fonts"
{
    echo '<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd"><fontconfig>'
    dpkg -L "${font_packages[@]}" | grep -E '\.(ttf|otf)$' | xargs -r -n1 dirname | sort -u |
        sed 's|.*|<dir>&</dir>|'
    echo "<cachedir>$fonts/cache</cachedir></fontconfig>"
} >"$fonts/fonts.conf"
FONTCONFIG_FILE=$fonts/fonts.conf XDG_CACHE_HOME=$fonts/xdg-cache XDG_CONFIG_HOME=$fonts/xdg-config \
    tests/with-x.sh "$work/release/build/tests/tst_textfit" >"$work/textfit.log" 2>&1 ||
    { grep -E "FAIL|Loc" "$work/textfit.log" >&2
      echo "with only the fonts of ${font_packages[*]}, text is clipped" >&2; exit 1; }
echo "package: every window's text fits with the fonts of a minimal install (${font_packages[*]})"

# The README's other route, as written: scripts/run.sh builds it, cmake
# --install puts it, stripped, into a home of its own, the desktop is told of
# the menu entry, and the uninstall target takes it all back out.
home=$work/home
git clone -q . "$work/local"
(
    cd "$work/local"
    scripts/run.sh --version >/dev/null
    export HOME=$home
    cmake --install build/default --strip --prefix ~/.local >/dev/null
    update-desktop-database ~/.local/share/applications
    [[ -f $home/.local/share/applications/mimeinfo.cache ]] ||
        { echo "update-desktop-database wrote no cache" >&2; exit 1; }
    for f in bin/trawler share/applications/org.trawler.Trawler.desktop \
        share/man/man1/trawler.1.gz share/metainfo/org.trawler.Trawler.metainfo.xml; do
        [[ -e $home/.local/$f ]] || { echo "cmake --install put no $f" >&2; exit 1; }
    done
    ! readelf -S "$home/.local/bin/trawler" | grep -q debug_info ||
        { echo "cmake --install --strip left debugging information" >&2; exit 1; }
    [[ $(PATH=$home/.local/bin:$PATH trawler --version) == "trawler 1.5" ]]
    cmake --build build/default --target uninstall >/dev/null
    rm -f ~/.local/share/applications/mimeinfo.cache # update-desktop-database's, not install's
    [[ -z $(find "$home/.local" -type f) ]] ||
        { echo "uninstall left: $(find "$home/.local" -type f)" >&2; exit 1; }
    [[ -z $(find "$home/.local" -type d -name trawler) ]] ||
        { echo "uninstall left: $(find "$home/.local" -type d -name trawler)" >&2; exit 1; }
)
echo "package: cmake --install --strip into ~/.local works, and the uninstall target takes it out"

if dpkg-query -W -f='${Status}' trawler 2>/dev/null | grep -q "install ok installed"; then
    echo "package: trawler is installed on this machine already; install and removal not tried"
    exit 0
fi
# A file manager that takes folders, as on a fresh desktop with no default
# set: it lies after /usr/share, so a program there that claimed folders
# would come first.
apps=$work/data/applications
mkdir -p "$apps" "$work/nohome"
printf '%s\n' '[Desktop Entry]' 'Type=Application' 'Name=Files' 'Exec=files %U' \
    'MimeType=inode/directory;' >"$apps/files.desktop"
folders_default() {
    XDG_DATA_HOME=$work/nohome XDG_DATA_DIRS=/usr/share:$work/data XDG_CURRENT_DESKTOP=X-Generic \
        xdg-mime query default inode/directory
}
update-desktop-database "$apps"
# A file manager of the machine's own may be the default: what matters is
# that installing changes nothing, and that this program is never it.
before=$(folders_default)
apt_get=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
"${apt_get[@]}" install -y -qq "$deb" >/dev/null
trap '"${apt_get[@]}" remove -y -qq trawler >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
[[ $(/usr/bin/trawler --version) == "trawler 1.5" ]]
after=$(folders_default)
[[ $after == "$before" && $after != org.trawler.Trawler.desktop ]] ||
    { echo "installing made $after the default for folders, not $before" >&2; exit 1; }
echo "package: installed with apt; the file manager stays the default for folders"
# Without allow-stderr, autopkgtest fails a test that writes to stderr.
AUTOPKGTEST_TMP=$work/autopkgtest bash -c 'mkdir -p "$AUTOPKGTEST_TMP" && debian/tests/starts-under-xvfb' \
    2>"$work/autopkgtest.err" || { cat "$work/autopkgtest.err" >&2; exit 1; }
if ! grep -q allow-stderr debian/tests/control && [[ -s $work/autopkgtest.err ]]; then
    cat "$work/autopkgtest.err" >&2
    echo "the autopkgtest wrote to stderr" >&2
    exit 1
fi
"${apt_get[@]}" remove -y -qq trawler >/dev/null
trap 'rm -rf "$work"' EXIT
for f in /usr/bin/trawler /usr/share/applications/org.trawler.Trawler.desktop; do
    [[ ! -e $f ]] || { echo "$f is still there after removal" >&2; exit 1; }
done
echo "package: the autopkgtest passed; removed cleanly"
