#!/usr/bin/env bash
# Checks what a user installs, from a fresh clone, by the README's own
# commands: the program built by scripts/run.sh, the Debian package made by
# cpack, installed with apt (pulling its run-time libraries), started and
# removed without a trace, and the cmake --install route into ~/.local.
# On the way: the menu entry and the AppStream entry validate, lintian has
# neither an error nor a warning about the package, and the program is
# built hardened. The install is left out when a trawler package is already
# on the machine, so a user's own installation is never replaced or removed.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)

# The README's "Installing it", as written, in a fresh clone of what is committed.
git clone -q . "$work/trawler"
(
    cd "$work/trawler"
    scripts/run.sh --version
    (cd build/default && cpack -G DEB >/dev/null)
)
build=$work/trawler/build/default
deb=$build/trawler_1.5_amd64.deb
[[ -f $deb ]] || { echo "cpack made no $deb" >&2; exit 1; }

desktop-file-validate data/org.trawler.Trawler.desktop
appstreamcli validate --no-net "$build/org.trawler.Trawler.metainfo.xml"
man --warnings -l -Tutf8 data/trawler.1 >/dev/null

contents=$(dpkg-deb -c "$deb")
for f in usr/bin/trawler usr/share/applications/org.trawler.Trawler.desktop \
    usr/share/metainfo/org.trawler.Trawler.metainfo.xml \
    usr/share/icons/hicolor/32x32/apps/trawler.png \
    usr/share/icons/hicolor/scalable/apps/trawler.svg usr/share/man/man1/trawler.1.gz \
    usr/share/doc/trawler/copyright usr/share/doc/trawler/changelog.gz; do
    grep -q " \./$f\$" <<<"$contents" || { echo "package lacks $f" >&2; exit 1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
grep -q libqt6widgets6 <<<"$depends" || { echo "package does not depend on Qt: $depends" >&2; exit 1; }
echo "package: $(basename "$deb"), depends on: $depends"

# Debian's own checks of a package, the pedantic ones included.
lintian --pedantic --fail-on error,warning "$deb"
echo "package: lintian --pedantic reports no error and no warning"

# Hardened as Debian builds: hardening-check on the packaged program. Its
# control-flow check needs start files built for it, which Debian 12's are
# not (its own /usr/bin/ls fails it too): the instructions and the flags
# are checked in the program itself instead, as is stack clash protection,
# which the tool can only guess at.
dpkg-deb -x "$deb" "$work/unpacked"
hardening-check --nocfprotection "$work/unpacked/usr/bin/trawler"
cet=$(objdump -d "$work/unpacked/usr/bin/trawler" | grep -c endbr64 || true)
((cet > 0)) || { echo "no control-flow protection in the program" >&2; exit 1; }
producer=$(readelf --debug-dump=info "$build/trawler" | grep DW_AT_producer | head -1 || true)
for flag in -fstack-clash-protection -fcf-protection -fstack-protector-strong; do
    grep -q -- "$flag" <<<"$producer" || { echo "built without $flag: $producer" >&2; exit 1; }
done
echo "package: hardened (PIE, stack protector, fortify, relro, bind now, stack clash, CET)"

# The other route: cmake --install into a home of its own.
home=$work/home
HOME=$home cmake --install "$build" --prefix "$home/.local" >/dev/null
for f in bin/trawler share/applications/org.trawler.Trawler.desktop share/man/man1/trawler.1.gz \
    share/metainfo/org.trawler.Trawler.metainfo.xml; do
    [[ -e $home/.local/$f ]] || { echo "cmake --install put no $f" >&2; exit 1; }
done
[[ $(PATH=$home/.local/bin:$PATH trawler --version) == "trawler 1.5" ]]
echo "package: cmake --install into ~/.local works, and trawler runs from ~/.local/bin"

if dpkg-query -W -f='${Status}' trawler 2>/dev/null | grep -q "install ok installed"; then
    echo "package: trawler is installed on this machine already; install and removal not tried"
    exit 0
fi
apt_get=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
"${apt_get[@]}" install -y -qq "$deb" >/dev/null
trap '"${apt_get[@]}" remove -y -qq trawler >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
[[ $(/usr/bin/trawler --version) == "trawler $(dpkg-deb -f "$deb" Version)" ]]
"${apt_get[@]}" remove -y -qq trawler >/dev/null
trap 'rm -rf "$work"' EXIT
for f in /usr/bin/trawler /usr/share/applications/org.trawler.Trawler.desktop; do
    [[ ! -e $f ]] || { echo "$f is still there after removal" >&2; exit 1; }
done
echo "package: installed with apt, started (--version), removed cleanly"
