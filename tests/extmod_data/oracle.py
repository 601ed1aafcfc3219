"""Shared by the differential tests of the data modules: runs one generated program under
ketch and under CPython and reports the first lines where they differ."""
import os
import subprocess
import sys
import tempfile

TIMEOUT_SECONDS = 300


def run(interpreter, source):
    with tempfile.NamedTemporaryFile("w", suffix=".py", delete=False, encoding="utf-8") as f:
        f.write(source)
        path = f.name
    try:
        done = subprocess.run([interpreter, path], capture_output=True, timeout=TIMEOUT_SECONDS)
    finally:
        os.unlink(path)
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


def compare(ketch, source, label, max_report=10):
    """Runs source under both interpreters; returns 0 when the outputs agree, 1 otherwise."""
    k_status, k_out, k_err = run(ketch, source)
    c_status, c_out, c_err = run(sys.executable, source)
    if c_status != 0:
        print(f"{label}: the program fails under CPython itself:\n{c_err}")
        return 1
    if k_status != 0:
        print(f"{label}: ketch exited with {k_status}:\n{k_err[-2000:]}")
        return 1
    k_lines, c_lines = k_out.splitlines(), c_out.splitlines()
    bad = [(i, k, c) for i, (k, c) in enumerate(zip(k_lines, c_lines)) if k != c]
    if len(k_lines) != len(c_lines):
        bad.append((min(len(k_lines), len(c_lines)), f"<{len(k_lines)} lines>", f"<{len(c_lines)} lines>"))
    for i, k, c in bad[:max_report]:
        print(f"{label} line {i}:\n  ketch:   {k}\n  cpython: {c}")
    print(f"{label}: {len(c_lines)} lines compared, {len(bad)} differ")
    return 1 if bad else 0
