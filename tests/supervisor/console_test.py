#!/usr/bin/env python3
"""The host program's console: a pseudo-terminal that terminal programs open (its link is there
before the board starts; output is dropped while nobody holds it, the board never stalls), and
the user's own terminal in raw mode, whose escape keys work from power-up (during the safe-mode
window, while boot.py runs, while a program reloads itself) and which Ctrl-] q leaves with the
terminal put back as it was.

usage: console_test.py PATH_TO_LODESTONE
"""

import itertools
import os
import select
import shutil
import subprocess
import tempfile
import time
import tty
import unittest

import board as harness
from board import Board, ensure_tools, put_file


TERMINALS = itertools.count()  # each terminal gets a tmux server of its own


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

    def test_pseudo_terminal_link_is_there_before_the_board_starts(self):
        link = os.path.join(tempfile.mkdtemp(prefix="pty-"), "ttyACM0")
        self.addCleanup(shutil.rmtree, os.path.dirname(link), True)
        # The manual clock holds the board in its safe-mode window until told.
        board = Board(harness.program(), harness.fresh_drive(), "--console", "pty:" + link, clock="manual")
        self.addCleanup(board.close)
        board.wait_event(lambda e: e["event"] == "boot")
        self.assertTrue(os.path.islink(link))
        self.assertEqual(board.events("run"), [])
        fd = os.open(link, os.O_RDWR | os.O_NOCTTY)
        self.addCleanup(os.close, fd)
        tty.setraw(fd)
        os.write(fd, b"\r")  # typed before the board's console exists: it waits
        board.wait_event(lambda e: e["event"] == "result", advance_ms=500)
        read_until(fd, b">>> ", timeout=30)

    def terminal(self, files, *options):
        """Runs the host program in a terminal of its own; returns (tmux command, status file)."""
        ensure_tools({"tmux": "tmux"})
        work = tempfile.mkdtemp(prefix="term-")
        self.addCleanup(shutil.rmtree, work, True)
        image = harness.fresh_drive()
        for name, content in files.items():
            put_file(image, name, content)
        server = "lodestone-console-%d-%d" % (os.getpid(), next(TERMINALS))
        tmux = ["tmux", "-L", server, "-f", "/dev/null"]
        self.addCleanup(subprocess.run, tmux + ["kill-server"], capture_output=True)
        status = os.path.join(work, "status")
        script = "{p} --flash {d} --max-seconds 60 {o}; echo $? > {s}; sleep 30".format(
            p=harness.program(), d=image, o=" ".join(options), s=status)
        subprocess.run(tmux + ["new-session", "-d", "-s", "t", "-x", "100", "-y", "30", "sh", "-c", script],
                       check=True)
        return tmux, status

    def wait_for_screen(self, tmux, text, timeout=30):
        deadline = time.monotonic() + timeout
        while text not in subprocess.run(tmux + ["capture-pane", "-p", "-t", "t"], capture_output=True).stdout:
            self.assertLess(time.monotonic(), deadline, text)
            time.sleep(0.05)

    def wait_for_status(self, status, timeout=30):
        deadline = time.monotonic() + timeout
        while not os.path.exists(status) or os.path.getsize(status) == 0:
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.05)
        with open(status) as f:
            return f.read().strip()

    def test_escape_keys_work_from_power_up(self):
        # The button, held through the safe-mode window of the real clock.
        tmux, status = self.terminal({"settings.toml": "LODESTONE_SAFE_MODE_DELAY = 5\n"})
        time.sleep(0.3)
        subprocess.run(tmux + ["send-keys", "-t", "t", "C-]", "b"], check=True)
        self.wait_for_screen(tmux, b"Safe mode: the program files are not run.")
        subprocess.run(tmux + ["send-keys", "-t", "t", "C-]", "q"], check=True)
        self.assertEqual(self.wait_for_status(status), "0")
        # Quitting while boot.py runs, before the board's console exists.
        tmux, status = self.terminal({"boot.py": "while True:\n    pass\n"}, "--clock", "fast")
        time.sleep(0.3)
        subprocess.run(tmux + ["send-keys", "-t", "t", "C-]", "q"], check=True)
        self.assertEqual(self.wait_for_status(status), "0")

    def test_a_program_that_reloads_at_once_is_stopped_by_ctrl_c(self):
        tmux, status = self.terminal({"code.py": "import supervisor\nsupervisor.reload()\n"}, "--clock", "fast")
        self.wait_for_screen(tmux, b"code.py output:")
        subprocess.run(tmux + ["send-keys", "-t", "t", "C-c"], check=True)
        self.wait_for_screen(tmux, b"KeyboardInterrupt")
        self.wait_for_screen(tmux, b"Press any key to enter the REPL")
        subprocess.run(tmux + ["send-keys", "-t", "t", "C-]", "q"], check=True)
        self.assertEqual(self.wait_for_status(status), "0")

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
