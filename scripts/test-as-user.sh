#!/usr/bin/env bash
# Builds the sources and runs every suite once more as an ordinary user:
# run as root, every row about rights would take root's way (root reads any
# folder), and a rule for a user who may not read one could never fail.
# Started as root, it takes a throwaway user id that no account has, with a
# home, a TMPDIR and XDG folders of its own, and builds what the working
# tree holds there; started as an ordinary user, the runs before were that
# user's already, and it has nothing more to do. Where /tmp is root's alone
# (Xvfb, the audio server and the suites write there), that run gets a /tmp
# of its own, in a mount namespace of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ $(id -u) -ne 0 ]]; then
    echo "as a user: the suites ran as $(id -un) already"
    exit 0
fi
uid=
for _ in $(seq 1 100); do
    candidate=$((61000 + RANDOM % 4000))
    if ! getent passwd "$candidate" >/dev/null && ! getent group "$candidate" >/dev/null; then
        uid=$candidate
        break
    fi
done
[[ -n $uid ]] || { echo "as a user: no free user id" >&2; exit 1; }
# The working tree's files, taken along on a descriptor: a /tmp of its own
# would hide a clone that lies in /tmp.
sources=$(mktemp)
trap 'rm -f "$sources"' EXIT
git ls-files -co --exclude-standard -z | tar -cf "$sources" --null -T -
exec 3<"$sources"

# What runs in the namespace, as root first and then as the user.
inside() {
    local uid=$1 jobs=$2 home
    if ! setpriv --reuid="$uid" --regid="$uid" --clear-groups test -w /tmp; then
        mount -t tmpfs -o mode=1777 tmpfs /tmp
        mkdir -m 1777 /tmp/.X11-unix
    fi
    home=$(mktemp -d /tmp/trawler-user.XXXXXX)
    mkdir -p "$home/src" "$home/tmp" "$home/config" "$home/cache" "$home/data"
    mkdir -m 700 "$home/runtime"
    tar -xf - -C "$home/src" <&3
    # An account for the id, in this namespace alone: the session bus and
    # others look the user up.
    cp /etc/passwd "$home/passwd"
    cp /etc/group "$home/group"
    echo "trawler-test:x:$uid:$uid:a user of the tests:$home:/bin/sh" >>"$home/passwd"
    echo "trawler-test:x:$uid:" >>"$home/group"
    mount --bind "$home/passwd" /etc/passwd
    mount --bind "$home/group" /etc/group
    chown -R "$uid:$uid" "$home"
    chmod 700 "$home"
    setpriv --reuid="$uid" --regid="$uid" --clear-groups \
        env -i PATH="$PATH" LANG=C.UTF-8 HOME="$home" USER=trawler-test LOGNAME=trawler-test \
        TMPDIR="$home/tmp" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
        XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" \
        bash -c 'cd "$HOME/src" &&
            cmake --preset default >/dev/null &&
            cmake --build --preset default >"$HOME/build.log" 2>&1 ||
                { tail -40 "$HOME/build.log" >&2; exit 1; }
            ctest --preset default -j "$1"' _ "$jobs"
}
echo "as a user: building and running every suite as user id $uid"
unshare --mount --propagation private \
    bash -c "$(declare -f inside); inside $uid $(nproc)"
