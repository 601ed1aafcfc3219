#!/usr/bin/env python3
"""Benchmark ketch against CPython.

    bench/run.py [--ketch build/ketch] [--baseline KETCH] [--python PATH] [--suite programs|micro|all] [--runs 5]
                 [--size full|small|board] [--callgrind | --board] [NAME ...]

Two suites: bench/programs/ holds whole programs (the suite that counts), bench/ itself short
microbenchmarks of one feature each. Each program runs alternately under ketch and under
CPython (the real interpreter binary, not a shell shim in front of it), --runs times each. The
report gives per program the median CPU time (user + system, steadier than wall time on a busy
machine) of both and their ratio (ketch / python3), the peak resident memory of both and its
ratio, and at the end the geometric means of the ratios.

Every run's output is checked against CPython's: the texts must be equal, except that a program
whose first lines hold a comment "# check: rel X" has its numbers compared within the relative
tolerance X (floats are single precision in ketch). A program that fails, or whose output
differs, is reported and left out of the means, and the exit status is 1.

The whole programs take a size as their argument: full (the default, 0.5-2 s under CPython),
small (about a tenth of it) and board (a run that fits the board's memory).

--baseline KETCH runs a second ketch (an earlier build, say) in the same alternation and reports
its ratios beside the first: before and after measured in one run.

--callgrind runs each program once under valgrind --tool=callgrind (at the small size unless
--size says otherwise) and reports the instructions executed by ketch and by CPython: a count
that repeats from run to run on a noisy machine.

--board runs each program at the board size with the board's memory (the first heap area of
8 KiB, growth to 90 KiB in all, a 2 KiB frame stack) and checks its output.
"""
import argparse
import math
import os
import re
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAMS = os.path.join(HERE, "programs")
GNU_TIME = "/usr/bin/time"
TIMEOUT_SECONDS = 300
BOARD_MEMORY = ["--heap", "8K", "--heap-limit", "90K", "--pystack", "2K"]
NUMBER = re.compile(r"[-+]?(?:\d+\.\d*|\.\d+|\d+)(?:[eE][-+]?\d+)?")
TOLERANCE = re.compile(r"^#\s*check:\s*rel\s+(\S+)", re.M)


def real_python(candidate):
    """The interpreter binary itself: launchers such as pyenv shims are scripts that start it."""
    out = subprocess.run([candidate, "-c", "import sys; print(sys.executable)"], stdout=subprocess.PIPE,
                         check=True, text=True).stdout.strip()
    return os.path.realpath(out)


def discover(suite):
    """(name, path) of the programs of a suite, in name order."""
    found = []
    if suite in ("programs", "all"):
        found += [(f[:-3], os.path.join(PROGRAMS, f)) for f in os.listdir(PROGRAMS) if f.endswith(".py")]
    if suite in ("micro", "all"):
        found += [(f[:-3], os.path.join(HERE, f)) for f in os.listdir(HERE)
                  if f.endswith(".py") and f not in ("run.py", "boot.py")]
    return sorted(found)


def measure(command):
    """Runs command; returns (CPU seconds, peak resident kilobytes, exit status, output).

    GNU time forks the program itself and reports both: a process started from here would be
    charged this interpreter's pages too, since Linux keeps the peak across exec."""
    with tempfile.NamedTemporaryFile("r") as report:
        try:
            proc = subprocess.run([GNU_TIME, "-f", "%U %S %M", "-o", report.name] + command,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=TIMEOUT_SECONDS)
        except subprocess.TimeoutExpired:
            return TIMEOUT_SECONDS, 0, -1, "timed out after %d s" % TIMEOUT_SECONDS
        fields = report.read().split()[-3:]
    try:
        seconds, peak_kb = float(fields[0]) + float(fields[1]), int(fields[2])
    except (ValueError, IndexError):
        seconds, peak_kb = 0.0, 0
    return seconds, peak_kb, proc.returncode, proc.stdout.decode("utf-8", "replace")


def callgrind_instructions(command):
    """Instructions executed by command under callgrind, or None when it fails."""
    with tempfile.TemporaryDirectory() as tmp:
        out_file = os.path.join(tmp, "callgrind.out")
        proc = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out_file] + command,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIMEOUT_SECONDS * 4)
        if proc.returncode != 0 or not os.path.exists(out_file):
            return None, proc.stdout.decode("utf-8", "replace")
        with open(out_file) as f:
            for line in f:
                if line.startswith("totals:") or line.startswith("summary:"):
                    return int(line.split()[1]), proc.stdout.decode("utf-8", "replace")
    return None, ""


def tolerance_of(path):
    with open(path) as f:
        head = "".join(f.readline() for _ in range(12))
    m = TOLERANCE.search(head)
    return float(m.group(1)) if m else None


def outputs_agree(ours, theirs, rel):
    """Equal texts; with a tolerance, numbers within it and everything else equal."""
    if rel is None or ours == theirs:
        return ours == theirs
    if NUMBER.split(ours) != NUMBER.split(theirs):
        return False
    a, b = NUMBER.findall(ours), NUMBER.findall(theirs)
    if len(a) != len(b):
        return False
    for x, y in zip(a, b):
        x, y = float(x), float(y)
        if abs(x - y) > rel * max(abs(x), abs(y), 1e-30):
            return False
    return True


def last_line(text):
    lines = text.strip().splitlines()
    return lines[-1] if lines else ""


def geometric_mean(values):
    # A run too short for the clock's resolution measures 0: count it as a tiny ratio.
    return math.exp(sum(math.log(max(v, 1e-6)) for v in values) / len(values)) if values else float("nan")


def interpreters(ketch, python, args):
    """(label, command) of each interpreter a program runs under: ketch, the baseline if given, python3."""
    found = [("ketch", ketch)]
    if args.baseline:
        found.append(("baseline", os.path.realpath(args.baseline)))
    return found + [("python", python)]


def output_difference(ours, outputs, path):
    """How the output of one of ours differs from CPython's, or None."""
    for label in ours:
        if not outputs_agree(outputs[label], outputs["python"], tolerance_of(path)):
            return "outputs differ: %s %r, python3 %r" % (label, outputs[label].strip(), outputs["python"].strip())
    return None


def run_timed(programs, ketch, python, args):
    runners = interpreters(ketch, python, args)
    ours = [label for label, _ in runners if label != "python"]
    header = "%-16s" % "program"
    for label in ours:
        header += " %9s %7s" % (label[:5] + " s", "ratio")
    header += " %9s" % "python s"
    for label in ours:
        header += " %9s %7s" % (label[:5] + " MB", "ratio")
    print(header + " %9s" % "python MB")
    time_ratios = {label: [] for label in ours}
    memory_ratios = {label: [] for label in ours}
    for name, path in programs:
        size = [args.size] if path.startswith(PROGRAMS) else []
        runs = {label: [] for label, _ in runners}
        outputs = {}
        failed = None
        for _ in range(args.runs):
            for label, binary in runners:
                seconds, peak_kb, status, out = measure([binary, path] + size)
                if status != 0:
                    failed = "%s exit status %d: %s" % (label, status, last_line(out))
                outputs[label] = out
                runs[label].append((seconds, peak_kb))
            if failed:
                break
        failed = failed or output_difference(ours, outputs, path)
        if failed:
            print("%-16s %s" % (name, failed))
            continue
        p_time = statistics.median(s for s, _ in runs["python"])
        p_mem = max(m for _, m in runs["python"]) / 1024.0
        line, memory = "%-16s" % name, ""
        for label in ours:
            k_time = statistics.median(s for s, _ in runs[label])
            k_mem = max(m for _, m in runs[label]) / 1024.0
            time_ratios[label].append(k_time / max(p_time, 1e-3))
            memory_ratios[label].append(k_mem / max(p_mem, 1e-3))
            line += " %9.3f %7.2f" % (k_time, time_ratios[label][-1])
            memory += " %9.1f %7.2f" % (k_mem, memory_ratios[label][-1])
        print(line + " %9.3f" % p_time + memory + " %9.1f" % p_mem)
    for label in ours:
        print("geometric mean (%s): time ratio %.2f, peak memory ratio %.2f (%d of %d programs)" % (
            label, geometric_mean(time_ratios[label]), geometric_mean(memory_ratios[label]),
            len(time_ratios[label]), len(programs)))
    return len(time_ratios["ketch"]) == len(programs)


def run_callgrind(programs, ketch, python, args):
    runners = interpreters(ketch, python, args)
    ours = [label for label, _ in runners if label != "python"]
    print("%-16s" % "program" + "".join(" %14s %7s" % (label[:5] + " Ir", "ratio") for label in ours) +
          " %14s" % "python Ir")
    ratios = {label: [] for label in ours}
    for name, path in programs:
        size = [args.size] if path.startswith(PROGRAMS) else []
        counts, outputs, failed = {}, {}, None
        for label, binary in runners:
            counts[label], outputs[label] = callgrind_instructions([binary, path] + size)
            if counts[label] is None:
                failed = "failed under callgrind (%s): %s" % (label, last_line(outputs[label]))
                break
        failed = failed or output_difference(ours, outputs, path)
        if failed:
            print("%-16s %s" % (name, failed))
            continue
        line = "%-16s" % name
        for label in ours:
            ratios[label].append(counts[label] / counts["python"])
            line += " %14d %7.2f" % (counts[label], ratios[label][-1])
        print(line + " %14d" % counts["python"])
    for label in ours:
        print("geometric mean (%s): instruction ratio %.2f (%d of %d programs)" % (
            label, geometric_mean(ratios[label]), len(ratios[label]), len(programs)))
    return len(ratios["ketch"]) == len(programs)


def run_board(programs, ketch, python, args):
    passed = 0
    for name, path in programs:
        _, _, p_status, p_out = measure([python, path, "board"])
        seconds, _, status, out = measure([ketch] + BOARD_MEMORY + [path, "board"])
        if status != 0:
            verdict = "fails with the board's memory (exit status %d): %s" % (status, last_line(out))
        elif p_status != 0:
            verdict = "python3 fails: %s" % last_line(p_out)
        elif not outputs_agree(out, p_out, tolerance_of(path)):
            verdict = "outputs differ: ketch %r, python3 %r" % (out.strip(), p_out.strip())
        else:
            verdict = "ok (%.2f s)" % seconds
            passed += 1
        print("%-16s %s" % (name, verdict))
    print("%d of %d programs run within the board's memory" % (passed, len(programs)))
    return passed == len(programs)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--ketch", default=os.path.join(HERE, "..", "build", "ketch"))
    parser.add_argument("--python", default="python3")
    parser.add_argument("--baseline", help="another ketch (an earlier build) run alongside, for before and after")
    parser.add_argument("--suite", choices=("programs", "micro", "all"), default="programs")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--size", choices=("full", "small", "board"))
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--callgrind", action="store_true")
    mode.add_argument("--board", action="store_true")
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()

    if not os.path.exists(GNU_TIME):
        sys.exit("bench/run.py needs GNU time (%s, Debian package time)" % GNU_TIME)
    ketch = os.path.realpath(args.ketch)
    python = real_python(args.python)
    programs = discover("programs" if args.board else args.suite)
    if args.names:
        programs = [p for p in programs if p[0] in args.names]
    if args.size is None:
        args.size = "small" if args.callgrind else "full"

    print("ketch:   %s" % ketch)
    print("python3: %s" % python)
    if args.board:
        ok = run_board(programs, ketch, python, args)
    elif args.callgrind:
        ok = run_callgrind(programs, ketch, python, args)
    else:
        ok = run_timed(programs, ketch, python, args)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
