#!/usr/bin/env python3
"""Files as Python programmers use them, end to end on the board's drive and on a volume over
a block device written in Python: file objects dropped unclosed are closed (and written back)
by the collector, so a lock they held never stands in the way; only a file that is still open
conflicts, with an OSError that says so and keeps the board's error number.

usage: files_test.py PATH_TO_LODESTONE
"""

import unittest

import board as harness
from board import Board, read_file

WRITABLE = "import storage\nstorage.remount('/', readonly=False)\n"

RAM_DISK = """\
import storage

class RAMDisk:
    def __init__(self, blocks):
        self.data = bytearray(blocks * 512)
    def readblocks(self, n, buf):
        buf[:] = self.data[n * 512:n * 512 + len(buf)]
    def writeblocks(self, n, buf):
        self.data[n * 512:n * 512 + len(buf)] = buf
    def ioctl(self, op, arg):
        if op == 4:
            return len(self.data) // 512
        if op == 5:
            return 512
        return 0

disk = RAMDisk(128)
storage.VfsFat.mkfs(disk)
storage.mount(storage.VfsFat(disk), "/sd")
"""


def report(code):
    """A program that prints each step's outcome: its value, or the exception's type, errno and text."""
    lines = ["def step(name, f):", "    try:", "        print(name, repr(f()))", "    except OSError as e:",
             "        print(name, 'OSError', e.errno, str(e))"]
    return "\n".join(lines) + "\n" + code


class FilesTest(unittest.TestCase):
    def run_program(self, code, boot=WRITABLE):
        board = Board(harness.program(), harness.fresh_drive(), files={"boot.py": boot, "code.py": report(code)})
        self.addCleanup(board.close)
        board.expect(r"code\.py output:\r\n")
        return board

    def test_dropped_files_never_hold_a_lock(self):
        board = self.run_program(
            "import os\n"
            "step('read back', lambda: (open('/a.txt', 'w').write('one'), open('/a.txt').read())[1])\n"
            "step('append', lambda: (open('/a.txt', 'a').write('two'), open('/a.txt').read())[1])\n"
            "open('/b.txt', 'w').write('x')\n"
            "step('remove', lambda: os.remove('/b.txt'))\n"
            "open('/c.txt', 'w').write('y')\n"
            "step('rename', lambda: (os.rename('/c.txt', '/d.txt'), open('/d.txt').read())[1])\n")
        board.expect(r"read back 'one'\r\nappend 'onetwo'\r\nremove None\r\nrename 'y'\r\n")
        board.close()
        self.assertEqual(read_file(board.image, "d.txt"), b"y")

    def test_only_a_file_still_open_conflicts(self):
        board = self.run_program(
            "import os\n"
            "kept = open('/open.txt', 'w')\n"
            "kept.write('held')\n"
            "step('open', lambda: open('/open.txt'))\n"
            "step('remove', lambda: os.remove('/open.txt'))\n"
            "step('rename', lambda: os.rename('/open.txt', '/moved.txt'))\n"
            "kept.close()\n"
            "step('after close', lambda: open('/open.txt').read())\n")
        for step in ("open", "remove", "rename"):
            board.expect(r"%s OSError 5 \[Errno 5\] the file is open: '/open\.txt'\r\n" % step)
        board.expect(r"after close 'held'\r\n")

    def test_a_file_dropped_on_a_python_block_device_keeps_its_data(self):
        board = self.run_program(
            RAM_DISK +
            "import gc\n"
            "open('/sd/x.txt', 'w').write('kept')\n"
            "gc.collect()\n"
            "step('collected', lambda: open('/sd/x.txt').read())\n"
            "f = open('/sd/y.txt', 'w')\n"
            "f.write('dropped late')\n"
            "f = None\n"
            "step('by the lock', lambda: open('/sd/y.txt').read())\n", boot="")
        board.expect(r"collected 'kept'\r\nby the lock 'dropped late'\r\n")
        board.expect(r"Program finished")
        self.assertNotIn(b"Traceback", board.text_since(0))

    def test_files_left_open_at_the_end_of_a_run_are_written(self):
        board = self.run_program("kept = open('/end.txt', 'w')\nkept.write('at the end')\n")
        board.expect(r"Program finished")
        board.close()
        self.assertEqual(read_file(board.image, "end.txt"), b"at the end")


if __name__ == "__main__":
    harness.main()
