#!/usr/bin/env python3
"""The time module in the ketch runner, on the host's clock: sleeps last their time as the
host measures it, and Ctrl-C (SIGINT) ends a long sleep at once, whichever thread the signal
reaches.

usage: host_clock_test.py PATH_TO_KETCH
"""

import os
import signal
import subprocess
import sys
import time
import unittest

KETCH = None


class HostClockTest(unittest.TestCase):
    def test_sleep_lasts_its_time_and_the_clocks_agree(self):
        code = ("import time\n"
                "t0, m0 = time.monotonic_ns(), time.monotonic()\n"
                "time.sleep(0.25)\n"
                "print(time.monotonic_ns() - t0, time.monotonic() - m0)\n")
        started = time.monotonic()
        done = subprocess.run([KETCH, "-c", code], capture_output=True, text=True, timeout=60)
        took = time.monotonic() - started
        self.assertEqual(done.returncode, 0, done.stderr)
        ns, seconds = done.stdout.split()
        self.assertGreaterEqual(int(ns), 250000000)
        self.assertLessEqual(int(ns) / 1e9, took)
        self.assertAlmostEqual(float(seconds), int(ns) / 1e9, delta=0.002)

    def test_sigint_ends_a_long_sleep_at_once(self):
        code = "import time\nprint('sleeping', flush=True)\ntime.sleep(60)\nprint('woke')\n"
        proc = subprocess.Popen([KETCH, "-c", code], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(proc.stdout.readline(), b"sleeping\n")
        time.sleep(0.1)
        sent = time.monotonic()
        proc.send_signal(signal.SIGINT)
        out, err = proc.communicate(timeout=50)
        self.assertLess(time.monotonic() - sent, 30)  # far below the 60 s asked for
        self.assertEqual(proc.returncode, 130)
        self.assertIn(b"KeyboardInterrupt", err)
        self.assertNotIn(b"woke", out)


if __name__ == "__main__":
    KETCH = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
