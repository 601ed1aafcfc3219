#!/usr/bin/env python3
"""Runs the fuzz targets coverage-guided for as long as wanted, several at once.

    tools/build.sh fuzz && tools/fuzz.py [--time SECONDS] [--jobs N] [--build DIR] [TARGET...]

The targets are the build's tests labelled fuzz (all of them when none is named; a name may be
a part of one). Each keeps its corpus in fuzz-work/TARGET/corpus from run to run and writes
every failing input, with a minimised copy (.min), to fuzz-work/TARGET/; after a failure it
starts again with the next seed until its time is up. The summary gives, per target, the
inputs run, the edges reached and the failures found.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def fuzz_tests(build):
    out = subprocess.run(["ctest", "--show-only=json-v1", "-L", "fuzz"], cwd=build, check=True,
                         capture_output=True, text=True).stdout
    tests = []
    for t in json.loads(out)["tests"]:
        if "command" not in t:  # its program is not built (a build of some targets only)
            continue
        cwd = build
        for p in t.get("properties", []):
            if p["name"] == "WORKING_DIRECTORY":
                cwd = p["value"]
        tests.append((t["name"], t["command"], cwd))
    return tests


def run_target(name, command, cwd, seconds, timeout):
    work = os.path.join(ROOT, "fuzz-work", name)
    corpus = os.path.join(work, "corpus")
    os.makedirs(corpus, exist_ok=True)
    log = open(os.path.join(work, "log.txt"), "a")
    deadline = time.monotonic() + seconds
    runs, edges, failures, seed = 0, 0, [], int(time.time()) % 100000
    while True:
        left = int(deadline - time.monotonic())
        if left < 1:
            break
        seed += 1
        args = command + ["-runs=0", "-max_total_time=%d" % left, "-seed=%d" % seed, "-timeout=%d" % timeout,
                          "-corpus_dir=" + corpus, "-artifact_prefix=" + work + "/"]
        proc = subprocess.run(args, cwd=cwd, capture_output=True, text=True, errors="replace")
        log.write(proc.stdout + proc.stderr)
        log.flush()
        m = re.search(r"(\d+) mutated runs in .*?, (\d+) edges", proc.stdout)
        if m:
            runs += int(m.group(1))
            edges = max(edges, int(m.group(2)))
            continue
        status = re.findall(r"\d+ runs, \d+/s, (\d+) edges", proc.stdout)
        if status:
            edges = max(edges, int(status[-1]))
        saved = re.search(r"fuzz: (\w+) after (\d+) mutated runs; the input \(\d+ bytes\) is saved in (\S+)",
                          proc.stderr)
        if not saved:
            failures.append("exit status %d without a saved input (see %s/log.txt)" % (proc.returncode, work))
            break
        kind, done, path = saved.groups()
        runs += int(done)
        if int(done) == 0:  # a seed or corpus input fails: starting again would fail again
            failures.append("%s: %s (an input of the corpus; fix it or remove it to go on)" % (kind, path))
            break
        subprocess.run(command[:1] + ["-minimize=1", "-max_total_time=60", "-timeout=%d" % timeout, path],
                       cwd=cwd, capture_output=True)
        failures.append("%s: %s" % (kind, path))
    return name, runs, edges, failures


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build-fuzz"), help="build directory (build-fuzz)")
    ap.add_argument("--time", type=int, default=600, help="seconds per target (600)")
    ap.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2), help="targets at once")
    ap.add_argument("--timeout", type=int, default=30, help="seconds an input may run (30; the sanitizers and a loaded machine slow inputs tenfold)")
    ap.add_argument("targets", nargs="*")
    args = ap.parse_args()
    tests = fuzz_tests(args.build)
    if args.targets:
        tests = [t for t in tests if any(want in t[0] for want in args.targets)]
    if not tests:
        sys.exit("fuzz.py: no fuzz target matches in %s (build it with tools/build.sh fuzz)" % args.build)
    os.environ.setdefault("ASAN_OPTIONS", "detect_leaks=0:detect_stack_use_after_return=0:abort_on_error=0")
    print("fuzz.py: %d targets, %d s each, %d at once; work in fuzz-work/" % (len(tests), args.time, args.jobs))
    with ThreadPoolExecutor(args.jobs) as pool:
        results = list(pool.map(lambda t: run_target(*t, args.time, args.timeout), tests))
    print("%-32s %12s %8s  %s" % ("target", "inputs run", "edges", "failures"))
    for name, runs, edges, failures in results:
        print("%-32s %12d %8d  %d" % (name, runs, edges, len(failures)))
        for f in sorted(set(failures)):
            print("    " + f)
    sys.exit(1 if any(r[3] for r in results) else 0)


if __name__ == "__main__":
    main()
