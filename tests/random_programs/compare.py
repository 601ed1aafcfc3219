#!/usr/bin/env python3
"""Run generated programs under ketch and CPython and report every difference.

    compare.py --ketch build/ketch --seeds 0:40          seeds 0 to 39 (what CI runs)
    compare.py --ketch build/ketch --seeds 1000: --time 3600 --save /tmp/found
                                                         from seed 1000 on, for an hour

Each seed gives one program (generate.py). Both outputs are normalised as the conformance
corpus does (addresses, sorted displays, rounded floats) and must agree, exit status included.
A difference is printed with its seed; with --save the program, both outputs and a reduced
program that still differs are written to the directory. Exit status 1 when anything differed.
"""
import argparse
import concurrent.futures
import difflib
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "python"))
import generate  # noqa: E402
from run_differential import normalise  # noqa: E402

TIMEOUT_SECONDS = 30


def run(command, path, timeout=TIMEOUT_SECONDS):
    try:
        proc = subprocess.run(command + [path], cwd=os.path.dirname(path), stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
    except subprocess.TimeoutExpired:
        return "<timed out>\n", -1
    return normalise(proc.stdout.decode("utf-8", "replace")), proc.returncode


def outcomes(ketch, text, scratch, timeout=TIMEOUT_SECONDS):
    fd, path = tempfile.mkstemp(suffix=".py", dir=scratch)
    with os.fdopen(fd, "w") as f:
        f.write(text)
    try:
        return run([sys.executable, "-B", "-E", "-s"], path, timeout), run([ketch], path, timeout)
    finally:
        os.remove(path)


def differs(ketch, text, scratch, timeout):
    """Whether a reduced program still shows a difference, while CPython still runs it to its
    end (an uncaught error would differ only in the wording of its report)."""
    want, got = outcomes(ketch, text, scratch, timeout)
    return want[1] == 0 and want != got


def report(seed, text, want, got):
    lines = ["seed %d differs (exit status %d, CPython %d)" % (seed, got[1], want[1])]
    lines += difflib.unified_diff(want[0].splitlines(), got[0].splitlines(), "python3", "ketch", lineterm="", n=1)
    return "\n".join(lines) + "\n"


# ---- Reduction: drop lines (with the block they open) while the difference stays -------------

def block_end(lines, i):
    """The index after line i and every more deeply indented line that follows it."""
    indent = len(lines[i]) - len(lines[i].lstrip())
    j = i + 1
    while j < len(lines) and (not lines[j].strip() or len(lines[j]) - len(lines[j].lstrip()) > indent):
        j += 1
    return j


def compiles(text):
    try:
        compile(text, "<reduced>", "exec")
        return True
    except SyntaxError:
        return False


def reduce(ketch, text, scratch, budget_seconds=300):
    # A trial may wait for a hang: give it a few times what the whole program took.
    started = time.monotonic()
    outcomes(ketch, text, scratch)
    timeout = min(TIMEOUT_SECONDS, 3 * (time.monotonic() - started) + 2)
    lines = text.splitlines()
    deadline = time.monotonic() + budget_seconds
    changed = True
    while changed and time.monotonic() < deadline:
        changed = False
        i = len(lines) - 1
        while i >= 0 and time.monotonic() < deadline:
            candidate = lines[:i] + lines[block_end(lines, i):]
            trial = "\n".join(candidate) + "\n"
            if compiles(trial) and differs(ketch, trial, scratch, timeout):
                lines = candidate
                changed = True
            i = min(i, len(lines)) - 1
    return "\n".join(lines) + "\n"


# ---- Driving ------------------------------------------------------------------------------------

def check_seed(ketch, seed, parts, scratch):
    text = generate.generate(seed, parts)
    want, got = outcomes(ketch, text, scratch)
    if want == got:
        return seed, text, None
    return seed, text, (want, got)


def parse_seeds(text):
    start, _, end = text.partition(":")
    return int(start or 0), int(end) if end else None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--ketch", required=True)
    parser.add_argument("--seeds", default="0:40", help="START:END (END excluded; open with --time)")
    parser.add_argument("--parts", type=int, default=6, help="parts per program")
    parser.add_argument("--time", type=float, help="stop after this many seconds")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--save", help="directory for the programs that differ, reduced too")
    args = parser.parse_args()
    ketch = os.path.abspath(args.ketch)
    start, end = parse_seeds(args.seeds)
    if end is None and args.time is None:
        parser.error("an open seed range needs --time")
    deadline = time.monotonic() + args.time if args.time else None
    if args.save:
        os.makedirs(args.save, exist_ok=True)

    found, checked = [], 0
    with tempfile.TemporaryDirectory(prefix="random-programs-") as scratch, \
            concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        seed = start
        pending = set()
        while True:
            while len(pending) < 2 * args.jobs and (end is None or seed < end) and \
                    (deadline is None or time.monotonic() < deadline):
                pending.add(pool.submit(check_seed, ketch, seed, args.parts, scratch))
                seed += 1
            if not pending:
                break
            done, pending = concurrent.futures.wait(pending, return_when=concurrent.futures.FIRST_COMPLETED)
            for future in done:
                s, text, difference = future.result()
                checked += 1
                if difference is None:
                    continue
                found.append(s)
                sys.stdout.write(report(s, text, *difference))
                if args.save:
                    save(args.save, ketch, s, text, difference, scratch)
    print("%d programs (seeds %d to %d): %d passed, %d failed" % (checked, start, seed - 1, checked - len(found),
                                                                 len(found)))
    return 1 if found else 0


def save(directory, ketch, seed, text, difference, scratch):
    base = os.path.join(directory, "seed_%d" % seed)
    with open(base + ".py", "w") as f:
        f.write(text)
    for name, (out, status) in zip(("python3", "ketch"), difference):
        with open("%s.%s.out" % (base, name), "w") as f:
            f.write(out + "exit status %d\n" % status)
    with open(base + ".reduced.py", "w") as f:
        f.write(reduce(ketch, text, scratch))


if __name__ == "__main__":
    sys.exit(main())
