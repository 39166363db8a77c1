#!/usr/bin/python3
"""The interpolation done the way a pandas user would write it: the baseline of bench/run-bench.

For each field of a CSV list (name,latitude,longitude): the stations within the distance (same
great-circle formula), the three nearest, their daily records read with pandas, aligned on the latest
first day, precipitation above 300 taken as 0, inverse-distance-squared weighted means, and
<field>.txt written with the same three heading lines and TAB-separated day lines.

    pandas_baseline.py WEATHER_DIR FIELDS_CSV OUT_DIR [--distance 50] [--limit N]
"""
import argparse
import os
import re

import numpy as np
import pandas as pd

COLUMNS = ["month", "day", "year", "doy", "tmax", "tmin", "rh", "wind", "soil", "solar", "precip", "etr"]
DECIMALS = [1, 1, 0, 1, 3, 3, 1, 1]
HEADER = re.compile(r"=\s*([-+0-9.eE]+)")


def read_headers(folder):
    names = sorted(n for n in os.listdir(folder) if n.lower().endswith(".txt"))
    lat, lon, elev = [], [], []
    for name in names:
        with open(os.path.join(folder, name), encoding="latin-1") as f:
            values = [float(v) for v in HEADER.findall(f.readline())]
        lat.append(values[0])
        lon.append(-values[1])
        elev.append(values[2] if len(values) > 2 else 0.0)
    return names, np.array(lat), np.array(lon), np.array(elev)


def distances(lat, lon, lats, lons):
    phi1, phi2 = lat / 57.2958, lats / 57.2958
    c = np.sin(phi1) * np.sin(phi2) + np.cos(phi1) * np.cos(phi2) * np.cos(lon / 57.2958 - lons / 57.2958)
    d = np.where(c >= 1.0, 0.0, np.arctan2(np.sqrt(np.clip((1 + c) * (1 - c), 0, None)), c) * 3963.1)
    return np.where(d == 0, 0.001, d)


def read_station(path):
    with open(path, encoding="latin-1") as f:
        f.readline()
        labels, units = f.readline().rstrip("\r\n"), f.readline().rstrip("\r\n")
    data = pd.read_csv(path, sep=r"\s+", skiprows=3, header=None, usecols=range(12), names=COLUMNS,
                       encoding="latin-1")
    data["date"] = pd.to_datetime(data[["year", "month", "day"]])
    return data.set_index("date"), labels, units


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("weather")
    parser.add_argument("fields")
    parser.add_argument("out")
    parser.add_argument("--distance", type=float, default=50)
    parser.add_argument("--limit", type=int, default=0)
    args = parser.parse_args()

    names, lats, lons, elevs = read_headers(args.weather)
    fields = pd.read_csv(args.fields)
    if args.limit:
        fields = fields.head(args.limit)
    for name, lat, lon in fields.itertuples(index=False):
        d = distances(lat, lon, lats, lons)
        near = [i for i in np.argsort(d, kind="stable") if d[i] <= args.distance][:3]
        if not near:
            continue
        stations = [read_station(os.path.join(args.weather, names[i])) for i in near]
        start = max(s[0].index[0] for s in stations)
        frames = [s[0].loc[start:] for s in stations]
        length = min(len(f) for f in frames)
        weights = 1 / d[near] ** 2
        weights = weights / weights.sum()
        values = np.zeros((length, 8))
        for w, frame in zip(weights, frames):
            v = frame[COLUMNS[4:]].to_numpy()[:length].copy()
            v[:, 6] = np.where(v[:, 6] > 300, 0, v[:, 6])
            values += w * v
        first = frames[0].iloc[:length]
        table = pd.DataFrame({"month": first["month"].to_numpy(), "day": first["day"].to_numpy(),
                              "year": first["year"].to_numpy()})
        for k, column in enumerate(COLUMNS[4:]):
            table[column] = [f"{x:.{DECIMALS[k]}f}" for x in values[:, k]]
        elevation = float((elevs[near] * weights).sum())
        line1 = (f"{name}, Lat(deg)={lat:g}, Long(deg)={lon:g}, Elev(m)={round(elevation)}, interpolated from "
                 f"{len(near)} stations: " + "; ".join(f"{names[i]}, {d[i]:.1f}miles" for i in near))
        with open(os.path.join(args.out, f"{name}.txt"), "w", newline="", encoding="latin-1") as out:
            out.write(line1 + "\r\n" + stations[0][1] + "\r\n" + stations[0][2] + "\r\n")
            table.to_csv(out, sep="\t", header=False, index=False, lineterminator="\r\n")


if __name__ == "__main__":
    main()
