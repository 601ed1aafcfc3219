#!/usr/bin/env python3
"""ulab under ketch against Debian's numpy and scipy, case by case.

    against_numpy.py --ketch build/ketch CASES.py

CASES.py gives SETUP (source text both interpreters run after importing the package as np
and defining mk(values, dtype, shape))
and cases(rng), a list of (label, expression). Each expression is evaluated in both; array
results must agree in shape, type and values (floats within single precision), numbers in
value, and errors in class (the board's class among numpy's bases). The board's float is
single precision, so numpy's float64 answers stand for the board's float32 ones; its int32
and uint32 (int16 with uint16, uint16 with large numbers) are the board's float; index results may be of any integer type.

BOARD (optional) lists (expression, answer) pairs for what the board decides on its own
(lists of numbers make float arrays, at most four axes, out-of-range integers are refused):
the board's answer, as the cases show it, must equal the one given.
"""
import argparse
import importlib.util
import math
import os
import random
import subprocess
import sys
import tempfile
import warnings

SKIP = 77
RTOL = 2e-5

BOARD_PRELUDE = '''
from ulab import numpy as np
try:
    from ulab import scipy as spy
    from ulab import utils
except ImportError:
    pass
'''

HOST_PRELUDE = '''
import warnings
warnings.simplefilter("ignore")
import numpy as np
import scipy as spy
import scipy.linalg, scipy.optimize, scipy.signal, scipy.special
np.seterr(all="ignore")
np.float = np.float32
np.bool = np.bool_
'''

SHOW = r'''
def show(v):
    if isinstance(v, np.ndarray):
        return ("nd", str(v.dtype), tuple(v.shape), [show(x) for x in v.flatten().tolist()])
    if type(v).__name__.startswith("dtype"):
        return ("dtype", str(v))
    if isinstance(v, (tuple, list)):
        return tuple([show(x) for x in v])
    if isinstance(v, bool):
        return v
    if isinstance(v, (int, float, str)) or v is None:
        return v
    if hasattr(v, "item"):
        return show(v.item())
    return ("obj", type(v).__name__)


def errors(e):
    if BOARD:
        return ("err", type(e).__name__)
    return ("err", tuple([k.__name__ for k in type(e).__mro__]))


for _label, _expr in CASES:
    try:
        _v = show(eval(_expr))
    except Exception as _e:
        _v = errors(_e)
    print(repr((_label, _v)))
'''


# Both sides build their arrays with this.
MAKE = '''
def mk(values, dtype, shape):
    return np.array(values, dtype=dtype).reshape(shape)
'''


def program(setup, cases, board):
    return "%s\nBOARD = %s\n%s\n%s\nCASES = %r\n%s" % (BOARD_PRELUDE if board else HOST_PRELUDE, board, MAKE,
                                                    setup, cases, SHOW)


def run(command, source):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "program.py")
        with open(path, "w") as f:
            f.write(source)
        proc = subprocess.run(command + [path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        return proc.stdout.decode("utf-8", "replace"), proc.returncode


def results(text):
    out = {}
    scope = {"nan": math.nan, "inf": math.inf}
    for line in text.splitlines():
        if line.startswith("('"):
            label, value = eval(line, scope)
            out[label] = value
    return out


INDEX_TYPES = {"int64", "uint64", "intp"}
INT_TYPES = {"uint8", "int8", "uint16", "int16"}


def dtype_agrees(board, host):
    if board == host:
        return True
    if host in ("float64", "int32", "uint32"):
        return board == "float32"
    return host in INDEX_TYPES and board in INT_TYPES


def number_agrees(b, h, scale):
    if isinstance(h, bool) or isinstance(b, bool):
        return b == h
    if isinstance(h, int) and isinstance(b, int):
        return b == h
    if not isinstance(b, (int, float)) or not isinstance(h, (int, float)):
        return False
    if math.isnan(h) or math.isnan(b):
        return math.isnan(h) and math.isnan(b)
    if math.isinf(h) or math.isinf(b):
        return b == h
    return abs(b - h) <= RTOL * max(abs(h), scale) + 1e-30


def magnitude(values):
    finite = [abs(v) for v in values if isinstance(v, (int, float)) and not isinstance(v, bool) and math.isfinite(v)]
    return max(finite, default=0.0)


def agrees(b, h):
    if isinstance(h, tuple) and h[:1] == ("err",):
        return isinstance(b, tuple) and b[:1] == ("err",) and b[1] in h[1]
    if isinstance(h, tuple) and h[:1] == ("dtype",):
        return isinstance(b, tuple) and b[:1] == ("dtype",) and dtype_agrees(b[1], h[1])
    if isinstance(h, tuple) and h[:1] == ("nd",):
        if not (isinstance(b, tuple) and b[:1] == ("nd",)):
            return False
        if not dtype_agrees(b[1], h[1]) or b[2] != h[2] or len(b[3]) != len(h[3]):
            return False
        scale = magnitude(h[3])
        return all(number_agrees(x, y, scale) for x, y in zip(b[3], h[3]))
    if isinstance(h, tuple):
        return isinstance(b, tuple) and len(b) == len(h) and all(agrees(x, y) for x, y in zip(b, h))
    if isinstance(h, str):
        return b == h
    if h is None:
        return b is None
    return number_agrees(b, h, 0.0)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ketch", required=True)
    ap.add_argument("cases")
    args = ap.parse_args()
    host = "/usr/bin/python3"
    probe = subprocess.run([host, "-c", "import numpy, scipy"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if probe.returncode != 0:
        print("Debian's python3-numpy and python3-scipy are not installed")
        return SKIP
    found = importlib.util.spec_from_file_location("cases", args.cases)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    cases = module.cases(random.Random(os.path.basename(args.cases)))
    board_text, status = run([os.path.abspath(args.ketch)], program(module.SETUP, cases, True))
    host_text, host_status = run([host], program(module.SETUP, cases, False))
    if host_status != 0:
        print("numpy could not run the cases:\n" + host_text)
        return 1
    board, expected = results(board_text), results(host_text)
    failures = []
    own = getattr(module, "BOARD", [])
    if own:
        own_cases = [("b%d" % i, expr) for i, (expr, _) in enumerate(own)]
        own_text, _ = run([os.path.abspath(args.ketch)], program(module.SETUP, own_cases, True))
        own_results = results(own_text)
        for (label, expr), (_, answer) in zip(own_cases, own):
            if own_results.get(label, "<none>") != answer:
                failures.append("%s\n  board: %r\n  wanted: %r" % (expr, own_results.get(label, "<none>"), answer))
    for label, expr in cases:
        if label not in board:
            failures.append("%s: %s: no result from the board\n%s" % (label, expr, board_text[-2000:]))
            break
        if not agrees(board[label], expected[label]):
            failures.append("%s: %s\n  board: %r\n  numpy: %r" % (label, expr, board[label], expected[label]))
    if status != 0 and not failures:
        failures.append("the board's run ended with status %d:\n%s" % (status, board_text[-2000:]))
    for line in failures[:30]:
        print(line)
    if failures:
        print("%d of %d cases differ" % (len(failures), len(cases)))
        return 1
    print("all %d cases agree" % (len(cases) + len(own)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
