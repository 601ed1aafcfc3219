#!/usr/bin/env python3
"""The run cycle end to end through the host program: the drive's first boot, the start-up
file and its capture file, safe mode, how a program's end shows on the LED and decides what
comes next, the next-code file, auto-reload and the settings the supervisor reads.

usage: run_cycle_test.py PATH_TO_LODESTONE
"""

import os
import subprocess
import tempfile
import unittest

import board as harness
from board import Board, read_file, mtools


STARTUP, AUTO_RELOAD, SUPERVISOR_RELOAD, REPL_RELOAD = range(4)
SAFE_MODE_USER = 17
RED, GREEN, YELLOW = "0x00300000", "0x00003000", "0x00303000"
INVITATION = r"Press any key to enter the REPL\. Ctrl-D reloads\.\r\n"


def led_flashes(events, after):
    """(time on, time off, colour) of the LED's flashes after a board time."""
    flashes, on = [], None
    for e in events:
        if e["event"] != "led" or e["t"] < after:
            continue
        if e["on"]:
            on = e
        elif on is not None:
            flashes.append((on["t"], e["t"], on["rgb"]))
            on = None
    return flashes


class RunCycleTest(unittest.TestCase):
    def board(self, *options, image=None, **kw):
        board = Board(harness.program(), image or harness.fresh_drive(), *options, **kw)
        self.addCleanup(board.close)
        return board

    def runs(self, board):
        return [(e["file"], e["reason"]) for e in board.events("run")]

    def test_first_boot_makes_the_drive_says_hello_and_ends_with_its_input(self):
        with tempfile.TemporaryDirectory() as d:
            image = os.path.join(d, "new.img")
            done = subprocess.run([harness.program(), "--flash", image, "--clock", "fast", "--max-seconds", "60"],
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertRegex(done.stdout, rb"code.py output:\r\n(\x1b\][^\x1b]*\x1b\\)?Hello World!\r\n")
            self.assertRegex(done.stdout, INVITATION.encode())
            self.assertEqual(read_file(image, "code.py"), b'print("Hello World!")\n')
            listing = mtools("mdir", "-b", "-i", image, "::").stdout.decode()
            for name in ("code.py", "settings.toml", "lib", "boot_out.txt"):
                self.assertIn("::/" + name, listing)
            boot_out = read_file(image, "boot_out.txt").decode()
            self.assertRegex(boot_out, r"^Fernhill Lodestone 10\.4\.0-alpha\.2 on 2026-09-16; FRDM-MCXN947 with "
                                       r"mcxn947\r\nBoard ID:nxp_frdm_mcxn947\r\nUID:[0-9A-F]{64}\r\n$")
            self.assertEqual(subprocess.run(["fsck.fat", "-n", image], capture_output=True).returncode, 0)

    def test_a_scripted_run_exits_with_how_the_program_ended(self):
        cases = [("print('fine')\n", b"", 0), ("1 / 0\n", b"", 1), ("raise KeyboardInterrupt\n", b"", 130),
                 ("import sys\nsys.exit(3)\n", b"", 3),
                 # Input that goes on into the prompt does not change the program's result.
                 ("1 / 0\n", b"\r2 + 2\r", 1),
                 ("while True:\n    pass\n", b"", 124)]
        for code, typed, status in cases:
            with self.subTest(code=code, typed=typed):
                image = harness.fresh_drive()
                harness.put_file(image, "code.py", code)
                limit = "1" if status == 124 else "60"
                done = subprocess.run([harness.program(), "--flash", image, "--clock", "fast", "--max-seconds", limit],
                                      input=typed, capture_output=True, timeout=90)
                self.assertEqual(done.returncode, status, done.stdout[-300:])
                if typed:
                    self.assertIn(b"\r\n4\r\n", done.stdout)

    def test_capture_file_is_cut_at_512_bytes_and_not_rewritten_when_unchanged(self):
        lines = "".join('print("line %02d of the start-up output")\n' % i for i in range(30))
        image = harness.fresh_drive()
        starts, captured = [], []
        for boot in range(2):
            board = self.board(image=image, files={"boot.py": lines} if boot == 0 else None)
            board.expect(INVITATION)
            boot_event = board.events("boot")[0]
            run = [e for e in board.events("run") if e["file"] == "code.py"][0]
            starts.append(run["t"] - boot_event["t"])
            board.close()
            captured.append(read_file(image, "boot_out.txt"))
            self.assertLessEqual(len(captured[-1]), 512)
            self.assertTrue(captured[-1].endswith(b"(output truncated)\n"), captured[-1][-80:])
            self.assertIn(b"boot.py output:\r\nline 00", captured[-1])
        self.assertEqual(captured[0], captured[1])
        # The changed capture waits a second before it is written; the unchanged one is left alone.
        self.assertGreaterEqual(starts[0], 2000)
        self.assertLess(starts[1], 1900)

    def test_button_held_in_the_window_gives_safe_mode_twice_then_a_normal_boot(self):
        board = self.board("--button", "held")
        board.expect(r"Safe mode: the program files are not run\.")
        board.expect(r"You asked for it with the button or a reset while the board started\.")
        self.assertEqual([e["reason"] for e in board.events("safe_mode")], [SAFE_MODE_USER])
        self.assertEqual(self.runs(board), [])
        # Steady yellow for a further second once the button is seen.
        steady = [f for f in led_flashes(board.events(), 0) if f[2] == YELLOW and f[1] - f[0] >= 999]
        self.assertEqual(len(steady), 1, board.events("led"))
        board.ok("button release")
        board.ok("reset")
        # The second reset must wait until the second boot has left its window for safe mode.
        second_boot = board.wait_event(lambda e: e["event"] == "boot" and e["boot"] == 2)
        board.wait_event(lambda e: e["event"] == "safe_mode" and e["t"] >= second_boot["t"])
        board.ok("reset")
        board.wait_event(lambda e: e["event"] == "run" and e["file"] == "code.py")
        self.assertEqual(len(board.events("safe_mode")), 2)

    def test_reset_during_the_window_gives_safe_mode(self):
        board = self.board(clock="manual")
        board.wait_event(lambda e: e["event"] == "led" and e["on"])
        board.ok("clock advance 300")
        board.ok("reset")
        board.wait_event(lambda e: e["event"] == "safe_mode" and e["reason"] == SAFE_MODE_USER)

    def test_after_a_failure_a_broken_drive_is_kept_for_one_boot(self):
        image = harness.fresh_drive()
        with open(image, "r+b") as f:
            f.write(bytes(512))  # no file system any more
        with open(image, "rb") as f:
            before = f.read()
        hard_fault = "0x%08x" % (0x5a0000a5 | 4 << 8)
        board = self.board("--saved-word", hard_fault, image=image)
        board.expect(r"The drive could be neither mounted nor created\.")
        self.assertEqual([e["reason"] for e in board.events("safe_mode")], [8])
        board.ok("clock settle")
        with open(image, "rb") as f:
            self.assertEqual(f.read(), before)
        board.ok("reset")  # the next boot may create the drive again
        board.expect(r"Hello World!\r\n")

    def test_no_window_after_watchdog_or_with_zero_delay(self):
        for options, files in ((("--reset-cause", "watchdog"), None),
                               ((), {"settings.toml": "LODESTONE_SAFE_MODE_DELAY = 0\n"})):
            with self.subTest(options=options):
                board = self.board(*options, files=files)
                run = board.wait_event(lambda e: e["event"] == "run")
                self.assertLess(run["t"], 100)
                self.assertFalse([e for e in board.events("led") if e["rgb"] == YELLOW])
                board.close()
        board = self.board(files={"settings.toml": "LODESTONE_SAFE_MODE_DELAY = -2\n"})
        self.assertGreaterEqual(board.wait_event(lambda e: e["event"] == "run")["t"], 1000)

    def test_an_exception_blinks_red_twice_and_its_traceback_is_kept(self):
        code = ("import supervisor\n"
                "print('previous:', supervisor.get_previous_traceback())\n"
                "print('reason:', supervisor.runtime.run_reason)\n"
                "1/0\n")
        board = self.board(files={"code.py": code}, clock="manual")  # exact times: the flashes' lengths
        board.expect(r"previous: None\r\nreason: supervisor\.RunReason\.STARTUP\r\n")
        shown = board.expect(r"Traceback \(most recent call last\):.*?ZeroDivisionError[^\r]*\r\n").group(0)
        board.expect(INVITATION)
        result = board.wait_event(lambda e: e["event"] == "result")
        self.assertEqual(result["code"], 1)
        self.assertIn("4@code.py ZeroDivisionError", [e["text"][1:].split(" | ")[0] for e in board.events("title")])
        board.wait_event(lambda e: e["event"] == "led" and not e["on"] and e["t"] > result["t"] + 5800)
        flashes = led_flashes(board.events(), result["t"])
        self.assertEqual([f[2] for f in flashes[:3]], [RED, RED, RED])
        start = flashes[0][0]
        self.assertAlmostEqual(flashes[0][1] - start, 100, delta=3)
        self.assertAlmostEqual(flashes[1][0] - start, 400, delta=3)
        self.assertAlmostEqual(flashes[2][0] - start, 5800, delta=3)  # two flashes, then 5 s dark
        board.send("\x04")
        board.expect(r"\r\nSoft reboot\.\r\n")
        kept = board.expect(r"previous: (Traceback.*?)\r\nreason: supervisor\.RunReason\.REPL_RELOAD\r\n").group(1)
        self.assertEqual(kept, shown)
        self.assertEqual(self.runs(board), [("code.py", STARTUP), ("code.py", REPL_RELOAD)])

    def test_ctrl_c_stops_the_program_with_one_green_blink_and_a_key_opens_the_prompt(self):
        board = self.board(files={"code.py": "import time\nprint('looping')\nwhile True:\n    time.sleep(0.01)\n"},
                           clock="manual")
        board.expect(r"looping\r\n")
        board.send("\x03")
        board.expect(r"KeyboardInterrupt:? ?\r\n")
        board.expect(INVITATION)
        result = board.wait_event(lambda e: e["event"] == "result")
        self.assertEqual(result["code"], 130)
        # The second flash has ended: it went off 100 ms after it came on, 5.4 s after the first.
        board.wait_event(lambda e: e["event"] == "led" and not e["on"] and e["t"] > result["t"] + 5400)
        flashes = led_flashes(board.events(), result["t"])
        self.assertEqual([f[2] for f in flashes[:2]], [GREEN, GREEN])
        self.assertAlmostEqual(flashes[1][0] - flashes[0][0], 5400, delta=3)
        board.send("x")  # any key but Ctrl-D: the prompt, and the key is used up
        board.expect(r"\r\nFernhill Lodestone [^\r]*\r\n>>> $")

    def test_each_run_starts_with_the_default_warning_action_and_no_warning_shown(self):
        code = ("import warnings\nwarnings.warn('twice')\nwarnings.warn('twice')\n"
                "warnings.simplefilter('ignore')\n")
        board = self.board(files={"code.py": code})
        board.expect(INVITATION)
        self.assertEqual(board.text_since(0).count(b"Warning: twice"), 1)
        board.send("x")
        board.expect(r">>> $")
        board.send("import warnings; warnings.warn('twice')\r")
        board.expect(r"Warning: twice\r\n")

    def test_input_reads_through_the_line_editor(self):
        board = self.board(files={"code.py": "s = input('name? ')\nprint('got', repr(s))\n"
                                             "try:\n    input()\nexcept KeyboardInterrupt:\n    print('interrupted')\n"})
        board.expect(r"name\? ")
        board.send("Bo\x1b[Db\r")  # left arrow, then insert before the last character
        board.expect(r"got 'Bbo'\r\n")
        board.send("\x03")
        board.expect(r"interrupted\r\n")

    def test_exit_goes_straight_to_the_prompt_and_its_status_cannot_look_like_a_reload(self):
        for status, code in ((3, 0x103), (2048, 0x100), (-1, 0x1FF)):
            with self.subTest(status=status):
                board = self.board(files={"code.py": "raise SystemExit(%d)\n" % status})
                board.expect(r"\r\nProgram finished\.\r\n")
                board.expect(r"Fernhill Lodestone [^\r]*\r\n>>> ")
                self.assertEqual(board.wait_event(lambda e: e["event"] == "result")["code"], code)
                self.assertNotRegex(board.text_since(0), INVITATION.encode())
                self.assertEqual(len(board.events("run")), 1)
                board.close()

    def test_next_code_file_runs_once_or_stays_when_sticky(self):
        other = "import supervisor\nprint('other ran,', supervisor.runtime.run_reason)\n"
        for sticky, after_ctrl_d in ((False, [("code.py", REPL_RELOAD), ("other.py", SUPERVISOR_RELOAD)]),
                                     (True, [("other.py", REPL_RELOAD)])):
            with self.subTest(sticky=sticky):
                code = ("import supervisor\n"
                        "try:\n    supervisor.set_next_code_file('missing.py')\n"
                        "except ValueError:\n    print('missing refused')\n"
                        "supervisor.set_next_code_file('other.py', sticky_on_success=%s)\n"
                        "supervisor.reload()\n" % sticky)
                board = self.board(files={"code.py": code, "other.py": other})
                board.expect(r"missing refused\r\n")
                board.expect(r"other ran, supervisor\.RunReason\.SUPERVISOR_RELOAD\r\n")
                board.expect(INVITATION)
                board.send("\x04")
                board.expect(r"Soft reboot\.\r\n")
                board.expect(INVITATION)
                self.assertEqual(self.runs(board), [("code.py", STARTUP), ("other.py", SUPERVISOR_RELOAD)] +
                                 after_ctrl_d)
                board.close()

    def test_auto_reload_waits_for_750_ms_after_the_last_write(self):
        board = self.board(clock="manual")
        board.expect(INVITATION)
        board.ok("autoreload write")
        board.ok("autoreload sync")
        first = board.ok("clock")
        t0 = float(first.split("t=")[1])
        board.ok("clock advance 500")
        board.ok("autoreload write")
        board.ok("autoreload sync")
        board.ok("clock advance 700")
        self.assertEqual(len(board.events("run")), 1)
        run = board.wait_event(lambda e: e["event"] == "run" and e["reason"] == AUTO_RELOAD, advance_ms=20)
        self.assertGreater(run["t"], t0 + 500 + 750)
        self.assertLess(run["t"], t0 + 500 + 800)

    def test_auto_reload_stops_a_running_program_but_not_the_prompt(self):
        board = self.board(files={"code.py": "print('busy')\nwhile True:\n    pass\n"})
        board.expect(r"busy\r\n")
        board.ok("autoreload write")
        board.ok("autoreload sync")
        board.expect(r"\r\nStopped by auto-reload; starting again soon\.\r\n")
        board.wait_event(lambda e: e["event"] == "run" and e["reason"] == AUTO_RELOAD)
        board.expect(r"busy\r\n")
        board.send("\x03")
        board.expect(INVITATION)
        board.send("x")
        board.expect(r">>> ")
        board.ok("autoreload sync")
        board.send("print('still here')\r")
        board.expect(r"still here\r\n>>> ")
        self.assertEqual(len(board.events("run")), 2)

    def test_a_key_in_the_dark_phase_acts_at_once(self):
        board = self.board(clock="manual")
        board.expect(INVITATION)
        board.ok("clock advance 1000")  # well into the 5 s dark phase
        before = float(board.ok("clock").split("t=")[1])
        board.send("\r")
        board.expect(r">>> $", advance_ms=0)  # no time has to pass: the key wakes the board
        self.assertEqual(float(board.ok("clock").split("t=")[1]), before)

    def test_which_program_file_runs(self):
        for files, ran, warned in (({"code.txt": "print('txt')\n", "code.py": "print('py')\n"}, "code.txt", False),
                                   ({"main.py": "print('main')\n"}, "main.py", False),
                                   ({"code.py.txt": "print('doubled')\n"}, "code.py.txt", True)):
            with self.subTest(ran=ran):
                board = self.board(files=files, remove=["code.py"] if "code.py" not in files else [])
                board.expect(INVITATION)
                self.assertEqual([r[0] for r in self.runs(board)], [ran])
                self.assertEqual(b"two extensions" in board.text_since(0), warned)
                board.close()
        board = self.board(remove=["code.py"])
        board.expect(r"\r\nProgram finished\.\r\n")
        board.expect(INVITATION)
        self.assertEqual(self.runs(board), [])

    def test_settings_reach_python_typed(self):
        settings = ('A = true\nB = 7\nC = 7.5\nD = "7"\nE = \'abc\'\nF = 0x10\n[t]\nG = 1\n')
        code = ("import supervisor\n"
                "for key in 'ABCDFG':\n"
                "    v = supervisor.get_setting(key, 'none')\n"
                "    print(key, type(v).__name__, v)\n"
                "try:\n    supervisor.get_setting('E')\nexcept ValueError as e:\n    print('E', e)\n")
        board = self.board(files={"code.py": code, "settings.toml": settings})
        board.expect(r"A bool True\r\nB int 7\r\nC float 7\.5\r\nD str 7\r\nF int 16\r\nG str none\r\n"
                     r"E Invalid value\r\n")

    def test_brightness_zero_keeps_the_led_dark(self):
        code = "import supervisor\nsupervisor.runtime.rgb_status_brightness = 0\n"
        board = self.board(files={"code.py": code + "try:\n    supervisor.runtime.rgb_status_brightness = 256\n"
                                          "except ValueError as e:\n    print(e)\n"})
        board.expect(r"brightness")
        board.expect(INVITATION)
        result = board.wait_event(lambda e: e["event"] == "result")
        board.ok("clock settle")
        self.assertEqual([e for e in board.events("led") if e["t"] > result["t"] and e["on"]], [])

    def test_the_prompt_colour_stays_lit_until_the_prompt_ends(self):
        board = self.board()
        board.expect(INVITATION)
        board.send("\r")
        board.expect(r">>> ")
        board.ok("clock settle")
        self.assertEqual(board.events("led")[-1]["on"], True)
        self.assertEqual(board.events("led")[-1]["rgb"], "0x00303030")
        board.send("\x04")
        board.expect(r"Soft reboot")
        board.wait_event(lambda e: e["event"] == "led" and not e["on"])

    def test_bad_or_impossible_memory_settings_leave_the_defaults(self):
        board = self.board(files={"settings.toml": "LODESTONE_HEAP_START_SIZE = 2147483647\n"
                                                   "LODESTONE_PYSTACK_SIZE = 12abc\n"})
        board.expect(r"settings\.toml: LODESTONE_PYSTACK_SIZE: the value is not valid\r\n")
        board.expect(r"Hello World!\r\n")



if __name__ == "__main__":
    harness.main()
