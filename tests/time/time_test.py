#!/usr/bin/env python3
"""The time module and os.getenv end to end through the host program: sleeping on the manual
clock, Ctrl-C ending a long sleep at once, the clocks' arithmetic, calendar conversions compared
with CPython's, the module's errors, and settings read from settings.toml on the drive.

usage: time_test.py PATH_TO_LODESTONE
"""

import os
import random
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "supervisor"))
import board as harness  # noqa: E402
from board import Board  # noqa: E402


def board_time(board):
    return float(board.ok("clock").split("t=")[1])


def printed_lines(board, end_marker):
    """The program's output lines up to end_marker, without the console's title sequences."""
    text = board.expect(r"code\.py output:\r\n(.*?)%s\r\n" % end_marker).group(1).decode()
    return [line.split("\x1b\\")[-1] for line in text.split("\r\n") if line]


def calendar_cases():
    rng = random.Random(16)
    seconds = [0, -1, 59, 86399, 86400, 951782399, 951782400, 951868800, 4107542400, 2**31 - 1, 2**31, 2**32,
               -2208988800, -62135596800, 253402300799]
    seconds += [rng.randrange(-62135596800, 253402300800) for _ in range(40)]
    # Out-of-range fields carry over as the C library's mktime carries them.
    fields = [(2024, 13, 1, 0, 0, 0), (2024, 0, 1, 0, 0, 0), (2023, 2, 29, 0, 0, 0), (2024, 3, 0, 0, 0, 0),
              (2023, 12, 31, 23, 59, 60), (2000, 1, 1, -1, 0, 0), (1970, 1, 1, 0, 0, -1), (2001, -25, 400, 49, -7, 99)]
    fields += [(rng.randrange(1901, 2500), rng.randrange(-30, 30), rng.randrange(-100, 400), rng.randrange(-50, 50),
                rng.randrange(-100, 100), rng.randrange(-100, 100)) for _ in range(20)]
    return seconds, [f + (0, 0, -1) for f in fields]


class TimeModuleTest(unittest.TestCase):
    def board(self, *options, **kw):
        board = Board(harness.program(), harness.fresh_drive(), *options, **kw)
        self.addCleanup(board.close)
        return board

    def test_sleep_lasts_its_time_on_the_manual_clock(self):
        code = ("import time\n"
                "t0, m0, p0, q0 = time.monotonic_ns(), time.monotonic(), time.perf_counter(), time.perf_counter_ns()\n"
                "time.sleep(1.5)\n"
                "t1, m1, p1, q1 = time.monotonic_ns(), time.monotonic(), time.perf_counter(), time.perf_counter_ns()\n"
                "time.sleep(0.0004)\n"
                "time.sleep(0)\n"
                "print('slept', t1 - t0, m1 - m0, time.monotonic_ns() - t1, p1 - p0, q1 - q0)\n")
        board = self.board(clock="manual", files={"code.py": code})
        # Time passes only as the test lets it, and then from deadline to deadline.
        m = board.expect(r"slept (\d+) ([\d.e-]+) (\d+) ([\d.e-]+) (\d+)\r\n", advance_ms=20)
        elapsed_ns, elapsed_s, after_ns = int(m.group(1)), float(m.group(2)), int(m.group(3))
        self.assertGreaterEqual(elapsed_ns, 1500000000)  # not a moment early
        self.assertLess(elapsed_ns, 1502000000)  # woken at the deadline, not at a later poll
        self.assertAlmostEqual(elapsed_s, 1.5, delta=0.01)
        self.assertEqual(after_ns, 0)  # sleeps of 0 ms let no time pass
        # The performance counters measure the same span, the float one to a microsecond.
        self.assertEqual(int(m.group(5)), elapsed_ns)
        self.assertAlmostEqual(float(m.group(4)), elapsed_ns / 1e9, delta=2e-6)

    def test_ctrl_c_ends_a_long_sleep_at_once(self):
        code = "import time\nprint('sleeping')\ntime.sleep(60)\nprint('woke')\n"
        board = self.board(clock="manual", files={"code.py": code})
        board.expect(r"sleeping\r\n")
        before = board_time(board)
        board.send("\x03")
        board.expect(r"KeyboardInterrupt:? ?\r\n", advance_ms=0)  # no board time has to pass
        self.assertEqual(board_time(board), before)
        self.assertNotIn(b"woke", board.text_since(0))
        self.assertEqual(board.wait_event(lambda e: e["event"] == "result")["code"], 130)

    def test_errors_name_their_cause(self):
        code = ("import time\n"
                "calls = [lambda: time.sleep(-0.1), lambda: time.sleep(float('nan')), lambda: time.sleep('1'),\n"
                "         lambda: time.time(), lambda: time.localtime(), lambda: time.localtime(None),\n"
                "         lambda: time.localtime('0'), lambda: time.localtime(float('nan')),\n"
                "         lambda: time.localtime(2**70), lambda: time.localtime(float('inf')),\n"
                "         lambda: time.mktime((2024, 1, 1)), lambda: time.mktime(5),\n"
                "         lambda: time.mktime((2**40, 1, 1, 0, 0, 0, 0, 0, 0))]\n"
                "for call in calls:\n"
                "    try:\n"
                "        print('returned', call())\n"
                "    except Exception as e:\n"
                "        print(type(e).__name__, e)\n"
                "print('types', type(time.monotonic()).__name__, type(time.monotonic_ns()).__name__,\n"
                "      type(time.perf_counter()).__name__, type(time.perf_counter_ns()).__name__)\n"
                "print('=end=')\n")
        board = self.board(files={"code.py": code})
        lines = printed_lines(board, "=end=")
        self.assertEqual([line.split()[0] for line in lines[:-1]],
                         ["ValueError", "ValueError", "TypeError", "RuntimeError", "RuntimeError", "RuntimeError",
                          "TypeError", "ValueError", "OverflowError", "OverflowError", "TypeError", "TypeError",
                          "OverflowError"])
        self.assertIn("seconds", lines[0])
        self.assertIn("seconds", lines[1])
        self.assertEqual(lines[-1], "types float int float int")

    def test_calendar_conversions_agree_with_cpython(self):
        seconds, fields = calendar_cases()
        code = ("import time\n"
                "for s in %r:\n"
                "    t = time.localtime(s)\n"
                "    print('L', tuple(t), t.tm_year, t.tm_yday, time.mktime(t) == s)\n"
                "for f in %r:\n"
                "    print('M', time.mktime(f))\n"
                "print('F', tuple(time.localtime(-1.5)), tuple(time.localtime(1073741824.0)))\n"
                "print('=end=')\n" % (seconds, fields))
        board = self.board(files={"code.py": code})
        got = printed_lines(board, "=end=")
        expected = ["L %s %d %d True" % (tuple(time.gmtime(s)), time.gmtime(s).tm_year, time.gmtime(s).tm_yday)
                    for s in seconds]
        mktime = subprocess.run([sys.executable, "-c", "import sys, time\nfor f in %r:\n    print(int(time.mktime(f)))"
                                 % (fields,)], env=dict(os.environ, TZ="UTC"), capture_output=True, text=True,
                                check=True).stdout.split()
        expected += ["M " + m for m in mktime]
        expected.append("F %s %s" % (tuple(time.gmtime(-2)), tuple(time.gmtime(2**30))))
        self.assertEqual(got, expected)


class GetenvTest(unittest.TestCase):
    SETTINGS = ('PLAIN = abc def  # note\n'
                'QUOTED = "x\\u00e9\\ty"\n'
                'NUMBER = 5\n'
                "SINGLE = 'abc'\n"
                'EMPTY = ""\n'
                'BAD = "abc" x\n'
                'KEYS = 1\n'
                '= 9\n'
                '[table]\n'
                'AFTER = 1\n')

    def run_code(self, body, files=None, **kw):
        files = dict(files or {}, **{"code.py": "import os\n" + body + "print('=end=')\n"})
        board = Board(harness.program(), harness.fresh_drive(), files=files, **kw)
        self.addCleanup(board.close)
        return printed_lines(board, "=end=")

    def test_values_are_the_raw_text_and_failures_give_the_default(self):
        lines = self.run_code(
            "os.chdir('/lib')\n"  # the file is read on the drive, whatever the current directory
            "for key in ('PLAIN', 'QUOTED', 'NUMBER', 'SINGLE', 'EMPTY', 'BAD', 'KEY', 'AFTER', 'MISSING', '',\n"
            "            'PLAIN\\n', 'NUMBER\\x00X'):\n"
            "    print(repr(os.getenv(key)))\n"
            "print(os.getenv('MISSING', 'd'), os.getenv('BAD', default=7), os.getenv(key='NUMBER'))\n"
            "try:\n    os.getenv(5)\nexcept TypeError as e:\n    print('TypeError')\n",
            files={"settings.toml": self.SETTINGS})
        self.assertEqual(lines, ["'abc def'", "'x\u00e9\\ty'", "'5'", "\"'abc'\"", "''", "None", "None", "None",
                                 "None", "None", "None", "None", "d 7 5", "TypeError"])

    def test_without_the_file_every_key_gives_the_default(self):
        lines = self.run_code("print(os.getenv('PLAIN'), os.getenv('PLAIN', 'fallback'))\n",
                              remove=["settings.toml"])
        self.assertEqual(lines, ["None fallback"])


if __name__ == "__main__":
    harness.main()
