#!/usr/bin/env python3
"""struct against CPython's struct over seeded random format strings in the standard sizes
(every byte order, counts, pads, bytes fields) with random values in range: pack, unpack,
calcsize, pack_into and unpack_from at offsets, iter_unpack, and the refusals (wrong counts,
short buffers, values out of range, bad formats) as struct.error.

    struct_vs_cpython.py KETCH
"""
import random
import struct
import sys

import oracle

PROGRAM = r'''
import struct
def attempt(f, *args):
    try:
        return f(*args)
    except struct.error:
        return 'error'
for fmt, values in CASES:
    packed = struct.pack(fmt, *values)
    print(fmt, struct.calcsize(fmt), packed.hex(), struct.unpack(fmt, packed))
    buf = bytearray(len(packed) + 5)
    struct.pack_into(fmt, buf, 3, *values)
    print(buf.hex(), struct.unpack_from(fmt, buf, 3), struct.unpack_from(fmt, buf, offset=-len(packed) - 2))
    s = struct.Struct(fmt)
    print(s.size, s.unpack(s.pack(*values)) == struct.unpack(fmt, packed), list(s.iter_unpack(packed * 3)) if s.size else [])
    print(attempt(struct.pack, fmt, *values[:-1]) if values else '', attempt(struct.unpack, fmt, packed + b'x'),
          attempt(struct.unpack_from, fmt, packed, 1) if packed else '', attempt(struct.pack_into, fmt, bytearray(len(packed) - 1), 0, *values) if packed else '')
for fmt, values in OUT_OF_RANGE:
    print(fmt, attempt(struct.pack, fmt, *values))
for fmt in BAD_FORMATS:
    print(repr(fmt), attempt(struct.calcsize, fmt))
print(struct.unpack('<e', struct.pack('<e', 65504.0)), struct.pack('>e', 0.333251953125).hex(), struct.pack('<e', 65519.0))
for big in (65520.0, -1e6, 3e38):
    try:
        struct.pack('<e', big)
    except OverflowError:
        print('OverflowError')
print(struct.pack('<e', float('inf')), struct.pack('>e', -float('inf')))
print(struct.pack('<?', 7), struct.unpack('<??', b'\x00\x02'), struct.pack('<5p', b'toolong'), struct.unpack('3p', b'\x09ab'))
'''

INT_RANGES = {"b": (-128, 127), "B": (0, 255), "h": (-2**15, 2**15 - 1), "H": (0, 2**16 - 1),
              "i": (-2**31, 2**31 - 1), "I": (0, 2**32 - 1), "l": (-2**31, 2**31 - 1), "L": (0, 2**32 - 1),
              "q": (-2**63, 2**63 - 1), "Q": (0, 2**64 - 1)}


def value_for(rng, code, count):
    if code in INT_RANGES:
        lo, hi = INT_RANGES[code]
        return [rng.choice([lo, hi, 0, rng.randint(lo, hi), rng.randint(-100, 100) if lo < 0 else rng.randint(0, 100)])
                for _ in range(count)]
    if code in "efd":
        # exact in half precision, so every size gives back the same number
        return [rng.choice([0.0, -0.0, 1.5, -2.25, 1024.0, 0.125 * rng.randint(-800, 800)]) for _ in range(count)]
    if code == "?":
        return [rng.choice([True, False]) for _ in range(count)]
    if code == "c":
        return [bytes([rng.randrange(256)]) for _ in range(count)]
    return []


def random_case(rng):
    fmt = rng.choice("<>!=")
    values = []
    for _ in range(rng.randint(0, 5)):
        code = rng.choice("bBhHiIlLqQefd?cxsp")
        count = rng.choice([1, 1, 1, 2, 3, 0 if code != "p" else 4])
        fmt += (str(count) if count != 1 or rng.random() < 0.2 else "") + code + rng.choice(["", "", " "])
        if code in "sp":
            values.append(bytes(rng.randrange(256) for _ in range(rng.randint(0, count + 2))))
        else:
            values += value_for(rng, code, count)
    return fmt, values


def main():
    rng = random.Random(14)
    cases = [random_case(rng) for _ in range(300)]
    cases = [(f, v) for f, v in cases if struct.pack(f, *v) is not None]
    out_of_range = [("<b", [128]), (">B", [-1]), ("<h", [40000]), ("<I", [-1]), ("<q", [2**63]), ("<Q", [2**64]),
                    ("<i", [1.5]), ("<f", ["x"]), ("<c", [b"ab"]), ("<s", ["text"]), ("<H", [None])]
    bad_formats = ["z", "<y", "3", "<P", "<n", "5", "@@"]
    program = f"CASES = {cases!r}\nOUT_OF_RANGE = {out_of_range!r}\nBAD_FORMATS = {bad_formats!r}\n" + PROGRAM
    return oracle.compare(sys.argv[1], program, "struct")


if __name__ == "__main__":
    sys.exit(main())
