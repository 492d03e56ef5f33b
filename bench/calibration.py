"""Calibrates each format's encoder setting against JPEG quality by Butteraugli (3-norm), and checks it.

python3 calibration.py calibrate WORK OUT.cpp PHOTO...   measure, then write the table into OUT.cpp
python3 calibration.py check WORK TABLE.cpp PHOTO...     the table's look on other photos
python3 calibration.py chroma WORK TABLE.cpp PHOTO...    AVIF's bytes with 4:2:0 against 4:4:4

PHOTO is a name in WORK/photos (NAME.ppm for the score, NAME.png for the encoders). Every score
is cached in WORK/scores, so a second run only measures what is new. Environment: JOBS (scoring
processes, default 1).
"""

import concurrent.futures
import math
import os
import re
import statistics
import subprocess
import sys
import tempfile

JPEG_QUALITIES = [1, 5, 10, 15, 20, 25, 30, 35] + list(range(40, 96, 5)) + [98, 100]
# Finer where JPEG's qualities 40 to 95 fall on photographs.
GRIDS = {
    "webp": [0.0, 10.0, 20.0, 30.0, 40.0, 50.0, 60.0, 65.0, 70.0, 75.0, 80.0, 85.0, 90.0, 94.0, 98.0,
             100.0],
    "avif": [0.0, 6.0, 12.0, 18.0, 21.0, 24.0, 27.0, 30.0, 33.0, 36.0, 39.0, 42.0, 48.0, 54.0, 63.0],
    "jxl": [0.1, 0.2, 0.4, 0.6, 0.8, 1.0, 1.25, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0, 10.0, 13.0, 16.0,
            25.0],
}
# Which way the setting goes as the look improves.
BETTER_UP = {"webp": True, "avif": False, "jxl": False}
FORMATS = ("webp", "avif", "jxl")
CHECK_QUALITIES = (50, 75, 90)


def encode_commands(fmt, setting, png, ppm, out, smaller):
    """The reference command at the writers' fixed settings, its decoder back to pixels, and the
    file the decoder writes."""
    if fmt == "jpeg":
        return (["sh", "-c", f'cjpeg -quality {int(setting)} -optimize "{ppm}" > "{out}"'],
                ["djpeg", "-pnm", "-outfile", out + ".ppm", out], out + ".ppm")
    if fmt == "webp":
        method = ["-m", "6"] if smaller else []
        return (["cwebp", "-quiet", "-q", f"{setting:g}", *method, png, "-o", out],
                ["dwebp", "-quiet", out, "-ppm", "-o", out + ".ppm"], out + ".ppm")
    if fmt in ("avif", "avif420"):
        q = str(int(setting))
        sampling = "420" if fmt == "avif420" else "444"
        return (["avifenc", "-j", "1", "-s", "4" if smaller else "6", "-y", sampling, "-d", "8", "-r",
                 "full", "--min", q, "--max", q, "--minalpha", q, "--maxalpha", q, png, out],
                ["avifdec", "-j", "1", "-d", "8", out, out + ".png"], out + ".png")
    if fmt == "jxl":
        return (["cjxl", "--num_threads=1", "-e", "8" if smaller else "7", "-d", f"{setting:g}",
                 png, out],
                ["djxl", "--num_threads=1", out, out + ".ppm"], out + ".ppm")
    raise ValueError(fmt)


def distance(fmt, out, ppm):
    """Butteraugli 3-norm of the file `out`, decoded by the format's reference decoder, to `ppm`."""
    _, decode, decoded = encode_commands(fmt, 0, "", ppm, out, False)
    subprocess.run(decode, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    report = subprocess.run(["butteraugli_main", ppm, decoded, "--pnorm", "3"], check=True,
                            capture_output=True, text=True).stdout
    os.remove(decoded)
    return float(re.search(r"3-norm:\s*([0-9.]+)", report).group(1))


def score(work, photo, fmt, setting, smaller=False):
    """(bytes, Butteraugli 3-norm) of one encode of one photo, cached."""
    tag = f"{fmt}{'-smaller' if smaller else ''}-{setting:g}"
    cache = os.path.join(work, "scores", photo, tag)
    if os.path.exists(cache):
        size, dist = open(cache).read().split()
        return int(size), float(dist)
    os.makedirs(os.path.dirname(cache), exist_ok=True)
    ppm = os.path.join(work, "photos", photo + ".ppm")
    png = os.path.join(work, "photos", photo + ".png")
    with tempfile.TemporaryDirectory(dir=os.path.join(work, "scores")) as tmp:
        out = os.path.join(tmp, "out")
        encode = encode_commands(fmt, setting, png, ppm, out, smaller)[0]
        subprocess.run(encode, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        dist = distance(fmt, out, ppm)
        size = os.path.getsize(out)
    with open(cache + ".part", "w") as f:
        f.write(f"{size} {dist}\n")
    os.replace(cache + ".part", cache)
    return size, dist


def score_all(work, tasks):
    """Scores every (photo, fmt, setting, smaller) task, JOBS at a time; a dict by task."""
    jobs = int(os.environ.get("JOBS", "1"))
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        futures = {t: pool.submit(score, work, *t) for t in tasks}
        return {t: f.result() for t, f in futures.items()}


def to_axis(fmt, setting):
    # JPEG XL's distance spans two decades; Butteraugli follows its logarithm.
    return math.log(setting) if fmt == "jxl" else setting


def from_axis(fmt, x):
    return math.exp(x) if fmt == "jxl" else x


def match(fmt, curve, target):
    """The setting whose distance is `target` on a curve of (setting, distance), interpolated on log
    distance between the neighbours that bracket it, walking from the worst look; the extreme
    setting when the curve does not reach it."""
    curve = sorted(curve, key=lambda p: p[0], reverse=not BETTER_UP[fmt])
    if target >= curve[0][1]:
        return curve[0][0]
    for (sa, da), (sb, db) in zip(curve, curve[1:]):
        if (da - target) * (db - target) <= 0 and da != db:
            t = (math.log(da) - math.log(target)) / (math.log(da) - math.log(db))
            return from_axis(fmt, to_axis(fmt, sa) + t * (to_axis(fmt, sb) - to_axis(fmt, sa)))
    return curve[-1][0]


def distance_at(fmt, curve, setting):
    """Distance on a curve at a setting between its measured ones (log distance, linear axis)."""
    curve = sorted(curve)
    x = to_axis(fmt, setting)
    for (sa, da), (sb, db) in zip(curve, curve[1:]):
        if sa <= setting <= sb:
            t = (x - to_axis(fmt, sa)) / (to_axis(fmt, sb) - to_axis(fmt, sa))
            return math.exp(math.log(da) + t * (math.log(db) - math.log(da)))
    return curve[0][1] if setting < curve[0][0] else curve[-1][1]


def round_setting(fmt, setting):
    if fmt == "avif":
        return int(round(setting))
    return round(setting, 1 if fmt == "webp" else 3)


def full_table(fmt, knots):
    """A setting for every quality 1 to 100, linear on the format's axis between measured knots."""
    table = []
    for q in range(1, 101):
        for (qa, sa), (qb, sb) in zip(knots, knots[1:]):
            if qa <= q <= qb:
                t = (q - qa) / (qb - qa)
                table.append(round_setting(fmt, from_axis(fmt, to_axis(fmt, sa) + t * (to_axis(fmt, sb) - to_axis(fmt, sa)))))
                break
    return table


def calibrate(work, out_cpp, photos):
    tasks = [(p, "jpeg", float(q), False) for p in photos for q in JPEG_QUALITIES]
    tasks += [(p, f, s, False) for p in photos for f in FORMATS for s in GRIDS[f]]
    scores = score_all(work, tasks)
    knots = {f: [] for f in FORMATS}
    print(f"setting matching the JPEG's Butteraugli 3-norm, median over {len(photos)} photos"
          " (and the photos' range)")
    print(f"{'q':>4}{'JPEG dist':>11}" + "".join(f"{f:>24}" for f in FORMATS))
    for q in JPEG_QUALITIES:
        row = f"{q:>4}{statistics.median(scores[(p, 'jpeg', float(q), False)][1] for p in photos):>11.3f}"
        for f in FORMATS:
            settings = []
            for p in photos:
                curve = [(s, scores[(p, f, s, False)][1]) for s in GRIDS[f]]
                settings.append(match(f, curve, scores[(p, "jpeg", float(q), False)][1]))
            middle = statistics.median(settings)
            knots[f].append((q, middle))
            row += f"{middle:>8.2f} ({min(settings):6.2f}..{max(settings):6.2f})"
        print(row)
    tables = {f: full_table(f, knots[f]) for f in FORMATS}
    write_cpp(out_cpp, tables, photos)


def write_cpp(path, tables, photos):
    def rows(values, fmt):
        text = [fmt(v) for v in values]
        lines = []
        for i in range(0, len(text), 10):
            lines.append("    " + ", ".join(text[i:i + 10]) + ",")
        return "\n".join(lines)

    flt = lambda v: f"{v:g}f" if "." in f"{v:g}" or "e" in f"{v:g}" else f"{v:g}.0f"
    with open(path, "w") as f:
        f.write(f"""// Generated by bench/calibrate.sh; run it again rather than editing. For each JPEG quality 1 to
// 100, the median over the calibration photographs ({", ".join(photos)}) of the setting
// whose Butteraugli 3-norm distance equals the JPEG's (cjpeg -optimize) on that photograph.
#include "engine/QualityCalibration.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "engine/JpegSettings.h"

namespace dropshrink {{

namespace {{

// Indexed by JPEG quality less one.
constexpr std::array<float, 100> kWebpQuality = {{
{rows(tables["webp"], flt)}
}};
constexpr std::array<int, 100> kAvifQuantizer = {{
{rows(tables["avif"], str)}
}};
constexpr std::array<float, 100> kJxlDistance = {{
{rows(tables["jxl"], flt)}
}};

std::size_t IndexOf(std::int32_t quality) {{
  return static_cast<std::size_t>(std::clamp(quality, kLowestQuality, kHighestQuality) - 1);
}}

}}  // namespace

float WebpQualityFor(std::int32_t quality) {{ return kWebpQuality[IndexOf(quality)]; }}

int AvifQuantizerFor(std::int32_t quality) {{ return kAvifQuantizer[IndexOf(quality)]; }}

float JxlDistanceFor(std::int32_t quality) {{ return kJxlDistance[IndexOf(quality)]; }}

}}  // namespace dropshrink
""")


def read_table(cpp):
    """The three tables back from the generated file."""
    text = open(cpp).read()
    tables = {}
    for fmt, name in (("webp", "kWebpQuality"), ("avif", "kAvifQuantizer"), ("jxl", "kJxlDistance")):
        body = re.search(name + r"\s*=\s*\{(.*?)\};", text, re.S).group(1)
        tables[fmt] = [float(v.rstrip("f")) for v in re.findall(r"[0-9.]+f?", body)]
    return tables


def check(work, cpp, photos):
    tables = read_table(cpp)
    tasks = []
    for q in CHECK_QUALITIES:
        tasks += [(p, "jpeg", float(q), False) for p in photos]
        for f in FORMATS:
            tasks += [(p, f, tables[f][q - 1], smaller) for p in photos for smaller in (False, True)]
    scores = score_all(work, tasks)
    print(f"distance / JPEG's distance at the same q on {len(photos)} photos not calibrated on")
    print(f"{'photo':<16}" + "".join(f"{f + ' ' + str(q):>10}" for f in FORMATS for q in CHECK_QUALITIES))
    ratios = {}
    for p in photos:
        row = f"{p:<16}"
        for f in FORMATS:
            for q in CHECK_QUALITIES:
                r = scores[(p, f, tables[f][q - 1], False)][1] / scores[(p, "jpeg", float(q), False)][1]
                ratios.setdefault((f, q), []).append(r)
                row += f"{r:>10.3f}"
        print(row)
    print(f"{'median':<16}" + "".join(f"{statistics.median(ratios[(f, q)]):>10.3f}" for f in FORMATS for q in CHECK_QUALITIES))
    print(f"{'worst':<16}" + "".join(f"{max(ratios[(f, q)], key=lambda r: abs(r - 1)):>10.3f}" for f in FORMATS for q in CHECK_QUALITIES))
    print(f"{'within 5 %':<16}" + "".join(f"{sum(abs(r - 1) <= 0.05 for r in ratios[(f, q)]):>7}/{len(photos):<2}" for f in FORMATS for q in CHECK_QUALITIES))

    print("\n--smaller settings (cwebp -m 6, avifenc -s 4, cjxl -e 8) against the defaults at the same"
          " table value: median (and range) over the photos")
    print(f"{'format':<8}{'q':>4}{'distance ratio':>28}{'bytes ratio':>28}")
    for f in FORMATS:
        for q in CHECK_QUALITIES:
            s = tables[f][q - 1]
            d = [scores[(p, f, s, True)][1] / scores[(p, f, s, False)][1] for p in photos]
            b = [scores[(p, f, s, True)][0] / scores[(p, f, s, False)][0] for p in photos]
            print(f"{f:<8}{q:>4}{statistics.median(d):>10.3f} ({min(d):.3f}..{max(d):.3f})"
                  f"{statistics.median(b):>12.3f} ({min(b):.3f}..{max(b):.3f})")

    print("\nbytes at the same q as a fraction of the JPEG's: median (and range) over the photos")
    for q in CHECK_QUALITIES:
        row = f"q {q:<4}"
        for f in FORMATS:
            b = [scores[(p, f, tables[f][q - 1], False)][0] / scores[(p, "jpeg", float(q), False)][0] for p in photos]
            row += f"  {f} {statistics.median(b):.3f} ({min(b):.3f}..{max(b):.3f})"
        print(row)


def chroma(work, cpp, photos):
    """AVIF's bytes at the JPEG's distance with 4:2:0 chroma against 4:4:4, both searched over the
    quantizers around the table's."""
    tables = read_table(cpp)
    print("AVIF 4:2:0 bytes / 4:4:4 bytes at the JPEG's Butteraugli distance, per photo")
    print(f"{'photo':<16}" + "".join(f"{'q ' + str(q):>8}" for q in CHECK_QUALITIES))
    ratios = {q: [] for q in CHECK_QUALITIES}
    for p in photos:
        row = f"{p:<16}"
        for q in CHECK_QUALITIES:
            grid = [float(min(63, max(0, tables["avif"][q - 1] + d))) for d in range(-12, 9, 2)]
            target = score(work, p, "jpeg", float(q))[1]
            sizes = {}
            for fmt in ("avif", "avif420"):
                curve = sorted((score(work, p, fmt, s)[1], score(work, p, fmt, s)[0]) for s in set(grid))
                sizes[fmt] = bytes_at(curve, target)
            r = sizes["avif420"] / sizes["avif"] if None not in sizes.values() else None
            if r is not None:
                ratios[q].append(r)
            row += f"{r:>8.3f}" if r is not None else f"{'n/a':>8}"
        print(row)
    print(f"{'median':<16}" + "".join(f"{statistics.median(ratios[q]):>8.3f}" for q in CHECK_QUALITIES))


def bytes_at(curve, target):
    """Bytes at a distance on a curve of (distance, bytes), on log bytes and log distance."""
    for (da, ba), (db, bb) in zip(curve, curve[1:]):
        if da <= target <= db and da != db:
            t = (math.log(target) - math.log(da)) / (math.log(db) - math.log(da))
            return math.exp(math.log(ba) + t * (math.log(bb) - math.log(ba)))
    return None


def main():
    mode, work = sys.argv[1], sys.argv[2]
    if mode == "calibrate":
        calibrate(work, sys.argv[3], sys.argv[4:])
    elif mode == "check":
        check(work, sys.argv[3], sys.argv[4:])
    elif mode == "chroma":
        chroma(work, sys.argv[3], sys.argv[4:])
    else:
        sys.exit(f"unknown mode {mode}")


if __name__ == "__main__":
    main()
