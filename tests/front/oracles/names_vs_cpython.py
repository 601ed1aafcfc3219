#!/usr/bin/env python3
"""\\N{...} escapes through ketch-dump --tokens against CPython's own decoding: every table
name, some in lower case, samples of the names made from a prefix and a code point and of the
Hangul syllables, and spellings that name nothing (the verdicts must agree)."""
import sys
import unicodedata

from dumptool import Dump, unescape

ALGORITHMIC = ("CJK UNIFIED IDEOGRAPH-", "CJK COMPATIBILITY IDEOGRAPH-", "TANGUT IDEOGRAPH-",
               "KHITAN SMALL SCRIPT CHARACTER-", "NUSHU CHARACTER-", "HANGUL SYLLABLE ")

NAMELESS = [
    "cjk unified ideograph-4E00", "CJK UNIFIED IDEOGRAPH-4e00", "CJK UNIFIED IDEOGRAPH-004E00",
    "CJK UNIFIED IDEOGRAPH-04E00", "CJK UNIFIED IDEOGRAPH-9FFFF", "CJK COMPATIBILITY IDEOGRAPH-0F900",
    "hangul syllable gag", "HANGUL SYLLABLE gag", "HANGUL SYLLABLE ", "HANGUL SYLLABLE GAGX",
    "HANGUL SYLLABLE A", "EM  DASH", " EM DASH", "EM DASH ", "EM", "DASH EM", "EM-DASH",
    "LATIN SMALL LETTER", "LATIN SMALL LETTER A WITH", "NO SUCH CHARACTER", "X" * 200,
]


def chunks(items, n):
    for i in range(0, len(items), n):
        yield items[i:i + n]


def names_to_try():
    out = []
    for cp in range(0x110000):
        name = unicodedata.name(chr(cp), None)
        if name is None:
            continue
        if name.startswith(ALGORITHMIC):
            if cp % 41 == 0:
                out.append(name)
            continue
        out.append(name)
        if cp % 5 == 0:
            out.append(name.lower())
    return out


def main():
    dump = Dump(sys.argv[1])
    failures = 0
    names = names_to_try()
    for part in chunks(names, 1000):
        src = "".join("'\\N{%s}'\n" % n for n in part)
        strings = [unescape(line.split(" ", 2)[2]).decode("utf-8")
                   for line in dump.run("--tokens", src).splitlines() if " STRING " in line]
        if len(strings) != len(part):
            failures += 1
            print("lexing stopped within %r .. %r" % (part[0], part[-1]))
            continue
        for name, got in zip(part, strings):
            if got != unicodedata.lookup(name):
                failures += 1
                print("MISMATCH %r: %r, CPython %r" % (name, got, unicodedata.lookup(name)))
    for name in NAMELESS:
        src = "x = '\\N{%s}'\n" % name
        try:
            compile(src, "<s>", "exec")
            expected = "ok"
        except SyntaxError:
            expected = "SyntaxError"
        got = dump.verdict(src)
        if got != expected:
            failures += 1
            print("VERDICT %r: %s, CPython %s" % (name, got, expected))
    print("%d names, %d spellings that name nothing, %d mismatches" % (len(names), len(NAMELESS), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
