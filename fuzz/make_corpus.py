#!/usr/bin/python3
"""Fills the fuzzers' seed folders under corpus/ from the workbooks of the tests and from the samples.

xls, xlsx: small real and test workbooks are copied as they are. Each .xlsx is also written again
with stored (uncompressed) entries and only the parts the reader looks at, so that the fuzzer's
mutations reach the XML rather than the deflate stream.
station: the samples' weather and rain-gauge files (both kinds), cut to their first days.
csv_list: the samples' field list and station list as CSV field lists, whole and cut short.
settings: settings files naming the samples' folders, with CR LF and with LF line ends, cut short,
and with a line longer than the reader takes.
ghcn_dly, ghcn_csv, gsod, daymet, power: the import tests' archive files, cut to their first lines.

    fuzz/make_corpus.py
"""
import csv
import io
import os
import re
import shutil
import zipfile
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SOURCES = [os.path.join(ROOT, "tests", "fixtures", "fieldlist"), os.path.join(ROOT, "tests", "fixtures", "fieldlist", "real"),
           os.path.join(ROOT, "samples")]
LARGEST = 64 * 1024  # larger seeds slow every run down
READ_PARTS = ("_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/styles.xml", "xl/sharedstrings.xml",
              "xl/worksheets/sheet1.xml")


def stored_copy(source, target):
    with zipfile.ZipFile(source) as package, zipfile.ZipFile(target, "w", zipfile.ZIP_STORED) as copy:
        for item in package.infolist():
            if item.filename.replace("\\", "/").lower() in READ_PARTS:
                copy.writestr(item.filename, package.read(item.filename))


STATION_DAYS = 90  # enough for a month boundary and a quarter; short seeds keep runs quick
SHEET = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"


def station_seeds(folder):
    samples = os.path.join(ROOT, "samples")
    for source in ("weather", "rainfall"):
        for name in sorted(os.listdir(os.path.join(samples, source))):
            with open(os.path.join(samples, source, name), "rb") as f:
                lines = f.read().split(b"\r\n")
            with open(os.path.join(folder, source + "-" + name), "wb") as f:
                f.write(b"\r\n".join(lines[:3 + STATION_DAYS]) + b"\r\n")


def sample_fields():
    """(name, latitude, longitude) of the rows of samples/fields.xlsx below its heading row."""
    with zipfile.ZipFile(os.path.join(ROOT, "samples", "fields.xlsx")) as book:
        rows = {}
        for cell in ET.fromstring(book.read("xl/worksheets/sheet1.xml")).iter(SHEET + "c"):
            column, row = re.match(r"([A-Z]+)(\d+)", cell.get("r")).groups()
            if cell.get("t") == "inlineStr":
                text = "".join(t.text or "" for t in cell.iter(SHEET + "t"))
            elif cell.find(SHEET + "v") is not None:
                text = cell.find(SHEET + "v").text
            else:
                continue
            rows.setdefault(int(row), {})[column] = text
    return [(r.get("E"), r.get("C"), r.get("D")) for _, r in sorted(rows.items())[1:] if r.get("E")]


def csv_seeds(folder):
    def write(name, rows, line_end="\r\n"):
        out = io.StringIO()
        writer = csv.writer(out, lineterminator=line_end)
        writer.writerow(["name", "latitude", "longitude"])
        writer.writerows(rows)
        with open(os.path.join(folder, name), "w", newline="") as f:
            f.write(out.getvalue())

    fields = sample_fields()
    write("fields.csv", fields)
    write("fields-lf.csv", fields[:6], "\n")
    write("fields-repeated.csv", fields[:3] + fields[:1])
    with open(os.path.join(ROOT, "samples", "STATIONS.csv"), newline="") as f:
        stations = [(r["name"], r["latitude"], "-" + r["longitude_west"]) for r in csv.DictReader(f)]
    write("stations.csv", stations)


def settings_seeds(folder):
    lines = ["900", "700", "50", "samples/fields.xlsx", "samples/weather", "1", "samples/rainfall", "/tmp", "1", "0",
             "1", "1"]
    for name, line_end, count in (("Settings.stg", "\r\n", 12), ("nine-lines-lf.stg", "\n", 9),
                                  ("cut-short.stg", "\r\n", 4)):
        with open(os.path.join(folder, name), "w", newline="") as f:
            f.write("".join(line + line_end for line in lines[:count]))
    # A workbook line past the reader's limit of 64 KiB, which it passes over.
    with open(os.path.join(folder, "long-line.stg"), "w", newline="") as f:
        f.write("".join(line + "\r\n" for line in lines[:3] + ["/" * (64 * 1024 + 1)] + lines[4:]))


IMPORT_SEEDS = {
    "ghcn_dly": ["USC00411885.dly"],
    "ghcn_csv": ["USC00411885.csv"],
    "gsod": ["gsod-72429793812-2020.csv"],
    "daymet": ["daymet-oak-ridge-2000-2010.csv"],
    "power": ["power-daily-ag-year-doy.csv", "power-daily-sb-year-mo-dy.csv"],
}
IMPORT_LINES = 100  # a few months of a .dly, three of Daymet's; short seeds keep runs quick


def import_seeds(kind, folder):
    fixtures = os.path.join(ROOT, "tests", "fixtures", "import")
    for name in IMPORT_SEEDS[kind]:
        with open(os.path.join(fixtures, name), "rb") as f:
            lines = f.read().split(b"\n")
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b"\n".join(lines[:IMPORT_LINES]) + b"\n")


def report_merge_seeds(folder):
    """Shard 1/2 reports of the two-field list the fuzzer merges them with, as a run writes them."""
    with open(os.path.join(HERE, "..", "run", "run_report.cpp")) as f:
        source = f.read()
    body = source[source.index("RunReport::columns()"):]
    body = body[: body.index("}")]
    header = "".join(re.findall(r'"([^"]*)"', body))
    count = header.count(",") + 1
    run = "list=00000000 distance=50 rainfall=off model=on exports=-"
    row = "a,40,-100,written,a.wth" + "," * (count - 5) + ",1/2,1,2," + run
    shard_header = header + ",shard,list position,list fields,run"
    for name, text in (
        ("whole", shard_header + "\r\n" + row + "\r\n"),
        ("lf", shard_header + "\n" + row + "\n"),
        ("bom", "\ufeff" + shard_header + "\r\n" + row + "\r\n"),
        ("quoted", shard_header + '\r\n"a, ""b""\nc",40' + row[1 + len(",40"):] + "\r\n"),
        ("other-run", shard_header + "\r\n" + row.replace("distance=50", "distance=30") + "\r\n"),
    ):
        with open(os.path.join(folder, name + ".csv"), "w", encoding="utf-8", newline="") as f:
            f.write(text)


def main():
    for kind in IMPORT_SEEDS:
        folder = os.path.join(HERE, "corpus", kind)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        import_seeds(kind, folder)
    for kind, seeds in (("station", station_seeds), ("csv_list", csv_seeds), ("settings", settings_seeds),
                        ("report_merge", report_merge_seeds)):
        folder = os.path.join(HERE, "corpus", kind)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        seeds(folder)
    for kind in ("xls", "xlsx"):
        folder = os.path.join(HERE, "corpus", kind)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
    for source in SOURCES:
        for name in sorted(os.listdir(source)):
            path = os.path.join(source, name)
            if not os.path.isfile(path) or os.path.getsize(path) > LARGEST:
                continue
            if source == SOURCES[0] and not name.startswith(("names.", "dates.")):
                continue  # one or two cases from each writer are enough
            with open(path, "rb") as f:
                start = f.read(8)
            if start == b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1":
                shutil.copy(path, os.path.join(HERE, "corpus", "xls", name))
            elif start.startswith(b"PK\x03\x04"):
                shutil.copy(path, os.path.join(HERE, "corpus", "xlsx", name))
                stored_copy(path, os.path.join(HERE, "corpus", "xlsx", "stored-" + name))


if __name__ == "__main__":
    main()
