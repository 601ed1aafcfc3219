#!/usr/bin/env python3
"""SPI end to end through the host program: board.SPI() only while the wiring file puts a part
on the controller, the two configuration slots as the controller sees them, transfers and their
errors, SPIDevice's chip select and extra clocks, a driver for the simulated SPI EEPROM, a slow
transfer stopped by Ctrl-C, and the bus as sigrok's SPI decoder reads it.

usage: spi_test.py PATH_TO_LODESTONE
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bus_board import ATTEMPT, BusTestCase, harness, program_output  # noqa: E402

FLASH = """
parts:
  - {kind: spi_eeprom, name: flash, cs: D10}
"""

def pin_levels(board, pin):
    return [e["level"] for e in board.events("pin") if e["pin"] == pin]


class SPIBusTest(BusTestCase):
    def test_board_spi_exists_only_with_a_part_on_the_bus(self):
        code = """
import board, busio
print(hasattr(board, "SPI"), "SPI" in dir(board))
"""
        self.assertEqual(self.run_code(code), ["False False"])
        code = """
import board, busio
s = board.SPI()
print(s is board.SPI(), type(s) is busio.SPI, s.frequency)
"""
        self.assertEqual(self.run_code(code, FLASH), ["True True 100000"])

    def test_configuration_slots_and_the_operation_word(self):
        code = ATTEMPT + """
import board
s = board.SPI()
attempt("s.write(b'\\\\x00')")
s.try_lock()
steps = [{}, {"baudrate": 1000000}, {"baudrate": 1000000}, {"baudrate": 1000000, "polarity": 1},
         {"baudrate": 1000000, "polarity": 1, "phase": 1}, {"baudrate": 1000000, "bits": 9}, {}]
for kw in steps:
    s.configure(**kw)
    s.write(b"\\x00\\x01")
    print(s.frequency)
for what in ("s.configure(polarity=2)", "s.configure(phase=-1)", "s.configure(bits=7)", "s.configure(bits=16)",
             "s.write_readinto(b'ab', bytearray(3))", "s.write(b'')", "s.readinto(bytearray(0))",
             "s.configure(baudrate=0)", "s.write(b'\\\\x00')"):
    attempt(what)
s.configure()
b = bytearray(3)
s.readinto(b, write_value=0x1a5)
s.readinto(b, start=1)
s.write_readinto(b"abcd", b, out_start=1)
"""
        board = self.board(code, FLASH)
        out = program_output(board).split("\n")
        self.assertEqual(out, [
            "s.write(b'\\x00') -> RuntimeError Function requires lock",
            "100000", "1000000", "1000000", "1000000", "1000000", "1000000", "100000",
            "s.configure(polarity=2) -> ValueError polarity must be 0-1",
            "s.configure(phase=-1) -> ValueError phase must be 0-1",
            "s.configure(bits=7) -> ValueError bits must be 8-9",
            "s.configure(bits=16) -> ValueError bits must be 8-9",
            "s.write_readinto(b'ab', bytearray(3)) -> ValueError buffer slices must be of equal length",
            "s.write(b'') -> None", "s.readinto(bytearray(0)) -> None",
            "s.configure(baudrate=0) -> None",
            "s.write(b'\\x00') -> OSError 5"])
        transfers = [(e["frequency"], e["operation"], e["reconfigured"], e["mosi"]) for e in board.events("spi")]
        self.assertEqual(transfers, [
            (100000, 256, True, "0001"),       # the first record the controller sees
            (1000000, 256, True, "0001"),      # a change goes to the other slot
            (1000000, 256, False, "0001"),     # the same again changes nothing
            (1000000, 258, True, "0001"),      # polarity 1: +2
            (1000000, 262, True, "0001"),      # phase 1: +4
            (1000000, 288, True, "0001"),      # 9 bits: one frame of two bytes
            (100000, 256, True, "0001"),
            # configure() after the refused 0 Hz: the slot the controller applied last, unchanged
            (100000, 256, False, "a5a5a5"),    # read: the low byte of write_value, each byte
            (100000, 256, False, "0000"),      # read with write_value 0: the idle fill
            (100000, 256, False, "626364")])

    def test_spidevice_selects_configures_and_sends_extra_clocks(self):
        code = ATTEMPT + """
import board, digitalio
from fernhill_bus_device.spi_device import SPIDevice
s = board.SPI()
cs = digitalio.DigitalInOut(board.D9)
high = SPIDevice(s, cs, cs_active_value=True, baudrate=2000000, polarity=1, phase=1, extra_clocks=9)
print("made", cs.value)
with high as bus:
    print("in", cs.value, bus is s, s.frequency)
    bus.write(b"\\x42")
print("out", cs.value)
attempt("SPIDevice(s, 3)")
plain = SPIDevice(s)
with plain as bus:
    bus.write(b"\\x43")
"""
        board = self.board(code, FLASH)
        self.assertEqual(program_output(board).split("\n"), [
            "made True", "in True True 2000000", "out False",
            "SPIDevice(s, 3) -> TypeError chip_select must be of type DigitalInOut or None, not int"])
        self.assertEqual(pin_levels(board, "P0_24"), [1, 0])      # D9: driven True at once, False on exit
        transfers = [(e["operation"], e["mosi"]) for e in board.events("spi")]
        self.assertEqual(transfers, [(262, "42"), (262, "ff"), (262, "ff"), (256, "43")])

    def test_spidevice_calls_the_bus_methods_by_name(self):
        code = """
from fernhill_bus_device.spi_device import SPIDevice
class MockSPI:
    def __init__(self):
        self.calls, self.refusals = [], 2
    def try_lock(self):
        self.calls.append("try_lock")
        self.refusals -= 1
        return self.refusals < 0
    def unlock(self):
        self.calls.append("unlock")
    def configure(self, **kw):
        self.calls.append(("configure", sorted(kw.items())))
    def write(self, buf):
        self.calls.append(("write", type(buf).__name__, bytes(buf)))
bus = MockSPI()
with SPIDevice(bus, baudrate=123, phase=1, extra_clocks=16) as b:
    print(b is bus)
for c in bus.calls:
    print(c)
"""
        self.assertEqual(self.run_code(code), [
            "True", "try_lock", "try_lock", "try_lock",
            "('configure', [('baudrate', 123), ('bits', 8), ('phase', 1), ('polarity', 0)])",
            "('write', 'bytearray', b'\\xff')", "('write', 'bytearray', b'\\xff')", "unlock"])

    def test_an_spi_eeprom_driver(self):
        wiring = """
        parts:
          - {kind: spi_eeprom, name: flash, cs: D10, write_time: 200 ms}
        """
        code = """
import board, digitalio
from fernhill_bus_device.spi_device import SPIDevice

class EEPROM25:
    def __init__(self, spi, cs):
        self.device = SPIDevice(spi, digitalio.DigitalInOut(cs), baudrate=4000000)
        self.polls = 0

    def _command(self, data, reply=0):
        buf = bytearray(reply)
        with self.device as bus:
            bus.write(data)
            if reply:
                bus.readinto(buf)
        return buf

    def _wait(self):
        while self._command(b"\\x05", 1)[0] & 1:
            self.polls += 1

    def write(self, address, data):
        self._wait()
        self._command(b"\\x06")
        self._command(bytes([2, address >> 8, address & 0xff]) + data)

    def read(self, address, count):
        self._wait()
        return bytes(self._command(bytes([3, address >> 8, address & 0xff]), count))

rom = EEPROM25(board.SPI(), board.D10)
rom.write(0x3e, b"WXYZ")                    # the 64-byte page wraps: YZ land at 0x00
rom._command(bytes([2, 0, 0x10]) + b"no")    # without WREN nothing is written
got = rom.read(0x3e, 2), rom.read(0, 2), rom.read(0x10, 2)
print(rom.polls > 0, *got)
"""
        board = self.board(code, wiring)
        self.assertEqual(program_output(board).split("\n"), ["True b'WX' b'YZ' b'\\xff\\xff'"])
        self.assertEqual([(e["written"], e["length"]) for e in board.events("part")], [(0, 4)])
        self.assertEqual(board.ok("part flash read 0x3e 2"), "5758")

    def test_ctrl_c_ends_a_slow_transfer_once_the_controller_is_done(self):
        code = """
import board, digitalio, time
s = board.SPI()
s.try_lock()
s.configure(baudrate=1000000)
data = bytes(range(200))
started = digitalio.DigitalInOut(board.D13)
input("go> ")
started.switch_to_output(True)
try:
    s.write(data)
    print("finished")
except OSError as e:
    print("OSError", e.errno)
    time.sleep(10)
"""
        board = self.board(code, FLASH, clock="manual")
        board.expect("go> ")
        board.ok("spi SPI completion after 2000")
        board.send("\r")
        board.wait_event(lambda e: e["event"] == "pin" and e["pin"] == "P4_01" and e["level"] == 1)
        board.ok("clock advance 500")
        board.send(b"\x03")
        out = program_output(board)
        self.assertNotIn("finished", out)
        self.assertEqual(out.split("\n")[-1], "KeyboardInterrupt: ")
        # The transfer ran to its end before the write gave up: its buffers stayed valid.
        transfer = board.events("spi")[-1]
        self.assertEqual((transfer["length"], transfer["result"], transfer["mosi"][:8]), (200, 0, "00010203"))
        interrupted = board.wait_event(lambda e: e["event"] == "result")
        self.assertGreaterEqual(interrupted["t"], transfer["t"])

    def test_the_spi_log_decodes_with_sigrok(self):
        harness.ensure_tools({"sigrok-cli": "sigrok-cli"})
        code = """
import board, digitalio
from fernhill_bus_device.spi_device import SPIDevice
d = SPIDevice(board.SPI(), digitalio.DigitalInOut(board.D10), baudrate=1000000)
with d as bus:
    bus.write(b"\\x05")
    b = bytearray(1)
    bus.readinto(b, write_value=0xa5)
"""
        log = self.path("spi.vcd")
        board = self.board(code, FLASH, "--spi-log", log)
        program_output(board)
        board.close()
        # compress: the idle second before the program would be a billion samples at 1 ns
        done = subprocess.run(["sigrok-cli", "-I", "vcd:compress=1000", "-i", log, "-P",
                               "spi:clk=sclk:mosi=mosi:miso=miso:cs=cs_D10",
                               "-A", "spi=mosi-data:miso-data"], capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        words = [line.split(": ", 1)[1] for line in done.stdout.splitlines()]
        # RDSR, then the status byte (0x00: idle) while A5 goes out.
        self.assertEqual(sorted(words), sorted(["05", "FF", "A5", "00"]))


if __name__ == "__main__":
    harness.main()
