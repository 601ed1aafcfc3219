#!/usr/bin/env python3
"""Count the instructions the board image spends on each bench/ program at its board size:
QEMU runs with -icount shift=0 (one instruction a nanosecond of emulated time), so the time the
board's own clock measures around a program is its instruction count.

    tools/m33/bench.py [--image build-m33/lodestone-m33.elf] [NAME...]
"""
import argparse
import glob
import os
import re
import sys

from run_conformance import board_session

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
# The programs read their size from sys.argv, which the raw prompt leaves empty.
PRELUDE = b"import sys\nsys.argv[:] = ['', 'board']\n"


def count(image, program):
    text = board_session(image, PRELUDE + open(program, "rb").read(), 900, ("-icount", "shift=0"))
    m = re.search(rb">OK(.*?)\x04(.*?)\x04took (\d+) us", text, re.S)
    if m is None:
        return None, text[-300:]
    if m.group(2):
        return None, m.group(2)[-300:]
    return int(m.group(3)) * 1000, m.group(1)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--image", default=os.path.join(ROOT, "build-m33", "lodestone-m33.elf"))
    ap.add_argument("names", nargs="*")
    args = ap.parse_args()
    programs = sorted(glob.glob(os.path.join(ROOT, "bench", "programs", "*.py")))
    if args.names:
        programs = [p for p in programs if os.path.basename(p)[:-3] in args.names]
    failed = 0
    for program in programs:
        name = os.path.basename(program)[:-3]
        insns, detail = count(args.image, program)
        if insns is None:
            failed += 1
            print(f"{name:16} failed: {detail!r}")
        else:
            print(f"{name:16} {insns / 1e6:10.1f} M instructions")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
