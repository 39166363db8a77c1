#!/usr/bin/python3
"""sorrelby-cli import on a generated archive in the layout of ghcnd_all.tar.gz.

    bench/import_bench.py BUILD_DIR [--stations N] [--repeat N]

Makes (once) bench/data/ghcn-N/ghcnd_all.tar.gz: N .dly files (default 2,000) under ghcnd_all/,
each with 20 years of TMAX, TMIN and PRCP and a few flagged and missing values, the stations on a
grid of 0.1 degree whose first 300 lie in one box, and ghcnd-stations.txt. Then times the import
of the 300 stations of the box against `tar -xzOf ARCHIVE > /dev/null` (target: at most 1.5 times),
and gives the import's peak memory with N and with 2 N files in the archive (target: flat).
"""
import argparse
import calendar
import gzip
import io
import os
import random
import shutil
import subprocess
import sys
import tarfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
YEARS = range(1991, 2011)
REGION = 300
COLUMNS = 20  # stations per grid row; the first 15 rows (300 stations) make the region


def position(index):
    row, column = divmod(index, COLUMNS)
    return 30.0 + 0.1 * row, -100.0 + 0.1 * column


def dly_text(station, rng):
    lines = []
    for year in YEARS:
        for month in range(1, 13):
            days = calendar.monthrange(year, month)[1]
            for element, base in (("TMAX", 250), ("TMIN", 100), ("PRCP", 0)):
                line = f"{station}{year}{month:02d}{element}"
                for day in range(1, 32):
                    if day > days:
                        line += "-9999   "
                        continue
                    value = base + rng.randrange(-80, 80) if element != "PRCP" else rng.choice((0, 0, 0, 25, 130))
                    flag = " "
                    if rng.random() < 0.002:
                        value = -9999
                    elif rng.random() < 0.001:
                        flag = "I"
                    line += f"{value:5d} {flag}7"
                lines.append(line)
    return "\n".join(lines) + "\n"


def make_archive(folder, stations):
    stamp = os.path.join(folder, "case.txt")
    if os.path.exists(stamp) and open(stamp).read() == f"{stations} v2":
        return
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    print(f"generating {stations} .dly files into {os.path.relpath(folder, os.path.dirname(HERE))} ...", flush=True)
    rng = random.Random(1990)
    with open(os.path.join(folder, "ghcnd-stations.txt"), "w") as listing:
        for index in range(stations):
            latitude, longitude = position(index)
            listing.write(f"USC{index:08d} {latitude:8.4f} {longitude:9.4f} {200.0:6.1f} TX BENCH {index:<21d}\n")
    with tarfile.open(os.path.join(folder, "ghcnd_all.tar.gz"), "w:gz", compresslevel=6) as archive:
        for index in range(stations):
            station = f"USC{index:08d}"
            data = dly_text(station, rng).encode()
            info = tarfile.TarInfo(f"ghcnd_all/{station}.dly")
            info.size = len(data)
            info.mtime = 0
            archive.addfile(info, io.BytesIO(data))
    with open(stamp, "w") as f:
        f.write(f"{stations} v2")


def timed(command, repeat, stdout=subprocess.DEVNULL):
    """Best wall time of `repeat` runs and the peak resident memory (KiB) of the best one."""
    best = None
    for _ in range(repeat):
        started = time.perf_counter()
        done = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=stdout, stderr=subprocess.PIPE,
                              text=True)
        seconds = time.perf_counter() - started
        if done.returncode not in (0, 1):
            sys.exit(f"import_bench: {' '.join(command)} failed:\n{done.stderr}")
        peak = int(done.stderr.strip().splitlines()[-1])
        if best is None or seconds < best[0]:
            best = (seconds, peak)
    return best


def import_command(cli, folder, out):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    south, west = position(0)
    north, east = position(REGION - 1)
    box = f"{south - 0.01:.2f},{west - 0.01:.2f},{north + 0.01:.2f},{east + 0.01:.2f}"
    return [cli, "import", "--from", "ghcn", "--stations", os.path.join(folder, "ghcnd-stations.txt"), "--box", box,
            "--weather", out, os.path.join(folder, "ghcnd_all.tar.gz")]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--stations", type=int, default=2000)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    cli = os.path.join(os.path.abspath(args.build), "cli", "sorrelby-cli")
    out = os.path.join(HERE, "data", "out", "import")

    results = []
    for stations in (args.stations, 2 * args.stations):
        folder = os.path.join(HERE, "data", f"ghcn-{stations}")
        make_archive(folder, stations)
        archive = os.path.join(folder, "ghcnd_all.tar.gz")
        seconds, peak = timed(import_command(cli, folder, out), args.repeat)
        written = len(os.listdir(out))
        floor, _ = timed(["tar", "-xzOf", archive], args.repeat)
        results.append((stations, os.path.getsize(archive) / 1e6, written, seconds, peak, floor))
    shutil.rmtree(out, ignore_errors=True)

    print()
    print(f"sorrelby-cli import --from ghcn --box (the region of {REGION} stations), {len(YEARS)} years each, "
          f"best of {args.repeat}; the floor is tar -xzOf ARCHIVE > /dev/null")
    print(f"  {'.dly files':>10} {'archive MB':>10} {'written':>8} {'import s':>9} {'tar s':>7} {'x tar':>6} "
          f"{'peak MB':>8}")
    for stations, size, written, seconds, peak, floor in results:
        print(f"  {stations:10d} {size:10.1f} {written:8d} {seconds:9.2f} {floor:7.2f} {seconds / floor:6.2f} "
              f"{peak / 1024:8.1f}")
    ratio = results[0][3] / results[0][5]
    print(f"  import / tar at {results[0][0]} files: {ratio:.2f} (target: at most 1.5, "
          f"{'met' if ratio <= 1.5 else 'NOT met'}); peak memory {results[0][4] / 1024:.1f} MB and "
          f"{results[1][4] / 1024:.1f} MB with twice the files (target: flat)", flush=True)


if __name__ == "__main__":
    main()
