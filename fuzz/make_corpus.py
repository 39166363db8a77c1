#!/usr/bin/python3
"""Fills corpus/xls and corpus/xlsx, the fuzzers' seeds, from the workbooks of the tests and samples.

Small real and test workbooks are copied as they are. Each .xlsx is also written again with
stored (uncompressed) entries and only the parts the reader looks at, so that the fuzzer's
mutations reach the XML rather than the deflate stream.

    fuzz/make_corpus.py
"""
import os
import shutil
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SOURCES = [os.path.join(ROOT, "tests", "fieldlist", "fixtures"), os.path.join(ROOT, "tests", "fieldlist", "fixtures", "real"),
           os.path.join(ROOT, "samples")]
LARGEST = 64 * 1024  # larger seeds slow every run down
READ_PARTS = ("_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/styles.xml", "xl/sharedstrings.xml",
              "xl/worksheets/sheet1.xml")


def stored_copy(source, target):
    with zipfile.ZipFile(source) as package, zipfile.ZipFile(target, "w", zipfile.ZIP_STORED) as copy:
        for item in package.infolist():
            if item.filename.replace("\\", "/").lower() in READ_PARTS:
                copy.writestr(item.filename, package.read(item.filename))


def main():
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
