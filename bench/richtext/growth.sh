#!/usr/bin/env bash
# How the letter editor's reading, writing, printing and dumping grow with the document, whole
# process, and RTF to text beside the peers at 2, 50 and 500 pages (see growth.py).
exec /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/growth.py" "$@"
