#!/usr/bin/env python3
"""The settings scanner against CPython's TOML reader: random files in the grammar both read
(basic strings with the standard escapes, 32-bit integers, hexadecimal, floats, inf and nan,
booleans, comments, a table header that ends the search) must give the same values, floats
compared after rounding to single precision. The deliberate differences are checked apart.

usage: settings_tomllib_test.py PATH_TO_SETTINGS_PROBE
"""

import json
import math
import random
import struct
import subprocess
import sys
import tempfile
import tomllib
import unittest

PROBE = None

NOT_FOUND = 4


def probe(text, keys):
    with tempfile.NamedTemporaryFile(suffix=".toml") as f:
        f.write(text.encode())
        f.flush()
        out = subprocess.run([PROBE, f.name, *keys], capture_output=True, check=True).stdout
    return {r["key"]: r for r in map(json.loads, out.decode().splitlines())}


def float32_bits(x):
    return struct.unpack("<I", struct.pack("<f", x))[0]


class Generator:
    def __init__(self, seed):
        self.r = random.Random(seed)

    def blanks(self, allow_none=True):
        return "".join(self.r.choice(" \t") for _ in range(self.r.randint(0 if allow_none else 1, 3)))

    def string(self):
        parts = []
        for _ in range(self.r.randint(0, 8)):
            kind = self.r.random()
            if kind < 0.5:
                parts.append(self.r.choice("abcXYZ019 _-.,:;!?/=[]{}#'~@$%^&*()+<>|`"))
            elif kind < 0.6:
                parts.append(self.r.choice(["é", "€", "😀", "Ω", "\t"]))
            elif kind < 0.8:
                parts.append(self.r.choice(["\\b", "\\t", "\\n", "\\f", "\\r", '\\"', "\\\\"]))
            else:
                cp = self.r.choice([self.r.randint(0x20, 0xD7FF), self.r.randint(0xE000, 0x10FFFF)])
                parts.append("\\u%04X" % cp if cp < 0x10000 and self.r.random() < 0.7 else "\\U%08x" % cp)
        return '"' + "".join(parts) + '"'

    def integer(self):
        if self.r.random() < 0.3:
            digits = "%x" % self.r.randint(0, 0x7FFFFFFF)
            digits = "".join(c.upper() if self.r.random() < 0.5 else c for c in digits)
            return "0x" + "0" * self.r.randint(0, 2) + digits
        value = self.r.randint(-2**31, 2**31 - 1)
        sign = "+" if value >= 0 and self.r.random() < 0.3 else ""
        return sign + str(value)

    def float_text(self):
        special = self.r.random()
        if special < 0.1:
            return self.r.choice(["", "+", "-"]) + self.r.choice(["inf", "nan"])
        whole = str(self.r.randint(0, 99999))
        text = self.r.choice(["", "+", "-"]) + whole
        has_fraction = self.r.random() < 0.7
        if has_fraction:
            text += "." + "".join(self.r.choice("0123456789") for _ in range(self.r.randint(1, 4)))
        if not has_fraction or self.r.random() < 0.4:
            text += self.r.choice("eE") + self.r.choice(["", "+", "-"]) + str(self.r.randint(0, 25))
        return text

    def value(self):
        return self.r.choice([self.string, self.integer, self.float_text,
                              lambda: self.r.choice(["true", "false"])])()

    def comment(self):
        if self.r.random() < 0.5:
            return ""
        return self.blanks() + "#" + "".join(self.r.choice("ab #=\"'x") for _ in range(self.r.randint(0, 6)))

    def document(self):
        newline = self.r.choice(["\n", "\r\n"])
        lines, before, after = [], [], []
        for i in range(self.r.randint(1, 12)):
            if self.r.random() < 0.2:
                lines.append(self.blanks() + self.r.choice(["", "# a comment", "#"]))
            key = "K%d_%s" % (i, self.r.choice(["a", "B", "x9"]))
            lines.append(self.blanks() + key + self.blanks() + "=" + self.blanks() + self.value() + self.comment())
            before.append(key)
        if self.r.random() < 0.4:
            lines.append(self.blanks() + "[table]")
            for i in range(self.r.randint(1, 3)):
                key = "T%d" % i
                lines.append(key + " = " + self.value())
                after.append(key)
        return newline.join(lines) + (newline if self.r.random() < 0.8 else ""), before, after


class SettingsAgainstTomllib(unittest.TestCase):
    def assert_same(self, key, expected, found):
        self.assertEqual(found["err"], 0, found)
        if isinstance(expected, str):
            self.assertEqual(found["kind"], "str")
            self.assertEqual(bytes.fromhex(found["text"]), expected.encode())
        elif isinstance(expected, bool):
            self.assertEqual((found["kind"], found["value"]), ("bool", expected))
        elif isinstance(expected, int):
            self.assertEqual((found["kind"], found["value"]), ("int", expected))
        else:
            self.assertEqual(found["kind"], "float")
            if math.isnan(expected):
                self.assertEqual(found["bits"] & 0x7FC00000, 0x7FC00000)
            else:
                self.assertEqual(found["bits"], float32_bits(expected), key)

    def test_random_files_read_alike(self):
        for seed in range(300):
            text, before, after = Generator(seed).document()
            with self.subTest(seed=seed, text=text):
                expected = tomllib.loads(text)
                found = probe(text, before + after)
                for key in before:
                    self.assert_same(key, expected[key], found[key])
                # The firmware's search ends at the first table header.
                for key in after:
                    self.assertIn(key, expected["table"])
                    self.assertEqual(found[key]["err"], NOT_FOUND)

    def test_deliberate_differences(self):
        cases = [
            # (line, our kind and value, what the TOML reader makes of it)
            ("A = hello world", ("bad", b"hello world"), "error"),
            ("B = 'lit'", ("bad", b"'lit'"), "lit"),
            ("C = 010", ("int", 8), "error"),
            ("D = 0o17", ("bad", b"0o17"), 15),
            ("E = 0b11", ("bad", b"0b11"), 3),
            ("F = 1_000", ("float", float32_bits(1000.0)), 1000),
            ("G = 3000000000", ("int", 2147483647), 3000000000),
            ("H = -3000000000", ("int", -2147483648), -3000000000),
            ('I = "\\q"', ("str", b"q"), "error"),
            ('J = "\\v"', ("str", b"\x0b"), "error"),
            ('L = "\\ud800"', ("str", b"\xed\xa0\x80"), "error"),
            ("M = infinity", ("bad", b"infinity"), "error"),
        ]
        for line, (kind, value), theirs in cases:
            with self.subTest(line=line):
                key = line.split()[0]
                found = probe(line + "\n", [key])[key]
                self.assertEqual(found["err"], 0)
                self.assertEqual(found["kind"], kind)
                if kind in ("bad", "str"):
                    self.assertEqual(bytes.fromhex(found["text"]), value)
                elif kind == "float":
                    self.assertEqual(found["bits"], value)
                else:
                    self.assertEqual(found["value"], value)
                try:
                    reading = tomllib.loads(line)[key]
                except tomllib.TOMLDecodeError:
                    reading = "error"
                self.assertEqual(reading, theirs)


if __name__ == "__main__":
    PROBE = sys.argv.pop(1)
    unittest.main(verbosity=2)
