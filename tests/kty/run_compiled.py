#!/usr/bin/env python3
"""Runs a program from source and precompiled, and compares what the two runs print.

    run_compiled.py --ketch build/ketch --compile build/ketch-compile PROGRAM.py

ketch-compile writes PROGRAM.kty (naming the source as PROGRAM.py, so tracebacks agree) into a
scratch directory that also shows the program's neighbours (the modules it imports); ketch runs
the source and the .kty, each in a fresh working directory. Their outputs (object addresses
aside) and exit statuses must be the same. A source the compiler refuses must be refused the
same way when it is run.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP_STATUS = 77
TIMEOUT_SECONDS = 60
ADDRESS = re.compile(r"0x[0-9a-fA-F]+")


def run(command):
    scratch = tempfile.mkdtemp(prefix="kty-run-")
    try:
        proc = subprocess.run(command, cwd=scratch, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=TIMEOUT_SECONDS)
        return proc.stdout.decode("utf-8", "replace"), proc.returncode
    except subprocess.TimeoutExpired:
        return "<timed out>\n", -1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def with_neighbours(program, into):
    """Links everything next to the program into the directory, but the program itself."""
    here = os.path.dirname(program)
    for name in os.listdir(here):
        if name != os.path.basename(program) and not name.endswith(".kty"):
            os.symlink(os.path.join(here, name), os.path.join(into, name))


def compare(name_a, out_a, status_a, name_b, out_b, status_b):
    a, b = ADDRESS.sub("0xADDR", out_a), ADDRESS.sub("0xADDR", out_b)
    if a == b and status_a == status_b:
        return 0
    import difflib
    print("%s (status %d) and %s (status %d) differ" % (name_a, status_a, name_b, status_b))
    sys.stdout.writelines(difflib.unified_diff(a.splitlines(True), b.splitlines(True), name_a, name_b))
    return 1


def check(ketch, compiler, program):
    program = os.path.abspath(program)
    work = tempfile.mkdtemp(prefix="kty-compiled-")
    try:
        with_neighbours(program, work)
        kty = os.path.join(work, os.path.splitext(os.path.basename(program))[0] + ".kty")
        compiled = subprocess.run([compiler, program, "-s", program, "-o", kty], stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, timeout=TIMEOUT_SECONDS)
        source_out, source_status = run([ketch, program])
        if "not supported yet" in source_out:
            print("skipped: the source run needs what is not supported yet")
            return SKIP_STATUS
        if compiled.returncode != 0:
            # Refused by the compiler: running the source must fail with the same error.
            error = compiled.stdout.decode("utf-8", "replace").strip().splitlines()[-1]
            if source_status == 1 and error in source_out:
                return 0
            print("ketch-compile refused the program:\n" + compiled.stdout.decode("utf-8", "replace"))
            return 1
        kty_out, kty_status = run([ketch, kty])
        # The program's own name, as sys.argv and __main__.__file__ show it.
        kty_out = kty_out.replace(kty, program)
        return compare(program, source_out, source_status, kty, kty_out, kty_status)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ketch", required=True)
    ap.add_argument("--compile", required=True)
    ap.add_argument("programs", nargs="+")
    args = ap.parse_args()
    results = [check(os.path.abspath(args.ketch), os.path.abspath(args.compile), p) for p in args.programs]
    if len(results) > 1:
        print("%d programs: %d the same, %d different, %d skipped" % (
            len(results), results.count(0), results.count(1), results.count(SKIP_STATUS)))
    return 1 if 1 in results else (SKIP_STATUS if all(r == SKIP_STATUS for r in results) else 0)


if __name__ == "__main__":
    sys.exit(main())
