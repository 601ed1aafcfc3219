#!/usr/bin/env python3
"""Programs that once crashed the core, hung or gave a wrong result, as one-line reproductions:
each must end with the exit status and the last line listed (a report's exception line, or the
program's own output). They run with a small machine stack, so deep native recursion reaches
the guard whatever the build's frame sizes.

    faults_test.py --ketch build/ketch
"""
import argparse
import os
import subprocess
import sys
import unittest

KETCH = None
STACK = "1M"

NEST_LISTS = "a = []\nfor i in range(10**6): a = [a]\nb = []\nfor i in range(10**6): b = [b]\n"
NEST_TUPLES = "a = ()\nfor i in range(10**6): a = (a,)\nb = ()\nfor i in range(10**6): b = (b,)\n"
RECURSION = "RecursionError: maximum recursion depth exceeded"


def run(code, options=(), timeout=60):
    proc = subprocess.run([KETCH, "--stack", STACK] + list(options) + ["-c", code], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=timeout)
    lines = proc.stdout.decode("utf-8", "replace").rstrip("\n").split("\n")
    return proc.returncode, lines[-1]


class Faults(unittest.TestCase):
    def check(self, cases, options=()):
        """Each case: code, exit status, and the start of the last line printed."""
        for code, status, last_line in cases:
            with self.subTest(code=code[-60:]):
                got_status, got_line = run(code, options)
                self.assertEqual((got_status, got_line[:len(last_line)]), (status, last_line), got_line)

    def test_deep_native_recursion_raises(self):
        self.check([
            (NEST_LISTS + "a == b", 1, RECURSION),
            (NEST_LISTS + "a < b", 1, RECURSION),
            (NEST_LISTS + "a in [b]", 1, RECURSION),
            (NEST_LISTS + "[b].count(a)", 1, RECURSION),
            (NEST_LISTS + "repr(a)", 1, RECURSION),
            (NEST_TUPLES + "a == b", 1, RECURSION),
            (NEST_TUPLES + "hash(a)", 1, RECURSION),
            (NEST_TUPLES + "{a: 1}", 1, RECURSION),
            (NEST_TUPLES + "sorted([a, b])", 1, RECURSION),
            ("class A: pass\nA.__call__ = A()\nA()()", 1, RECURSION),
            ("s = t = frozenset()\nfor i in range(10**6): s = frozenset([s]); t = frozenset([t])\ns == t", 1,
             RECURSION),
            ("d = {}\nfor i in range(10**6): d = {1: d}\nrepr(d)", 1, RECURSION),
            # Sources nested deeper than the compiler's recursion can go.
            ("eval('[' * 10**5 + ']' * 10**5)", 1, RECURSION),
            ("eval('f(' * 10**5 + ')' * 10**5)", 1, RECURSION),
            ("eval('0 if 1 else ' * 10**5 + '1')", 1, RECURSION),
        ])

    def test_a_history_longer_than_the_stack_prints_its_latest_exceptions(self):
        self.check([("e = None\nfor i in range(100000):\n    n = ValueError(i); n.__context__ = e; e = n\nraise e",
                     1, "ValueError: 99999")])


    def test_sizes_that_would_wrap_raise_memory_error(self):
        self.check([
            ("[0] * 2**30", 1, "MemoryError:"),
            ("(0,) * 2**30", 1, "MemoryError:"),
            ("l = [0]\nl *= 2**30", 1, "MemoryError:"),
            ("from array import array\narray('i', [0]) * 2**30", 1, "MemoryError:"),
            ("from array import array\na = array('i', [0])\na *= 2**30", 1, "MemoryError:"),
            # A deque grows with its items, whatever its maxlen.
            ("import sys\nfrom collections import deque\nd = deque((), sys.maxsize)\nd.append(1)\nprint(len(d), d.maxlen)",
             0, "1 2147483647"),
            ("from collections import deque\nd = deque((), 2**30 + 3)\nd.append(1)\nprint(len(d))", 0, "1"),
            ("bytearray(b'ab') * 2**30", 1, "MemoryError:"),
            ("bytes(2**31 - 1)", 1, "MemoryError:"),
            ("'%.2147483647d' % -3", 1, "MemoryError:"),
            ("'{:2147483647}'.format('a')", 1, "MemoryError:"),
            # A repeat count times the item size wrapped to 0: calcsize said 0 and unpack
            # accepted an empty buffer for 2**30 items.
            ("import struct\nprint(struct.calcsize('1073741824i'))", 1, "error: total struct size too long"),
            ("import struct\nstruct.unpack('1073741824i', b'')", 1, "error: total struct size too long"),
        ], options=["--heap-limit", "16M"])

    def test_huge_precisions_and_unterminated_texts(self):
        self.check([
            ("print(float('%.2147483647e' % 1.5))", 0, "1.5"),
            ("print(float('{:.2147483647e}'.format(1.5)))", 0, "1.5"),
            ("print('%.2147483647f' % 1e30)", 0, "1e+30"),
            ("print('%.0f' % 1e30)", 0, "1000000000000000000000000000000"),
            # The literal's text in the message is read from the lexer's buffer by length.
            ("1" * 129 + "x", 1, "SyntaxError: invalid literal for int() with base 10: '" + "1" * 129 + "x'"),
            ("1" * 129 + "e+", 1, "SyntaxError: could not convert string to number: '" + "1" * 129 + "e+'"),
        ])

    def test_type_confusions_raise(self):
        self.check([
            ("class A:\n    def f(self):\n        __class__ = 7\n        return super().f()\nA().f()", 1,
             "TypeError: super() argument 1 must be a type, not int"),
            ("class I(int):\n    def __init__(self, v): pass\nx = I(5)\nx.foo = 1\nprint(x.bit_length())", 0, "3"),
        ])

    def test_running_out_of_heap_reports_in_full(self):
        # Records appended until the heap is full, from 20 calls deep.
        code = "hog = []\ndef f(n):\n    if n == 0:\n        while True: hog.append(str(len(hog)))\n    f(n - 1)\nf(20)"
        for limit in ("16K", "24K", "64K"):
            with self.subTest(limit=limit):
                proc = subprocess.run([KETCH, "--heap", "16K", "--heap-limit", limit, "-c", code],
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
                lines = proc.stdout.decode().rstrip("\n").split("\n")
                self.assertEqual(proc.returncode, 1)
                # Every frame is there, the repeated ones folded as CPython folds them.
                self.assertEqual(lines[:-1], ["Traceback (most recent call last):",
                                              '  File "<string>", line 6, in <module>']
                                 + ['  File "<string>", line 5, in f'] * 3
                                 + ["  [Previous line repeated 17 more times]", '  File "<string>", line 4, in f'])
                self.assertTrue(lines[-1].startswith("MemoryError: memory allocation failed, allocating"), lines)

    def test_a_report_on_a_full_heap_still_names_the_exception(self):
        # The heap is filled to its last block and kept full, and the memory kept for reports is
        # used up by the fills' own MemoryErrors; a frame line of a long name then does not fit.
        # The report names the class of what ended the program (a ValueError, or the MemoryError
        # that raising it became) instead of resetting the board.
        name = "f" * 250
        code = (f"def {name}():\n    raise ValueError('boom')\nhog = []\n"
                "for size in (4096, 256, 16, 1, 1, 1, 1):\n"
                "    try:\n        while True: hog.append(bytearray(size))\n    except MemoryError: pass\n"
                f"{name}()")
        for heap in ("16K", "32K", "128K", "1M"):
            with self.subTest(heap=heap):
                status, last_line = run(code, ["--heap", heap, "--heap-limit", heap])
                self.assertEqual(status, 1, last_line)
                self.assertRegex(last_line, r"^(ValueError|MemoryError)(: |$)")

    def test_every_built_in_type_survives_a_subclass_without_its_native_part(self):
        fixture = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "subclass_sweep.py")
        proc = subprocess.run([KETCH, fixture], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        out = proc.stdout.decode("utf-8", "replace")
        self.assertEqual((proc.returncode, out.rstrip("\n").split("\n")[-1]), (0, "swept"), out[-2000:])

    def test_hangs_end(self):
        self.check([
            ("from collections import deque\nd = deque((), 3)\nd.append(1)\nfor x in d: d.append(x)", 1,
             "RuntimeError: deque mutated during iteration"),
            # Quadratic before: 12 s for 140,000 characters.
            ("print(len(''.join(reversed('a\u00e9' * 500000))))", 0, "1000000"),
        ])


def main():
    global KETCH
    parser = argparse.ArgumentParser()
    parser.add_argument("--ketch", required=True)
    args, rest = parser.parse_known_args()
    KETCH = args.ketch
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
