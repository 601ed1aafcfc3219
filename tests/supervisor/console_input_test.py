#!/usr/bin/env python3
"""Console input the board must survive, end to end through the host program on pipes:
characters cut short by an editing key, a paste or a raw command larger than the heap (its
rest is dropped, never run line by line), and random bytes, a bounded run of them per seed.

usage: console_input_test.py PATH_TO_LODESTONE
"""

import random
import subprocess
import unittest

import board as harness

PROMPT_WORKS = b"print(6 * 7)\r"


class ConsoleInputTest(unittest.TestCase):
    def run_console(self, typed, seconds=60):
        """Types the bytes at the REPL (the first key leaves the wait after code.py); returns
        (exit status, console output, standard error)."""
        done = subprocess.run([harness.program(), "--flash", harness.fresh_drive(), "--clock", "fast",
                               "--max-seconds", str(seconds)], input=b"\r" + typed, capture_output=True,
                              timeout=seconds + 60)
        self.assertNotIn(b"Sanitizer", done.stderr)
        self.assertNotIn(b"runtime error:", done.stderr)
        return done.returncode, done.stdout, done.stderr

    def test_a_character_cut_short_by_an_editing_key_stays_in_place(self):
        # (typed, the line's text as bytes): the cut-short character is kept as it came, and
        # editing goes on around it.
        cases = [(b"x = 'a\xe2\x82\x05b'\r", rb"b'a\xe2\x82b'"),  # Ctrl-E: to the end
                 (b"x = '\xe9\x05'\r", rb"b'\xe9'"),
                 (b"x = '\xc3\x1b[Dy\x05'\r", rb"b'y\xc3'"),  # left over it, a key, then to the end
                 (b"x = '\xf0\x9f\x7fz'\r", rb"b'z'"),  # Backspace takes all of it
                 ]
        for typed, text in cases:
            with self.subTest(typed=typed):
                status, out, _ = self.run_console(typed + b"print(x.encode())\r" + PROMPT_WORKS)
                self.assertEqual(status, 0)
                self.assertIn(b">>> print(x.encode())\r\n" + text + b"\r\n", out)
                self.assertIn(b">>> print(6 * 7)\r\n42\r\n>>> ", out)

    def test_a_paste_larger_than_the_heap_is_dropped_to_its_end(self):
        status, out, _ = self.run_console(b"\x05" + b"x = 1\r" * 30000 + b"\x04" + PROMPT_WORKS)
        self.assertEqual(status, 0)
        self.assertEqual(out.count(b"MemoryError"), 1)
        tail = out[out.index(b"MemoryError"):]
        self.assertRegex(tail, rb"^MemoryError[^\r]*\r\n>>> print\(6 \* 7\)\r\n42\r\n>>> $")

    def test_a_raw_command_larger_than_the_heap_fails_as_a_run(self):
        status, out, _ = self.run_console(b"\x01" + b"x = 1\n" * 30000 + b"\x04" + b"print(6 * 7)\x04")
        self.assertEqual(status, 0)
        self.assertRegex(out, rb"raw REPL; CTRL-B to exit\r\n>OK\x04MemoryError[^\r]*\r\n\x04>OK42\r\n\x04\x04>$")

    def test_random_bytes_leave_the_board_running_to_the_end_of_its_input(self):
        for seed in range(3):
            with self.subTest(seed=seed):
                rng = random.Random(seed)
                typed = bytes(rng.randrange(256) for _ in range(30000))
                status, _, errors = self.run_console(typed, seconds=20)
                # Random statements may raise, loop or reload; the board must not crash (a
                # signal gives a negative status, a sanitizer report its text).
                self.assertGreaterEqual(status, 0, errors[-2000:])


if __name__ == "__main__":
    harness.main()
