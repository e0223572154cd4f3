#!/usr/bin/env bash
# Checks what a user installs: the menu entry and the AppStream entry
# validate, the Debian package holds every file, and it installs with apt
# (pulling its run-time libraries), starts, and removes without a trace.
# The install is left out when a trawler package is already on the machine,
# so a user's own installation is never replaced or removed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/default

desktop-file-validate data/org.trawler.Trawler.desktop
appstreamcli validate --no-net data/org.trawler.Trawler.metainfo.xml
man --warnings -l -Tutf8 data/trawler.1 >/dev/null

(cd "$build" && rm -f trawler_*.deb && cpack -G DEB >/dev/null)
deb=$(ls "$build"/trawler_*_amd64.deb 2>/dev/null || ls "$build"/trawler_*.deb)
contents=$(dpkg-deb -c "$deb")
for f in usr/bin/trawler usr/share/applications/org.trawler.Trawler.desktop \
    usr/share/metainfo/org.trawler.Trawler.metainfo.xml \
    usr/share/icons/hicolor/32x32/apps/trawler.png \
    usr/share/icons/hicolor/scalable/apps/trawler.svg usr/share/man/man1/trawler.1.gz; do
    grep -q " \./$f\$" <<<"$contents" || { echo "package lacks $f" >&2; exit 1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
grep -q libqt6widgets6 <<<"$depends" || { echo "package does not depend on Qt: $depends" >&2; exit 1; }
echo "package: $(basename "$deb"), depends on: $depends"

if dpkg-query -W -f='${Status}' trawler 2>/dev/null | grep -q "install ok installed"; then
    echo "package: trawler is installed on this machine already; install and removal not tried"
    exit 0
fi
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >/dev/null
trap '"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq trawler >/dev/null 2>&1 || true' EXIT
[[ $(/usr/bin/trawler --version) == "trawler $(dpkg-deb -f "$deb" Version)" ]]
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq trawler >/dev/null
trap - EXIT
for f in /usr/bin/trawler /usr/share/applications/org.trawler.Trawler.desktop; do
    [[ ! -e $f ]] || { echo "$f is still there after removal" >&2; exit 1; }
done
echo "package: installed with apt, started (--version), removed cleanly"
