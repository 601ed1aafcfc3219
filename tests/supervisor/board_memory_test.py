#!/usr/bin/env python3
"""The board's memory as a program sees it, end to end through the host program: the heap and
frame-stack settings, the heap's bound (the board's RAM, never the host's), and deep recursion
and self-containing structures, which end in an exception that is printed, with the prompt
reached and the main thread's stack never overrun.

usage: board_memory_test.py PATH_TO_LODESTONE
"""

import re
import unittest

import board as harness
from board import Board

INVITATION = r"Press any key to enter the REPL\. Ctrl-D reloads\.\r\n"
DEPTH_ERROR = r"RecursionError: maximum recursion depth exceeded\r\n"
# With the default frame stack either limit may come first: which one depends on how large the
# build's native frames are.
EITHER_LIMIT = r"(maximum recursion depth exceeded|pystack exhausted)"
C_LIMIT = "maximum recursion depth exceeded"

# What the program reports: the heap's size at its start, how many KiB it could take before
# MemoryError, and how an unbounded recursion ends.
MEASURE = """\
import gc
print("heap", gc.mem_free() + gc.mem_alloc())
chunks = []
try:
    while True:
        chunks.append(bytearray(1024))
except MemoryError:
    taken = len(chunks)
    chunks = None
    print("took", taken)
def f(n):
    return f(n + 1)
try:
    f(0)
except RuntimeError as e:
    print("deep", e)
"""

DEFAULT_TAKES = range(70, 96)  # the 96 KiB bank, less the frame stack and the drive's cache
# settings.toml -> (KiB taken, the recursion's end, a settings message)
SETTINGS = [
    ("", DEFAULT_TAKES, EITHER_LIMIT, None),
    ("LODESTONE_HEAP_START_SIZE = 100\n", DEFAULT_TAKES, EITHER_LIMIT, None),
    # Beyond the bank: the operating system's allocator serves the first area from the main bank.
    ("LODESTONE_HEAP_START_SIZE = 200000\n", range(240, 300), EITHER_LIMIT, None),
    # More than the board has: the default size, as on the board.
    ("LODESTONE_HEAP_START_SIZE = 400000\n", DEFAULT_TAKES, EITHER_LIMIT, None),
    ("LODESTONE_HEAP_START_SIZE = 2147483647\n", DEFAULT_TAKES, EITHER_LIMIT, None),
    ("LODESTONE_HEAP_START_SIZE = -8192\n", DEFAULT_TAKES, EITHER_LIMIT, None),
    ("LODESTONE_HEAP_START_SIZE = 12k\n", DEFAULT_TAKES, EITHER_LIMIT,
     "LODESTONE_HEAP_START_SIZE: the value is not valid"),
    ("LODESTONE_PYSTACK_SIZE = 100\n", DEFAULT_TAKES, "pystack exhausted", None),
    # A frame stack the C stack runs out before, from the operating system's allocator.
    ("LODESTONE_PYSTACK_SIZE = 200000\n", DEFAULT_TAKES, C_LIMIT, None),
    ("LODESTONE_PYSTACK_SIZE = 1000000\n", DEFAULT_TAKES, EITHER_LIMIT, None),
    ('LODESTONE_PYSTACK_SIZE = "4096"\n', DEFAULT_TAKES, EITHER_LIMIT, None),
    ("LODESTONE_PYSTACK_SIZE = 0\n", DEFAULT_TAKES, EITHER_LIMIT, None),
]


class BoardMemoryTest(unittest.TestCase):
    def board(self, files, *options):
        board = Board(harness.program(), harness.fresh_drive(), *options, files=files)
        self.addCleanup(board.close)
        return board

    def assert_stack_kept(self, board):
        board.ok("clock settle")
        self.assertEqual(board.events("stack_overflow"), [])
        self.assertIsNone(board.process.poll(), "the board ended")

    def test_settings_give_what_the_board_would_give(self):
        for settings, takes, deep, message in SETTINGS:
            with self.subTest(settings=settings):
                board = self.board({"code.py": MEASURE, "settings.toml": settings})
                if message:
                    board.expect(re.escape(message))
                took = int(board.expect(r"took (\d+)\r\n").group(1))
                self.assertIn(took, takes)
                board.expect(r"deep %s\r\n" % deep)
                board.expect(INVITATION)
                self.assert_stack_kept(board)
                board.close()

    def test_deep_recursion_and_nested_structures_end_in_an_exception(self):
        cases = [
            ({"code.py": "x = []\nx.append(x)\nprint(x)\n"}, r"\[\[\.\.\.\]\]\r\n|" + DEPTH_ERROR),
            ({"code.py": "def g():\n    yield from g()\nlist(g())\n"}, r"(RecursionError: maximum recursion depth exceeded|RuntimeError: pystack exhausted)\r\n"),
            ({"code.py": "def f():\n    return f() + 1\nf()\n",
              "settings.toml": "LODESTONE_PYSTACK_SIZE = 200000\n"}, DEPTH_ERROR),
            ({"code.py": "d = {}\nd['d'] = d\nprint(repr(d), d == d)\n"}, r"\{'d': \{\.\.\.\}\} True\r\n|" +
             DEPTH_ERROR),
        ]
        for files, ending in cases:
            with self.subTest(code=files["code.py"]):
                board = self.board(files)
                board.expect(ending)
                board.expect(INVITATION)
                board.send("\r")
                board.send("print(6 * 7)\r")
                board.expect(r">>> print\(6 \* 7\)\r\n42\r\n>>> ")
                self.assert_stack_kept(board)
                board.close()

    def test_a_namespace_that_holds_itself_prints_at_the_prompt(self):
        board = self.board({})
        board.expect(INVITATION)
        board.send("\r")
        board.expect(r">>> ")
        board.send("g = globals()\rglobals()\r")
        board.expect(r"\{'__name__': '__main__', 'g': \{\.\.\.\}\}\r\n|" + DEPTH_ERROR)
        board.send("print(6 * 7)\r")
        board.expect(r"42\r\n>>> ")
        self.assert_stack_kept(board)


if __name__ == "__main__":
    harness.main()
