#!/usr/bin/env python3
"""I2C end to end through the host program: busio.I2C on the board's controllers (constructors,
locks, message shapes and errors as the bus log shows them, scans, slices), drivers written as
users write them against the simulated EEPROM, temperature sensors and clock, I2CDevice over
any object with the bus methods, and the bus as sigrok's I2C decoder reads it.

usage: i2c_test.py PATH_TO_LODESTONE
"""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bus_board import ATTEMPT, BusTestCase, harness, program_output  # noqa: E402

class I2CBusTest(BusTestCase):
    def test_constructors_refuse_and_the_board_bus_is_one_locked_object(self):
        code = ATTEMPT + """
import board, busio
for what in ("busio.I2C(board.SCL, board.SDA)", "busio.I2C(1, board.SDA)", "busio.I2C(board.SCL, 2)",
             "busio.SPI(board.SCK)", "busio.SPI(board.SCK, board.MOSI)", "busio.SPI(board.SCK, MISO=5)",
             "busio.UART(board.TX, board.RX)"):
    attempt(what)
i = board.I2C()
print(i is board.I2C() is board.ARDUINO_I2C(), i is board.MIKROBUS_I2C(), i.try_lock(), i.try_lock())
i.unlock()
attempt("i.scan()")
i.deinit()
with i as same:
    print(same is i, i.try_lock(), i.scan())
"""
        self.assertEqual(self.run_code(code), [
            "busio.I2C(board.SCL, board.SDA) -> NotImplementedError I2C cannot be made from pins on this board",
            "busio.I2C(1, board.SDA) -> TypeError scl must be of type Pin, not int",
            "busio.I2C(board.SCL, 2) -> TypeError sda must be of type Pin, not int",
            "busio.SPI(board.SCK) -> ValueError Must provide MISO or MOSI pin",
            "busio.SPI(board.SCK, board.MOSI) -> NotImplementedError SPI cannot be made from pins on this board",
            "busio.SPI(board.SCK, MISO=5) -> TypeError miso must be of type Pin, not int",
            "busio.UART(board.TX, board.RX) -> NotImplementedError ",
            "True False True True",
            "i.scan() -> RuntimeError Function requires lock",
            # deinit does nothing to a board bus; the lock taken twice still holds after one unlock
            "True True [72, 80]"])

    def test_the_board_bus_and_its_lock_outlive_the_program(self):
        code = "import board\ni = board.I2C()\ni.try_lock()\nprint(id(i))\n"
        board = self.board(code)
        ident = program_output(board)
        board.expect("Press any key to enter the REPL")
        board.send("\r")
        board.expect(">>> ")
        board.send("import board; b = board.I2C(); print(id(b), b.try_lock(), b.scan())\r")
        self.assertEqual(board.expect(r"\r\n(\d+ \w+ \[.*?\])\r\n>>> ").group(1).decode(), ident + " True [72, 80]")

    def test_message_shapes_and_errors_in_the_bus_log(self):
        code = ATTEMPT + """
import board
i = board.I2C()
i.try_lock()
print("mark")
for what in ("i.probe(0x48)", "i.writeto(0x48, b'')", "i.writeto(0x48, b'\\\\x01\\\\x02')",
             "i.readfrom_into(0x48, bytearray(2))", "i.writeto_then_readfrom(0x48, b'\\\\x00', bytearray(2))",
             "i.readfrom_into(0x48, bytearray(0))", "i.writeto_then_readfrom(0x48, b'', bytearray(1), in_start=1)",
             "i.readfrom_into(0x48, b'xx')", "i.writeto(0x49, b'')", "i.probe(0x49)"):
    attempt(what)
for what in ("i.writeto(0x48, b'\\\\x00')", "i.writeto(0x48, b'\\\\x00')", "i.readfrom_into(0x48, bytearray(1))",
             "i.probe(0x48)", "i.writeto(0x48, b'\\\\x00')", "i.writeto(0x48, b'\\\\x00')"):
    input("fault> ")
    attempt(what)
"""
        board = self.board(code)
        for fault in ("nack 1", "busy 1", "unsupported 1", "unsupported", "", "none"):
            board.expect("fault> ")
            if fault:
                board.ok("i2c I2C fault 0x48 " + fault)
            board.send("\r")
        out = program_output(board)
        self.assertEqual(out.split("\n")[-11::2], [
            "i.writeto(0x48, b'\\x00') -> OSError 5",
            "i.writeto(0x48, b'\\x00') -> OSError 16",
            "i.readfrom_into(0x48, bytearray(1)) -> OSError 95",
            "i.probe(0x48) -> False",
            "i.writeto(0x48, b'\\x00') -> OSError 95",
            "i.writeto(0x48, b'\\x00') -> None"])
        self.assertIn("i.readfrom_into(0x48, bytearray(0)) -> ValueError buffer length must be >= 1", out)
        self.assertIn("i.writeto_then_readfrom(0x48, b'', bytearray(1), in_start=1) -> "
                      "ValueError in_buffer length must be >= 1", out)
        self.assertIn("i.readfrom_into(0x48, b'xx') -> TypeError", out)
        self.assertIn("i.writeto(0x49, b'') -> OSError 5", out)
        shapes = [([(m["flags"], m["length"], m["bytes"]) for m in e["messages"]], e["result"])
                  for e in board.events("i2c")]
        self.assertEqual(shapes, [
            ([(2, 0, "")], 0),                      # probe: an address-only write with stop
            ([(2, 0, "")], 0),                      # an empty write is the same
            ([(2, 2, "0102")], 0),
            ([(3, 2, "60a0")], 0),                  # read with stop: the register the write chose
            ([(0, 1, "00"), (7, 2, "1900")], 0),    # write, then read with restart and stop
            ([(2, 0, "")], -5),                     # nobody at 0x49
            ([(2, 0, "")], -5),
            ([(2, 1, "00")], -5),                   # not acknowledged
            ([(2, 1, "00")], -16),                  # busy
            ([(3, 1, "00")], -134),                 # the controller's "not supported"
            ([(2, 0, "")], -134),
            ([(2, 1, "00")], -134),               # until cleared
            ([(2, 1, "00")], 0)])

    def test_a_scan_finds_only_the_addresses_8_to_119(self):
        wiring = """
        parts:
          - {kind: registers, name: r07, address: 0x07}
          - {kind: registers, name: r08, address: 0x08}
          - {kind: registers, name: r77, address: 0x77}
          - {kind: registers, name: r78, address: 0x78}
        """
        code = ATTEMPT + """
import board
i = board.I2C()
i.try_lock()
print([hex(a) for a in i.scan()])
for what in ("i.probe(0x07)", "i.probe(0x78)", "i.probe(0x107)", "i.probe(0x178)",
             "i.writeto(0x107, b'')", "i.writeto(0x10007, b'')"):
    attempt(what)
"""
        board = self.board(code, wiring)
        self.assertEqual(program_output(board).split("\n"), [
            "['0x8', '0x77']", "i.probe(0x07) -> True", "i.probe(0x78) -> True",
            # above 0x7f nothing answers, for probes as for transfers
            "i.probe(0x107) -> False", "i.probe(0x178) -> False", "i.writeto(0x107, b'') -> OSError 5",
            # transfers take the address as 16 bits
            "i.writeto(0x10007, b'') -> None"])
        probed = [e["address"] for e in board.events("i2c")]
        self.assertEqual(probed[:112], list(range(8, 120)))

    def test_slices_count_elements_of_the_buffer(self):
        wiring = """
        parts:
          - kind: registers
            name: regs
            address: 0x20
            values: [{at: 0, bytes: "00010203040506070809"}]
        """
        code = """
import board, array
i = board.I2C()
i.try_lock()
def read(buf, **kw):
    i.writeto(0x20, b"\\x00")
    try:
        i.readfrom_into(0x20, buf, **kw)
        return bytes(buf).hex()
    except ValueError as e:
        return "ValueError"
cases = [{}, {"start": -2}, {"start": -100}, {"start": 1, "end": 3}, {"end": -1}, {"end": 100},
         {"start": 5}, {"start": 3, "end": 1}, {"start": -100, "end": -3}]
for kw in cases:
    print(kw, read(bytearray(b"\\xee" * 4), **kw))
print(read(array.array("H", [0xeeee] * 4), start=1, end=3))
print(read(array.array("i", [-1] * 2), start=-1))
i.writeto(0x20, b"\\x05abcdef", start=2, end=-1)
i.writeto(0x20, b"\\x05abc", start=4)
i.writeto_then_readfrom(0x20, b"..\\x05", bytearray(3), out_start=2, in_end=-1)
"""
        board = self.board(code, wiring)
        self.assertEqual(program_output(board).split("\n"), [
            "{} 00010203", "{'start': -2} eeee0001", "{'start': -100} 00010203", "{'start': 1, 'end': 3} ee0001ee",
            "{'end': -1} 000102ee", "{'end': 100} 00010203", "{'start': 5} ValueError",
            "{'start': 3, 'end': 1} ValueError", "{'start': -100, 'end': -3} 00eeeeee",
            "eeee00010203eeee",          # elements 1 and 2 of 16 bits: 4 bytes from byte 2
            "ffffffff00010203"])
        writes = [(e["messages"][0]["bytes"], e["messages"][-1]["length"]) for e in board.events("i2c")][-3:]
        self.assertEqual(writes, [("62636465", 4), ("", 0), ("05", 2)])

    def test_a_bus_whose_device_is_not_ready_raises_enodev(self):
        code = """
import board
input("ready> ")
for f in (board.MIKROBUS_I2C, board.FLEXCOMM4_LPUART4):
    try:
        f()
    except OSError as e:
        print(type(e).__name__, e.errno)
b = board.I2C()
b.try_lock()
input("again> ")
print(b.scan())
"""
        board = self.board(code)
        board.expect("ready> ")
        board.ok("device flexcomm3_lpi2c3 not-ready")
        board.ok("device flexcomm4_lpuart4 not-ready")
        board.send("\r")
        board.expect("again> ")
        board.ok("device flexcomm2_lpi2c2 not-ready")
        board.send("\r")
        self.assertEqual(program_output(board).split("\n")[-4:], ["OSError 19", "OSError 19", "again> ", "[]"])


EEPROM_DRIVER = """
import board, time
from fernhill_bus_device.i2c_device import I2CDevice

class EEPROM:
    # A 24C32 driver as users write them: two address bytes, acknowledge polling after a write.
    def __init__(self, i2c, address=0x50):
        self.device = I2CDevice(i2c, address)
        self.retries = 0

    def _wait_ready(self):
        while True:
            try:
                with self.device as d:
                    d.write(b"")
                return
            except OSError:
                self.retries += 1

    def write(self, address, data):
        self._wait_ready()
        with self.device as d:
            d.write(bytes([address >> 8, address & 0xff]) + data)

    def read(self, address, count):
        self._wait_ready()
        buf = bytearray(count)
        with self.device as d:
            d.write_then_readinto(bytes([address >> 8, address & 0xff]), buf)
        return bytes(buf)
"""


class I2CPartsTest(BusTestCase):
    def test_eeprom_pages_wrap_and_a_write_cycle_is_polled(self):
        wiring = """
        parts:
          - {kind: eeprom, name: rom, file: rom.bin}
        """
        code = EEPROM_DRIVER + """
rom = EEPROM(board.I2C())
rom.write(0x1c, b"ABCDEFGH")       # crosses the 32-byte page: the last four wrap to 0x00
rom.write(0x40, b"xy")
print(rom.retries > 0, rom.read(0x1c, 4), rom.read(0x00, 4), rom.read(0x40, 2))
rom.write(0xffe, b"ZZ")
print(rom.read(0xffe, 4))          # sequential reads wrap at the end of the memory
with rom.device as d:
    d.write(b"\\x00\\x00\\x11")
rom._wait_ready()
with rom.device as d:
    d.write(b"\\x00")              # an address byte alone writes nothing
print(rom.read(0, 2))
"""
        board = self.board(code, wiring)
        self.assertEqual(program_output(board).split("\n"), [
            "True b'ABCD' b'EFGH' b'xy'", "b'ZZEF'", "b'\\x11F'"])
        written = [(e["written"], e["length"]) for e in board.events("part")]
        self.assertEqual(written, [(0, 8), (0x40, 2), (0xfe0, 2), (0, 1)])
        board.close()
        with open(self.path("rom.bin"), "rb") as f:
            image = f.read()
        self.assertEqual(len(image), 4096)
        self.assertEqual((image[0:4], image[0x1c:0x20], image[0xffe:]), (b"\x11FGH", b"ABCD", b"ZZ"))

    def test_temperature_sensors_read_as_their_datasheets_say(self):
        wiring = """
        parts:
          - {kind: tmp102, name: tmp, temperature: -25.0625}
          - {kind: mcp9808, name: mcp, temperature: -12.5}
        """
        code = """
import board
from fernhill_bus_device.i2c_device import I2CDevice
i2c = board.I2C()
tmp, mcp = I2CDevice(i2c, 0x48), I2CDevice(i2c, 0x18)
buf = bytearray(2)

def register(device, reg):
    with device as d:
        d.write_then_readinto(bytes([reg]), buf)
    return buf[0] << 8 | buf[1]

def tmp102():
    raw = register(tmp, 0) >> 4
    return (raw - 4096 if raw & 0x800 else raw) / 16

def mcp9808():
    raw = register(mcp, 5)
    t = (raw & 0x0fff) / 16
    return t - 256 if raw & 0x1000 else t

print(hex(register(mcp, 6)), hex(register(mcp, 7)), hex(register(tmp, 1)))
for step in range(3):
    print(tmp102(), mcp9808())
    input("next> ")
"""
        board = self.board(code, wiring)
        for temperatures in (("-0.0625", "-0.25"), ("100.5", "30.125")):
            board.expect("next> ")
            board.ok("part tmp temperature " + temperatures[0])
            board.ok("part mcp temperature " + temperatures[1])
            board.send("\r")
        board.expect("next> ")
        board.send("\r")
        self.assertEqual(program_output(board).split("\n"), [
            "0x54 0x400 0x60a0", "-25.0625 -12.5", "next> ", "-0.0625 -0.25", "next> ", "100.5 30.125", "next> "])

    def test_the_clock_keeps_time_on_the_board_clock(self):
        wiring = """
        parts:
          - {kind: ds3231, name: rtc}
        """
        code = """
import board, time
from fernhill_bus_device.i2c_device import I2CDevice
rtc = I2CDevice(board.I2C(), 0x68)
bcd = lambda v: (v // 10) << 4 | v % 10
dec = lambda b: (b >> 4) * 10 + (b & 15)
with rtc as d:
    # 2026-12-31 23:59:58, a Thursday (day 5)
    d.write(bytes([0, bcd(58), bcd(59), bcd(23), 5, bcd(31), bcd(12), bcd(26)]))
time.sleep(3)
regs = bytearray(7)
with rtc as d:
    d.write_then_readinto(b"\\x00", regs)
s, m, h, day, date, month, year = regs
print("20%02d-%02d-%02d %02d:%02d:%02d day %d century %d" % (dec(year), dec(month & 0x1f), dec(date), dec(h),
      dec(m), dec(s), day, month >> 7))
with rtc as d:
    d.write_then_readinto(b"\\x12", regs)   # the pointer wraps from 0x12 to 0x00
print(regs.hex())
"""
        # The manual clock moves only as the test advances it: 3 s pass between the two.
        board = self.board(code, wiring, clock="manual")
        out = program_output(board).split("\n")
        self.assertEqual(out[0], "2027-01-01 00:00:01 day 6 century 0")
        self.assertEqual(out[1][:4], "0001")   # temperature low byte, then seconds 01
        self.assertIn("2027-01-01 00:00:0", board.ok("part rtc"))


MOCK_BUS = """
class MockBus:
    def __init__(self, busy=0):
        self.calls, self.busy = [], busy
    def try_lock(self):
        self.calls.append("try_lock")
        self.busy -= 1
        return self.busy < 0
    def unlock(self):
        self.calls.append("unlock")
    def probe(self, address):
        self.calls.append(("probe", address))
        return address == 0x42
    def readfrom_into(self, address, buffer, **kw):
        self.calls.append(("readfrom_into", address, len(buffer), sorted(kw.items())))
    def writeto(self, address, buffer, **kw):
        self.calls.append(("writeto", address, bytes(buffer), sorted(kw.items())))
    def writeto_then_readfrom(self, address, out_buffer, in_buffer, **kw):
        self.calls.append(("writeto_then_readfrom", address, sorted(kw.items())))
"""


class I2CDeviceTest(BusTestCase):
    def test_the_device_calls_the_bus_methods_by_name(self):
        code = MOCK_BUS + """
from fernhill_bus_device.i2c_device import I2CDevice
bus = MockBus(busy=2)
dev = I2CDevice(bus, 0x42)
print(bus.calls)
bus.calls = []
quiet = I2CDevice(bus, 0x41, probe=False)
print(bus.calls)
with dev as d:
    print(d is dev)
    d.readinto(bytearray(4))
    d.readinto(bytearray(4), start=1, end=3)
    d.write(b"ab", end=2147483647)
    d.write(b"ab", start=-1, end=2147483646)
    d.write_then_readinto(b"x", bytearray(2))
    d.write_then_readinto(b"x", bytearray(2), out_end=1, in_start=1)
for c in bus.calls:
    print(c)
try:
    I2CDevice(bus, 0x41)
except ValueError as e:
    print("ValueError", e)
I2CDevice(bus, 0x142, probe=False).write(b"")
print(bus.calls[-1])
"""
        self.assertEqual(self.run_code(code), [
            "['try_lock', 'try_lock', 'try_lock', ('probe', 66), 'unlock']", "[]", "True",
            "try_lock",
            "('readfrom_into', 66, 4, [('start', 0)])",
            "('readfrom_into', 66, 4, [('end', 3), ('start', 1)])",
            "('writeto', 66, b'ab', [('start', 0)])",
            "('writeto', 66, b'ab', [('end', 2147483646), ('start', -1)])",
            "('writeto_then_readfrom', 66, [('in_start', 0), ('out_start', 0)])",
            "('writeto_then_readfrom', 66, [('in_start', 1), ('out_end', 1), ('out_start', 0)])",
            "unlock",
            "ValueError No I2C device at address: 0x41",
            "('writeto', 66, b'', [('start', 0)])"])


    def test_ctrl_c_ends_a_wait_for_a_lock_that_never_comes(self):
        code = """
from fernhill_bus_device.i2c_device import I2CDevice
from fernhill_bus_device.spi_device import SPIDevice
class Stuck:
    tries = 0
    def try_lock(self):
        Stuck.tries += 1
        if Stuck.tries == 1000:
            print("still trying")
        return False
    def unlock(self):
        pass
    def configure(self, **kw):
        print("configured")
for make in (lambda: I2CDevice(Stuck(), 0x42, probe=False), lambda: SPIDevice(Stuck())):
    try:
        input("wait> ")
        with make():
            while True:
                pass
    except KeyboardInterrupt:
        print("interrupted")
    Stuck.tries = 0
"""
        board = self.board(code)
        for _ in range(2):
            board.expect("wait> ")
            board.send("\r")
            board.expect("still trying")
            board.send(b"\x03")
        self.assertEqual(program_output(board).split("\n"),
                         ["wait> ", "still trying", "interrupted", "wait> ", "still trying", "interrupted"])


class I2CLogTest(BusTestCase):
    def test_the_i2c_log_decodes_with_sigrok(self):
        harness.ensure_tools({"sigrok-cli": "sigrok-cli"})
        code = """
import board
i = board.I2C()
i.try_lock()
i.writeto(0x48, b"\\x01")
i.writeto_then_readfrom(0x48, b"\\x00", bytearray(2))
i.probe(0x33)
"""
        log = self.path("i2c.vcd")
        board = self.board(code, None, "--i2c-log", log)
        program_output(board)
        board.close()
        done = subprocess.run(["sigrok-cli", "-I", "vcd", "-i", log, "-P",
                               "i2c:scl=flexcomm2_lpi2c2_scl:sda=flexcomm2_lpi2c2_sda", "-A", "i2c=address-write:"
                               "address-read:data-write:data-read:start:repeat-start:stop:ack:nack"],
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        # The decoder's rows of bits and of directions are left out.
        words = [w for w in (line.split(": ", 1)[1] for line in done.stdout.splitlines()) if w not in ("Write", "Read")]
        self.assertEqual(words, [
            "Start", "Address write: 48", "ACK", "Data write: 01", "ACK", "Stop",
            "Start", "Address write: 48", "ACK", "Data write: 00", "ACK",
            "Start repeat", "Address read: 48", "ACK", "Data read: 19", "ACK", "Data read: 00", "NACK", "Stop",
            "Start", "Address write: 33", "NACK", "Stop"])


if __name__ == "__main__":
    harness.main()
