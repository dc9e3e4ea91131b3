#!/usr/bin/python3
"""Writes the small BIFF8 workbooks the import tests read (Debian's python3-xlwt).

Run from the repository root when a fixture has to change:
    /usr/bin/python3 tests/import/import-fixtures/make_import_fixtures.py tests/import/import-fixtures
"""
import datetime
import os
import sys

import xlwt


def grid(path):
    # A grid price list: widths along row 1, heights down column A, prices inside; one price
    # is a text with thousands separator and currency, one inner cell is empty.
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Raster")
    rows = [
        [0, 500, 1000, 1500],
        [500, 10.5, 20, "1.234,50 €"],
        [1000, 11, None, 31.25],
        [1500, 12, 22, 32],
    ]
    for r, row in enumerate(rows):
        for c, value in enumerate(row):
            if value is not None:
                sheet.write(r, c, value)
    book.save(path)


def rows(path):
    # Mixed kinds, an empty second row, texts equal to a column's expression ("A") or to its
    # target field's name ("2"), a text longer than the fields hold; a second sheet "Preise".
    book = xlwt.Workbook(encoding="utf-8")
    date_style = xlwt.easyxf(num_format_str="dd.mm.yyyy")
    sheet = book.add_sheet("Daten")
    sheet.write(0, 0, "Text")
    sheet.write(0, 1, 1)
    sheet.write(0, 2, True)
    sheet.write(0, 3, datetime.date(2023, 12, 24), date_style)
    sheet.write(2, 0, "A")
    sheet.write(2, 1, "2")
    sheet.write(2, 2, 2.5)
    sheet.write(2, 3, "x" * 150)
    sheet.write(3, 0, " padded ")
    sheet.write(3, 1, "zz")
    sheet.write(3, 2, 0)
    sheet.write(3, 3, "last")
    prices = book.add_sheet("Preise")
    prices.write(0, 0, "P1")
    prices.write(0, 1, "P2")
    prices.write(1, 0, 1)
    prices.write(1, 1, 2)
    book.save(path)


def keys(path):
    # Title row, then rows keyed by ID (integers) for the key modes and SQL statements.
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Keys")
    data = [
        ["ID", "NAME", "PRICE", "Size"],
        [1, "Alpha", "12,5", "x"],
        [3, "O'Neil", "30", "y"],
        [5, "Epsilon", "1); DROP TABLE T; --", "z"],
    ]
    for r, row in enumerate(data):
        for c, value in enumerate(row):
            sheet.write(r, c, value)
    book.save(path)


def convert(path):
    # One row per case: texts for a Boolean, a float, a date and an integer field.
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Texte")
    # The third row cannot be written (a Boolean field cannot take "yes").
    data = [
        ["Y", "1.234,50 €", "24.12.2023 10:15:00", "42"],
        ["-1", ",5", "  ", "  "],
        ["yes", "7", "kein Datum", "abc"],
        ["F", "NULL", "01.02.2005", "4"],
    ]
    for r, row in enumerate(data):
        for c, value in enumerate(row):
            sheet.write(r, c, value)
    # UTF-8 bytes of "ä" read as two 1252 characters, for the character-set conversion.
    sheet.write(0, 4, "\u00c3\u00a4")
    book.save(path)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    grid(os.path.join(folder, "grid.xls"))
    rows(os.path.join(folder, "rows.xls"))
    keys(os.path.join(folder, "keys.xls"))
    convert(os.path.join(folder, "convert.xls"))


if __name__ == "__main__":
    main(sys.argv[1])
