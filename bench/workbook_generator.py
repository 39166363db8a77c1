#!/usr/bin/python3
"""Writes the field list benchmark's workbooks: ROWS field rows (50,000 by default) laid out like the
sample field list (farm, county, latitude, longitude, field name, crop, acres), as .xlsx by XlsxWriter
(shared strings, as Excel writes them) and as .xls by xlwt (BIFF8 with an SST and CONTINUE records).

    bench/workbook_generator.py FOLDER [ROWS]

Needs python3-xlsxwriter and python3-xlwt (scripts/install-deps bench).
"""
import os
import random
import sys

import xlsxwriter
import xlwt

CROPS = ["Corn", "Soybeans", "Wheat", "Dry beans", "Sugar beets", "Oats"]
COUNTIES = ["Lenawee MI", "Monroe MI", "Ingham MI", "Henry OH", "Wood OH", "Wayne OH", "Greene OH"]


def rows(count):
    generator = random.Random(4242)
    header = ["Farm", "County", "Latitude", "Longitude", "Field", "Crop", "Acres"]
    yield header
    for i in range(1, count + 1):
        yield ["Farm %d" % (i // 7), generator.choice(COUNTIES), round(generator.uniform(38.5, 44.5), 4),
               round(generator.uniform(-86.5, -80.5), 4), "Field %06d" % i, generator.choice(CROPS),
               generator.randint(20, 400)]


def main():
    folder = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 50000
    os.makedirs(folder, exist_ok=True)
    xlsx = os.path.join(folder, "fields-%d.xlsx" % count)
    xls = os.path.join(folder, "fields-%d.xls" % count)

    book = xlsxwriter.Workbook(xlsx + ".part", {"constant_memory": True})
    sheet = book.add_worksheet("Fields")
    for r, row in enumerate(rows(count)):
        sheet.write_row(r, 0, row)
    book.close()
    os.replace(xlsx + ".part", xlsx)

    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Fields")
    for r, row in enumerate(rows(count)):
        for c, value in enumerate(row):
            sheet.write(r, c, value)
    book.save(xls + ".part")
    os.replace(xls + ".part", xls)
    print(xlsx)
    print(xls)


if __name__ == "__main__":
    main()
