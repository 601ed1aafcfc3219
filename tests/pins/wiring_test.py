#!/usr/bin/env python3
"""The wiring file end to end: its errors (each names its line, and the program ends with
status 2 before the board starts), and its parts on a running board: a scripted button press
that changes what code.py prints, identically on every run of the manual clock; LEDs, jumpers,
outputs named by the file, and a script carried over a reset.

usage: wiring_test.py PATH_TO_LODESTONE
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "supervisor"))
import board as harness  # noqa: E402
from board import Board  # noqa: E402

TITLE = re.compile(rb"\x1b\][^\x1b]*\x1b\\")


def program_output(board):
    m = board.expect(r"code\.py output:\r\n(.*?)\r\n(Program finished\.|Code done running\.)")
    return TITLE.sub(b"", m.group(1)).replace(b"\r\n", b"\n").decode().rstrip("\n")


class WiringErrorsTest(unittest.TestCase):
    """(file, line, message): each must be refused naming the line, with status 2."""

    CASES = [
        ("parts: [\n", 2, "not YAML: "),
        ("- kind: led\n", 1, "the file must be a map of sections: board, outputs, parts"),
        ("board: {}\nwires: []\n", 2, "no section 'wires' (sections: board, outputs, parts)"),
        ("board: {}\nboard: {}\n", 2, "'board' is given twice"),
        ("parts:\n  kind: led\n", 2, "'parts' must be a list of parts"),
        ("parts:\n  - led\n", 2, "a part must be a map of fields"),
        ("parts:\n  - pin: D13\n", 2, "a part needs the field 'kind'"),
        ("parts:\n  - kind: lamp\n    pin: D13\n", 2, "no part kind 'lamp' (kinds: button, ds3231, eeprom, jumper, led, mcp9808, registers, script, spi_eeprom, tmp102, uart)"),
        ("parts:\n  - kind: led\n    active: low\n", 2, "part 'led1' (led): needs the field 'pin'"),
        ("parts:\n  - kind: led\n    pin: [D1, D2]\n", 3, "part 'led1' (led): 'pin' must be a pin name"),
        ("parts:\n  - kind: led\n    pin: D99\n", 3, "part 'led1' (led): no pin 'D99'"),
        ("parts:\n  - kind: led\n    pin: D13\n    colour: red\n", 4, "part 'led1' (led): no field 'colour'"),
        ("parts:\n  - kind: led\n    pin: D13\n    pin: D12\n", 4, "'pin' is given twice"),
        ("parts:\n  - kind: led\n    pin: D13\n    active: sideways\n", 4,
         "part 'led1' (led): 'active' must be one of low, high, not 'sideways'"),
        ("parts:\n  - kind: led\n    name: red\n    pin: D13\n  - kind: button\n    pin: p4_01\n", 6,
         "part 'button1' (button): pin P4_01 is used by the part 'red' (line 2) already"),
        ("parts:\n  - kind: led\n    name: a\n    pin: D13\n  - kind: led\n    name: a\n    pin: D12\n", 6,
         "a part named 'a' is on line 2 already"),
        ("parts:\n  - kind: led\n    name: two words\n    pin: D13\n", 3,
         "a part's name is one word of letters, digits, '_' and '-'"),
        ("parts:\n  - kind: jumper\n    pins: [D0]\n", 3, "part 'jumper1' (jumper): 'pins' must be a list of 2 pins"),
        ("parts:\n  - kind: jumper\n    pins:\n      - D0\n      - D0\n", 5,
         "part 'jumper1' (jumper): pin P0_29 is used by the part 'jumper1' (line 2) already"),
        ("parts:\n  - kind: button\n    pin: D2\n    pressed: maybe\n", 4,
         "part 'button1' (button): 'pressed' must be one of false, true, not 'maybe'"),
        ("parts:\n  - kind: script\n    steps: soon\n", 3, "part 'script1' (script): 'steps' must be a list"),
        ("parts:\n  - kind: script\n    steps:\n      - at: soon\n        do: button press\n", 4,
         "part 'script1' (script), step 1: 'at' must be a time such as 2 s, 300 ms or 250 us, not 'soon'"),
        ("parts:\n  - kind: script\n    steps:\n      - at: 5 us\n        do: button press\n", 4,
         "part 'script1' (script), step 1: 'at' must be a whole number of 0.1 ms, not '5 us'"),
        ("parts:\n  - kind: script\n    steps:\n      - at: 1 s\n        do: frobnicate now\n", 5,
         "part 'script1' (script), step 1: no command 'frobnicate' (try the control channel's help)"),
        ("parts:\n  - kind: script\n    steps:\n      - {at: 2 s, do: button press}\n      - {at: 1 s, do: button release}\n",
         5, "part 'script1' (script), step 2: steps must come in the order of their times"),
        ("parts:\n  - kind: script\n    steps:\n      - at: 2 s\n", 4, "part 'script1' (script), step 1: needs the field 'do'"),
        ("board:\n  floating: maybe\n", 2, "board: 'floating' must be one of low, high, not 'maybe'"),
        ("outputs:\n  vcd: [a, b]\n", 2, "outputs: 'vcd' must be a text"),
        ("outputs:\n  pictures: here\n", 2, "outputs: no field 'pictures'"),
        # bus parts
        ("parts:\n  - {kind: eeprom, bus: SPI}\n", 2,
         "part 'eeprom1' (eeprom): no I2C bus 'SPI' (buses: FLEXCOMM3_LPI2C3, MIKROBUS_I2C, FLEXCOMM2_LPI2C2, "
         "NXP_8080_TOUCH_PANEL_I2C, ARDUINO_I2C, I2C, FLEXCOMM7_LPI2C7, DVP_20PIN_I2C, flexcomm2_lpi2c2, "
         "flexcomm3_lpi2c3, flexcomm7_lpi2c7)"),
        ("parts:\n  - {kind: eeprom, name: a}\n  - {kind: registers, name: b, bus: arduino_i2c, address: 0x50}\n", 3,
         "part 'b' (registers): address 0x50 on flexcomm2_lpi2c2 is used by the part 'a' (line 2) already"),
        ("parts:\n  - {kind: eeprom, address: 0x60}\n", 2, "part 'eeprom1' (eeprom): 'address' must be from 0x50 to 0x57, not 0x60"),
        ("parts:\n  - {kind: registers}\n", 2, "part 'registers1' (registers): needs the field 'address'"),
        ("parts:\n  - kind: registers\n    address: 0x20\n    values: [{at: 250, bytes: \"0102030405060708\"}]\n", 4,
         "part 'registers1' (registers), value 1: 'bytes' must be hex bytes that fit the registers, not '0102030405060708'"),
        ("parts:\n  - {kind: tmp102, temperature: warm}\n", 2,
         "part 'tmp1021' (tmp102): 'temperature' must be a number of degrees, not 'warm'"),
        ("parts:\n  - {kind: eeprom, file: /nonexistent/rom.bin}\n", 2,
         "part 'eeprom1' (eeprom): cannot use '/nonexistent/rom.bin': No such file or directory"),
        ("parts:\n  - {kind: spi_eeprom}\n", 2, "part 'spi_eeprom1' (spi_eeprom): needs the field 'cs'"),
        ("parts:\n" + "".join("  - {kind: spi_eeprom, cs: D%d}\n" % d for d in range(2, 11)), 10,
         "part 'spi_eeprom9' (spi_eeprom): flexcomm1_lpspi1 takes 8 parts at most"),
        ("parts:\n  - {kind: uart, endpoint: pty}\n", 2, "part 'uart1' (uart): a pty needs the field 'link'"),
        ("parts:\n  - {kind: uart, endpoint: pipe}\n", 2,
         "part 'uart1' (uart): a pipe needs the field 'input' or 'output' (or both)"),
        ("outputs:\n  i2c_log: [x]\n", 2, "outputs: 'i2c_log' must be a text"),
    ]

    def test_each_malformed_file_is_refused_naming_its_line(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "wiring.yaml")
            for text, line, message in self.CASES:
                with open(path, "w") as f:
                    f.write(text)
                done = subprocess.run([harness.program(), "--wiring", path, "--flash", os.path.join(d, "x.img")],
                                      stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
                self.assertEqual(done.returncode, 2, text)
                self.assertIn("lodestone: %s:%d: %s" % (path, line, message), done.stderr, text)
                self.assertFalse(os.path.exists(os.path.join(d, "x.img")), "the board started for %r" % text)

    def test_a_file_that_cannot_be_read_is_refused(self):
        done = subprocess.run([harness.program(), "--wiring", "/nonexistent/wiring.yaml"],
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 2)
        self.assertIn("lodestone: /nonexistent/wiring.yaml: cannot read it", done.stderr)


PRESS_PROGRAM = """
import board, digitalio, time
b = digitalio.DigitalInOut(board.D2)
b.switch_to_input(digitalio.Pull.UP)
seen = ""
for i in range(30):
    seen += "-" if b.value else "P"
    time.sleep(0.1)
print(seen)
"""

PRESS_WIRING = """
parts:
  - kind: button
    name: go
    pin: D2
  - kind: script
    name: finger
    steps:
      - at: 2050 ms
        do: part go press
      - at: 2350 ms
        do: part go release
"""


class WiringPartsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def wiring(self, text, name="wiring.yaml"):
        path = os.path.join(self.dir.name, name)
        with open(path, "w") as f:
            f.write(textwrap.dedent(text))
        return path

    def board(self, code, *options, **kw):
        board = Board(harness.program(), harness.fresh_drive(), *options, files={"code.py": code}, **kw)
        self.addCleanup(board.close)
        return board

    def test_a_scripted_press_changes_what_the_program_prints_the_same_way_every_run(self):
        wiring = self.wiring(PRESS_WIRING)
        runs = []
        for _ in range(2):
            board = self.board(PRESS_PROGRAM, "--wiring", wiring, clock="manual")
            # One advance covers the boot and the program's 3 s, so the host's pace cannot
            # change when anything happens.
            board.ok("clock advance 6000")
            out = program_output(board)
            steps = [(e["t"], e["step"], e["do"]) for e in board.events("part") if e["part"] == "finger"]
            presses = [(e["t"], e["pressed"]) for e in board.events("part") if e["part"] == "go"]
            runs.append((out, steps, presses))
            board.close()
        self.assertEqual(runs[0], runs[1])
        out, steps, presses = runs[0]
        self.assertRegex(out, r"^-+PPP-+$")
        self.assertEqual(steps, [(2050.0, 1, "part go press"), (2350.0, 2, "part go release")])
        self.assertEqual(presses, [(2050.0, True), (2350.0, False)])
        unpressed = program_output(self.board(PRESS_PROGRAM, clock="manual"))
        self.assertEqual(unpressed, "-" * 30)

    def test_leds_and_jumpers(self):
        wiring = self.wiring("""
            parts:
              - kind: led
                name: lamp
                pin: D13
              - kind: led
                name: sink
                pin: D12
                active: low
              - kind: jumper
                pins: [D0, D1]
            """)
        code = """
import board, digitalio, time
lamp = digitalio.DigitalInOut(board.D13)
sink = digitalio.DigitalInOut(board.D12)
print("dark", lamp.value, sink.value)
lamp.switch_to_output(True)
sink.switch_to_output(False)
a = digitalio.DigitalInOut(board.D0)
a.switch_to_output(True)
b = digitalio.DigitalInOut(board.D1)
print("through the jumper", b.value)
a.value = False
print("through the jumper", b.value)
time.sleep(0.1)
lamp.value = False
sink.value = True
"""
        board = self.board(code, "--wiring", wiring)
        self.assertEqual(program_output(board).split("\n"),
                         ["dark False True", "through the jumper True", "through the jumper False"])
        self.assertEqual(board.ok("part lamp"), "off")
        self.assertEqual(board.ok("part"), "lamp led P4_01; sink led P4_00; jumper1 jumper P0_29 P1_23")
        self.assertEqual(board.control("part jumper1 pull"), "err the jumper jumper1 takes no command")
        self.assertEqual(board.control("part nobody"), "err no part nobody")
        leds = [(e["part"], e["on"]) for e in board.events("part")]
        self.assertEqual(leds, [("lamp", True), ("sink", True), ("lamp", False), ("sink", False)])

    def test_the_outputs_and_the_floating_level_the_file_names(self):
        wiring = self.wiring("""
            board:
              floating: high
            outputs:
              vcd: out/pins.vcd
              events: out/events.jsonl
            """)
        os.mkdir(os.path.join(self.dir.name, "out"))
        image = harness.fresh_drive()
        harness.put_file(image, "code.py", "import board, digitalio\nprint(digitalio.DigitalInOut(board.D3).value)\n")
        done = subprocess.run([harness.program(), "--wiring", wiring, "--flash", image, "--clock", "fast",
                               "--max-seconds", "60"], stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn(b"True\r\n", done.stdout)
        with open(os.path.join(self.dir.name, "out", "events.jsonl")) as f:
            self.assertEqual(json.loads(f.readline())["event"], "boot")
        with open(os.path.join(self.dir.name, "out", "pins.vcd")) as f:
            self.assertIn("$var wire 1 ! P0_00 $end", f.read())

    def test_a_script_goes_on_after_the_reset_it_makes(self):
        wiring = self.wiring("""
            parts:
              - kind: script
                steps:
                  - {at: 1500 ms, do: pin D5 high}
                  - {at: 2 s, do: reset}
                  - {at: 3 s, do: pin D5 low}
                  - {at: 3 s, do: pin sideways}
            """)
        board = self.board("print('up')\n", "--wiring", wiring, clock="manual")
        board.ok("clock advance 3500")
        steps = [(e["t"], e["step"]) for e in board.events("part") if "do" in e]
        self.assertEqual(steps, [(1500.0, 1), (2000.0, 2), (3000.0, 3), (3000.0, 4)])
        self.assertEqual([e["boot"] for e in board.events("boot")], [1, 2])
        errors = [e["error"] for e in board.events("part") if "error" in e]
        self.assertEqual(len(errors), 1)
        self.assertTrue(errors[0].startswith("no pin sideways"), errors)
        self.assertIn("outside=low", board.ok("pin D5"))
        self.assertEqual(board.ok("part script1"), "step 4 of 4")


if __name__ == "__main__":
    harness.main()
