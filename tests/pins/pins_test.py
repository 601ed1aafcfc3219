#!/usr/bin/env python3
"""Pins end to end through the host program: the names pins print with, digital I/O as the
GPIO driver sees it (flags, levels through pulls, open drain and wires, outside drives), the
attribute gates, a waveform that a logic analyser's software reads, the interrupt mask and the
ways into safe mode that the microcontroller module offers.

usage: pins_test.py PATH_TO_LODESTONE
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "supervisor"))
import board as harness  # noqa: E402
from board import Board  # noqa: E402

TITLE = re.compile(rb"\x1b\][^\x1b]*\x1b\\")


def vcd_changes(text, name):
    """(time, value) of every change of the named signal in a value change dump."""
    ident = re.search(r"\$var wire 1 (\S+) %s \$end" % name, text).group(1)
    changes, now = [], 0
    for line in text[text.index("$enddefinitions"):].splitlines():
        if line.startswith("#"):
            now = int(line[1:])
        elif line[1:] == ident and line[0] in "01":
            changes.append((now, int(line[0])))
    return changes


def program_output(board, done=r"Program finished\.|Code done running\."):
    """What code.py printed, once it has ended."""
    m = board.expect(r"code\.py output:\r\n(.*?)\r\n(%s)" % done)
    return TITLE.sub(b"", m.group(1)).replace(b"\r\n", b"\n").decode().rstrip("\n")


class PinsTest(unittest.TestCase):
    def board(self, code, *options, **kw):
        board = Board(harness.program(), harness.fresh_drive(), *options, files={"code.py": code}, **kw)
        self.addCleanup(board.close)
        return board

    def test_pins_print_with_the_first_board_name_that_holds_them(self):
        code = """
import board, microcontroller
for p in (board.LED, board.D7, board.SW1, board.BUTTON, board.D4, board.SCL, board.TX,
          microcontroller.pin.P1_19, microcontroller.pin.P2_05, microcontroller.pin.P0_00, board.PWM):
    print(p)
print(board.SCL is microcontroller.pin.P1_00, board.LED is board.RED_LED)
names = [n for n in dir(microcontroller.pin) if n.startswith("P")]
print(len(names), names[0], names[-1], microcontroller.pin.P5_31)
print(board.board_id, microcontroller.nvm, microcontroller.watchdog)
"""
        out = program_output(self.board(code))
        self.assertEqual(out.split("\n"), [
            "board.RED_LED", "board.RED_LED", "board.USER_SW3", "board.A3", "board.BLUE_LED", "board.SCL",
            "board.TX", "board.SCL", "microcontroller.pin.P2_05", "microcontroller.pin.P0_00", "board.PWM",
            "True True", "192 P0_00 P5_31 microcontroller.pin.P5_31", "nxp_frdm_mcxn947 None None"])

    def test_the_processor_and_the_enumerations(self):
        code = """
import microcontroller as m
c = m.cpu
print(c.frequency, c.temperature, c.voltage, c.reset_reason, type(c.uid).__name__, len(c.uid))
print(c.uid == c.uid, bytes(c.uid[:16]).hex())
print([str(getattr(m.ResetReason, n)) for n in ("POWER_ON", "BROWNOUT", "SOFTWARE", "RESET_PIN", "WATCHDOG")])
print(m.RunMode.UF2, m.RunMode.BOOTLOADER, m.delay_us(1000))
for bad in (5, "SAFE_MODE", m.ResetReason.POWER_ON):
    try:
        m.on_next_reset(bad)
    except ValueError as e:
        print("ValueError", e)
m.on_next_reset(m.RunMode.NORMAL)
import board
for f in (board.SAI0,):
    try:
        f()
    except NotImplementedError as e:
        print("NotImplementedError", e)
"""
        board = self.board(code, "--uid", "0123456789abcdef", "--reset-cause", "watchdog")
        out = program_output(board).split("\n")
        self.assertEqual(out[0], "150000000 0.0 3.3 microcontroller.ResetReason.WATCHDOG bytearray 32")
        self.assertEqual(out[1], "True 0123456789abcdef0000000000000000")
        self.assertEqual(out[2], "['microcontroller.ResetReason.POWER_ON', 'microcontroller.ResetReason.BROWNOUT', "
                                 "'microcontroller.ResetReason.SOFTWARE', 'microcontroller.ResetReason.RESET_PIN', "
                                 "'microcontroller.ResetReason.WATCHDOG']")
        self.assertEqual(out[3], "microcontroller.RunMode.UF2 microcontroller.RunMode.BOOTLOADER None")
        self.assertEqual(out[4:7], ["ValueError Invalid run_mode"] * 3)
        self.assertEqual(out[7:], ["NotImplementedError this firmware cannot make the board's I2SOut yet"])

    def test_each_operation_configures_the_pin_with_its_flags(self):
        steps = [
            ("d = digitalio.DigitalInOut(board.D13)", 0x10000),
            ("d.switch_to_input(pull=digitalio.Pull.UP)", 0x10010),
            ("d.switch_to_input(digitalio.Pull.DOWN)", 0x10020),
            ("d.pull = None", 0x10000),
            ("d.switch_to_output()", 0x20000),
            ("d.switch_to_output(True, digitalio.DriveMode.OPEN_DRAIN)", 0x20006),
            ("d.drive_mode = digitalio.DriveMode.PUSH_PULL", 0x20000),
            ("d.direction = digitalio.Direction.INPUT", 0x10000),
            ("d.pull = digitalio.Pull.UP", 0x10010),
            ("d.direction = digitalio.Direction.OUTPUT", 0x20000),
            ("d.deinit()", 0x20000),  # releasing leaves the pin as it was
        ]
        code = "import board, digitalio\n" + "".join("%s\ninput('%d> ')\n" % (s, i) for i, (s, _) in enumerate(steps))
        board = self.board(code)
        for i, (statement, flags) in enumerate(steps):
            board.expect("%d> " % i)
            state = board.ok("pin D13")
            self.assertIn("flags=0x%x " % flags, state, statement)
            board.send("\r")
        # An output switched on with no value is low; direction = OUTPUT is low too.
        self.assertIn("latch=0", board.ok("pin D13"))

    def test_attributes_are_gated_by_direction_and_arguments_are_checked(self):
        code = """
import board, digitalio
def attempt(what):
    try:
        exec(what, globals())
        print(what, "->", "ok")
    except Exception as e:
        print(what, "->", type(e).__name__, e)
d = digitalio.DigitalInOut(board.D12)
for what in ("d.value = 1", "d.drive_mode", "d.drive_mode = digitalio.DriveMode.PUSH_PULL",
             "d.pull = 3", "d.switch_to_input(pull=digitalio.Direction.INPUT)",
             "d.switch_to_output(drive_mode=digitalio.Pull.UP)", "d.direction = 1",
             "d.switch_to_output()", "d.pull", "d.pull = None", "x = d.value",
             "digitalio.DigitalInOut(3)", "digitalio.DigitalInOut()", "digitalio.DigitalInOut(board.D1, board.D2)",
             "d.deinit()", "d.value", "d.switch_to_input()", "e = digitalio.DigitalInOut(board.D12)"):
    attempt(what)
with digitalio.DigitalInOut(board.D11) as f:
    f.switch_to_output(value=True)
    print(f.value, f.direction, f.drive_mode)
attempt("f.direction")
"""
        out = program_output(self.board(code)).split("\n")
        self.assertEqual(out, [
            "d.value = 1 -> AttributeError cannot set value when direction is input",
            "d.drive_mode -> AttributeError only outputs have this attribute; switch to output first",
            "d.drive_mode = digitalio.DriveMode.PUSH_PULL -> AttributeError only outputs have this attribute; "
            "switch to output first",
            "d.pull = 3 -> TypeError pull must be of type Pull or None, not int",
            "d.switch_to_input(pull=digitalio.Direction.INPUT) -> TypeError pull must be of type Pull or None, "
            "not Direction",
            "d.switch_to_output(drive_mode=digitalio.Pull.UP) -> ValueError Invalid drive_mode",
            "d.direction = 1 -> ValueError Invalid direction",
            "d.switch_to_output() -> ok",
            "d.pull -> AttributeError only inputs have this attribute; switch to input first",
            "d.pull = None -> AttributeError only inputs have this attribute; switch to input first",
            "x = d.value -> ok",
            "digitalio.DigitalInOut(3) -> TypeError pin must be of type Pin, not int",
            "digitalio.DigitalInOut() -> TypeError function takes 1 positional arguments but 0 were given",
            "digitalio.DigitalInOut(board.D1, board.D2) -> TypeError function takes 1 positional arguments but 2 "
            "were given",
            "d.deinit() -> ok",
            "d.value -> ValueError object was deinitialized; make a new one",
            "d.switch_to_input() -> ValueError object was deinitialized; make a new one",
            "e = digitalio.DigitalInOut(board.D12) -> ok",
            "True digitalio.Direction.OUTPUT digitalio.DriveMode.PUSH_PULL",
            "f.direction -> ValueError object was deinitialized; make a new one",
        ])

    def test_inputs_read_through_pulls_open_drain_wires_and_outside_drives(self):
        code = """
import board, digitalio
a = digitalio.DigitalInOut(board.D0)
b = digitalio.DigitalInOut(board.D2)
c = digitalio.DigitalInOut(board.D2)  # two objects on one pin
def show(label):
    print(label, b.value, c.value)
    input()
b.switch_to_input(digitalio.Pull.UP); show("pull-up")
b.pull = digitalio.Pull.DOWN; show("pull-down")
b.pull = digitalio.Pull.UP; show("outside low")
a.switch_to_output(True); show("wired to a high output, pulled down")
a.switch_to_output(False, digitalio.DriveMode.OPEN_DRAIN); b.pull = digitalio.Pull.UP; show("open drain low")
a.value = True; show("open drain released")
a.switch_to_output(True); show("push-pull high, forced low outside")
print("a reads", a.value)
"""
        board = self.board(code, clock="manual")
        board.expect(r"pull-up True True\r\n")
        board.send("\r")
        board.expect(r"pull-down False False\r\n")
        board.ok("pin D2 low")
        board.send("\r")
        board.expect(r"outside low False False\r\n")
        board.ok("pin D2 release")
        board.ok("pin wire D0 D2")
        board.send("\r")
        board.expect(r"wired to a high output, pulled down True True\r\n")
        board.send("\r")
        board.expect(r"open drain low False False\r\n")
        board.send("\r")
        board.expect(r"open drain released True True\r\n")
        board.ok("pin D0 low")
        board.send("\r")
        board.expect(r"push-pull high, forced low outside True True\r\n")
        board.send("\r")
        board.expect(r"a reads True\r\n")
        state = board.ok("pin D0")
        self.assertIn("conflict=1", state)
        self.assertIn("net=P0_29", board.ok("pin D2"))
        conflicts = board.events("pin_conflict")
        self.assertEqual([e["drivers"] for e in conflicts], ["P0_29 output 1, P0_29 outside 0"])

    def test_a_toggling_output_in_the_event_log_and_in_the_waveform(self):
        harness.ensure_tools({"sigrok-cli": "sigrok-cli", "vcd2fst": "gtkwave"})
        code = """
import board, digitalio, time
led = digitalio.DigitalInOut(board.D13)
led.switch_to_output()
for i in range(6):
    led.value = not led.value
    time.sleep(0.25)
print("done")
"""
        with tempfile.TemporaryDirectory() as d:
            vcd = os.path.join(d, "pins.vcd")
            board = self.board(code, "--vcd", vcd, clock="manual")
            board.expect("done")
            edges = [(e["t"], e["level"]) for e in board.events("pin") if e["pin"] == "P4_01"]
            board.close()
            self.assertEqual([level for _, level in edges], [1, 0, 1, 0, 1, 0])
            # Sleeps end on the first tick at or after their time.
            for a, b in zip(edges, edges[1:]):
                self.assertTrue(250 <= b[0] - a[0] <= 250.1, edges)
            done = subprocess.run(["sigrok-cli", "-I", "vcd", "-i", vcd, "-C", "D13,P4_01", "-O", "csv"],
                                  capture_output=True, text=True, check=True)
            rows = [line for line in done.stdout.splitlines() if line and line[0] in "01"]
            runs = []
            for row in rows:
                if not runs or runs[-1][0] != row:
                    runs.append([row, 0])
                runs[-1][1] += 1
            # 10 kHz samples from power-up on: each level lasts 250 ms, and the board's name for
            # the pin and the chip's agree.
            self.assertEqual([r[0] for r in runs], ["0,0", "1,1", "0,0", "1,1", "0,0", "1,1", "0,0"])
            for level, samples in runs[1:-1]:
                self.assertTrue(2500 <= samples <= 2501, runs)
            # GTKWave's converter reads it too, and writes back the same changes of D13.
            fst = os.path.join(d, "pins.fst")
            subprocess.run(["vcd2fst", vcd, fst], capture_output=True, check=True)
            back = subprocess.run(["fst2vcd", fst], capture_output=True, text=True, check=True).stdout
            self.assertEqual(vcd_changes(back, "D13")[1:], [(round(t * 10), level) for t, level in edges])

    def test_the_status_leds_patterns_are_transitions_of_its_pin(self):
        board = self.board("print('hi')\n", clock="manual")
        board.expect("hi")
        result = board.wait_event(lambda e: e["event"] == "result")["t"]
        board.wait_event(lambda e: e["event"] == "pin" and e["pin"] == "P0_10" and e["t"] > result + 50)
        led = [(e["t"], e["level"]) for e in board.events("pin") if e["pin"] == "P0_10"]
        # The safe-mode window flashes at 4 Hz (low is lit), then the run's one flash of 100 ms.
        window = [(round(t / 125) * 125, level) for t, level in led if t < 1000]
        self.assertEqual(window, [(i * 125, (i % 2)) for i in range(8)])
        flash = [(t - result, level) for t, level in led if t >= result]
        self.assertEqual([level for _, level in flash], [0, 1])
        self.assertTrue(flash[0][0] < 1 and 100 <= flash[1][0] - flash[0][0] <= 103, flash)
        colours = [(e["t"], e["on"]) for e in board.events("led") if e["t"] >= result]
        self.assertEqual(colours, [(t, level == 0) for t, level in led if t >= result])

    def test_the_button_is_a_pin_pulled_low_while_pressed(self):
        code = """
import board, digitalio
b = digitalio.DigitalInOut(board.BUTTON)
b.switch_to_input(digitalio.Pull.UP)
print("up", b.value); input()
print("pressed", b.value)
"""
        board = self.board(code)
        board.expect(r"up True")
        board.ok("button press")
        board.send("\r")
        board.expect(r"pressed False")
        self.assertIn("outside=low", board.ok("pin P0_23"))
        self.assertEqual(board.events("button")[-1]["pressed"], True)

    def test_outside_drives_and_wires_survive_a_reset(self):
        board = self.board("print('up')\n")
        board.expect("up")
        board.ok("pin D5 high")
        board.ok("pin wire D3 D1")
        board.ok("reset")
        board.wait_event(lambda e: e["event"] == "boot" and e["boot"] == 2)
        board.expect("up")
        self.assertIn("outside=high", board.ok("pin D5"))
        self.assertIn("net=P1_21", board.ok("pin D1"))

    def test_pin_requests_are_checked(self):
        board = self.board("print('up')\n")
        board.expect("up")
        usage = "err usage: " + next(u for u in board.ok("help").split("; ") if u.startswith("pin NAME"))
        for request, answer in [
            ("pin", usage), ("pin D99", "err no pin D99"), ("pin P6_00", "err no pin P6_00"),
            ("pin P0_32 low", "err no pin P0_32"), ("pin D2 sideways", usage), ("pin wire D2", usage),
            ("pin fault gpio9 callbacks off", "err no port gpio9"), ("pin fault D2 configure x", usage),
        ]:
            self.assertEqual(board.control(request), answer, request)
        self.assertEqual(board.ok("pin d2"), "P0_30 level=0 mode=disconnected pull=none latch=0 outside=none "
                                             "net=P0_30 conflict=0 flags=0x0 interrupt=0x0")
        self.assertRegex(board.ok("pin led"), r"^P0_10 level=[01] mode=output ")

    def test_faults_reach_the_program_as_its_errors(self):
        code = """
import board, digitalio
d = digitalio.DigitalInOut(board.D9)
input("1> ")
try:
    d.switch_to_input(digitalio.Pull.UP)
except ValueError as e:
    print("ValueError", e)
input("2> ")
e = digitalio.DigitalInOut(board.D9)
print("made", e.direction)
"""
        with tempfile.TemporaryDirectory() as dir:
            oslog = os.path.join(dir, "os.log")
            board = self.board(code, "--oslog", oslog)
            board.expect("1> ")
            board.ok("pin fault D9 configure 1")
            board.send("\r")
            board.expect(r"ValueError Invalid pull\r\n")
            board.expect("2> ")
            board.ok("device gpio0 not-ready")
            board.send("\r")
            board.expect(r"made digitalio.Direction.INPUT")
            board.close()
            with open(oslog) as f:
                log = f.read()
            self.assertIn("Port device not ready\n", log)
            # The board's default id has 16 bytes of the 32 the processor reports.
            self.assertIn("UID shorter 16 than defined length 32\n", log)


class MicrocontrollerResetTest(unittest.TestCase):
    def board(self, code):
        board = Board(harness.program(), harness.fresh_drive(), files={"code.py": code})
        self.addCleanup(board.close)
        return board

    def test_enabling_interrupts_more_often_than_disabling_enters_safe_mode(self):
        board = self.board("import microcontroller as m\nm.disable_interrupts()\nm.disable_interrupts()\n"
                           "m.enable_interrupts()\nm.enable_interrupts()\nprint('balanced')\n"
                           "m.enable_interrupts()\n")
        board.expect("balanced")
        board.expect(r"Interrupts were enabled more often than disabled\.")
        self.assertEqual([e["reason"] for e in board.events("safe_mode")], [5])

    def test_a_safe_mode_request_takes_effect_at_the_reset(self):
        board = self.board("import microcontroller as m\nm.on_next_reset(m.RunMode.SAFE_MODE)\nprint('asked')\n"
                           "m.reset()\n")
        board.expect("asked")
        board.expect(r"The program asked for safe mode at the next reset\.")
        self.assertEqual([e["cause"] for e in board.events("boot")], ["power", "software"])
        self.assertEqual([e["reason"] for e in board.events("safe_mode")], [10])


if __name__ == "__main__":
    harness.main()
