#!/usr/bin/env python3
"""Programs that once crashed the core, hung or gave a wrong result, as one-line reproductions:
each must end with the exit status and the last line listed (a report's exception line, or the
program's own output). They run with a small machine stack, so deep native recursion reaches
the guard whatever the build's frame sizes.

    faults_test.py --ketch build/ketch
"""
import argparse
import subprocess
import sys
import unittest

KETCH = None
STACK = "1M"

NEST_LISTS = "a = []\nfor i in range(10**6): a = [a]\nb = []\nfor i in range(10**6): b = [b]\n"
NEST_TUPLES = "a = ()\nfor i in range(10**6): a = (a,)\nb = ()\nfor i in range(10**6): b = (b,)\n"
RECURSION = "RuntimeError: maximum recursion depth exceeded"


def run(code, timeout=60):
    proc = subprocess.run([KETCH, "--stack", STACK, "-c", code], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=timeout)
    lines = proc.stdout.decode("utf-8", "replace").rstrip("\n").split("\n")
    return proc.returncode, lines[-1]


class Faults(unittest.TestCase):
    def check(self, cases):
        for code, status, last_line in cases:
            with self.subTest(code=code[-60:]):
                self.assertEqual(run(code), (status, last_line))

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
        ])

    def test_a_history_longer_than_the_stack_prints_its_latest_exceptions(self):
        self.check([("e = None\nfor i in range(100000):\n    n = ValueError(i); n.__context__ = e; e = n\nraise e",
                     1, "ValueError: 99999")])


def main():
    global KETCH
    parser = argparse.ArgumentParser()
    parser.add_argument("--ketch", required=True)
    args, rest = parser.parse_known_args()
    KETCH = args.ketch
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
