#!/usr/bin/env python3
"""The friendly prompt's line editor in a real terminal: the host program runs in a tmux pane,
keys go in with send-keys, and the screen, the cursor and the pane title (the status bar) are
read back. Multi-byte characters must move the cursor one place each.

usage: line_editor_test.py PATH_TO_LODESTONE
"""

import itertools
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import board as harness
from board import ensure_tools, put_file



class Pane:
    panes = itertools.count()

    def __init__(self, image):
        self.dir = tempfile.mkdtemp(prefix="tmux-")
        # A server of its own: the previous test's server may still be shutting down.
        self.server = "lodestone-test-%d-%d" % (os.getpid(), next(Pane.panes))
        command = "%s --flash %s --clock fast --max-seconds 120" % (harness.program(), image)
        self.tmux("new-session", "-d", "-s", "board", "-x", "100", "-y", "40", command)

    def tmux(self, *args):
        done = subprocess.run(["tmux", "-L", self.server, "-f", "/dev/null", *args], capture_output=True, text=True)
        if done.returncode != 0:
            raise AssertionError("tmux %s: %s" % (" ".join(args), done.stderr.strip()))
        return done.stdout

    def keys(self, *keys, literal=False):
        self.tmux("send-keys", "-t", "board", *(["-l"] if literal else []), *keys)

    def type(self, text):
        self.keys(text, literal=True)

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "board")

    def cursor(self):
        x, y = self.tmux("display-message", "-p", "-t", "board", "#{cursor_x} #{cursor_y}").split()
        return int(x), int(y)

    def title(self):
        return self.tmux("display-message", "-p", "-t", "board", "#{pane_title}").strip()

    def line(self):
        """The screen line the cursor is on, without trailing blanks."""
        return self.screen().split("\n")[self.cursor()[1]].rstrip()

    def wait(self, check, timeout=20):
        deadline = time.monotonic() + timeout
        while True:
            try:
                if check():
                    return
            except (IndexError, ValueError):
                pass
            if time.monotonic() > deadline:
                raise AssertionError("screen:\n%s\ncursor %s title %r" % (self.screen(), self.cursor(), self.title()))
            time.sleep(0.02)

    def wait_line(self, text, x=None):
        self.wait(lambda: self.line() == text and (x is None or self.cursor()[0] == x))

    def close(self):
        subprocess.run(["tmux", "-L", self.server, "kill-server"], capture_output=True)
        shutil.rmtree(self.dir, ignore_errors=True)


class LineEditorTest(unittest.TestCase):
    def prompt(self, code='print("ready")\n'):
        image = harness.fresh_drive()
        put_file(image, "code.py", code)
        pane = Pane(image)
        self.addCleanup(pane.close)
        pane.wait(lambda: "Press any key to enter the REPL" in pane.screen())
        pane.keys("Enter")
        pane.wait_line(">>>", 4)
        return pane

    def test_status_bar_is_the_window_title(self):
        pane = self.prompt()
        pane.wait(lambda: pane.title() == "\U0001F40DREPL | 10.4.0-alpha.2")
        pane.type("import supervisor")
        pane.keys("Enter")
        pane.type("supervisor.status_bar.console = False")
        pane.keys("Enter")
        pane.wait(lambda: pane.title() == "")

    def test_cursor_moves_over_multi_byte_characters(self):
        pane = self.prompt()
        pane.type("s = 'a\u20ac\U0001D400b'")
        pane.wait_line(">>> s = 'a\u20ac\U0001D400b'", 14)
        pane.keys("Left", "Left", "Left")  # before the 4-byte letter
        pane.wait_line(">>> s = 'a\u20ac\U0001D400b'", 11)
        pane.type("\u00e9")
        pane.wait_line(">>> s = 'a\u20ac\u00e9\U0001D400b'", 12)
        pane.keys("Right", "BSpace")  # removes the 4-byte letter whole
        pane.wait_line(">>> s = 'a\u20ac\u00e9b'", 12)
        pane.keys("Home")
        pane.wait_line(">>> s = 'a\u20ac\u00e9b'", 4)
        pane.keys("End")
        pane.wait_line(">>> s = 'a\u20ac\u00e9b'", 14)
        pane.keys("Enter")
        pane.type("print(len(s), s)")
        pane.keys("Enter")
        pane.wait(lambda: "4 a\u20ac\u00e9b" in pane.screen())
        # Up brings the last line back with the cursor at its end; Down goes back to empty.
        pane.keys("Up")
        pane.wait_line(">>> print(len(s), s)", 20)
        pane.keys("Up")
        pane.wait_line(">>> s = 'a\u20ac\u00e9b'", 14)
        pane.keys("Down", "Down")
        pane.wait_line(">>>", 4)

    def test_auto_indent_and_continuation_lines(self):
        pane = self.prompt()
        pane.type("for i in range(2):")
        pane.keys("Enter")
        pane.wait_line("...", 8)  # four spaces put in for the block
        pane.type("print('row', i)")
        pane.keys("Enter")
        pane.wait_line("...", 8)
        pane.keys("BSpace")  # one level at a time
        pane.wait_line("...", 4)
        pane.keys("Enter")
        pane.wait(lambda: "row 1" in pane.screen())
        pane.wait_line(">>>", 4)
        pane.type("(1 +")
        pane.keys("Enter")
        pane.wait_line("...", 4)
        pane.type("2)")
        pane.keys("Enter")
        pane.wait(lambda: pane.screen().rstrip().endswith("3\n>>>"))

    def test_tab_completion(self):
        pane = self.prompt()
        pane.type("imp")
        pane.keys("Tab")
        pane.wait_line(">>> import", 11)
        pane.type("supe")
        pane.keys("Tab")
        pane.wait_line(">>> import supervisor", 21)
        pane.keys("Enter")
        pane.type("supervisor.ticks_")
        pane.keys("Tab")
        pane.wait_line(">>> supervisor.ticks_ms", 23)
        pane.keys("C-c")
        pane.wait_line(">>>", 4)
        pane.type("supervisor.r")
        pane.keys("Tab")  # several candidates: listed in columns, then the line again
        pane.wait_line(">>> supervisor.r", 16)
        self.assertIn("\nreload          reset_terminal  runtime\n", pane.screen())

    def test_ctrl_c_abandons_and_paste_mode_keeps_indentation(self):
        pane = self.prompt()
        pane.type("print('never')")
        pane.keys("C-c")
        pane.wait_line(">>>", 4)
        self.assertNotIn("never\n", pane.screen().replace(">>> print('never')", ""))
        pane.keys("C-e")
        pane.wait(lambda: "paste mode; Ctrl-C to cancel, Ctrl-D to finish" in pane.screen())
        pane.type("if True:\r    print('pasted')\r")
        pane.keys("C-d")
        pane.wait(lambda: "\npasted\n" in pane.screen())
        pane.wait_line(">>>", 4)
        # Ctrl-D is ignored on a line with text; on an empty one it reboots into the program.
        pane.type("x")
        pane.keys("C-d")
        pane.wait_line(">>> x", 5)
        pane.keys("BSpace", "C-d")
        pane.wait(lambda: "Soft reboot.\ncode.py output:\nready" in pane.screen())



def setUpModule():
    ensure_tools({"tmux": "tmux"})


if __name__ == "__main__":
    harness.main()
