#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need,
# and only what is missing; apt-get update runs only when something is.
set -euo pipefail

packages=(
  cmake make g++ pkg-config
  libjpeg-dev libpng-dev libtiff-dev zlib1g-dev libheif-dev libwebp-dev libexiv2-dev libstb-dev libraw-dev
  qt6-base-dev libxcb1-dev
  libgtest-dev libgmock-dev
  libavif-dev libjxl-dev liblcms2-dev libavif-bin libjxl-tools libjxl-devtools
  libjpeg-turbo-progs
  clang clang-format libclang-rt-14-dev
  time imagemagick libvips-tools netpbm libheif-examples webp libimage-exiftool-perl libraw-bin
  groff-base man-db
  xvfb xdotool xclip desktop-file-utils x11-utils xcompmgr
  dpkg-dev lintian appstream mmdebstrap
)

# A package whose triggers are still pending (another apt run is finishing) is installed and
# usable; asking apt for it again would fail on that run's lock.
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null) || status=
  case $status in
    "install ok installed" | "install ok triggers-pending" | "install ok triggers-awaited") ;;
    *) missing+=("$p") ;;
  esac
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
