#!/usr/bin/env bash
# Reading a 50-page RTF letter and writing its text and an HTML page: letteredit next to unrtf,
# pandoc and LibreOffice, whole process against whole process (see compare.py).
exec /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/compare.py" "$@"
