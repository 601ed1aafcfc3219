"""What the bus tests share: a board with a wiring file, and code.py's output."""

import os
import re
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "supervisor"))
import board as harness  # noqa: E402,F401
from board import Board  # noqa: E402

TITLE = re.compile(rb"\x1b\][^\x1b]*\x1b\\")


# code.py's helper: prints what an expression gives, or the exception it raises (an OSError as
# its errno).
ATTEMPT = """
def attempt(what):
    try:
        r = eval(what)
        print(what, "->", r)
    except Exception as e:
        print(what, "->", type(e).__name__, getattr(e, "errno", None) or e)
"""


def program_output(board, done=r"Program finished\.|Code done running\."):
    """What code.py printed (prompts and answers included), once it has ended."""
    end = board.expect(r"\r\n(%s)" % done).start()
    text = board.text_since(0)[:end]
    text = text[text.rindex(b"code.py output:\r\n") + len(b"code.py output:\r\n"):]
    return TITLE.sub(b"", text).replace(b"\r\n", b"\n").decode().rstrip("\n")


class BusTestCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def board(self, code, wiring=None, *options, **kw):
        """A board running code; wiring is the wiring file's text (None: the board's defaults)."""
        if wiring is not None:
            with open(self.path("wiring.yaml"), "w") as f:
                f.write(textwrap.dedent(wiring))
            options = ("--wiring", self.path("wiring.yaml")) + options
        board = Board(harness.program(), harness.fresh_drive(), *options, files={"code.py": code}, **kw)
        self.addCleanup(board.close)
        return board

    def run_code(self, code, wiring=None, *options, **kw):
        return program_output(self.board(code, wiring, *options, **kw)).split("\n")
