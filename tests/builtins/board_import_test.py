#!/usr/bin/env python3
"""Import on the simulated board, from its FAT drive: the corpus's import program and its tree
of modules copied onto a drive image with mtools must print what CPython prints for them; the
board's own path ("", "/", "/lib", ".frozen") in its order; \\N{...} escapes, which only modules
precompiled on the host may use; and the corpus's file-object program on the FAT volume,
writable from boot.py, printing what CPython prints in a scratch directory.

usage: board_import_test.py --lodestone PATH_TO_LODESTONE [--ketch-compile PATH]
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "..", "python")
sys.path.insert(0, os.path.join(HERE, "..", "supervisor"))
sys.path.insert(0, CORPUS)

import board as harness  # noqa: E402  (the simulated board's test helpers)
import run_differential  # noqa: E402

LODESTONE = None
KETCH_COMPILE = None
TITLE = re.compile(rb"\x1b\][^\x1b]*\x1b\\")


def code_output(image):
    """Boots the board once (console input at its end) and returns what code.py printed."""
    done = subprocess.run([LODESTONE, "--flash", image, "--clock", "fast", "--max-seconds", "60"],
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    out = TITLE.sub(b"", done.stdout).replace(b"\r\n", b"\n").decode("utf-8", "replace")
    m = re.search(r"code\.py output:\n(.*?)\n(Program finished\.|Code done running\.)", out, re.S)
    if m is None:
        raise AssertionError("no program output in %r (status %d, %r)" % (out, done.returncode, done.stderr))
    return m.group(1).rstrip("\n") + "\n"


class BoardImport(unittest.TestCase):
    def setUp(self):
        harness.ensure_tools({"mcopy": "mtools", "mmd": "mtools"})
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.image = os.path.join(self.dir.name, "drive.img")
        harness.format_drive(LODESTONE, self.image)

    def test_the_import_tree_imports_from_the_drive_as_cpython_does_from_disk(self):
        program = os.path.join(CORPUS, "imports.py")
        with open(program, encoding="utf-8") as f:
            source = f.read()
        path_line = 'sys.path.insert(0, __file__.rsplit("/", 1)[0] + "/import_tree")'
        self.assertIn(path_line, source)
        harness.mtools("mcopy", "-s", "-i", self.image, os.path.join(CORPUS, "import_tree"), "::")
        harness.put_file(self.image, "code.py", source.replace(path_line, 'sys.path.insert(0, "/import_tree")'))
        want, _ = run_differential.run([sys.executable, "-B", "-E", "-s", program])
        self.assertEqual(run_differential.normalise(code_output(self.image)), run_differential.normalise(want))

    def test_the_boards_path_in_its_order(self):
        files = {
            "lib/json.py": "WHO = '/lib/json.py'\n",
            "lib/deep.py": "WHO = '/lib/deep.py'\n",
            "lib/shadowed.py": "WHO = '/lib/shadowed.py'\n",
            "shadowed.py": "WHO = '/shadowed.py'\n",
            "lib/pkg/__init__.py": "from . import inner\n",
            "lib/pkg/inner.py": "WHO = '/lib/pkg/inner.py'\n",
            "lib/keyword.py": "WHO = '/lib/keyword.py'\n",
            "code.py": ("import sys, json, deep, shadowed, pkg, keyword\n"
                        "print(sys.path)\n"
                        "print(json.WHO, deep.WHO, shadowed.WHO, pkg.inner.WHO, keyword.WHO)\n"
                        "print(pkg.__path__, pkg.__file__, deep.__file__)\n"
                        "del sys.modules['keyword']\n"
                        "sys.path.remove('/lib')\n"
                        "import keyword\n"
                        "print(keyword.__file__, keyword.iskeyword('while'))\n"),
        }
        harness.mtools("mmd", "-i", self.image, "::lib/pkg", check=False)
        for name, text in files.items():
            harness.put_file(self.image, name, text)
        self.assertEqual(code_output(self.image),
                         "['', '/', '/lib', '.frozen']\n"
                         "/lib/json.py /lib/deep.py /shadowed.py /lib/pkg/inner.py /lib/keyword.py\n"
                         "/lib/pkg /lib/pkg/__init__.py /lib/deep.py\n"
                         ".frozen/keyword.py True\n")

    def test_named_escapes_come_precompiled_since_the_board_has_no_name_table(self):
        if KETCH_COMPILE is None:
            self.skipTest("no --ketch-compile")
        source = os.path.join(self.dir.name, "named.py")
        with open(source, "w", encoding="utf-8") as f:
            f.write("DASH = '\\N{EM DASH}'\n")
        subprocess.run([KETCH_COMPILE, source, "-o", source[:-3] + ".kty"], check=True)
        with open(source[:-3] + ".kty", "rb") as f:
            harness.put_file(self.image, "named.kty", f.read())
        harness.put_file(self.image, "code.py", "import named\nprint(ord(named.DASH))\n"
                                                "try:\n    exec('x = 1\\ny = \"\\\\N{EM DASH}\"')\n"
                                                "except SyntaxError as e:\n    print(e.lineno, e.msg)\n")
        self.assertEqual(code_output(self.image),
                         "8212\n2 \\N{...} escapes are not available on this board: the table of character "
                         "names is left out\n")


class BoardFiles(unittest.TestCase):
    def test_file_objects_on_the_fat_drive_as_cpython_on_disk(self):
        with tempfile.TemporaryDirectory() as d:
            image = os.path.join(d, "drive.img")
            harness.format_drive(LODESTONE, image)
            program = os.path.join(CORPUS, "file_objects.py")
            harness.mtools("mcopy", "-s", "-i", image, os.path.join(CORPUS, "helpers"), "::")
            harness.put_file(image, "boot.py", "import storage\nstorage.remount('/', readonly=False)\n")
            with open(program, encoding="utf-8") as f:
                harness.put_file(image, "code.py", f.read())
            want, _ = run_differential.run([sys.executable, "-B", "-E", "-s", program])
            self.assertEqual(run_differential.normalise(code_output(image)), run_differential.normalise(want))


def main():
    global LODESTONE, KETCH_COMPILE
    parser = argparse.ArgumentParser()
    parser.add_argument("--lodestone", required=True)
    parser.add_argument("--ketch-compile")
    args, rest = parser.parse_known_args()
    LODESTONE = os.path.abspath(args.lodestone)
    KETCH_COMPILE = args.ketch_compile and os.path.abspath(args.ketch_compile)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
