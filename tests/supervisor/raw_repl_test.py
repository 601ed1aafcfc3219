#!/usr/bin/env python3
"""The raw prompt byte for byte, as tools on the host drive it: commands ended by Ctrl-D, the
soft reboot, raw paste with its 128-byte windows, and Ctrl-C in the middle of a paste.

usage: raw_repl_test.py PATH_TO_LODESTONE
"""

import re
import unittest

import board as harness
from board import Board


BANNER = b"raw REPL; CTRL-B to exit\r\n>"


class RawReplTest(unittest.TestCase):
    def raw_board(self):
        board = Board(harness.program(), harness.fresh_drive(), files={"code.py": "print('program ran')\n"})
        self.addCleanup(board.close)
        board.expect(r"Press any key to enter the REPL")
        board.send("\r")
        board.expect(r">>> ")
        board.send("\x01")
        board.expect(re.escape(BANNER))
        return board

    def exchange(self, board, sent, answer):
        board.send(sent)
        board.expect(re.escape(answer))

    def test_commands_run_with_their_output_and_errors_between_eot_bytes(self):
        board = self.raw_board()
        self.exchange(board, "print(1)\x04", b"OK1\r\n\x04\x04>")
        self.exchange(board, "1/0\x04", b'OK\x04Traceback (most recent call last):\r\n  File "<stdin>", line 1, '
                                        b"in <module>\r\nZeroDivisionError: division by zero\r\n\x04>")
        # Ctrl-C throws away what was sent so far.
        self.exchange(board, "print('lost')\x03print(2)\x04", b"OK2\r\n\x04\x04>")
        self.exchange(board, "for i in range(2):\r\n    print(i)\r\n\x04", b"OK0\r\n1\r\n\x04\x04>")

    def test_soft_reboot_returns_to_the_raw_prompt_without_running_the_program(self):
        board = self.raw_board()
        self.exchange(board, "\x04", b"OK\r\n\r\nSoft reboot.\r\n" + BANNER)
        self.exchange(board, "raise SystemExit(5)\x04", b"OK\x04\x04\r\nSoft reboot.\r\n" + BANNER)
        self.assertEqual([e["file"] for e in board.events("run")], ["code.py"])
        board.send("\x02")
        board.expect(rb"\r\n.*\r\nFernhill Lodestone [^\r]*\r\n>>> $")

    def test_raw_paste_grants_windows_of_128_bytes(self):
        board = self.raw_board()
        source = "total = 0\n" + "".join("total += %d\n" % i for i in range(60)) + "print('total', total)\n"
        data = source.encode()
        self.assertGreater(len(data), 3 * 128)
        self.exchange(board, "\x05A\x01", b"R\x01\x80\x00\x01")
        # Send no more than the board has granted; each 0x01 grants another 128 bytes.
        window, sent, grants = 128, 0, 0
        while sent < len(data):
            chunk = data[sent:sent + window]
            board.send(chunk)
            sent += len(chunk)
            window -= len(chunk)
            if window == 0 and sent < len(data):
                board.expect(b"\x01")
                grants += 1
                window = 128
        board.send("\x04")
        board.expect(re.escape(b"\x04total %d\r\n\x04\x04>" % sum(range(60))))
        self.assertEqual(grants, (len(data) - 1) // 128)

    def test_raw_paste_refusal_and_errors(self):
        board = self.raw_board()
        self.exchange(board, "\x05B\x01", b"R\x00>")
        self.exchange(board, "print(3)\x04", b"OK3\r\n\x04\x04>")
        self.exchange(board, "\x05A\x01", b"R\x01\x80\x00\x01")
        board.send("x = (\nprint(4)\n\x04")
        board.expect(re.escape(b"\x04\x04Traceback (most recent call last):\r\n") + rb".*SyntaxError[^\r]*\r\n\x04>")

    def test_ctrl_c_in_the_middle_of_a_paste(self):
        board = self.raw_board()
        self.exchange(board, "\x05A\x01", b"R\x01\x80\x00\x01")
        board.send("print(1)\nprint(")
        board.send("\x03")
        board.expect(re.escape(b"\x04\x04") + rb"(Traceback[^\r]*\r\n)?KeyboardInterrupt:? ?\r\n\x04>")
        self.exchange(board, "print(5)\x04", b"OK5\r\n\x04\x04>")



if __name__ == "__main__":
    harness.main()
