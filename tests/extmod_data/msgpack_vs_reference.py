#!/usr/bin/env python3
"""msgpack against a reference encoder and decoder written here from the format (CPython has
no msgpack): what ketch packs must decode to the same document, with each value in its
shortest form; what the reference packs, in the shortest and in needlessly wide forms
(float 64, 32-bit lengths), must unpack in ketch to the same document; cut streams raise
EOFError and unknown type bytes ValueError.

    msgpack_vs_reference.py KETCH
"""
import random
import struct
import sys

import oracle

PROGRAM = r'''
import msgpack
class Buf:
    def __init__(self, data=b''):
        self.data = bytearray(data)
        self.pos = 0
    def write(self, b):
        self.data.extend(b)
        return len(b)
    def read(self, n):
        r = bytes(self.data[self.pos:self.pos + n])
        self.pos += len(r)
        return r
def canon(o):
    if isinstance(o, dict):
        return '{' + ','.join(canon(k) + ':' + canon(v) for k, v in sorted(o.items())) + '}'
    if isinstance(o, (list, tuple)):
        return '[' + ','.join(canon(v) for v in o) + ']'
    return repr(o)
def ext(code, data):
    return ('ext', code, data)
for doc in DOCS:
    b = Buf()
    msgpack.pack(doc, b)
    print(bytes(b.data).hex())
for hex_stream in STREAMS:
    print(canon(msgpack.unpack(Buf(bytes.fromhex(hex_stream)), ext_hook=ext)))
for hex_stream in BROKEN:
    try:
        print(canon(msgpack.unpack(Buf(bytes.fromhex(hex_stream)))))
    except EOFError:
        print('EOFError')
    except ValueError:
        print('ValueError')
'''


def decode(data, pos=0):
    """Reference decoder: (value, next position)."""
    b = data[pos]
    pos += 1
    def take(n):
        return data[pos:pos + n], pos + n
    if b <= 0x7f:
        return b, pos
    if b >= 0xe0:
        return b - 256, pos
    if 0x80 <= b <= 0x8f or b in (0xde, 0xdf):
        n, pos = (b & 15, pos) if b <= 0x8f else (int.from_bytes(data[pos:pos + (2 if b == 0xde else 4)], "big"), pos + (2 if b == 0xde else 4))
        out = {}
        for _ in range(n):
            k, pos = decode(data, pos)
            out[k], pos = decode(data, pos)
        return out, pos
    if 0x90 <= b <= 0x9f or b in (0xdc, 0xdd):
        n, pos = (b & 15, pos) if b <= 0x9f else (int.from_bytes(data[pos:pos + (2 if b == 0xdc else 4)], "big"), pos + (2 if b == 0xdc else 4))
        out = []
        for _ in range(n):
            v, pos = decode(data, pos)
            out.append(v)
        return out, pos
    if 0xa0 <= b <= 0xbf:
        n = b & 31
        return data[pos:pos + n].decode(), pos + n
    fixed = {0xc0: None, 0xc2: False, 0xc3: True}
    if b in fixed:
        return fixed[b], pos
    lengths = {0xc4: 1, 0xc5: 2, 0xc6: 4, 0xd9: 1, 0xda: 2, 0xdb: 4}
    if b in lengths:
        w = lengths[b]
        n = int.from_bytes(data[pos:pos + w], "big")
        raw = data[pos + w:pos + w + n]
        return (raw if b <= 0xc6 else raw.decode()), pos + w + n
    numbers = {0xca: ">f", 0xcb: ">d", 0xcc: ">B", 0xcd: ">H", 0xce: ">I", 0xcf: ">Q", 0xd0: ">b", 0xd1: ">h",
               0xd2: ">i", 0xd3: ">q"}
    if b in numbers:
        size = struct.calcsize(numbers[b])
        return struct.unpack(numbers[b], data[pos:pos + size])[0], pos + size
    fixext = {0xd4: 1, 0xd5: 2, 0xd6: 4, 0xd7: 8, 0xd8: 16}
    if b in fixext or b in (0xc7, 0xc8, 0xc9):
        if b in fixext:
            n = fixext[b]
        else:
            w = {0xc7: 1, 0xc8: 2, 0xc9: 4}[b]
            n = int.from_bytes(data[pos:pos + w], "big")
            pos += w
        code = struct.unpack(">b", data[pos:pos + 1])[0]
        return ("ext", code, data[pos + 1:pos + 1 + n]), pos + 1 + n
    raise ValueError(hex(b))


def encode(o, wide):
    """Reference encoder: shortest forms, or with wide=True the 32-bit and 64-bit ones."""
    if o is None:
        return b"\xc0"
    if o is True or o is False:
        return b"\xc3" if o else b"\xc2"
    if isinstance(o, int):
        if wide:
            return b"\xd3" + struct.pack(">q", o) if o < 0 else b"\xcf" + struct.pack(">Q", o)
        if 0 <= o <= 0x7f or -32 <= o < 0:
            return struct.pack(">b" if o < 0 else ">B", o)
        for code, fmt in ((0xcc, ">B"), (0xcd, ">H"), (0xce, ">I"), (0xcf, ">Q")) if o >= 0 else \
                ((0xd0, ">b"), (0xd1, ">h"), (0xd2, ">i"), (0xd3, ">q")):
            try:
                return bytes([code]) + struct.pack(fmt, o)
            except struct.error:
                continue
    if isinstance(o, float):
        return b"\xcb" + struct.pack(">d", o) if wide else b"\xca" + struct.pack(">f", o)
    def head(n, fix, fix_limit, codes):
        if not wide and n < fix_limit:
            return bytes([fix | n])
        for code, width in codes:
            if wide and width < 4:
                continue
            if n < 1 << (8 * width):
                return bytes([code]) + n.to_bytes(width, "big")
    if isinstance(o, str):
        raw = o.encode()
        return head(len(raw), 0xa0, 32, ((0xd9, 1), (0xda, 2), (0xdb, 4))) + raw
    if isinstance(o, bytes):
        return head(len(o), 0, 0, ((0xc4, 1), (0xc5, 2), (0xc6, 4))) + o
    if isinstance(o, list):
        return head(len(o), 0x90, 16, ((0xdc, 2), (0xdd, 4))) + b"".join(encode(v, wide) for v in o)
    if isinstance(o, dict):
        return head(len(o), 0x80, 16, ((0xde, 2), (0xdf, 4))) + b"".join(encode(k, wide) + encode(v, wide) for k, v in o.items())
    if isinstance(o, tuple) and o[0] == "ext":
        code, data = o[1], o[2]
        fix = {1: 0xd4, 2: 0xd5, 4: 0xd6, 8: 0xd7, 16: 0xd8}
        h = bytes([fix[len(data)]]) if len(data) in fix and not wide else head(len(data), 0, 0, ((0xc7, 1), (0xc8, 2), (0xc9, 4)))
        return h + struct.pack(">b", code) + data
    raise TypeError(o)


def random_doc(rng, depth=0, with_ext=False):
    kind = rng.randrange(10 if depth < 3 else 7)
    if kind == 0:
        return rng.choice([None, True, False])
    if kind in (1, 2):
        return rng.choice([0, 1, 127, 128, 255, 256, 65535, 65536, 2**32 - 1, 2**32, 2**63 - 1, 2**64 - 1, -1, -32,
                           -33, -128, -129, -32768, -32769, -2**31, -2**31 - 1, -2**63, rng.randint(-10**9, 10**9)])
    if kind == 3:
        return rng.randint(-4000, 4000) / 16
    # The lengths that change the header (and, at the top only, the 32-bit ones).
    if kind == 4:
        return "".join(rng.choice("ab é€😀") for _ in range(rng.choice([0, 3, 31, 32, 300])))
    if kind == 5:
        sizes = [0, 5, 255, 256] + ([70000] if depth == 0 else [])
        return bytes(rng.randrange(256) for _ in range(rng.choice(sizes)))
    if kind == 6:
        if with_ext:
            return ("ext", rng.randint(-128, 127), bytes(rng.randrange(256) for _ in range(rng.choice([1, 2, 3, 4, 8, 16, 17, 300]))))
        return None
    if kind in (7, 8):
        return [random_doc(rng, depth + 1, with_ext) for _ in range(rng.choice([0, 2, 15, 16, 20] if depth < 2 else [0, 2]))]
    return {"k%d" % i: random_doc(rng, depth + 1, with_ext)
            for i in range(rng.choice([0, 1, 15, 16, 17] if depth < 2 else [0, 1]))}


def canon(o):
    if isinstance(o, dict):
        return "{" + ",".join(canon(k) + ":" + canon(v) for k, v in sorted(o.items())) + "}"
    if isinstance(o, (list, tuple)):
        return "[" + ",".join(canon(v) for v in o) + "]"
    return repr(o)


def main():
    rng = random.Random(14)
    docs = [random_doc(rng) for _ in range(200)]
    ext_docs = [random_doc(rng, with_ext=True) for _ in range(200)]
    streams = [encode(d, wide=i % 2 == 1).hex() for i, d in enumerate(ext_docs)]
    whole = encode([1, "two", b"three", {"k": [4.5]}], wide=False)
    broken = [whole[:n].hex() for n in range(len(whole))] + ["c1", "91c1"]
    status, out, err = oracle.run(sys.argv[1], f"DOCS = {docs!r}\nSTREAMS = {streams!r}\nBROKEN = {broken!r}\n" + PROGRAM)
    if status != 0:
        print("ketch failed:", err[-2000:])
        return 1
    lines = out.splitlines()
    bad = []
    # Packed documents: the same value back, in as many bytes as the shortest forms take
    # (maps may come in another order).
    for i, doc in enumerate(docs):
        packed = bytes.fromhex(lines[i]) if i < len(lines) else b""
        shortest = encode(doc, wide=False)
        try:
            value, end = decode(packed)
        except (ValueError, IndexError, struct.error) as e:
            value, end = repr(e), -1
        if value != doc or end != len(packed) or len(packed) != len(shortest):
            bad.append((i, lines[i] if i < len(lines) else "", shortest.hex()))
    expected = [canon(d) for d in ext_docs] + ["EOFError"] * len(whole) + ["ValueError"] * 2
    rest = lines[len(docs):]
    bad += [(len(docs) + i, a, b) for i, (a, b) in enumerate(zip(rest, expected)) if a != b]
    if len(rest) != len(expected):
        bad.append((len(lines), f"<{len(lines)} lines>", f"<{len(docs) + len(expected)} lines>"))
    for i, a, b in bad[:10]:
        print(f"line {i}:\n  ketch:     {a[:300]}\n  reference: {b[:300]}")
    print(f"msgpack: {len(lines)} lines compared, {len(bad)} differ")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
