#!/usr/bin/env python3
"""UARTs end to end through the host program: the board's UART objects with and without a far
end, per-byte timeouts and their round trip, Ctrl-C over a full receive queue, a loopback, files
and a pseudo-terminal exchanged with this script.

usage: uart_test.py PATH_TO_LODESTONE
"""

import os
import select
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bus_board import BusTestCase, harness, program_output  # noqa: E402

LOOPBACK = """
parts:
  - {kind: uart, name: loop, endpoint: loopback}
"""


class UARTTest(BusTestCase):
    def test_a_uart_without_a_far_end_offers_python_nothing(self):
        code = """
import board, busio
u = board.UART()
print(type(u) is busio.UART, u is board.ARDUINO_SERIAL(), [n for n in dir(u) if not n.startswith("__")],
      hasattr(u, "read"))
"""
        self.assertEqual(self.run_code(code), ["True True [] False"])

    def test_timeouts_round_trip_and_apply_to_each_byte(self):
        code = """
import board, time
u = board.UART()
print(isinstance(u, type(u)), u.timeout, u.write_timeout)
for t in (0.05, 0.5, 0.001, 1.25, 0, None, 0.0001):
    u.timeout = t
    u.write_timeout = t
    print(t, u.timeout, u.write_timeout)
try:
    u.timeout = -1
except ValueError as e:
    print("ValueError", e)
u.timeout = 0.5
u.write(b"abc")
t0 = time.monotonic_ns()
got = u.read(10)
print(got, round((time.monotonic_ns() - t0) / 1e9, 2))
u.timeout = 0
print(u.read(1), u.in_waiting)
"""
        self.assertEqual(self.run_code(code, LOOPBACK), [
            "True None None",
            "0.05 0.05 0.05", "0.5 0.5 0.5", "0.001 0.001 0.001", "1.25 1.25 1.25", "0 0.0 0.0",
            "None None None", "0.0001 0.0001 0.0001",
            "ValueError timeout must be >= 0",
            "b'abc' 0.5",            # three bytes, then one timeout for the fourth
            "None 0"])

    def test_ctrl_c_over_a_full_receive_queue(self):
        code = """
import board, time
u = board.UART()
u.timeout = 0
u.write(b"x" * 200)                # 128 fit in the queue; the rest is lost and reception pauses
print("full", u.in_waiting)
u.write(b"late")
try:
    while True:
        time.sleep(0.01)
except KeyboardInterrupt:
    print("interrupted", u.in_waiting)
u.write(b"again")
print(u.read(10))
"""
        board = self.board(code, LOOPBACK)
        board.expect("full 128")
        board.ok("part loop send 03")
        self.assertEqual(program_output(board).split("\n"), ["full 128", "interrupted 0", "b'again'"])

    def test_bytes_before_the_uart_exists_overrun_its_fifo(self):
        code = """
import board
input("> ")
u = board.UART()
print(u.in_waiting, u.read(16) == bytes(range(65, 81)))
"""
        board = self.board(code, LOOPBACK)
        board.expect("> ")
        board.ok("part loop send " + bytes(range(65, 105)).hex())
        self.assertIn("received=16 overrun=24", board.ok("part loop"))
        board.send("\r")
        self.assertEqual(program_output(board).split("\n")[-1], "16 True")

    def test_files_at_the_far_end(self):
        with open(self.path("in.txt"), "wb") as f:
            f.write(b"hello\nworld\n")
        wiring = """
        parts:
          - {kind: uart, name: wire, bus: FLEXCOMM4_LPUART4, endpoint: pipe, input: in.txt, output: out.txt}
        """
        code = """
import board
u = board.FLEXCOMM4_LPUART4()
u.timeout = 1
for line in (u.readline(), u.readline()):
    u.write(line.upper())
print(u.read(1))
"""
        board = self.board(code, wiring)
        self.assertEqual(program_output(board), "None")
        self.assertIn("sent=12 dropped=0 received=12 overrun=0", board.ok("part wire"))
        board.close()
        with open(self.path("out.txt"), "rb") as f:
            self.assertEqual(f.read(), b"HELLO\nWORLD\n")

    def test_a_pseudo_terminal_exchanged_with_a_host_program(self):
        wiring = """
        parts:
          - {kind: uart, name: term, endpoint: pty, link: ttyGPS}
        """
        code = """
import board
u = board.UART()
print("ready")
while True:
    line = u.readline()
    if line == b"end\\r\\n":
        break
    u.write(b"$ECHO," + line)
print("done")
"""
        board = self.board(code, wiring)
        board.expect("ready")
        fd = os.open(self.path("ttyGPS"), os.O_RDWR | os.O_NOCTTY)
        self.addCleanup(os.close, fd)
        # Raw: carriage returns and line feeds go through as they are, and nothing is echoed.
        sentence = b"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
        for _ in range(3):
            os.write(fd, sentence)
            want, got = b"$ECHO," + sentence, b""
            deadline = time.monotonic() + 30
            while len(got) < len(want) and time.monotonic() < deadline:
                if select.select([fd], [], [], 0.1)[0]:
                    got += os.read(fd, 4096)
            self.assertEqual(got, want)
        os.write(fd, b"end\r\n")
        self.assertEqual(program_output(board), "ready\ndone")


if __name__ == "__main__":
    harness.main()
