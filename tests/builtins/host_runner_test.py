#!/usr/bin/env python3
"""input(), help() and precompiled imports through the host runner, where a program alone
cannot show them: console input with its line ends and control characters, the layout of
help("modules") checked against the rule it follows and against what import accepts, and a tree
of modules imported from .kty files made by ketch-compile printing what CPython prints for the
sources.

usage: host_runner_test.py --ketch PATH_TO_KETCH --ketch-compile PATH_TO_KETCH_COMPILE
"""
import argparse
import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

KETCH = None
KETCH_COMPILE = None


def ketch(code, *args, stdin=b""):
    proc = subprocess.run([KETCH, "-c", code, *args], input=stdin, capture_output=True, timeout=60)
    return proc.returncode, proc.stdout.decode("utf-8", "replace")


class Input(unittest.TestCase):
    READ_ALL = ("while True:\n"
                "    try:\n"
                "        print(repr(input()))\n"
                "    except BaseException as e:\n"
                "        print(type(e).__name__)\n"
                "        break\n")

    CASES = [
        (b"abc\n", ["'abc'", "EOFError"]),
        (b"abc\r\nxyz\r", ["'abc'", "'xyz'", "EOFError"]),   # CR LF is one line end
        (b"\n\r\n", ["''", "''", "EOFError"]),
        (b"tail without end", ["'tail without end'", "EOFError"]),
        (b"ab\x04cd\n", ["'ab'", "'cd'", "EOFError"]),        # Ctrl-D after text ends the line
        (b"\x04more\n", ["EOFError"]),                      # ... and on an empty line the input
        (b"x\n\x03\n", ["'x'", "KeyboardInterrupt"]),
        ("é😀\n".encode(), ["'é😀'", "EOFError"]),
        (b"\xff\n", ["UnicodeDecodeError"]),
    ]

    def test_lines_line_ends_and_control_characters(self):
        for stdin, lines in self.CASES:
            with self.subTest(stdin=stdin):
                status, out = ketch(self.READ_ALL, stdin=stdin)
                self.assertEqual((status, out.splitlines()), (0, lines))

    def test_prompt_is_printed_before_waiting(self):
        self.assertEqual(ketch("print(input('name? ') + '!')", stdin=b"Ann\n"), (0, "name? Ann!\n"))


class Help(unittest.TestCase):
    def test_modules_in_four_sorted_columns_padded_to_eighteen(self):
        status, out = ketch('help("modules")')
        self.assertEqual(status, 0)
        lines = out.splitlines()
        note = next(i for i, line in enumerate(lines) if line.startswith("Plus any modules on the filesystem."))
        self.assertIn("'.frozen'", "\n".join(lines[note:]))
        rows = lines[:note]
        names = [name for row in rows for name in row.split()]
        column_major = [None] * len(names)
        n_rows = math.ceil(len(names) / 4)
        self.assertEqual(len(rows), n_rows)
        # Rebuild the layout from the names read row by row.
        cells = [row.split() for row in rows]
        for r, row in enumerate(cells):
            for c, name in enumerate(row):
                column_major[c * n_rows + r] = name
        self.assertEqual(column_major, sorted(names))
        for row, line in zip(cells, rows):
            expected = ""
            for c, name in enumerate(row):
                last = c == len(row) - 1
                expected += name if last else name.ljust((len(name) // 18 + 1) * 18)
            self.assertEqual(line, expected)
        for required in ("__future__", "__main__", "builtins", "errno", "gc", "io", "ketch", "sys", "traceback",
                         "keyword"):
            self.assertIn(required, names)
        self.assertNotIn("usys", names)
        # Every module listed is there to import (the list is made from the modules built in).
        status, out = ketch("import sys\nfor n in sys.argv[1:]:\n    __import__(n)\nprint('all', len(sys.argv) - 1)",
                            *names)
        self.assertEqual((status, out), (0, "all %d\n" % len(names)))

    def test_welcome_and_an_object(self):
        status, out = ketch("help()\nhelp(1)")
        self.assertEqual(status, 0)
        self.assertRegex(out, r"^Welcome to Lodestone \d+\.\d+\.\d+")
        self.assertIn('help("modules")', out)
        self.assertIn("object 1 is of type int\n", out)
        self.assertRegex(out, r"\n  to_bytes -- ")


class Precompiled(unittest.TestCase):
    SOURCES = {
        "shapes.py": ("SIDES = {'triangle': 3, 'square': 4}\n"
                      "class Shape:\n"
                      "    def __init__(self, name):\n"
                      "        self.name = name\n"
                      "    def sides(self):\n"
                      "        return SIDES[self.name]\n"
                      "def total(*names):\n"
                      "    return sum(Shape(n).sides() for n in names)\n"),
        "kpkg/__init__.py": "from . import part\nLABEL = 'kpkg ' + part.WORD\n",
        "kpkg/part.py": "WORD = 'part'\nBIG = 2 ** 70\nPAIR = (1.5, b'by')\n",
        "main.py": ("import shapes, kpkg\n"
                    "from kpkg.part import BIG, PAIR\n"
                    "print(shapes.total('triangle', 'square'), kpkg.LABEL, BIG, PAIR, shapes.Shape('square').sides())\n"
                    "print(kpkg.__name__, kpkg.part.__name__, shapes.__file__.rsplit('/', 1)[1].split('.')[0])\n"),
    }

    def test_kty_modules_and_packages_import_as_their_sources(self):
        with tempfile.TemporaryDirectory() as d:
            src, kty = os.path.join(d, "src"), os.path.join(d, "kty")
            for name, text in self.SOURCES.items():
                for root in (src, kty):
                    os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
                with open(os.path.join(src, name), "w") as f:
                    f.write(text)
                if name != "main.py":
                    target = os.path.join(kty, name[:-3] + ".kty")
                    subprocess.run([KETCH_COMPILE, os.path.join(src, name), "-o", target], check=True)
            shutil.copy(os.path.join(src, "main.py"), kty)
            want = subprocess.run([sys.executable, "-B", os.path.join(src, "main.py")], capture_output=True,
                                  text=True, check=True).stdout
            got = subprocess.run([KETCH, os.path.join(kty, "main.py")], capture_output=True, text=True)
            self.assertEqual((got.returncode, got.stdout), (0, want))


class Frozen(unittest.TestCase):
    """The frozen modules come after the program's directory on the path, so a file of the same
    name next to the program wins, as a script's neighbour shadows CPython's standard library."""

    def test_path_order_and_a_file_of_the_same_name_wins(self):
        status, out = ketch("import sys, keyword\nprint(sys.path, keyword.__file__, keyword.iskeyword('yield'))")
        self.assertEqual((status, out), (0, "['', '.frozen'] .frozen/keyword.py True\n"))
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "keyword.py"), "w") as f:
                f.write("def iskeyword(word):\n    return 'mine'\n")
            with open(os.path.join(d, "main.py"), "w") as f:
                f.write("import keyword, sys\nprint(keyword.iskeyword('if'), sys.path[-1])\n")
            got = subprocess.run([KETCH, os.path.join(d, "main.py")], capture_output=True, text=True)
            self.assertEqual((got.returncode, got.stdout), (0, "mine .frozen\n"))


def main():
    global KETCH, KETCH_COMPILE
    parser = argparse.ArgumentParser()
    parser.add_argument("--ketch", required=True)
    parser.add_argument("--ketch-compile", required=True)
    args, rest = parser.parse_known_args()
    KETCH = args.ketch
    KETCH_COMPILE = args.ketch_compile
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
