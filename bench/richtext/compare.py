#!/usr/bin/python3
"""A 50-page letter in RTF, converted whole process against whole process in the same run.

The letter (2,000 paragraphs of mixed styles with umlauts, a link every 10 paragraphs and a
3 x 3 table every 40, about 50 pages) is written here in the style of a word processor's file.
Each converter reads it and writes its text, and (where it can) an HTML page:
  ours       letteredit --save-as OUT.txt / OUT.html IN.rtf (the file actions' own routines)
  unrtf      unrtf --text / --html IN.rtf
  pandoc     pandoc -f rtf -t plain / -t html IN.rtf
  LibreOffice soffice --headless --convert-to txt / html IN.rtf
Median wall time of RUNS runs (default 3) after one warm-up, the tools' runs interleaved; ratios
are ours / theirs. Tools that
are not installed are left out (they are Debian packages for the benchmark only: unrtf, pandoc,
libreoffice-writer-nogui).

A table-heavy file (1,000 tables of 3 x 3 cells) and the RTF files named on the command line
(compare.sh FILE.rtf ...) are converted to text as well, by ours, unrtf and pandoc, so the figures
do not rest on the generated letter alone.
"""
import os
import shutil
import subprocess
import sys
import statistics
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.environ.get("RP_BUILD_DIR", os.path.join(ROOT, "build-bench"))
LETTEREDIT = os.environ.get("LETTEREDIT", os.path.join(BUILD, "bin", "letteredit"))
RUNS = int(os.environ.get("RUNS", "3"))


# A table of three rows of three cells, as a word processor writes it.
TABLE_3X3 = "".join(
    r"\trowd\trgaph108\cellx3000\cellx6000\cellx9000" + "\n" +
    "".join(r"\pard\intbl Zelle %d\cell " % (r * 3 + c) for c in range(3)) + "\\row\n"
    for r in range(3))


def letter_rtf(paragraphs=2000):
    out = [r"{\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss\fcharset0 Arial;}"
           r"{\f1\froman\fcharset0 Times New Roman;}}{\colortbl;\red0\green0\blue255;}"
           "\n\\pard\\plain\\f0\\fs20 "]
    for i in range(paragraphs):
        indent = r"\li360" if i % 3 == 0 else ""
        out.append(r"\pard%s\plain\f0\fs20 Sehr geehrte Damen und Herren, der Rasterpreis f\'fcr "
                   r"Breite und H\'f6he ergibt sich {\b aus der Tabelle} des Artikels %d; die "
                   r"Preise gelten ab sofort." % (indent, i))
        if i % 10 == 0:
            out.append(r"{\field{\*\fldinst HYPERLINK ""http://example.org/%d""}"
                       r"{\fldrslt {\cf1\ul N\'e4heres}}}" % i)
        out.append("\\par\n")
        if i % 40 == 39:
            out.append(TABLE_3X3)
    out.append("}")
    return "".join(out)


def tables_rtf(tables=1000):
    """A table-heavy file: a paragraph and a 3 x 3 table, tables times."""
    out = [r"{\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss Arial;}}" + "\n"]
    for i in range(tables):
        out.append(r"\pard Tabelle %d\par" % i + "\n")
        out.append(TABLE_3X3)
    out.append("}")
    return "".join(out)


ENV = dict(os.environ, QT_QPA_PLATFORM="offscreen")


def run(argv, cwd):
    """Wall time and processor time (user and system, the process and what it waited for)."""
    start = time.perf_counter()
    child = subprocess.Popen(argv, cwd=cwd, env=ENV, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        raise subprocess.CalledProcessError(child.returncode, argv)
    return wall, usage.ru_utime + usage.ru_stime


def medians(commands, cwd):
    """Median wall and processor times of each command, RUNS rounds, each running all once."""
    for argv in commands:  # warm-up
        run(argv, cwd)
    times = [[] for _ in commands]
    for _ in range(RUNS):
        for i, argv in enumerate(commands):
            times[i].append(run(argv, cwd))
    return [(statistics.median(w for w, _ in t), statistics.median(c for _, c in t))
            for t in times]


def main():
    if not os.access(LETTEREDIT, os.X_OK):
        print("compare.py: %s not found (build with ./dev bench)" % LETTEREDIT, file=sys.stderr)
        return 1
    work = tempfile.mkdtemp()
    try:
        source = os.path.join(work, "brief.rtf")
        with open(source, "w", encoding="cp1252") as f:
            f.write(letter_rtf())
        profile = "-env:UserInstallation=file://" + os.path.join(work, "lo-profile")
        tools = {
            "ours": ([LETTEREDIT, "--save-as", os.path.join(work, "o.txt"), source],
                     [LETTEREDIT, "--save-as", os.path.join(work, "o.html"), source]),
            "unrtf": (["unrtf", "--text", source], ["unrtf", "--html", source]),
            "pandoc": (["pandoc", "-f", "rtf", "-t", "plain", "-o", "p.txt", source],
                       ["pandoc", "-f", "rtf", "-t", "html", "-o", "p.html", source]),
            "LibreOffice": (["soffice", profile, "--headless", "--convert-to", "txt", "--outdir",
                             os.path.join(work, "lo"), source],
                            ["soffice", profile, "--headless", "--convert-to", "html",
                             "--outdir", os.path.join(work, "lo"), source]),
        }
        print("RTF letter: %d bytes, 2,000 paragraphs; median of %d runs" %
              (os.path.getsize(source), RUNS))
        installed = {}
        for name, argvs in tools.items():
            if name != "ours" and shutil.which(argvs[0][0]) is None:
                print("  %-12s not installed" % name)
                continue
            installed[name] = argvs
        # All tools' runs interleaved, so a busy machine weighs on each alike.
        times = medians([argv for argvs in installed.values() for argv in argvs], work)
        results = {name: (times[2 * i][0], times[2 * i + 1][0])
                   for i, name in enumerate(installed)}
        ours = results["ours"]
        print("  %-12s %10s %10s %12s %12s" % ("", "RTF->text", "RTF->HTML", "ours/text", "ours/HTML"))
        for name, (text, html) in results.items():
            print("  %-12s %9.3fs %9.3fs %12.2f %12.2f" %
                  (name, text, html, ours[0] / text, ours[1] / html))
        tables = os.path.join(work, "tables.rtf")
        with open(tables, "w", encoding="cp1252") as f:
            f.write(tables_rtf())
        for extra in [tables] + sys.argv[1:]:
            source = os.path.abspath(extra)
            text = {"ours": [LETTEREDIT, "--save-as", os.path.join(work, "x.txt"), source],
                    "unrtf": ["unrtf", "--text", source],
                    "pandoc": ["pandoc", "-f", "rtf", "-t", "plain", "-o", "x.txt", source]}
            text = {name: argv for name, argv in text.items()
                     if name == "ours" or shutil.which(argv[0]) is not None}
            try:
                times = dict(zip(text, (wall for wall, _ in medians(list(text.values()), work))))
            except subprocess.CalledProcessError as e:
                print("  %s failed on %s" % (e.cmd[0], extra))
                continue
            print("%s: %d bytes, RTF->text" % (os.path.basename(source), os.path.getsize(source)))
            for name, seconds in times.items():
                print("  %-12s %9.3fs %12.2f" % (name, seconds, times["ours"] / seconds))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
