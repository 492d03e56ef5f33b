#!/usr/bin/env bash
# Bytes at the same look: the default writer (byte for byte `cjpeg -quality Q -optimize`), the
# smaller writer, and sharp's mozjpeg, on real photographs from Debian packages, at qualities 40 to
# 95. Each output is decoded by djpeg and scored against the original by Butteraugli (3-norm) and
# SSIMULACRA (Debian's libjxl-devtools). For the score the default reaches at 60, 75 and 90, the
# bytes each encoder needs there (interpolated on log bytes between its neighbouring qualities),
# as a ratio to the default's; per photo and as the geometric mean. Then encode time and peak memory
# of the smaller writer against the default on each photo at 75, alternating A B A B; then the
# same on the photos scaled to 850 x 530 and read from BMP, where what costs per picture rather
# than per pixel shows.
# The encoders run as dropshrink-cli on PNG copies of the photos (`-q Q` and `--smaller -q Q`).
# Usage: bench/smaller.sh [pairs]   (timing pairs, default 7)
# Environment: JOBS (scoring processes, default 2), STEP (quality step, default 5),
#   BUILD_DIR (default build), CLI (a dropshrink-cli to measure instead of building one),
#   TIMING_ONLY=1 (only the encode times, without the peer and the scores).
set -euo pipefail
cd "$(dirname "$0")/.."
pairs=${1:-7}
jobs=${JOBS:-2}
step=${STEP:-5}
export LC_ALL=C.UTF-8

timing_only=${TIMING_ONLY:-0}
need=(libjpeg-turbo-progs netpbm python3-skimage imagemagick time)
if [ "$timing_only" != 1 ]; then
  need+=(libjxl-devtools)
  # node and npm may come from elsewhere than Debian; only a missing one is installed.
  command -v node >/dev/null || need+=(nodejs)
  command -v npm >/dev/null || need+=(npm)
fi
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

work=bench/work/smaller
mkdir -p "$work/npm" "$work/photos" "$work/small" "$work/out"
# The peer, in a folder of its own so nothing global changes.
if [ "$timing_only" != 1 ] && [ ! -d "$work/npm/node_modules/sharp" ]; then
  (cd "$work/npm" && npm init -y >/dev/null && npm install --no-audit --no-fund sharp >/dev/null)
fi
if [ -z "${CLI:-}" ]; then
  bash tools/install-deps.sh
  build=${BUILD_DIR:-build}
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j2 --target dropshrink-cli >/dev/null
  CLI=$PWD/$build/cli/dropshrink-cli
fi
cli=$CLI

# Seven colour photographs shipped with scikit-image: a portrait, food, a cat, a launch, a
# motorcycle, a telescope's deep field and a retina.
data=/usr/lib/python3/dist-packages/skimage/data
photos=(astronaut coffee chelsea rocket motorcycle_left hubble_deep_field retina)
for name in "${photos[@]}"; do
  # The scores' reference as PPM; the encoders' source, the same pixels, as PNG.
  ppm=$work/photos/$name.ppm
  if [ ! -f "$ppm" ]; then
    if [ -f "$data/$name.png" ]; then pngtopnm "$data/$name.png" >"$ppm.part"; else djpeg -pnm "$data/$name.jpg" >"$ppm.part"; fi
    mv "$ppm.part" "$ppm"
  fi
  [ -f "$work/photos/$name.png" ] || pnmtopng "$ppm" >"$work/photos/$name.png"
  # The size of a photo on a web page: scaled to cover 850 x 530 and cut to it; as BMP, which
  # costs next to nothing to read, and eight copies converted in one run, as a folder of such
  # photos is, so that the encoders' own time shows through the start of the process.
  if [ ! -f "$work/small/$name-8.bmp" ]; then
    convert "$ppm" -resize '850x530^' -gravity center -extent 850x530 -depth 8 \
      "BMP3:$work/small/$name-1.bmp"
    for copy in 2 3 4 5 6 7 8; do cp "$work/small/$name-1.bmp" "$work/small/$name-$copy.bmp"; done
  fi
done

if [ "$timing_only" != 1 ]; then
qualities=$(seq 40 "$step" 95)
cat >"$work/npm/moz.js" <<'JS'
// node moz.js in.ppm outdir q...: sharp's mozjpeg at each quality, from the same pixels.
const fs = require('fs');
const sharp = require('sharp');
const [input, outdir, ...qs] = process.argv.slice(2);
const data = fs.readFileSync(input);
let at = 0;
const fields = [];
while (fields.length < 4) {
  while (/\s/.test(String.fromCharCode(data[at]))) at++;
  let s = at;
  while (!/\s/.test(String.fromCharCode(data[at]))) at++;
  fields.push(data.toString('latin1', s, at));
}
at++;
const [width, height] = [Number(fields[1]), Number(fields[2])];
const channels = fields[0] === 'P6' ? 3 : 1;
(async () => {
  for (const q of qs) {
    await sharp(data.subarray(at), {raw: {width, height, channels}})
        .jpeg({quality: Number(q), mozjpeg: true}).toFile(`${outdir}/moz-${q}.jpg`);
  }
})();
JS

echo "encoding: ${photos[*]} at q $(echo $qualities | tr '\n' ' ')"
for name in "${photos[@]}"; do
  out=$work/out/$name
  rm -rf "$out"
  mkdir -p "$out"
  for q in $qualities; do
    "$cli" --quiet -j 1 -q "$q" --suffix "-default-$q" -o "$out" "$work/photos/$name.png"
    "$cli" --quiet -j 1 --smaller -q "$q" --suffix "-smaller-$q" -o "$out" "$work/photos/$name.png"
    mv "$out/$name-default-$q.jpg" "$out/default-$q.jpg"
    mv "$out/$name-smaller-$q.jpg" "$out/smaller-$q.jpg"
  done
  # shellcheck disable=SC2086
  node "$work/npm/moz.js" "$work/photos/$name.ppm" "$out" $qualities
done

score() { # out/name/encoder-q.jpg: prints "name encoder q bytes butteraugli ssimulacra"
  local jpg=$1 dir name base
  dir=$(dirname "$jpg") name=$(basename "$(dirname "$jpg")") base=$(basename "$jpg" .jpg)
  djpeg -pnm "$jpg" >"$dir/$base.pnm" 2>"$dir/$base.warn"
  local b s
  b=$(butteraugli_main "$work/photos/$name.ppm" "$dir/$base.pnm" --pnorm 3 2>/dev/null | awk '/3-norm/ {print $2}')
  s=$(ssimulacra_main "$work/photos/$name.ppm" "$dir/$base.pnm" 2>/dev/null)
  rm -f "$dir/$base.pnm"
  echo "$name ${base%-*} ${base##*-} $(stat -c %s "$jpg") $b $s"
}
export -f score
export work
echo "scoring with $jobs processes"
find "$work/out" -name '*.jpg' | sort | xargs -P "$jobs" -I{} bash -c 'score {}' >"$work/scores.txt"
warned=$(find "$work/out" -name '*.warn' -size +0 | wc -l)
echo "djpeg warnings: $warned"

python3 - "$work/scores.txt" <<'PY'
import math, sys, collections
points = collections.defaultdict(list)  # (photo, encoder) -> [(q, bytes, butteraugli, ssimulacra)]
for line in open(sys.argv[1]):
    name, enc, q, size, b, s = line.split()
    points[(name, enc)].append((int(q), int(size), float(b), float(s)))
for v in points.values():
    v.sort()
photos = sorted({k[0] for k in points})
anchors = (60, 75, 90)
metrics = (("Butteraugli 3-norm", 2), ("SSIMULACRA", 3))

def bytes_at(curve, metric, target):
    # Scores fall as quality rises; the first pair of neighbouring qualities that brackets the
    # target, interpolated on log bytes.
    for a, b in zip(curve, curve[1:]):
        sa, sb = a[metric], b[metric]
        if (sa - target) * (sb - target) <= 0 and sa != sb:
            t = (sa - target) / (sa - sb)
            return math.exp(math.log(a[1]) + t * (math.log(b[1]) - math.log(a[1])))
    return None

for title, metric in metrics:
    print(f"\n{title}: bytes at the default's score at q 60 / 75 / 90, as a ratio to the default's")
    print(f"{'photo':<20}" + "".join(f"{e + ' ' + str(q):>14}" for e in ("smaller", "mozjpeg") for q in anchors))
    logs = collections.defaultdict(list)
    for photo in photos:
        base = {p[0]: p for p in points[(photo, "default")]}
        row = f"{photo:<20}"
        for enc in ("smaller", "moz"):
            for q in anchors:
                target = base[q][metric]
                got = bytes_at(points[(photo, enc)], metric, target)
                if got is None:
                    row += f"{'n/a':>14}"
                    continue
                ratio = got / base[q][1]
                logs[enc].append(math.log(ratio))
                logs[(enc, q)].append(math.log(ratio))
                row += f"{ratio:>14.3f}"
        print(row)
    row = f"{'geometric mean':<20}"
    for enc in ("smaller", "moz"):
        for q in anchors:
            v = logs[(enc, q)]
            row += f"{math.exp(sum(v) / len(v)):>14.3f}" if v else f"{'n/a':>14}"
    print(row)
    for enc in ("smaller", "moz"):
        v = logs[enc]
        print(f"  {enc}: all anchors {math.exp(sum(v) / len(v)):.3f} over {len(v)} points")
PY

fi

timing() { # folder suffix: encode time and peak memory of each photo in it
python3 - "$cli" "$1" "$2" "$pairs" "$work/time" "${photos[@]}" <<'PY'
import glob, os, resource, statistics, subprocess, sys, time
cli, folder, suffix, pairs, into, photos = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5], sys.argv[6:]
os.makedirs(into, exist_ok=True)
default = [cli, "--quiet", "-j", "1", "-q", "75", "-o", into]
smaller = default + ["--smaller", "--suffix", "-smaller"]

def run(args):
    # Wall time, and the child's processor time (user and system), which a shared machine's other
    # work moves less.
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(args, check=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (after.ru_utime + after.ru_stime) - (before.ru_utime + before.ru_stime)

def peak_kb(args):
    # GNU time's own figure: a child forked from Python would report Python's pages as its own.
    out = subprocess.run(["/usr/bin/time", "-f", "%M", *args], check=True, capture_output=True, text=True)
    return int(out.stderr.strip().splitlines()[-1])

all_ratios, all_cpu = [], []
print(f"{'photo':<20}{'time ratio':>12}{'CPU ratio':>11}{'default ms':>12}{'RSS default':>13}{'RSS smaller':>13}")
for photo in photos:
    src = sorted(glob.glob(f"{folder}/{photo}.{suffix}") + glob.glob(f"{folder}/{photo}-?.{suffix}"))
    ratios, cpu_ratios, base_ms = [], [], []
    for _ in range(pairs):
        a, a_cpu = run(default + src)
        b, b_cpu = run(smaller + src)
        ratios.append(b / a)
        if a_cpu > 0:
            cpu_ratios.append(b_cpu / a_cpu)
        base_ms.append(a * 1000)
    rss = [peak_kb(default + src), peak_kb(smaller + src)]
    r = statistics.median(ratios)
    c = statistics.median(cpu_ratios) if cpu_ratios else float("nan")
    all_ratios.append(r)
    all_cpu.append(c)
    print(f"{photo:<20}{r:>12.2f}{c:>11.2f}{statistics.median(base_ms):>12.1f}{rss[0]:>10} kB{rss[1]:>10} kB")
print(f"{'median of photos':<20}{statistics.median(all_ratios):>12.2f}{statistics.median(all_cpu):>11.2f}"
      f"  (time range {min(all_ratios):.2f} to {max(all_ratios):.2f})")
PY
}
echo
echo "encode time and peak memory at q 75, smaller / default, $pairs pairs alternating"
timing "$work/photos" png
echo
echo "the same on the photos scaled to 850 x 530, read from BMP, eight copies a run"
timing "$work/small" bmp
