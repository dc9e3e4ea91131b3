#!/usr/bin/python3
"""Growth of the letter editor's work with the size of the document, whole process.

Each shape of document (a long bulleted list, page breaks, tables next to each other, tables with
rules, nested tables, pictures, one long paragraph, many text styles, an HTML page with many
class rules, plain text pages) is written at three or more sizes, each four times the one before,
and letteredit reads, writes, prints and dumps it:

  rtf>txt   reads the RTF file, saves its text      html>txt  reads the HTML page, saves its text
  txt>rvf   reads the text file, saves our format   rvf>rvf   reads our format, saves it again
  rvf>rtf   reads our format, saves RTF             rvf>html  reads our format, exports HTML
  print     reads our format, prints it into a PDF  dump      reads our format, prints --dump

The RTF, HTML and text files of a shape are made by letteredit itself from the shape's own file
(untimed). Every figure is the median wall and processor time of RUNS runs (default 3); the runs
of the sizes are interleaved, so a busy machine weighs on all of them alike. The growth column is
the processor time of a size over that of the size before, after taking off the time the process
needs for an empty document: work that grows linearly shows about 4, work that grows with the
square about 16 ("-" where the work is too small beside the process's start to tell).

With --peers the RTF letter of compare.py at 2, 50 and 500 pages is converted to text by ours and
by unrtf and pandoc (whichever is installed), whole process against whole process, interleaved,
medians; the ratio is ours over theirs.

Usage: growth.py [--peers] [--sizes N] [SHAPE[:OP,...] ...]   (e.g. growth.py list:rtf>txt,dump)
Without arguments: every shape and the peers.
"""
import base64
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.environ.get("RP_BUILD_DIR", os.path.join(ROOT, "build-bench"))
LETTEREDIT = os.environ.get("LETTEREDIT", os.path.join(BUILD, "bin", "letteredit"))
RUNS = int(os.environ.get("RUNS", "3"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare import letter_rtf, medians  # noqa: E402

RTF_HEAD = r"{\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss Arial;}}" + "\n"
WORDS = "Sehr geehrte Damen und Herren, der Rasterpreis ergibt sich aus der Tabelle des Artikels"


def rtf_list(n):
    """n bulleted list paragraphs, as a word processor writes them."""
    out = [RTF_HEAD,
           r"{\*\listtable{\list\listtemplateid1{\listlevel\levelnfc23\leveltemplateid2"
           r"{\leveltext\'01\u8226 ?;}{\levelnumbers;}\fi-360\li720}\listid1}}"
           r"{\*\listoverridetable{\listoverride\listid1\listoverridecount0\ls1}}" + "\n"]
    for i in range(n):
        out.append(r"{\listtext\u8226 ?\tab}\pard\ls1\ilvl0\fi-360\li720 Punkt %d: %s\par" %
                   (i, WORDS) + "\n")
    out.append("}")
    return out


def rtf_page_breaks(n):
    out = [RTF_HEAD]
    for i in range(n):
        out.append(r"\pard Seite %d: %s\par\page" % (i, WORDS) + "\n")
    out.append("}")
    return out


def rvf(items, extra=None):
    import json
    root = {"format": "rvf-document", "version": 1, "items": items}
    root.update(extra or {})
    return json.dumps(root)


def para(text, kind=0):
    return {"kind": kind, "para": 0, "text": text}


def table(rows, cols, cell_items):
    cells = [{"row": r, "col": c, "rowSpan": 1, "colSpan": 1, "items": cell_items(r, c)}
             for r in range(rows) for c in range(cols)]
    return {"kind": -60, "para": 0, "table": {"rows": rows, "cols": cols, "borderWidth": 1,
                                             "cellBorderWidth": 1, "cells": cells}}


def rvf_adjacent_tables(n):
    """n tables of 2 x 2 cells with nothing between them (a file holds at most 2,000 tables)."""
    return rvf([table(2, 2, lambda r, c, i=i: [para("T%d Z%d%d" % (i, r, c))]) for i in range(n)])


def rvf_nested_tables(n):
    """n tables of 2 x 2 cells, each cell holding a table of 2 x 2 cells, a paragraph between."""
    items = []
    for i in range(n):
        items.append(para("Tabelle %d" % i))
        items.append(table(2, 2, lambda r, c: [para("au\u00dfen"), table(
            2, 2, lambda rr, cc: [para("innen %d%d" % (rr, cc))])]))
    return rvf(items)


def rvf_ruled_tables(n):
    """n tables of 4 x 3 cells with rules between their rows and columns, a paragraph after each
    (the printout draws the rules page by page)."""
    items = []
    for i in range(n):
        t = table(4, 3, lambda r, c, i=i: [para("T%d Z%d%d" % (i, r, c))])
        t["table"].update({"vRuleWidth": 1, "hRuleWidth": 1, "vOutermostRule": True,
                           "hOutermostRule": True, "cellHSpacing": 4, "cellVSpacing": 4})
        items += [t, para("Absatz %d nach der Tabelle" % i)]
    return rvf(items)


def png(width, height):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    rows = b"".join(b"\0" + bytes((x * 7 + y * 3) % 256 for x in range(width * 3))
                    for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0,
                                                              0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def rvf_pictures(n):
    data = base64.b64encode(png(32, 24)).decode()
    items = []
    for i in range(n):
        items.append(para("Bild %d" % i))
        # Some with free space around them and a hint, as the editor's dialogs leave them.
        picture = {"kind": -3, "name": "", "picture": {"class": "TPngImage", "width": 0,
                                                       "height": 0, "data": data}}
        if i % 2:
            picture.update({"spacing": 4, "extra": {"hint": "Bild %d" % i}})
        items.append(picture)
    return rvf(items)


def rvf_long_paragraph(n):
    """One paragraph of n words, a link every 50 words (an item of its own)."""
    items = [para("Anfang")]
    for i in range(n // 50):
        items.append({"kind": 0, "text": (" " + WORDS) * 4})
        items.append({"kind": 1, "tag": "http://example.org/%d" % i, "text": " Link"})
    return rvf(items, {"textStyles": [{"name": "Arial", "size": 10},
                                      {"name": "Arial", "size": 10, "style": 4, "color": 16711680,
                                       "jump": True}]})


def rvf_many_styles(n):
    """n text styles, each used by one paragraph."""
    styles = [{"name": ("Arial", "Times New Roman", "Courier New")[i % 3], "size": 8 + i % 20,
               "style": i % 16, "color": (i * 2654435761) % 16777216} for i in range(n)]
    return rvf([para("Stil %d: %s" % (i, WORDS[:40]), i) for i in range(n)],
               {"textStyles": styles})


def html_css_classes(n):
    """n class rules in the page's style sheet, each used by one paragraph or one span."""
    colors = ["#%06x" % ((i * 2654435761) % 16777216) for i in range(n)]
    out = ["<html><head><style>\n"]
    out += [".k%d { color: %s; font-size: %dpt; }\n" % (i, colors[i], 8 + i % 12)
            for i in range(n)]
    out.append("</style></head><body>\n")
    for i in range(0, n, 2):
        out.append('<p class="k%d">Absatz %d: %s <span class="k%d">Wort</span></p>\n' %
                   (i, i, WORDS[:40], i + 1))
    out.append("</body></html>")
    return out


def text_pages(n):
    """n lines of text, about 40 to a page."""
    return ["%d %s %s\r\n" % (i, WORDS, WORDS) for i in range(n)]


# shape: (file extension, generator, size at 1x, operations)
READS = ["rtf>txt", "html>txt", "txt>rvf", "rvf>rvf", "rvf>rtf", "rvf>html", "print", "dump"]
SHAPES = {
    "list": (".rtf", rtf_list, 1000, READS),
    "pagebreaks": (".rtf", rtf_page_breaks, 1000, READS),
    "tables": (".rvf", rvf_adjacent_tables, 120, ["rvf>rvf", "rvf>rtf", "rvf>html", "rtf>txt",
                                                   "html>txt", "print", "dump"]),
    "ruledtables": (".rvf", rvf_ruled_tables, 100, ["print"]),
    "nested": (".rvf", rvf_nested_tables, 24, ["rvf>rvf", "rvf>rtf", "rvf>html", "rtf>txt",
                                                "html>txt", "print", "dump"]),
    "pictures": (".rvf", rvf_pictures, 250, ["rvf>rvf", "rvf>rtf", "rvf>html", "rtf>txt",
                                             "print", "dump"]),
    "longpara": (".rvf", rvf_long_paragraph, 1000, ["rvf>rvf", "rvf>rtf", "rvf>html", "rtf>txt",
                                                     "html>txt", "print", "dump"]),
    "styles": (".rvf", rvf_many_styles, 500, ["rvf>rvf", "rvf>rtf", "rvf>html", "rtf>txt",
                                              "html>txt", "print", "dump"]),
    "cssclasses": (".html", html_css_classes, 500, ["html>txt"]),
    "text": (".txt", text_pages, 1500, READS),
}

OPS = {  # operation: (source extension, arguments after letteredit)
    "rtf>txt": (".rtf", lambda out: ["--save-as", out + ".txt"]),
    "html>txt": (".html", lambda out: ["--save-as", out + ".txt"]),
    "txt>rvf": (".txt", lambda out: ["--save-as", out + ".rvf"]),
    "rvf>rvf": (".rvf", lambda out: ["--save-as", out + ".rvf"]),
    "rvf>rtf": (".rvf", lambda out: ["--save-as", out + ".rtf"]),
    "rvf>html": (".rvf", lambda out: ["--save-as", out + ".html"]),
    "print": (".rvf", lambda out: ["--print", out + ".pdf"]),
    "dump": (".rvf", lambda out: ["--dump"]),
}

ENV = dict(os.environ, QT_QPA_PLATFORM="offscreen")


def write(path, content):
    mode = "wb" if isinstance(content, bytes) else "w"
    with open(path, mode, **({} if mode == "wb" else {"encoding": "cp1252"
                                                      if not path.endswith(".rvf")
                                                      else "utf-8"})) as f:
        f.write(content if isinstance(content, (str, bytes)) else "".join(content))


def growth_table(work, shape, ops, sizes):
    ext, make, base, _ = SHAPES[shape]
    files = []
    for k in range(sizes):
        n = base * 4 ** k
        stem = os.path.join(work, "%s-%d" % (shape, n))
        write(stem + ext, make(n))
        for wanted in sorted({OPS[op][0] for op in ops} - {ext}):
            made = subprocess.run([LETTEREDIT, "--save-as", stem + wanted, stem + ext], cwd=work,
                                  env=ENV, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                  text=True)
            if made.returncode != 0:
                print("%s: %s%s cannot be made: %s" % (shape, n, wanted, made.stderr.strip()))
                return
        files.append((n, stem))
    empty = os.path.join(work, "empty")
    for e in (".rtf", ".html", ".txt", ".rvf"):
        if not os.path.exists(empty + e):
            write(empty + e, {".rtf": RTF_HEAD + "}", ".html": "<html><body></body></html>",
                              ".txt": "", ".rvf": rvf([])}[e])
    print("%s (%s at 1x, then x4 each; wall/processor seconds, median of %d runs; growth of the "
          "processor time after the empty document's)" % (shape, "{:,}".format(base), RUNS))
    for op in ops:
        src, args = OPS[op]
        out = os.path.join(work, "out")
        commands = [[LETTEREDIT] + args(out) + [empty + src]]
        commands += [[LETTEREDIT] + args(out) + [stem + src] for _, stem in files]
        try:
            t = medians(commands, work)
        except subprocess.CalledProcessError as e:
            print("  %-9s failed: %s" % (op, " ".join(e.cmd)))
            continue
        cells, growths = [], []
        for k in range(sizes):
            cells.append("%7.2f/%-6.2f" % t[k + 1])
            if k > 0:
                # Processor time: on a busy machine it shakes less than wall time. Work too small
                # beside the process's own start tells nothing.
                before, now = t[k][1] - t[0][1], t[k + 1][1] - t[0][1]
                growths.append(now / before if before >= 0.05 else None)
        flag = ("  <- grows faster than the document"
                if any(g is not None and g > 6 for g in growths) else "")
        print("  %-9s %s growth %s%s" % (op, " ".join(cells), " ".join(
            "%5.1fx" % g if g is not None else "    - " for g in growths), flag))
    sys.stdout.flush()


def peers(work):
    tools = {"unrtf": lambda src: ["unrtf", "--text", src],
             "pandoc": lambda src: ["pandoc", "-f", "rtf", "-t", "plain", "-o", "p.txt", src]}
    tools = {name: argv for name, argv in tools.items() if shutil.which(name)}
    print("RTF letter to text, whole process both, median of %d interleaved runs" % RUNS)
    print("  %6s %9s %s" % ("pages", "ours", " ".join("%9s %7s" % (n, "ratio") for n in tools)))
    for pages in (2, 50, 500):
        src = os.path.join(work, "letter-%d.rtf" % pages)
        write(src, letter_rtf(pages * 40))
        commands = [[LETTEREDIT, "--save-as", os.path.join(work, "o.txt"), src]]
        commands += [argv(src) for argv in tools.values()]
        t = medians(commands, work)
        print("  %6d %8.3fs %s" % (pages, t[0][0], " ".join(
            "%8.3fs %7.2f" % (theirs[0], t[0][0] / theirs[0]) for theirs in t[1:])))
        print("  %6s %8.3fs %s   (processor time)" % ("", t[0][1], " ".join(
            "%8.3fs %7.2f" % (theirs[1], t[0][1] / theirs[1]) for theirs in t[1:])))


def main():
    if not os.access(LETTEREDIT, os.X_OK):
        print("growth.py: %s not found (build with ./dev bench)" % LETTEREDIT, file=sys.stderr)
        return 1
    args = sys.argv[1:]
    sizes = 3
    if "--sizes" in args:
        i = args.index("--sizes")
        sizes = max(2, int(args[i + 1]))
        del args[i:i + 2]
    want_peers = "--peers" in args or not args
    args = [a for a in args if a != "--peers"]
    chosen = []
    for a in args or ([] if "--peers" in sys.argv else list(SHAPES)):
        shape, _, ops = a.partition(":")
        if shape not in SHAPES:
            print("growth.py: unknown shape %s (%s)" % (shape, ", ".join(SHAPES)), file=sys.stderr)
            return 2
        chosen.append((shape, ops.split(",") if ops else SHAPES[shape][3]))
    work = tempfile.mkdtemp()
    try:
        for shape, ops in chosen:
            growth_table(work, shape, ops, sizes)
        if want_peers:
            peers(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
