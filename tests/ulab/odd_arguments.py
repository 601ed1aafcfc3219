#!/usr/bin/env python3
"""Every function of the ulab package called with odd arguments under ketch: empty arrays,
arrays of one element or four axes, views, numbers, None, strings, ragged lists, out-of-range
axes and mismatched pairs. Each call may raise any exception; none may crash the interpreter.

    odd_arguments.py --ketch build/ketch
"""
import argparse
import os
import subprocess
import sys
import tempfile

PROGRAM = r'''
from ulab import numpy as np
from ulab import scipy as spy
from ulab import utils

E = np.zeros(0)
values = [E, np.zeros((0, 3)), np.zeros((2, 0, 1)), np.ones((1, 1, 1, 1)), np.array([1, 2, 3], dtype=np.uint8),
          np.arange(12, dtype=np.int16).reshape((3, 4))[::2, ::-1], np.eye(3), np.array(2.5), np.zeros((3, 3))[:, 1],
          np.array([True, False]), np.full((2, 2), np.nan), 5, -1, 2.5, None, "a", [], [[1, 2], [3]], (1, 2),
          b"\x01\x02\x03", bytearray(3), [1e30, -1e30], 70000, -70000]
extra = [None, 0, 1, -1, 3, 5, -9, 2.5, E, np.zeros(4), np.ones((2, 2)), "x", (0, 1), [1, 2]]

modules = [np, np.fft, np.linalg, spy.linalg, spy.optimize, spy.signal, spy.special, utils]
calls = 0
for module in modules:
    for name in dir(module):
        f = getattr(module, name)
        if name.startswith("_") or not callable(f) or isinstance(f, type(np)):
            continue
        if module is spy.optimize:
            targets = [(lambda x: x - 1.0, v) for v in values] + [(lambda x: None, 1.0), (len, 0.0)]
        else:
            targets = [(v,) for v in values] + [(v, w) for v in values[:12] for w in extra]
            targets += [(v, w, w) for v in values[:10] for w in extra[:8]]
        for args in targets:
            calls += 1
            try:
                r = f(*args)
                str(r)
            except Exception:
                pass
# Operators and methods of odd arrays.
for a in values[:12]:
    for b in values:
        for op in (lambda x, y: x + y, lambda x, y: x @ y, lambda x, y: x < y, lambda x, y: x[y],
                   lambda x, y: x.reshape(y), lambda x, y: x.transpose(y), lambda x, y: x.sum(axis=y),
                   lambda x, y: x.sort(axis=y), lambda x, y: x.astype(y), lambda x, y: x.fill(y)):
            calls += 1
            try:
                str(op(a, b))
            except Exception:
                pass
        try:
            a[0] = b
        except Exception:
            pass
print("done", calls)
'''


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ketch", required=True)
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "odd.py")
        with open(path, "w") as f:
            f.write(PROGRAM)
        proc = subprocess.run([os.path.abspath(args.ketch), path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=280)
    out = proc.stdout.decode("utf-8", "replace")
    if proc.returncode != 0 or not out.startswith("done"):
        print("ketch ended with status %d:\n%s" % (proc.returncode, out[-3000:]))
        return 1
    print(out.strip())
    return 0


if __name__ == "__main__":
    sys.exit(main())
