"""dropshrink-cli --format F -q Q against the format's reference command at the calibrated setting.

python3 formats.py WORK CLI TABLE.cpp ROUNDS PHOTO...

WORK/photos holds NAME.ppm and NAME.png (the source of both sides). CLI may be empty: then only
the reference side runs. Each pair runs in turn, the order swapped every round.
"""

import os
import shutil
import statistics
import subprocess
import sys
import time

import calibration

QUALITIES = (50, 75, 90)


def run(args, into):
    """Wall seconds and peak resident KiB of one process (GNU time's figure)."""
    start = time.perf_counter()
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", into, *args], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    return wall, int(open(into).read().split()[-1])


def main():
    work, cli, cpp, rounds, photos = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5:]
    tables = calibration.read_table(cpp)
    out = os.path.join(work, "formats")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    peak_file = os.path.join(out, "peak")

    cases = [(p, f, q) for f in calibration.FORMATS for q in QUALITIES for p in photos]

    def commands(p, f, q):
        png = os.path.join(work, "photos", p + ".png")
        ppm = os.path.join(work, "photos", p + ".ppm")
        ref_out = os.path.join(out, f"{p}-{f}-{q}-ref.{f}")
        ref = calibration.encode_commands(f, tables[f][q - 1], png, ppm, ref_out, False)[0]
        ours_dir = os.path.join(out, f"{p}-{f}-{q}")
        os.makedirs(ours_dir, exist_ok=True)
        ours = [cli, "--quiet", "-j", "1", "--format", f, "-q", str(q), "--suffix", "-ours", "-o",
                ours_dir, png] if cli else None
        return ref, ref_out, ours, os.path.join(ours_dir, f"{p}-ours.{f}")

    times = {c: {"ref": [], "ours": []} for c in cases}
    peaks = {c: {"ref": 0, "ours": 0} for c in cases}
    for r in range(rounds):
        for c in cases:
            ref, _, ours, _ = commands(*c)
            order = [("ref", ref), ("ours", ours)] if r % 2 == 0 else [("ours", ours), ("ref", ref)]
            for side, args in order:
                if args is None:
                    continue
                wall, peak = run(args, peak_file)
                times[c][side].append(wall)
                peaks[c][side] = max(peaks[c][side], peak)

    def median(values):
        return statistics.median(values) if values else float("nan")

    print(f"{len(photos)} photos, {rounds} rounds; ratios are DropShrink's over the reference's:"
          " the median over the photos (of each photo's median over rounds for time)")
    print(f"{'format':<6}{'q':>4}{'setting':>9}{'bytes':>8}{'time':>7}{'Butteraugli':>13}"
          f"{'vs JPEG':>9}{'ref ms':>8}{'ref MiB':>9}{'ours MiB':>10}")
    fractions = {}
    for f in calibration.FORMATS:
        for q in QUALITIES:
            bytes_r, time_r, dist_r, dist_jpeg, ref_ms, ref_mb, ours_mb = [], [], [], [], [], [], []
            for p in photos:
                c = (p, f, q)
                _, ref_out, ours, ours_out = commands(*c)
                ppm = os.path.join(work, "photos", p + ".ppm")
                jpeg_bytes, jpeg_dist = calibration.score(work, p, "jpeg", float(q))
                ref_bytes, ref_dist = os.path.getsize(ref_out), calibration.distance(f, ref_out, ppm)
                ref_ms.append(median(times[c]["ref"]) * 1000)
                ref_mb.append(peaks[c]["ref"] / 1024)
                fractions.setdefault((f, q, "ref"), []).append(ref_bytes / jpeg_bytes)
                if ours:
                    ours_bytes, ours_dist = os.path.getsize(ours_out), calibration.distance(f, ours_out, ppm)
                    bytes_r.append(ours_bytes / ref_bytes)
                    time_r.append(median([a / b for a, b in zip(times[c]["ours"], times[c]["ref"])]))
                    dist_r.append(ours_dist / ref_dist)
                    dist_jpeg.append(ours_dist / jpeg_dist)
                    ours_mb.append(peaks[c]["ours"] / 1024)
                    fractions.setdefault((f, q, "ours"), []).append(ours_bytes / jpeg_bytes)
                else:
                    dist_jpeg.append(ref_dist / jpeg_dist)
            print(f"{f:<6}{q:>4}{tables[f][q - 1]:>9g}{median(bytes_r):>8.3f}{median(time_r):>7.2f}"
                  f"{median(dist_r):>13.3f}{median(dist_jpeg):>9.3f}{median(ref_ms):>8.0f}"
                  f"{median(ref_mb):>9.1f}{median(ours_mb):>10.1f}")

    print("\nbytes at q 75 as a fraction of cjpeg -quality 75 -optimize's, median (and range) over the photos")
    for f in calibration.FORMATS:
        for side in ("ref", "ours"):
            v = fractions.get((f, 75, side))
            if v:
                print(f"{f:<6}{side:<6}{statistics.median(v):>7.3f} ({min(v):.3f}..{max(v):.3f})")


if __name__ == "__main__":
    main()
