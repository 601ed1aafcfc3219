#!/usr/bin/env python3
"""End-to-end tests of the host program: boots, the control channel, the clocks, resets and
power, read back through the event log.

usage: host_program_test.py PATH_TO_LODESTONE
"""

import json
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = None


class Board:
    """One run of the host program with a control connection and an event log."""

    def __init__(self, *options, clock="manual", control="socket"):
        self.dir = tempfile.TemporaryDirectory()
        self.events_path = os.path.join(self.dir.name, "events.jsonl")
        args = [PROGRAM, "--clock", clock, "--events", self.events_path, "--max-seconds", "120",
                "--flash", os.path.join(self.dir.name, "drive.img"), *options]
        pass_fds = ()
        if control == "fd":
            ours, theirs = socket.socketpair()
            args += ["--control", "fd:%d" % theirs.fileno()]
            pass_fds = (theirs.fileno(),)
            self.sock = ours
        else:
            path = os.path.join(self.dir.name, "control.sock")
            args += ["--control", "unix:" + path]
        # The console's input stays open: a board whose input has ended switches itself off.
        self.process = subprocess.Popen(args, pass_fds=pass_fds, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE)
        if control == "fd":
            theirs.close()
        else:
            self.sock = self._connect(path)
        self.sock.settimeout(60)
        self.buffer = b""

    def _connect(self, path):
        deadline = time.monotonic() + 20
        while True:
            try:
                sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                sock.connect(path)
                return sock
            except OSError:
                sock.close()
                if time.monotonic() > deadline or self.process.poll() is not None:
                    raise
                time.sleep(0.02)

    def send(self, line):
        self.sock.sendall(line.encode() + b"\n")
        while b"\n" not in self.buffer:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise EOFError("control channel closed")
            self.buffer += chunk
        reply, self.buffer = self.buffer.split(b"\n", 1)
        return reply.decode()

    def ok(self, line):
        reply = self.send(line)
        if not reply.startswith("ok"):
            raise AssertionError("%s -> %s" % (line, reply))
        return reply[3:]

    def events(self):
        # Every line is one JSON object; a last line without its end is still being written.
        with open(self.events_path, "rb") as f:
            return [json.loads(line) for line in f.read().split(b"\n")[:-1]]

    def wait_for(self, predicate, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = [e for e in self.events() if predicate(e)]
            if found:
                return found
            time.sleep(0.02)
        raise AssertionError("no such event in %s" % self.events())

    def close(self):
        if self.process.poll() is None:
            try:
                self.send("power-off")
            except (OSError, EOFError):
                pass
            self.process.wait(60)
        self.sock.close()
        self.process.stdin.close()
        self.process.stderr.close()
        self.dir.cleanup()


class HostProgramTest(unittest.TestCase):
    def board(self, *options, **kw):
        board = Board(*options, **kw)
        self.addCleanup(board.close)
        return board

    def test_boot_then_exact_wait_pattern_on_the_manual_clock(self):
        # After a watchdog reset there is no safe-mode window: the first LED change is the wait's.
        options = ("--saved-word", "0x1000", "--reset-cause", "watchdog")
        board = self.board(*options)
        self.assertEqual(board.ok("clock advance 6500"), "settled t=6500.0")
        events = board.events()
        boot = events[0]
        self.assertEqual((boot["event"], boot["boot"], boot["cause"], boot["saved_word"]),
                         ("boot", 1, "watchdog", "0x00001000"))
        run = next(e for e in events if e["event"] == "run")
        self.assertEqual(run["file"], "code.py")
        end = next(e for e in events if e["event"] == "result")["t"]
        leds = [(e["t"] - end, e["on"]) for e in events if e["event"] == "led"]
        # One 100 ms flash, then dark until the 5.4 s cycle starts again.
        self.assertEqual([on for _, on in leds], [True, False, True])
        self.assertTrue(0 <= leds[0][0] <= 1, leds)
        self.assertTrue(95 <= leds[1][0] <= 105, leds)
        self.assertTrue(5395 <= leds[2][0] <= 5410, leds)
        # The manual clock is exact: another board shows the same times to the tick.
        twin = self.board(*options)
        twin.ok("clock advance 6500")
        self.assertEqual([(e["t"], e["on"]) for e in twin.events() if e["event"] == "led"],
                         [(e["t"], e["on"]) for e in events if e["event"] == "led"])

    def test_warm_reset_keeps_the_saved_word_and_a_power_cycle_does_not(self):
        board = self.board("--saved-word", "0x1000")
        board.ok("clock advance 1500")  # past the safe-mode window, which puts the word back
        self.assertEqual(board.ok("saved-word"), "0x00001000")
        board.ok("reset")
        second = board.wait_for(lambda e: e["event"] == "boot" and e["boot"] == 2)[0]
        self.assertEqual((second["cause"], second["saved_word"]), ("pin", "0x00001000"))
        self.assertGreaterEqual(second["t"], 1500.0)  # board time runs on across the reset
        self.assertEqual(board.ok("ping"), "pong")  # the connection survived the reset
        board.ok("clock advance 1500")  # this boot's window, too, puts the word back as it leaves
        board.ok("saved-word set 0x1001")
        board.ok("reset watchdog")
        third = board.wait_for(lambda e: e["event"] == "boot" and e["boot"] == 3)[0]
        self.assertEqual((third["cause"], third["saved_word"]), ("watchdog", "0x00001001"))
        board.ok("power-cycle")
        fourth = board.wait_for(lambda e: e["event"] == "boot" and e["boot"] == 4)[0]
        self.assertEqual(fourth["cause"], "power")
        self.assertNotEqual(fourth["saved_word"], "0x00001001")
        kinds = [e["kind"] for e in board.events() if e["event"] == "reset"]
        self.assertEqual(kinds, ["pin", "watchdog", "power"])

    def test_power_off_ends_the_program(self):
        board = self.board()
        self.assertEqual(board.send("power-off"), "ok")
        self.assertEqual(board.process.wait(60), 0)
        self.assertEqual(board.events()[-1]["event"], "power_off")

    def test_requests_are_checked(self):
        board = self.board()
        for request, answer in [
            ("frobnicate", "err unknown command frobnicate (try help)"),
            ("button sideways", "err usage: button [press|release]"),
            ("reset power", "err usage: reset [pin|software|watchdog|brownout]"),
            ("clock advance -5", "err usage: clock [advance MS | advance-to TICKS | settle]"),
            ("saved-word set 0x100000000", "err usage: saved-word [set WORD]"),
            ("device NO_SUCH", "err no device NO_SUCH"),
            ("", "err empty request"),
            ("x" * 5000, "err line longer than 4095 bytes"),
        ]:
            self.assertEqual(board.send(request), answer, request[:40])
        self.assertIn("clock [advance MS", board.ok("help"))
        self.assertEqual(board.ok("button"), "released")
        board.ok("button press")
        self.assertEqual(board.ok("button"), "pressed")
        board.wait_for(lambda e: e["event"] == "button" and e["pressed"])

    def test_fast_clock_skips_the_waits(self):
        board = self.board(clock="fast")
        # The third flash starts 10.8 s of board time after boot; host time is far shorter.
        started = time.monotonic()
        board.wait_for(lambda e: e["event"] == "led" and e["on"] and e["t"] >= 10800)
        self.assertLess(time.monotonic() - started, 10)
        self.assertEqual(board.send("clock advance 10"), "err the clock is not manual")

    def test_control_on_an_inherited_socket(self):
        board = self.board(control="fd")
        self.assertEqual(board.ok("ping"), "pong")
        board.ok("reset")
        board.wait_for(lambda e: e["event"] == "boot" and e["boot"] == 2)
        self.assertEqual(board.ok("ping"), "pong")

    def test_bad_command_lines_are_refused(self):
        for args in (["--no-such-option"], ["--clock", "sideways"], ["--saved-word", "12abc"], ["--clock"]):
            done = subprocess.run([PROGRAM, *args], capture_output=True, timeout=60)
            self.assertEqual(done.returncode, 2, args)
            self.assertIn(b"usage:", done.stderr)

    def test_files_it_cannot_use_are_reported_not_clobbered(self):
        with tempfile.TemporaryDirectory() as d:
            keep = os.path.join(d, "notes.txt")
            with open(keep, "w") as f:
                f.write("mine")
            for args in (["--control", "unix:" + keep], ["--events", os.path.join(d, "no", "such", "dir")]):
                done = subprocess.run([PROGRAM, *args], capture_output=True, timeout=60)
                self.assertEqual(done.returncode, 2, args)
                self.assertIn(b"lodestone: ", done.stderr)
            with open(keep) as f:
                self.assertEqual(f.read(), "mine")

    def test_host_time_limit(self):
        with tempfile.TemporaryDirectory() as d:
            events = os.path.join(d, "events.jsonl")
            done = subprocess.run([PROGRAM, "--max-seconds", "0.3", "--events", events,
                                   "--flash", os.path.join(d, "drive.img")], timeout=60)
            self.assertEqual(done.returncode, 124)
            with open(events) as f:
                self.assertEqual(json.loads(f.readlines()[-1])["event"], "timeout")


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
