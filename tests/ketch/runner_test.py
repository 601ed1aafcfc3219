#!/usr/bin/env python3
"""The ketch runner as a user meets it: program sources, exit statuses, options, interrupts.

    runner_test.py --ketch build/ketch
"""
import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

KETCH = None
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")


def ketch(*args, stdin=None, timeout=60):
    proc = subprocess.run([KETCH] + list(args), input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=timeout)
    return proc.returncode, proc.stdout.decode(), proc.stderr.decode()


class ProgramSources(unittest.TestCase):
    def test_code_argument_file_and_standard_input_run_alike(self):
        code = "print(sum(range(10)), __name__)\n"
        self.assertEqual(ketch("-c", code), (0, "45 __main__\n", ""))
        self.assertEqual(ketch(stdin=code.encode()), (0, "45 __main__\n", ""))
        self.assertEqual(ketch("-", stdin=code.encode()), (0, "45 __main__\n", ""))

    def test_imports_come_from_the_programs_directory(self):
        status, out, err = ketch(os.path.join(FIXTURES, "imports.py"))
        self.assertEqual((status, out, err), (0, "42 42 pkg.sub True 42\n", ""))

    def test_missing_file_is_a_usage_error(self):
        status, out, err = ketch(os.path.join(FIXTURES, "no_such_program.py"))
        self.assertEqual(status, 2)
        self.assertIn("can't open file", err)

    def test_program_arguments_reach_sys_argv(self):
        self.assertEqual(ketch("-c", "import sys; print(sys.argv)", "a", "b"), (0, "['-c', 'a', 'b']\n", ""))


class ExitStatus(unittest.TestCase):
    CASES = [
        ("pass", 0, ""),
        ("raise ValueError('bad')", 1, "ValueError: bad"),
        ("raise SystemExit", 0, ""),
        ("raise SystemExit(3)", 3, ""),
        ("raise SystemExit(None)", 0, ""),
        ("raise SystemExit('message')", 1, "message"),
        ("raise KeyboardInterrupt", 130, "KeyboardInterrupt"),
        ("def f(:\n", 1, "SyntaxError"),
    ]

    def test_statuses(self):
        for code, status, text in self.CASES:
            with self.subTest(code=code):
                got_status, out, err = ketch("-c", code)
                self.assertEqual(got_status, status)
                self.assertIn(text, err)
                self.assertEqual(out, "")

    # An uncaught exception is reported on standard error with CPython's text (without source
    # lines here: a -c program has no file to read them from).
    UNCAUGHT = [
        "def f():\n    raise KeyError(1)\nf()\n",
        "raise ValueError\n",
        "try:\n    {}['k']\nexcept KeyError as e:\n    raise ValueError('x') from e\n",
        "try:\n    raise OSError(2, 'gone', 'f.txt')\nexcept OSError:\n    e = TypeError('t')\n    e.add_note('a note')\n    raise e\n",
        "class Mine(Exception):\n    pass\nraise Mine('own')\n",
    ]

    def test_uncaught_exceptions_report_as_cpython_does(self):
        for code in self.UNCAUGHT:
            with self.subTest(code=code):
                status, out, err = ketch("-c", code)
                cpython = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
                self.assertEqual((status, out, err), (cpython.returncode, cpython.stdout, cpython.stderr))

    def test_a_program_file_shows_its_source_lines(self):
        # A SyntaxError's line, with the caret, comes from the file too.
        for code in ["def f():\n    raise KeyError(1)\nf()\n", "x = (1,\n $)\n", "x = 1\ny = '\\N{NO NAME}'\n"]:
            with self.subTest(code=code), tempfile.TemporaryDirectory() as tmp:
                path = os.path.join(tmp, "program.py")
                with open(path, "w", encoding="utf-8") as f:
                    f.write(code)
                cpython = subprocess.run([sys.executable, path], capture_output=True, text=True)
                self.assertEqual(ketch(path), (cpython.returncode, cpython.stdout, cpython.stderr))


class Limits(unittest.TestCase):
    def test_deep_recursion_is_an_error_not_a_crash(self):
        code = "def f(n):\n    return f(n + 1)\ntry:\n    f(0)\nexcept RuntimeError as e:\n    print('caught')\n"
        for pystack in ["4K", "64M"]:  # the frame stack runs out first, then the machine stack
            with self.subTest(pystack=pystack):
                self.assertEqual(ketch("--pystack", pystack, "-c", code), (0, "caught\n", ""))

    def test_heap_limit_gives_memory_error(self):
        code = "x = []\ntry:\n    while True:\n        x.append([0] * 1000)\nexcept MemoryError:\n    print('full')\n"
        self.assertEqual(ketch("--heap", "64K", "--heap-limit", "2M", "-c", code), (0, "full\n", ""))

    def test_bad_options_are_usage_errors(self):
        for args in [["--heap"], ["--heap", "lots", "-c", "pass"], ["--frobnicate"], ["-c"]]:
            with self.subTest(args=args):
                status, _, err = ketch(*args)
                self.assertEqual(status, 2)
                self.assertIn("usage", err)


class Interrupt(unittest.TestCase):
    def test_sigint_stops_a_busy_loop_with_keyboard_interrupt(self):
        proc = subprocess.Popen([KETCH, "-c", "print('started', flush=True)\nwhile True:\n    pass\n"],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(proc.stdout.readline(), b"started\n")
        time.sleep(0.2)
        sent = time.monotonic()
        proc.send_signal(signal.SIGINT)
        _, err = proc.communicate(timeout=30)
        self.assertLess(time.monotonic() - sent, 10)
        self.assertEqual(proc.returncode, 130)
        self.assertIn(b"KeyboardInterrupt", err)

    def test_interrupt_can_be_caught_and_its_history_is_fresh(self):
        code = ("import_ok = True\n"
                "for attempt in range(2):\n"
                "    try:\n"
                "        print('waiting', flush=True)\n"
                "        while True:\n"
                "            pass\n"
                "    except KeyboardInterrupt as e:\n"
                "        print('caught', e.__context__)\n")
        proc = subprocess.Popen([KETCH, "-c", code], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        for _ in range(2):
            self.assertEqual(proc.stdout.readline(), b"waiting\n")
            time.sleep(0.1)
            proc.send_signal(signal.SIGINT)
            self.assertEqual(proc.stdout.readline(), b"caught None\n")
        proc.communicate(timeout=30)
        self.assertEqual(proc.returncode, 0)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--ketch", required=True)
    args, rest = parser.parse_known_args()
    KETCH = os.path.abspath(args.ketch)
    unittest.main(argv=[sys.argv[0]] + rest)
