#!/usr/bin/env python3
"""The host program's console: a pseudo-terminal that terminal programs open (output is dropped
while nobody holds it, the board never stalls), and the user's own terminal in raw mode, which
the escape key Ctrl-] q leaves with the terminal put back as it was.

usage: console_test.py PATH_TO_LODESTONE
"""

import os
import select
import shutil
import subprocess
import tempfile
import time
import tty
import unittest

import board as harness
from board import Board, ensure_tools


def read_until(fd, wanted, timeout=20):
    data = b""
    deadline = time.monotonic() + timeout
    while wanted not in data:
        left = deadline - time.monotonic()
        if left <= 0:
            raise AssertionError("%r not in %r" % (wanted, data))
        if select.select([fd], [], [], left)[0]:
            data += os.read(fd, 4096)
    return data


class ConsoleTest(unittest.TestCase):
    def test_pseudo_terminal_console(self):
        link = os.path.join(tempfile.mkdtemp(prefix="pty-"), "ttyACM0")
        self.addCleanup(shutil.rmtree, os.path.dirname(link), True)
        board = Board(harness.program(), harness.fresh_drive(), "--console", "pty:" + link)
        self.addCleanup(board.close)
        # Nobody listens yet: the output goes nowhere and the board still reaches the wait.
        result = board.wait_event(lambda e: e["event"] == "result")
        board.wait_event(lambda e: e["event"] == "led" and e["t"] > result["t"])
        self.assertTrue(os.path.islink(link))
        for attempt in range(2):  # a terminal program may come and go
            fd = os.open(link, os.O_RDWR | os.O_NOCTTY)
            tty.setraw(fd)
            os.write(fd, b"\r" if attempt == 0 else b"\x03")
            read_until(fd, b">>> ")
            os.write(fd, b"print(6 * 7)\r")
            read_until(fd, b"42\r\n>>> ")
            os.close(fd)

    def test_escape_key_quits_and_restores_the_terminal(self):
        ensure_tools({"tmux": "tmux"})
        work = tempfile.mkdtemp(prefix="term-")
        self.addCleanup(shutil.rmtree, work, True)
        server = "lodestone-console-%d" % os.getpid()
        tmux = ["tmux", "-L", server, "-f", "/dev/null"]
        self.addCleanup(subprocess.run, tmux + ["kill-server"], capture_output=True)
        report = os.path.join(work, "after")
        script = ("stty -a > {w}/before; {p} --flash {d} --clock fast --max-seconds 60; echo $? > {w}/status;"
                  " sleep 0.5; stty -a > {r}; sleep 30").format(w=work, p=harness.program(),
                                                                 d=harness.fresh_drive(), r=report)
        subprocess.run(tmux + ["new-session", "-d", "-s", "t", "-x", "100", "-y", "30", "sh", "-c", script],
                       check=True)
        deadline = time.monotonic() + 30
        while b"Press any key" not in subprocess.run(tmux + ["capture-pane", "-p", "-t", "t"],
                                                     capture_output=True).stdout:
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.05)
        subprocess.run(tmux + ["send-keys", "-t", "t", "C-]", "q"], check=True)
        while not os.path.exists(report) or os.path.getsize(report) == 0:
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.05)
        time.sleep(0.1)
        with open(os.path.join(work, "status")) as f:
            self.assertEqual(f.read().strip(), "0")
        with open(os.path.join(work, "before")) as f:
            before = f.read()
        with open(report) as f:
            after = f.read()
        self.assertIn(" icanon", before)
        self.assertEqual(after, before)


if __name__ == "__main__":
    harness.main()
