#!/usr/bin/python3
"""Writes the benchmark workbook: 65,536 rows x 8 columns of numbers and strings (BIFF8, xlwt).

    /usr/bin/python3 bench/xls/make_bench_book.py OUT.xls
"""
import sys

import xlwt

CATEGORIES = ["Fenster", "Tür", "Rollladen", "Markise", "Insektenschutz", "Glas", "Zubehör"]


def main(path):
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Preise")
    for r in range(65536):
        sheet.write(r, 0, r + 1)                              # an integer (RK)
        sheet.write(r, 1, "Artikel %06d" % r)                 # a unique text
        sheet.write(r, 2, 400 + (r % 40) * 50)                # width in mm
        sheet.write(r, 3, CATEGORIES[r % len(CATEGORIES)])    # a repeated text
        sheet.write(r, 4, round(12.5 + r * 0.37, 2))          # a price (double)
        sheet.write(r, 5, "Lager %d" % (r % 97))              # a few hundred texts
        sheet.write(r, 6, (r * 7919) % 100003 / 7.0)          # a float
        sheet.write(r, 7, "Bemerkung zur Zeile %d mit etwas längerem Text" % r)
    book.save(path)


if __name__ == "__main__":
    main(sys.argv[1])
