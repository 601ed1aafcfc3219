#!/usr/bin/env python3
"""Benchmark ketch against CPython on the programs of this directory.

    bench/run.py [--ketch build/ketch] [--runs 5] [--python PATH] [NAME ...]

Each program runs alternately under ketch and under CPython (the real interpreter binary, not a
shell shim in front of it), --runs times each. For every program the report gives the median
wall time of both, their ratio (ketch / python3), the peak resident memory of both and its
ratio, and at the end the geometric means of the ratios. Both must print the same output; a
program whose outputs differ or that fails under ketch is reported and left out of the means.
"""
import argparse
import math
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def real_python(candidate):
    """The interpreter binary itself: launchers such as pyenv shims are scripts that start it."""
    out = subprocess.run([candidate, "-c", "import sys; print(sys.executable)"], stdout=subprocess.PIPE,
                         check=True, text=True).stdout.strip()
    return os.path.realpath(out)


GNU_TIME = "/usr/bin/time"
TIMEOUT_SECONDS = 120


def measure(command):
    """Runs command; returns (seconds, peak resident kilobytes, exit status, output).

    The peak is taken by GNU time, which forks the program itself: a process started from here
    would be charged this interpreter's pages too, since Linux keeps the peak across exec."""
    with tempfile.NamedTemporaryFile("r") as peak_file:
        start = time.perf_counter()
        try:
            proc = subprocess.run([GNU_TIME, "-f", "%M", "-o", peak_file.name] + command, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, timeout=TIMEOUT_SECONDS)
        except subprocess.TimeoutExpired:
            return TIMEOUT_SECONDS, 0, -1, "timed out after %d s" % TIMEOUT_SECONDS
        elapsed = time.perf_counter() - start
        lines = peak_file.read().split()
    peak_kb = int(lines[-1]) if lines and lines[-1].isdigit() else 0
    return elapsed, peak_kb, proc.returncode, proc.stdout.decode("utf-8", "replace")


def geometric_mean(values):
    return math.exp(sum(math.log(v) for v in values) / len(values)) if values else float("nan")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--ketch", default=os.path.join(HERE, "..", "build", "ketch"))
    parser.add_argument("--python", default="python3")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()

    if not os.path.exists(GNU_TIME):
        sys.exit("bench/run.py needs GNU time (%s, Debian package time)" % GNU_TIME)
    ketch = os.path.realpath(args.ketch)
    python = real_python(args.python)
    programs = sorted(f[:-3] for f in os.listdir(HERE) if f.endswith(".py") and f != "run.py")
    if args.names:
        programs = [p for p in programs if p in args.names]

    print("ketch:   %s" % ketch)
    print("python3: %s" % python)
    print("%-14s %10s %10s %7s %10s %10s %7s" % ("program", "ketch s", "python s", "ratio", "ketch MB", "python MB",
                                                 "ratio"))
    time_ratios, memory_ratios = [], []
    for name in programs:
        path = os.path.join(HERE, name + ".py")
        runs = {"ketch": [], "python": []}
        outputs = {}
        failed = None
        for _ in range(args.runs):
            for which, command in (("ketch", [ketch, path]), ("python", [python, path])):
                seconds, peak_kb, status, out = measure(command)
                if status != 0:
                    failed = "%s exit status %d: %s" % (which, status, out.strip().splitlines()[-1:] or "")
                outputs[which] = out
                runs[which].append((seconds, peak_kb))
            if failed:
                break
        if not failed and outputs["ketch"] != outputs["python"]:
            failed = "outputs differ: ketch %r, python3 %r" % (outputs["ketch"].strip(), outputs["python"].strip())
        if failed:
            print("%-14s %s" % (name, failed))
            continue
        k_time = statistics.median(s for s, _ in runs["ketch"])
        p_time = statistics.median(s for s, _ in runs["python"])
        k_mem = max(m for _, m in runs["ketch"]) / 1024.0
        p_mem = max(m for _, m in runs["python"]) / 1024.0
        time_ratios.append(k_time / p_time)
        memory_ratios.append(k_mem / p_mem)
        print("%-14s %10.3f %10.3f %7.2f %10.1f %10.1f %7.2f" % (name, k_time, p_time, k_time / p_time, k_mem, p_mem,
                                                                 k_mem / p_mem))
    print("geometric mean: time ratio %.2f, peak memory ratio %.2f (%d of %d programs)" % (
        geometric_mean(time_ratios), geometric_mean(memory_ratios), len(time_ratios), len(programs)))
    return 0 if len(time_ratios) == len(programs) else 1


if __name__ == "__main__":
    sys.exit(main())
