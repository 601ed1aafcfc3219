#!/usr/bin/env python3
"""math under ketch against CPython's math, case by case.

    math_against_cpython.py --ketch build/ketch

Every float argument is a value the board holds exactly (a float object keeps 30 of the 32
bits of single precision) and reaches both interpreters bit for bit, so the results differ
only by the board's precision: they must agree within a relative 2e-6. Results beyond the
single-precision range must raise OverflowError on the board; errors must be of the same class;
integer results must be equal.
"""
import argparse
import math
import random
import struct
import sys

import harness

FLT_MAX = 3.4028234663852886e38
REL_TOL = 2e-6

PRELUDE = r'''
import math
inf = float("inf")
nan = float("nan")


def F(m, e):
    return math.ldexp(float(m), e)


def show(v):
    if isinstance(v, bool):
        return "b:" + str(v)
    if isinstance(v, int):
        return "i:" + str(v)
    if isinstance(v, float):
        return "f:" + repr(v)
    if isinstance(v, tuple):
        return "(" + ",".join([show(x) for x in v]) + ")"
    return "?:" + repr(v)


def call(fn, a):
    # One call per arity: the arguments are never spread with *.
    n = len(a)
    if n == 1:
        return fn(a[0])
    if n == 2:
        return fn(a[0], a[1])
    if n == 3:
        return fn(a[0], a[1], a[2])
    return fn()
'''

BODY = r'''
for name, args in CASES:
    try:
        print(name, show(call(getattr(math, name), args)))
    except Exception as e:
        print(name, "E:" + type(e).__name__)
print("isclose-kw", show(math.isclose(1.0, 1.001, rel_tol=0.01)), show(math.isclose(1.0, 1.5, abs_tol=0.25)),
      show(math.isclose(0.0, 1e-12)))
try:
    math.isclose(1.0, 1.0, rel_tol=-1.0)
except ValueError:
    print("isclose-neg E:ValueError")
print("prod-start", show(math.prod([2, 3], start=5)), show(math.prod([])))
'''


def board_value(x):
    """x as the board holds it: nearest single precision, its two lowest mantissa bits then
    standing in for the two above them (a float object keeps 30 bits and fills in the rest)."""
    if not math.isfinite(x) or x == 0:
        return x
    bits = struct.unpack("<I", struct.pack("<f", x))[0]
    bits = (bits & ~3) | ((bits >> 2) & 3)
    return struct.unpack("<f", struct.pack("<I", bits))[0]


def float_arg(x):
    """Source text giving x exactly in both interpreters."""
    if math.isnan(x):
        return "nan"
    if math.isinf(x):
        return "inf" if x > 0 else "-inf"
    if x == 0:
        return "-0.0" if math.copysign(1, x) < 0 else "0.0"
    m, e = math.frexp(x)
    return "F(%d, %d)" % (int(m * 2 ** 24), e - 24)


def cases():
    rng = random.Random(20261220)
    out = []

    def add(name, *args, board=None):
        # board: what the board answers where the dialect decides otherwise than CPython.
        out.append((name, args, board))

    def floats(lo, hi, n):
        return [board_value(rng.uniform(lo, hi)) for _ in range(n)]

    specials = [math.inf, -math.inf, math.nan, 0.0, -0.0]
    one_arg = {
        "acos": floats(-1, 1, 12) + [1.0, -1.0, 1.5, -2.0],
        "asin": floats(-1, 1, 12) + [1.5],
        "atan": floats(-50, 50, 12),
        "acosh": floats(1, 1e6, 10) + [1.0, 0.5],
        "asinh": floats(-1e4, 1e4, 10),
        "atanh": floats(-0.999, 0.999, 10) + [1.0, -1.0, 2.0],
        "cbrt": floats(-1e6, 1e6, 10),
        "cos": floats(-10, 10, 12) + [board_value(1000.3)],
        "sin": floats(-10, 10, 12) + [board_value(1000.3), board_value(math.pi)],
        "tan": floats(-1.5, 1.5, 12),
        "cosh": floats(-20, 20, 10) + [100.0],
        "sinh": floats(-20, 20, 10) + [-100.0],
        "tanh": floats(-10, 10, 10),
        "exp": floats(-80, 80, 14) + [100.0, -200.0],
        "exp2": floats(-120, 120, 10) + [200.0],
        "expm1": floats(-5, 5, 10) + [board_value(1e-5), 100.0],
        "erf": floats(-4, 4, 10),
        "erfc": floats(-4, 9, 10),
        "fabs": floats(-1e30, 1e30, 5),
        "log1p": floats(-0.9, 100, 10) + [-1.0, -2.0],
        "sqrt": floats(0, 1e30, 10) + [-1.0],
        "degrees": floats(-10, 10, 5),
        "radians": floats(-1000, 1000, 5),
        "gamma": floats(0.1, 30, 10) + [board_value(-2.5), 0.0, -1.0, -4.0, 40.0],
        "lgamma": floats(0.1, 1000, 10) + [board_value(-2.5), 0.0, -3.0],
        "log": floats(1e-30, 1e30, 10) + [0.0, -1.0],
        "log2": floats(1e-10, 1e10, 8) + [0.0],
        "log10": floats(1e-10, 1e10, 8) + [-5.0],
        "ceil": floats(-1e6, 1e6, 8) + [0.5, -0.5],
        "floor": floats(-1e6, 1e6, 8) + [board_value(1e20)],
        "trunc": floats(-1e6, 1e6, 8),
        "frexp": floats(-1e10, 1e10, 6),
        "modf": floats(-1e4, 1e4, 6),
        "isfinite": [1.0],
        "isinf": [1.0],
        "isnan": [1.0],
    }
    for name, values in one_arg.items():
        for v in values + specials:
            add(name, float_arg(v))
    for name, values in {"atan2": (-10, 10), "copysign": (-5, 5), "fmod": (-100, 100), "remainder": (-100, 100),
                         "pow": (0.1, 10), "hypot": (-1e10, 1e10)}.items():
        xs, ys = floats(*values, 8), floats(*values, 8)
        for x, y in zip(xs, ys):
            add(name, float_arg(x), float_arg(y))
        for x, y in [(1.0, 0.0), (math.inf, 1.0), (1.0, math.inf), (0.0, 0.0), (math.nan, 1.0), (-2.0, 0.5),
                     (0.0, -1.0), (10.0, 50.0), (-8.0, board_value(1 / 3)), (2.0, -0.0), (3e38, 3e38)]:
            add(name, float_arg(x), float_arg(y))
    add("hypot", "3", "4", "12")
    add("hypot")
    for x, i in [(1.5, 10), (1.0, -10), (1.0, 200), (1.0, -200), (-3.0, 0), (1.0, 10 ** 20), (2.0, -10 ** 20)]:
        add("ldexp", float_arg(x), str(i))
    for x, base in [(8.0, 2.0), (100.0, 10.0), (board_value(2.5), board_value(7.25)), (5.0, 1.0), (0.0, 2.0)]:
        add("log", float_arg(x), float_arg(base))
    for n in ["10 ** 50", "2 ** 200", "3 ** 100 + 1", "7", "0", "-5", "True"]:
        add("log", n)
        add("log2", n)
        add("log10", n)
    add("log", "10 ** 50", "1000")
    # An int beyond the float range is refused, not taken as infinity.
    add("sqrt", "10 ** 50", board="E:OverflowError")
    add("exp", "-(10 ** 40)", board="E:OverflowError")
    add("sqrt", "4")
    add("exp", "2")
    add("pow", "2", "10")
    add("dist", "(1.0, 2.0)", "(4.0, 6.0)")
    add("dist", "[0, 0, 0]", "[1, 2, 2]")
    add("dist", "[1]", "[1, 2]")
    add("isclose", "1.0", "1.0")
    add("isclose", "1.0", float_arg(board_value(1.0000001)))
    add("isclose", "inf", "inf")
    add("isclose", "nan", "nan")
    for values in ["[0.1] * 10", "[1e20, 1.0, -1e20]", "[inf, 1.0]", "[inf, -inf]", "[nan, 1.0]", "[]",
                   "range(100)", "[3e38, 3e38]", "[1, 2.5, True]"]:
        add("fsum", values.replace("0.1", float_arg(board_value(0.1))).replace("1e20", float_arg(board_value(1e20))))
    for n in ["0", "1", "5", "20", "30", "100", "-1", "2.0", "True"]:
        add("factorial", n)
    for n, k in [(10, 3), (52, 5), (100, 50), (5, 0), (5, 5), (3, 5), (-1, 2), (5, -1), (0, 0)]:
        add("comb", str(n), str(k))
        add("perm", str(n), str(k))
    add("perm", "6")
    add("perm", "6", "None")
    for a, b in [(12, 18), (-12, 18), (0, 5), (0, 0), (2 ** 80, 2 ** 40 * 3), (17, 5)]:
        add("gcd", str(a), str(b))
        add("lcm", str(a), str(b))
    add("gcd", "12", "18", "27")
    add("lcm", "4", "6", "10")
    add("gcd")
    add("lcm")
    add("gcd", "2.0", "4")
    for n in ["0", "1", "15", "16", "10 ** 40", "2 ** 64 - 1", "-1", "1.0"]:
        add("isqrt", n)
    add("prod", "[1, 2, 3, 4]")
    add("prod", "[2 ** 40, 2 ** 40]")
    add("prod", "range(1, 21)")
    for x in ["2", "-3", "True", "10 ** 30"]:
        add("floor", x)
        add("ceil", x)
        add("trunc", x)
    return out


def parse(token):
    """A shown value as a nested structure of (kind, value)."""
    if token.startswith("("):
        body = token[1:-1]
        parts, depth, start = [], 0, 0
        for i, ch in enumerate(body):
            if ch == "(":
                depth += 1
            elif ch == ")":
                depth -= 1
            elif ch == "," and depth == 0:
                parts.append(body[start:i])
                start = i + 1
        if body:
            parts.append(body[start:])
        return ("tuple", [parse(p) for p in parts])
    kind, _, text = token.partition(":")
    if kind == "f":
        return ("f", float(text))
    if kind == "i":
        return ("i", int(text))
    return (kind, text)


def close(board, cpython):
    if board[0] == "tuple" and cpython[0] == "tuple":
        return len(board[1]) == len(cpython[1]) and all(close(a, b) for a, b in zip(board[1], cpython[1]))
    if board[0] == "f" and cpython[0] == "f":
        a, b = board[1], cpython[1]
        if math.isnan(a) or math.isnan(b):
            return math.isnan(a) and math.isnan(b)
        if math.isinf(b) or b == 0:
            return a == b and math.copysign(1, a) == math.copysign(1, b)
        if abs(b) < 1.2e-38:  # below the normal range the board keeps fewer digits
            return abs(a - b) < 1e-44
        return abs(a - b) <= REL_TOL * abs(b)
    return board == cpython


def expected_on_board(cpython):
    """CPython's answer as the board should give it: finite results beyond single precision
    overflow; tiny ones may flush to zero."""
    kind, value = cpython
    if kind == "f" and math.isfinite(value) and abs(value) > FLT_MAX:
        return ("E", "OverflowError")
    return cpython


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ketch", required=True)
    args = parser.parse_args()
    case_list = cases()
    table = "CASES = [\n" + "".join("    (%r, [%s]),\n" % (name, ", ".join(a)) for name, a, _ in case_list) + "]\n"
    source = PRELUDE + table + BODY
    board_out, board_status = harness.run_source(args.ketch, source)
    cpython_out, cpython_status = harness.run_source(sys.executable, source)
    if board_status != 0 or cpython_status != 0:
        print("ketch status %d, CPython status %d" % (board_status, cpython_status))
        print(board_out[-3000:])
        print(cpython_out[-3000:])
        return 1
    board_lines, cpython_lines = board_out.splitlines(), cpython_out.splitlines()
    failures = []
    if len(board_lines) != len(cpython_lines):
        failures.append("ketch printed %d lines, CPython %d" % (len(board_lines), len(cpython_lines)))
    described = [("%s(%s)" % (n, ", ".join(a)), board) for n, a, board in case_list]
    described += [("isclose with keywords", None), ("isclose(rel_tol<0)", None), ("prod with start", None)]
    for (what, board), b_line, c_line in zip(described, board_lines, cpython_lines):
        b_tokens, c_tokens = b_line.split()[1:], c_line.split()[1:]
        if board is not None:
            c_tokens = [board]
        ok = len(b_tokens) == len(c_tokens) and all(
            close(parse(b), expected_on_board(parse(c))) for b, c in zip(b_tokens, c_tokens))
        if not ok:
            failures.append("%s: ketch %s, CPython %s" % (what, " ".join(b_tokens), " ".join(c_tokens)))
    return harness.report(failures, "%d math results" % len(board_lines))


if __name__ == "__main__":
    sys.exit(main())
