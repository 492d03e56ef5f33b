#!/usr/bin/env bash
# Installs the package on a minimal Debian 12 made from Debian's own packages, with apt pulling
# what its Depends line names and nothing more, and uses it there as a user would (see
# in-root.sh): dropshrink-cli writes a JPEG, a HEIC and a WebP sample byte for byte as the build
# tree's program does, both programs answer --version, both manual pages open, mailcap never runs
# dropshrink to show a picture, the window starts on an X server and quits on its X, and apt-get
# remove leaves no file of ours behind.
#
# usage: clean-root.sh DEB BUILD_DIR
# Exits 77 (skipped) with the reason where a root cannot be made or entered: not root, or no
# chroot or mount namespace allowed. The base root is cached as a tarball under
# ${XDG_CACHE_HOME:-~/.cache}/dropshrink/clean-root, keyed by what goes into it and made anew each
# month; one whose checksum does not match is made again, never trusted. The packages apt
# downloads into the root are kept there too.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: clean-root.sh DEB BUILD_DIR" >&2
  exit 2
fi
deb=$(realpath "$1")
build=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
samples=$here/../../samples
skip() {
  echo "SKIPPED: clean-root package test: $*"
  exit 77
}

[ "$(id -u)" -eq 0 ] || skip "it needs root to build and enter a root (chroot, mounts)"
command -v mmdebstrap >/dev/null || skip "mmdebstrap is not installed (tools/install-deps.sh installs it)"
unshare --mount --pid --fork --propagation private -- chroot / true 2>/dev/null ||
  skip "this machine allows no chroot in a mount namespace of its own"

suite=bookworm
mirror=http://deb.debian.org/debian
sources=("deb $mirror $suite main" "deb $mirror $suite-updates main"
  "deb http://deb.debian.org/debian-security $suite-security main")
# man-db opens the manual pages; mailcap makes /etc/mailcap from what packages install, as on a
# desktop. The X server and xdotool come later, after the checks that must see only what the
# package pulled in.
base_packages=man-db,mailcap
cache=${XDG_CACHE_HOME:-$HOME/.cache}/dropshrink/clean-root
key=$(printf '%s\n' "$suite" "${sources[@]}" "$base_packages" "$(date +%Y-%m)" \
  "$(mmdebstrap --version)" | sha256sum | cut -c1-16)
base=$cache/base-$key.tar
mkdir -p "$cache/archives/partial"

work=$(mktemp -d)
# Every mount lives in the namespace of the unshare below and ends with it, so nothing under
# work is mounted here; --one-file-system guards that all the same.
trap 'rm -rf --one-file-system "$work"' EXIT

started=$SECONDS
if [ -f "$base" ] && (cd "$cache" && sha256sum --quiet -c "$base.sha256" 2>/dev/null); then
  echo "base root: cached, $base"
else
  echo "base root: making $base"
  rm -f "$cache"/base-*.tar "$cache"/base-*.tar.sha256
  # The package lists stay, so that apt-get update in the root fetches only what changed.
  mmdebstrap --quiet --mode=root --variant=minbase --include="$base_packages" \
    --skip=cleanup/apt/lists "$suite" "$work/base.tar" "${sources[@]}"
  mv "$work/base.tar" "$base"
  (cd "$cache" && sha256sum "$(basename "$base")" >"$base.sha256")
fi
echo "base root: ready after $((SECONDS - started)) s"

root=$work/root
mkdir "$root"
tar -xpf "$base" -C "$root" --numeric-owner
cp --remove-destination /etc/resolv.conf "$root/etc/resolv.conf"

# What the build tree's program writes, to compare the installed one's outputs with.
check=$root/tmp/check
mkdir -p "$check/samples" "$check/expected"
cp "$samples/colour-jpeg.jpg" "$samples/colour-heic.heic" "$samples/colour-webp.webp" \
  "$check/samples/"
"$build/cli/dropshrink-cli" --quiet -o "$check/expected" "$check"/samples/*
cp "$deb" "$here/in-root.sh" "$check/"
dpkg-deb -c "$deb" | awk '{ sub(/^\./, "", $6); sub(/\/$/, "", $6); print $6 }' >"$check/ours"

unshare --mount --pid --fork --propagation private -- bash -c '
  set -euo pipefail
  root=$1 archives=$2
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  mount --bind "$archives" "$root/var/cache/apt/archives"
  exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive bash /tmp/check/in-root.sh "$(basename "$3")"
' _ "$root" "$cache/archives" "$deb"
