#!/usr/bin/env python3
"""Flash images as a person brings them to the host program: files it cannot use end the
program with the reason (status 2) before the board starts; a drive whose boot sector is
damaged or foreign is copied beside the image before the board formats it; a FAT volume made
by mkfs.fat over the whole image is mounted read-only, never formatted or written; one that
claims more than the flash holds is refused with how to make a correct image.

usage: drive_image_test.py PATH_TO_LODESTONE
"""

import hashlib
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

import board as harness
from board import Board, ensure_tools, mtools, put_file

FLASH_BYTES = 0x7F8000


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class DriveImageTest(unittest.TestCase):
    def setUp(self):
        ensure_tools({"mkfs.fat": "dosfstools", "mcopy": "mtools"})
        self.dir = tempfile.mkdtemp(prefix="images-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def run_board(self, image, timeout=60):
        return subprocess.run([harness.program(), "--flash", image, "--clock", "fast", "--max-seconds", "60"],
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)

    def whole_image_volume(self, name, blocks=FLASH_BYTES // 512):
        """A volume made by mkfs.fat over an image file of the flash's size, with two files."""
        image = self.path(name)
        subprocess.run(["mkfs.fat", "-C", image, str(blocks // 2)], check=True, capture_output=True)
        put_file(image, "code.py", "print('from the image')\n")
        put_file(image, "notes.txt", "mine\n")
        return image

    def test_files_it_cannot_use_end_the_program_with_the_reason(self):
        big = self.path("big.img")
        with open(big, "wb") as f:
            f.truncate(FLASH_BYTES + 512)
        cases = [(self.dir, "cannot open the flash image %s: Is a directory" % self.dir),
                 (self.path("no/such/dir.img"), "cannot create the flash image %s: No such file or directory"
                  % self.path("no/such/dir.img")),
                 (big, "the flash image %s is larger than the flash" % big)]
        for image, message in cases:
            with self.subTest(image=image):
                done = self.run_board(image)
                self.assertEqual(done.returncode, 2)
                self.assertIn(("lodestone: " + message).encode(), done.stderr)
                self.assertEqual(done.stdout, b"")
        self.assertEqual(os.path.getsize(big), FLASH_BYTES + 512)

    def test_a_drive_that_does_not_mount_is_copied_before_it_is_formatted(self):
        image = self.path("drive.img")
        self.assertEqual(self.run_board(image).returncode, 0)  # made afresh: nothing to keep
        self.assertFalse(os.path.exists(image + ".bak"))
        kept = []
        for damage in (os.urandom(512), bytes(512)):
            with open(image, "r+b") as f:
                f.write(damage)
            before = digest(image)
            done = self.run_board(image)
            self.assertEqual(done.returncode, 0)
            copy = image + (".bak" if not kept else ".bak.%d" % len(kept))
            self.assertIn(("saved as %s" % copy).encode(), done.stderr)
            self.assertEqual(digest(copy), before)
            self.assertIn(b"Hello World!", done.stdout)  # the new drive's code.py
            kept.append(copy)
        self.assertEqual(mtools("mtype", "-i", image, "::code.py").stdout, b'print("Hello World!")\n')

    def test_a_volume_over_the_whole_image_is_mounted_read_only(self):
        image = self.whole_image_volume("whole.img")
        put_file(image, "boot.py", "import storage\nstorage.remount('/', readonly=False)\n")
        put_file(image, "code.py", "import gc\nprint(open('/notes.txt').read())\n"
                                   "try:\n    open('/new.txt', 'w').write('x')\nexcept OSError as e:\n"
                                   "    print('refused', e)\ngc.collect()\nprint('collected')\n")
        before = digest(image)
        board = Board(harness.program(), image)
        self.addCleanup(board.close)
        board.expect(r"The drive's file system reaches into the flash pages of its journal, so it is read-only\.")
        board.expect(r"mine\r\n\r\n")
        shown = board.expect(r"(.*)collected\r\n").group(1)
        self.assertIn(b"refused [Errno 30]", shown)
        # The dropped file's close fails too, inside a collection; its report is whole.
        self.assertIn(b"\r\nOSError: [Errno 30] Read-only file system\r\n", shown)
        board.close()
        self.assertEqual(digest(image), before)
        self.assertEqual(mtools("mtype", "-i", image, "::notes.txt").stdout, b"mine\n")

    def test_a_volume_larger_than_the_flash_is_refused_with_how_to_make_one(self):
        image = self.whole_image_volume("claims.img")
        with open(image, "r+b") as f:
            f.seek(19)
            f.write(struct.pack("<H", 0))  # the count moves to the 32-bit field
            f.seek(32)
            f.write(struct.pack("<I", FLASH_BYTES // 512 + 1000))
        before = digest(image)
        done = self.run_board(image)
        self.assertEqual(done.returncode, 2)
        self.assertIn(b"mkfs.fat -C NEW.img 8148", done.stderr)
        self.assertEqual(digest(image), before)


if __name__ == "__main__":
    harness.main()
