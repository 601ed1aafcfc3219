#!/usr/bin/env python3
"""Runs programs under ever larger heap limits: each run must end normally or with MemoryError
(or another exception where the program caught one), never with a crash, a sanitizer report or
a hang.

    tools/heap_sweep.py --ketch build/ketch [--sample N] [--limits 8K,10K,...] PROGRAM...

Each program runs once without a limit, which gives its normal end; then from the board's first
heap area (8K) and the first limit, it goes up the limits until it ends that way. --sample picks N of the programs (the same ones for
the same list), for a bounded test run.
"""
import argparse
import os
import random
import re
import subprocess
import sys
import tempfile

LIMITS = ",".join(["%dK" % k for k in range(8, 64, 2)] + ["%dK" % k for k in range(64, 256, 16)] + ["384K", "512K", "1M", "2M"])
FIRST_AREA = "8K"  # the board's first heap area when the settings leave it alone
FAULT = re.compile(r"AddressSanitizer|runtime error:|LeakSanitizer|heap (is )?(corrupt|inconsistent)|"
                   r"SystemError|internal error", re.I)


def bytes_of(text):
    scale = {"K": 1024, "M": 1024 * 1024}.get(text[-1:].upper(), 1)
    return int(text.rstrip("KkMm")) * scale


def run(ketch, program, limit, timeout, normal=None):
    """(verdict, detail): ok (the program's normal end), memory, other (an exception where a
    MemoryError was caught, say), or a fault."""
    args = [os.path.abspath(ketch), "--heap", FIRST_AREA] + (["--heap-limit", limit] if limit else [])
    args.append(os.path.abspath(program))
    try:
        # In a directory of its own: programs write files; imports are found next to the program.
        with tempfile.TemporaryDirectory() as cwd:
            p = subprocess.run(args, cwd=cwd, capture_output=True, timeout=timeout, stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        return "fault", "no end after %d s" % timeout
    # Reports go to the console, which is standard output; the sanitizers write to standard error.
    text = (p.stdout + p.stderr).decode("utf-8", "replace")
    found = FAULT.search(text)
    if found:
        return "fault", found.group(0) + ": " + text.strip().splitlines()[-1][:200]
    if p.returncode == 2 and "usage" in text:
        sys.exit("heap_sweep: %s refuses %s" % (ketch, " ".join(args[1:])))
    if p.returncode < 0 or p.returncode >= 128:
        return "fault", "exit status %d" % p.returncode
    last = text.strip().splitlines()[-1] if text.strip() else ""
    end = (p.returncode, last if p.returncode else "")
    if normal is None or end == normal:
        return "ok", end
    if last.startswith("MemoryError"):
        return "memory", last
    if p.returncode and not last:
        return "fault", "exit status %d with no report" % p.returncode
    return "other", last[:200] or "exit status %d" % p.returncode


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--ketch", required=True)
    ap.add_argument("--limits", default=LIMITS)
    ap.add_argument("--sample", type=int, default=0)
    ap.add_argument("--timeout", type=int, default=60)
    ap.add_argument("programs", nargs="+")
    args = ap.parse_args()
    programs = sorted(p for p in args.programs if not p.endswith("run_differential.py"))
    if args.sample:
        programs = random.Random(17).sample(programs, min(args.sample, len(programs)))
    limits = sorted(args.limits.split(","), key=bytes_of)
    faults = 0
    for program in programs:
        verdict, normal = run(args.ketch, program, None, args.timeout)
        if verdict == "fault":
            faults += 1
            print("FAULT %s without a limit: %s" % (program, normal))
            continue
        seen = []
        for limit in limits:
            verdict, detail = run(args.ketch, program, limit, args.timeout, normal)
            seen.append(verdict)
            if verdict == "fault":
                faults += 1
                print("FAULT %s at --heap-limit %s: %s" % (program, limit, detail))
            elif verdict == "other":
                print("note  %s at --heap-limit %s ends with %s" % (program, limit, detail))
            if verdict == "ok":
                break
        fits = limits[len(seen) - 1] if seen and seen[-1] == "ok" else "none of the limits"
        print("%-5s %s: %d runs, fits in %s" % ("ok" if "fault" not in seen else "bad", program, len(seen), fits))
    print("heap_sweep: %d programs, %d faults" % (len(programs), faults))
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
