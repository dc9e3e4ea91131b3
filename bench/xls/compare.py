#!/usr/bin/python3
"""Loads the benchmark workbook with our reader and with python3-xlrd and prints both figures.

Ours: xls_load_bench (the reader as xlsdump and the grid-price dialog use it: first worksheet,
then every cell read), time per load from Google Benchmark; peak memory of a separate xlsdump
run on the same workbook. xlrd: open_workbook and reading every cell of the sheet, best of three
runs; peak memory of that process. Both peaks are the processes' maximum resident sizes.
"""
import json
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.environ.get("RP_BUILD_DIR", os.path.join(ROOT, "build-bench"))
BIN = os.path.join(BUILD, "bin")
BOOK = os.path.join(BUILD, "bench", "grid65536.xls")

XLRD_RUN = r"""
import resource, sys, time, xlrd
best = None
for _ in range(3):
    start = time.perf_counter()
    book = xlrd.open_workbook(sys.argv[1])
    sheet = book.sheet_by_index(0)
    cells = 0
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            sheet.cell_value(r, c)
            cells += 1
    elapsed = time.perf_counter() - start
    best = elapsed if best is None else min(best, elapsed)
    del book, sheet
print(best, cells, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)
"""


def peak_kb(argv):
    """Runs argv (its output dropped) and returns that process's own maximum resident size in KB.

    Asked of the one child, not of all children: writing the workbook first (python3-xlwt)
    would otherwise count as our peak."""
    child = subprocess.Popen(argv, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        raise subprocess.CalledProcessError(child.returncode, argv)
    return usage.ru_maxrss


def main():
    if not os.path.exists(BOOK):
        os.makedirs(os.path.dirname(BOOK), exist_ok=True)
        subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "bench", "xls", "make_bench_book.py"),
                        BOOK], check=True)
    ours_peak = peak_kb([os.path.join(BIN, "xlsdump"), BOOK])

    env = dict(os.environ, RP_BENCH_XLS=BOOK)
    run = subprocess.run([os.path.join(BIN, "xls_load_bench"), "--benchmark_format=json",
                          "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"],
                         capture_output=True, text=True, env=env, check=True)
    results = json.loads(run.stdout)["benchmarks"]
    ours_ms = min(b["real_time"] for b in results if b.get("aggregate_name") in ("mean", "median"))
    cells = int(results[0].get("cells", 0))

    out = subprocess.run(["/usr/bin/python3", "-c", XLRD_RUN, BOOK], capture_output=True,
                         text=True, check=True).stdout.split()
    xlrd_ms, xlrd_cells, xlrd_peak = float(out[0]) * 1000, int(out[1]), int(out[2])

    ratio = xlrd_ms / ours_ms
    print("workbook: %s (%d cells; xlrd read %d)" % (BOOK, cells, xlrd_cells))
    print("ours : %8.1f ms   peak %7.1f MB" % (ours_ms, ours_peak / 1024))
    print("xlrd : %8.1f ms   peak %7.1f MB" % (xlrd_ms, xlrd_peak / 1024))
    print("ratio: %.1fx faster (target 50x); memory %s xlrd's" %
          (ratio, "below" if ours_peak < xlrd_peak else "NOT below"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
