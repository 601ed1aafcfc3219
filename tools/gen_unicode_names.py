#!/usr/bin/env python3
"""Generate the table of Unicode character names that \\N{...} escapes look up, from the
Unicode data of the Python that runs the build (its unicodedata module).

    gen_unicode_names.py --out FILE.cpp

Names made from a prefix and the code point in hex (CJK ideographs and their like) become
ranges, and Hangul syllables are composed from their parts at lookup; every other name is kept,
in code point order, as a list of word numbers:
  words    every word once, the most frequent first; the last byte of each has bit 7 set
  names    per name one header byte: the count of leading words it shares with the name before
           (high nibble) and of words that follow (low nibble); 0xFF escapes to the long form
           (a varint distance to the code point of the name before, a byte of shared words and
           a byte of new words). The distance is 1 unless the long form says otherwise. Word
           numbers below 128 take a byte, others two (high byte with bit 7 set first).
The generator checks that the lookup it describes finds every name again.
"""
import argparse
import collections
import os
import re
import unicodedata

RANGE_NAME = re.compile(r"^(CJK UNIFIED IDEOGRAPH|CJK COMPATIBILITY IDEOGRAPH|TANGUT IDEOGRAPH|"
                        r"KHITAN SMALL SCRIPT CHARACTER|NUSHU CHARACTER)-([0-9A-F]{4,6})$")

# The parts of Hangul syllable names, as the Unicode standard composes them.
HANGUL_L = ["G", "GG", "N", "D", "DD", "R", "M", "B", "BB", "S", "SS", "", "J", "JJ", "C", "K", "T", "P", "H"]
HANGUL_V = ["A", "AE", "YA", "YAE", "EO", "E", "YEO", "YE", "O", "WA", "WAE", "OE", "YO", "U", "WEO", "WE", "WI",
            "YU", "EU", "YI", "I"]
HANGUL_T = ["", "G", "GG", "GS", "N", "NJ", "NH", "D", "L", "LG", "LM", "LB", "LS", "LT", "LP", "LH", "M", "B", "BS",
            "S", "SS", "NG", "J", "C", "K", "T", "P", "H"]
HANGUL_FIRST = 0xAC00


def collect():
    names, ranges = [], []
    for cp in range(0x110000):
        name = unicodedata.name(chr(cp), None)
        if name is None:
            continue
        m = RANGE_NAME.match(name)
        if m and int(m.group(2), 16) == cp:
            prefix = m.group(1) + "-"
            if ranges and ranges[-1][0] == prefix and ranges[-1][2] == cp - 1:
                ranges[-1][2] = cp
            else:
                ranges.append([prefix, cp, cp])
            continue
        if name.startswith("HANGUL SYLLABLE "):
            s = cp - HANGUL_FIRST
            parts = HANGUL_L[s // 588] + HANGUL_V[(s % 588) // 28] + HANGUL_T[s % 28]
            assert name == "HANGUL SYLLABLE " + parts, name
            continue
        names.append((cp, name.split(" ")))
    return names, ranges


def varint(v):
    out = [v & 0x7F]
    v >>= 7
    while v:
        out.append(0x80 | (v & 0x7F))
        v >>= 7
    return bytes(reversed(out))


def encode(names):
    counts = collections.Counter(w for _, words in names for w in words)
    order = sorted(counts, key=lambda w: (-counts[w], w))
    assert len(order) < 0x8000
    rank = {w: i for i, w in enumerate(order)}
    lexicon = bytearray()
    for w in order:
        b = w.encode("ascii")
        lexicon += b[:-1] + bytes([b[-1] | 0x80])
    stream = bytearray()
    prev_cp, prev = -1, []
    for cp, words in names:
        shared = 0
        while shared < len(prev) and shared < len(words) and prev[shared] == words[shared]:
            shared += 1
        new = words[shared:]
        if cp - prev_cp == 1 and shared < 15 and len(new) < 16:
            stream.append(shared << 4 | len(new))
        else:
            stream += bytes([0xFF]) + varint(cp - prev_cp) + bytes([shared, len(new)])
        for w in new:
            r = rank[w]
            stream += bytes([r]) if r < 0x80 else bytes([0x80 | (r >> 8), r & 0xFF])
        prev_cp, prev = cp, words
    return lexicon, stream, rank


def decode(stream, n_words):
    """The names as the firmware's lookup walks them: (code point, word numbers)."""
    out, pos, cp, words = [], 0, -1, []
    while pos < len(stream):
        head = stream[pos]
        pos += 1
        step = 1
        if head == 0xFF:
            step = 0
            while True:
                b = stream[pos]
                pos += 1
                step = step << 7 | (b & 0x7F)
                if not b & 0x80:
                    break
            shared, new = stream[pos], stream[pos + 1]
            pos += 2
        else:
            shared, new = head >> 4, head & 0x0F
        words = words[:shared]
        for _ in range(new):
            r = stream[pos]
            pos += 1
            if r & 0x80:
                r = (r & 0x7F) << 8 | stream[pos]
                pos += 1
            assert r < n_words
            words.append(r)
        cp += step
        out.append((cp, words))
    return out


def c_bytes(data):
    lines = []
    for i in range(0, len(data), 24):
        lines.append("    " + "".join("%d," % b for b in data[i:i + 24]))
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    names, ranges = collect()
    # The lookup's buffers (py/unicode_names.cpp).
    assert max(len(" ".join(words)) for _, words in names) <= 128
    assert max(len(words) for _, words in names) <= 32
    lexicon, stream, rank = encode(names)
    assert decode(stream, len(rank)) == [(cp, [rank[w] for w in words]) for cp, words in names]
    text = ["// Generated by tools/gen_unicode_names.py from Unicode %s: do not edit." % unicodedata.unidata_version,
            '#include "py/unicode_names.h"',
            "",
            "constinit const uint8_t kt_unicode_name_words[] = {",
            c_bytes(lexicon),
            "};",
            "constinit const uint8_t kt_unicode_name_stream[] = {",
            c_bytes(stream),
            "};",
            "constinit const kt_unicode_name_range_t kt_unicode_name_ranges[] = {"]
    text += ['    {"%s", 0x%X, 0x%X},' % (prefix, first, last) for prefix, first, last in ranges]
    text += ["};",
             "constinit const kt_unicode_name_tables_t kt_unicode_name_tables = {",
             "    kt_unicode_name_words, sizeof(kt_unicode_name_words), %d," % len(rank),
             "    kt_unicode_name_stream, sizeof(kt_unicode_name_stream),",
             "    kt_unicode_name_ranges, sizeof(kt_unicode_name_ranges) / sizeof(kt_unicode_name_ranges[0]),",
             "};", ""]
    content = "\n".join(text)
    old = None
    if os.path.exists(args.out):
        with open(args.out, encoding="utf-8") as f:
            old = f.read()
    if old != content:
        with open(args.out, "w", encoding="utf-8") as f:
            f.write(content)


if __name__ == "__main__":
    main()
