#!/usr/bin/env bash
# Our workbook reader next to python3-xlrd on the 65,536 x 8 benchmark workbook.
exec /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/compare.py" "$@"
