#!/usr/bin/env python3
"""An asyncio program under ketch, with our asyncio package beside it as on the board's /lib,
against the same program under CPython's asyncio. The outputs are normalised as in the
differential corpus and must agree, and so must the exit statuses.

    asyncio_against_cpython.py --ketch build/ketch --package extmod/asyncio PROGRAM.py
"""
import argparse
import difflib
import importlib.util
import os
import sys

import harness

HERE = os.path.dirname(os.path.abspath(__file__))


def corpus_normalise():
    path = os.path.join(HERE, "..", "python", "run_differential.py")
    module_spec = importlib.util.spec_from_file_location("run_differential", path)
    module = importlib.util.module_from_spec(module_spec)
    module_spec.loader.exec_module(module)
    return module.normalise


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ketch", required=True)
    parser.add_argument("--package", required=True)
    parser.add_argument("program")
    args = parser.parse_args()
    with open(args.program, encoding="utf-8") as f:
        source = f.read()
    board_out, board_status = harness.run_source(args.ketch, source, files=[args.package])
    cpython_out, cpython_status = harness.run_source(sys.executable, source)
    normalise = corpus_normalise()
    got, want = normalise(board_out), normalise(cpython_out)
    if got == want and board_status == cpython_status:
        return 0
    print("%s differs from CPython (exit status %d, expected %d)" % (args.program, board_status, cpython_status))
    sys.stdout.writelines(difflib.unified_diff(want.splitlines(True), got.splitlines(True), "python3", "ketch"))
    return 1


if __name__ == "__main__":
    sys.exit(main())
