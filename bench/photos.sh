# Sourced by the format benches: the packages they need, and two disjoint sets of real photographs
# from Debian's packages, scaled to at most 0.75 megapixels, each as NAME.ppm (the scores'
# reference) and NAME.png (the encoders' source, the same pixels).

need_packages() { # package...: installs those missing
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# MATE's nature backgrounds, every other one by name to calibrate on (water, dune, garden, ladybird,
# storm, wood) and the rest to test on (blinds, flower, meadow, rain drops, butterfly, flower).
calibration_set=(Aqua Dune Garden LadyBird Storm Wood)
test_set=(Blinds FreshFlower GreenMeadow RainDrops TwoWings YellowFlower)
# scikit-image's colour photographs, smaller and denser in detail: a second test set (portrait,
# food, cat, launch, motorcycle, deep field, retina).
skimage_set=(astronaut coffee chelsea rocket motorcycle_left hubble_deep_field retina)

scale_photo() { # source.pnm dir name: writes dir/name.ppm and dir/name.png
  local w h
  read -r w h < <(pnmfile "$1" | sed -E 's/.* ([0-9]+) by ([0-9]+).*/\1 \2/')
  if [ $((w * h)) -gt 750000 ]; then
    pamscale -pixels 750000 -filter=lanczos "$1" | pnmdepth 255 >"$2/$3.ppm.part"
  else
    pnmdepth 255 "$1" >"$2/$3.ppm.part"
  fi
  mv "$2/$3.ppm.part" "$2/$3.ppm"
  pnmtopng "$2/$3.ppm" >"$2/$3.png"
}

skimage_photos() { # dir
  local data=/usr/lib/python3/dist-packages/skimage/data name
  mkdir -p "$1"
  for name in "${skimage_set[@]}"; do
    [ -f "$1/$name.png" ] && continue
    if [ -f "$data/$name.png" ]; then pngtopnm "$data/$name.png" >"$1/$name.src"; else djpeg -pnm "$data/$name.jpg" >"$1/$name.src"; fi
    scale_photo "$1/$name.src" "$1" "$name"
    rm "$1/$name.src"
  done
}

mate_photos() { # dir: unpacked from mate-backgrounds' package, which is not installed
  local deb=$1/deb name
  mkdir -p "$1"
  for name in "${calibration_set[@]}" "${test_set[@]}"; do
    [ -f "$1/$name.png" ] && continue
    if [ ! -d "$deb/usr" ]; then
      mkdir -p "$deb"
      (cd "$deb" && apt-get download mate-backgrounds >/dev/null 2>&1)
      dpkg-deb -x "$deb"/mate-backgrounds_*.deb "$deb"
    fi
    djpeg -pnm "$deb/usr/share/backgrounds/mate/nature/$name.jpg" >"$1/$name.src"
    scale_photo "$1/$name.src" "$1" "$name"
    rm "$1/$name.src"
  done
}
