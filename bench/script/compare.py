#!/usr/bin/python3
"""The script engine next to Lua 5.4 and CPython on the same small programs.

Each program of micro/ is written three times (NAME.pas for scriptrun, NAME.lua, NAME.py) and
prints the same lines. The three interpreters run in rounds, interleaved: every round runs each
program once in each language, the start-up program (micro/empty.*) included, in an order that
turns from round to round, so that the machine's changing load falls on all of them alike.
A program's own time in a round is its wall time less that round's start-up time of the same
interpreter; the ratios are taken per round (ours / Lua, ours / CPython) and the table shows their
medians over ROUNDS rounds (default 7), next to the median times. The targets: at most 1.5 times
Lua, below CPython.

scriptrun comes from the Release build in build-bench/ (SCRIPTRUN overrides; LUA and PYTHON name
the other interpreters). Program names on the command line restrict the run to those programs.

With MEASURE=instructions the programs run once each under valgrind's callgrind instead, and the
table shows the instructions they executed (start-up again taken off) and their ratios: a figure
that does not move with the machine's load, for comparing two builds on a busy machine.
"""
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
MICRO = os.path.join(HERE, "micro")
ROUNDS = int(os.environ.get("ROUNDS", "7"))
COMMANDS = {
    "ours": [os.environ.get("SCRIPTRUN", os.path.join(ROOT, "build-bench", "bin", "scriptrun"))],
    "lua": [os.environ.get("LUA", "lua5.4")],
    "python": [os.environ.get("PYTHON", "python3")],
}
EXTENSIONS = {"ours": ".pas", "lua": ".lua", "python": ".py"}
STARTUP = "empty"


def command(language, program):
    return COMMANDS[language] + [os.path.join(MICRO, program + EXTENSIONS[language])]


def output(language, program):
    text = subprocess.run(command(language, program), capture_output=True, check=True,
                          text=True).stdout
    # Our numbers print with a decimal comma.
    return text.replace(",", ".") if language == "ours" else text


def wall_time(language, program):
    start = time.perf_counter()
    subprocess.run(command(language, program), stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def instructions(language, program):
    result = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] +
                            command(language, program), capture_output=True, check=True, text=True)
    for line in result.stderr.splitlines():
        if "Collected :" in line:
            return int(line.split()[-1])
    raise RuntimeError("callgrind gave no count for %s %s" % (language, program))


def count_instructions(programs, languages):
    counts = {(language, program): instructions(language, program)
              for program in [STARTUP] + programs for language in languages}
    print("%-12s %9s %9s %9s %9s %9s" % ("program", "ours Mi", "lua Mi", "python Mi", "ours/lua",
                                         "ours/py"))
    for program in programs:
        ours, lua, python = (counts[(language, program)] - counts[(language, STARTUP)]
                             for language in languages)
        print("%-12s %9.1f %9.1f %9.1f %9.2f %9.2f" % (
            program, ours / 1e6, lua / 1e6, python / 1e6, ours / lua, ours / python))
    print("start-up Mi: ours %.1f, lua %.1f, python %.1f (taken off the counts above)" %
          tuple(counts[(language, STARTUP)] / 1e6 for language in languages))


def main():
    programs = sorted(name[:-4] for name in os.listdir(MICRO)
                      if name.endswith(".pas") and name[:-4] != STARTUP)
    if len(sys.argv) > 1:
        programs = [p for p in programs if p in sys.argv[1:]]
    status = 0
    for program in list(programs):
        results = {language: output(language, program) for language in COMMANDS}
        if len(set(results.values())) != 1:
            print("compare.py: %s: the programs disagree: %r" % (program, results), file=sys.stderr)
            programs.remove(program)
            status = 1
    languages = list(COMMANDS)
    if os.environ.get("MEASURE") == "instructions":
        count_instructions(programs, languages)
        return status
    runs = [(language, program) for program in [STARTUP] + programs for language in languages]
    for run in runs:  # warm-up: caches, page cache, CPU frequency
        wall_time(*run)
    raw = {run: [] for run in runs}
    for round_number in range(ROUNDS):
        shift = round_number % len(runs)
        for run in runs[shift:] + runs[:shift]:
            raw[run].append(wall_time(*run))
    own = {(language, program): [t - s for t, s in zip(raw[(language, program)],
                                                       raw[(language, STARTUP)])]
           for language, program in runs}
    print("%-12s %9s %9s %9s %9s %9s" % ("program", "ours ms", "lua ms", "python ms", "ours/lua",
                                         "ours/py"))
    for program in programs:
        ours, lua, python = (own[(language, program)] for language in languages)
        ratio_lua = statistics.median(o / l for o, l in zip(ours, lua))
        ratio_python = statistics.median(o / p for o, p in zip(ours, python))
        print("%-12s %9.1f %9.1f %9.1f %9.2f %9.2f" % (
            program, statistics.median(ours) * 1e3, statistics.median(lua) * 1e3,
            statistics.median(python) * 1e3, ratio_lua, ratio_python))
    print("start-up ms: ours %.1f, lua %.1f, python %.1f (taken off the times above)" %
          tuple(statistics.median(raw[(language, STARTUP)]) * 1e3 for language in languages))
    return status


if __name__ == "__main__":
    sys.exit(main())
