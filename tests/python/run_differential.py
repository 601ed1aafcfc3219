#!/usr/bin/env python3
"""Run programs of the corpus under ketch and under CPython and compare what they print.

    run_differential.py --ketch build/ketch tests/python/generators.py
    run_differential.py --ketch build/ketch tests/python/*.py     (a verdict per program)

Both outputs are normalised before comparing: object addresses become 0xADDR, the items of
set displays are sorted (sets iterate in table order; dicts keep insertion order, so dict
displays are compared as they stand), and floats are rounded to 6 significant digits (Ketch floats
are single precision). The exit statuses must agree too.

A program whose behaviour differs from CPython on purpose has an expected-output file next to
it (NAME.expected, already normalised); ketch's output is compared with that file instead and
CPython is not run. DIALECT.md lists the differences.

A program that needs a feature the interpreter does not have yet is skipped (exit status 77,
which ctest reports as skipped) when ketch's output names it as not supported yet.

Each run starts in an empty scratch directory of its own, so programs may create files by
relative names; imports still come from the program's directory (the first entry of the path).
"""
import argparse
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP_STATUS = 77
NOT_YET = re.compile(r"not supported yet")
TIMEOUT_SECONDS = 60

ADDRESS = re.compile(r"0x[0-9a-fA-F]+")
FLOAT = re.compile(r"(?<![\w.])-?(?:\d+\.\d*(?:[eE][-+]?\d+)?|\d+[eE][-+]?\d+|\.\d+)(?![\w.])")


def round_float(match):
    text = match.group(0)
    try:
        value = float(text)
    except ValueError:
        return text
    return "%.6g" % value


def split_top_level(body, separator=","):
    """Splits the text between braces at the separators that are not nested in brackets or
    quotes."""
    items, depth, quote, start = [], 0, None, 0
    for i, ch in enumerate(body):
        if quote:
            if ch == quote and body[i - 1] != "\\":
                quote = None
        elif ch in "'\"":
            quote = ch
        elif ch in "([{":
            depth += 1
        elif ch in ")]}":
            depth -= 1
        elif ch == separator and depth == 0:
            items.append(body[start:i].strip())
            start = i + 1
    items.append(body[start:].strip())
    return [item for item in items if item]


def is_dict_item(item):
    return len(split_top_level(item, ":")) > 1


def sort_braces(text):
    """Sorts the items of every set display ({...} without key: value items), innermost
    first."""
    out, stack = [], []
    quote = None
    for ch in text:
        if quote:
            out.append(ch)
            if ch == quote:
                quote = None
            continue
        if ch in "'\"":
            quote = ch
            out.append(ch)
        elif ch == "{":
            stack.append(len(out))
            out.append(ch)
        elif ch == "}" and stack:
            start = stack.pop()
            body = "".join(out[start + 1:])
            items = split_top_level(body)
            if not any(is_dict_item(item) for item in items):
                items.sort()
            del out[start:]
            out.append("{" + ", ".join(items) + "}")
        else:
            out.append(ch)
    return "".join(out)


def normalise(text):
    lines = []
    for line in text.splitlines():
        line = ADDRESS.sub("0xADDR", line)
        line = FLOAT.sub(round_float, line)
        line = sort_braces(line)
        lines.append(line.rstrip())
    return "\n".join(lines) + "\n"


def run(command):
    scratch = tempfile.mkdtemp(prefix="ketch-corpus-")
    try:
        proc = subprocess.run(command, cwd=scratch, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=TIMEOUT_SECONDS)
    except subprocess.TimeoutExpired:
        return "<timed out>\n", -1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return proc.stdout.decode("utf-8", "replace"), proc.returncode


def check(ketch, path):
    """Runs one program; returns 0 (same output), 1 (differs, with the difference printed) or
    SKIP_STATUS."""
    program = os.path.abspath(path)
    ketch_out, ketch_status = run([ketch, program])
    if NOT_YET.search(ketch_out):
        print("skipped: " + NOT_YET.search(ketch_out).group(0) + "\n" + ketch_out)
        return SKIP_STATUS
    expected_file = os.path.splitext(program)[0] + ".expected"
    if os.path.exists(expected_file):
        with open(expected_file, encoding="utf-8") as f:
            expected, expected_status = f.read(), 0
        oracle = expected_file
    else:
        # -B: the modules a program imports leave no compiled files in the source tree.
        expected, expected_status = run([sys.executable, "-B", "-E", "-s", program])
        oracle = "python3"
    got, want = normalise(ketch_out), normalise(expected)
    if got == want and ketch_status == expected_status:
        return 0
    print("%s differs from %s (exit status %d, expected %d)" % (path, oracle, ketch_status, expected_status))
    sys.stdout.writelines(difflib.unified_diff(want.splitlines(True), got.splitlines(True), oracle, "ketch"))
    return 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ketch", required=True)
    parser.add_argument("programs", nargs="+")
    args = parser.parse_args()
    ketch = os.path.abspath(args.ketch)
    programs = [p for p in args.programs if os.path.basename(p) != os.path.basename(__file__)]
    if len(programs) == 1:
        return check(ketch, programs[0])
    verdicts = {0: "PASS", 1: "FAIL", SKIP_STATUS: "SKIP"}
    counts = {0: 0, 1: 0, SKIP_STATUS: 0}
    for path in programs:
        result = check(ketch, path)
        counts[result] += 1
        print("%s %s" % (verdicts[result], os.path.basename(path)))
    print("%d programs: %d passed, %d failed, %d skipped" % (len(programs), counts[0], counts[1],
                                                              counts[SKIP_STATUS]))
    return 1 if counts[1] else 0


if __name__ == "__main__":
    sys.exit(main())
