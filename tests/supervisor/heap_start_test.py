#!/usr/bin/env python3
"""Small first heap areas on the board (LODESTONE_HEAP_START_SIZE in settings.toml): programs
run to their end as the heap grows into the board's memory, and one that takes all of it ends
with MemoryError and the board goes on to its next run; never a crash or a hang.

usage: heap_start_test.py PATH_TO_LODESTONE
"""

import os
import subprocess
import unittest

import board as harness
from board import put_file

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAMS = [os.path.join(HERE, "..", "python", name) for name in ("classes.py", "containers.py", "generators.py")]
EXHAUST = "keep = []\nwhile True:\n    keep.append(bytearray(4000))\n"
SIZES = (8192, 12288, 24576)


def run_board(image):
    done = subprocess.run([harness.program(), "--flash", image, "--clock", "fast", "--max-seconds", "60"],
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


class HeapStartTest(unittest.TestCase):
    def check(self, size, code, status_wanted=0):
        image = harness.fresh_drive()
        put_file(image, "settings.toml", "LODESTONE_HEAP_START_SIZE = %d\n" % size)
        put_file(image, "code.py", code)
        status, out, err = run_board(image)
        self.assertEqual(status, status_wanted, err[-2000:])
        self.assertNotRegex(err, r"AddressSanitizer|runtime error")
        self.assertIn("Press any key to enter the REPL", out)
        return out

    def test_programs_run_to_their_end_from_small_first_areas(self):
        for size in SIZES:
            for program in PROGRAMS:
                with self.subTest(size=size, program=os.path.basename(program)):
                    with open(program) as f:
                        out = self.check(size, f.read())
                    self.assertNotIn("Traceback", out)

    def test_a_program_that_takes_all_memory_ends_with_memory_error(self):
        for size in SIZES:
            with self.subTest(size=size):
                out = self.check(size, EXHAUST, status_wanted=1)  # a program that raised
                self.assertRegex(out, r"MemoryError")


if __name__ == "__main__":
    harness.main()
