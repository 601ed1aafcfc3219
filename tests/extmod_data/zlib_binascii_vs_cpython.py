#!/usr/bin/env python3
"""zlib.decompress and binascii against CPython: streams made by CPython's zlib at every
level, as zlib, raw and gzip streams (with and without header fields), decoded by both; every
cut of some streams and random corruptions must fail the same way (with zlib.error); the hex,
base64 and CRC-32 functions over random data.

    zlib_binascii_vs_cpython.py KETCH
"""
import gzip
import io
import random
import sys
import zlib

import oracle

PROGRAM = r'''
import binascii, zlib
def outcome(data, wbits):
    try:
        out = zlib.decompress(data, wbits)
    except zlib.error:
        return 'error'
    return (len(out), binascii.crc32(out), binascii.hexlify(out[:12]))
for hex_stream, wbits in STREAMS:
    print(wbits, outcome(binascii.unhexlify(hex_stream), wbits))
for hex_stream, wbits, cuts in CUTS:
    data = binascii.unhexlify(hex_stream)
    print(wbits, [outcome(data[:n], wbits) for n in cuts])
for hex_data in DATA:
    d = binascii.unhexlify(hex_data)
    print(binascii.hexlify(d), binascii.hexlify(d, '-'), binascii.hexlify(d, b':', 3), binascii.hexlify(d, ' ', -2))
    b64 = binascii.b2a_base64(d)
    print(b64, binascii.b2a_base64(d, newline=False), binascii.a2b_base64(b64) == d)
    print(binascii.crc32(d), binascii.crc32(d, 12345), zlib.crc32(d), zlib.adler32(d), zlib.adler32(d, 7))
    print(binascii.unhexlify(binascii.hexlify(d).upper()) == d)
for text in BAD_BASE64:
    try:
        print(binascii.a2b_base64(text))
    except binascii.Error:
        print('Error')
for text in BAD_HEX:
    try:
        print(binascii.unhexlify(text))
    except binascii.Error:
        print('Error')
'''


def samples(rng):
    words = [b"lode", b"stone", b"board", b" ", b"\n", b"python", b"0123"]
    yield b""
    yield b"a"
    yield bytes(rng.randrange(256) for _ in range(3000))
    yield b"".join(rng.choice(words) for _ in range(5000))
    yield bytes([rng.randrange(4)]) * 40000
    yield bytes(rng.choice(b"ab") for _ in range(7000))
    yield b"".join(rng.choice(words) for _ in range(rng.randrange(300))) + bytes(range(256))


def gzip_with_fields(data):
    out = io.BytesIO()
    with gzip.GzipFile(filename="drive.txt", mode="wb", fileobj=out, mtime=1) as f:
        f.write(data)
    return out.getvalue()


def main():
    rng = random.Random(140)
    streams, cuts, data_list = [], [], []
    for data in samples(rng):
        data_list.append(data[:300].hex())
        for level in (0, 1, 6, 9):
            for wbits in (15, -15, 31, 9, -9):
                c = zlib.compressobj(level, zlib.DEFLATED, wbits)
                streams.append((c.compress(data) + c.flush()).hex())
                streams[-1] = (streams[-1], wbits)
        streams.append((gzip_with_fields(data).hex(), 31))
        streams.append((gzip_with_fields(data).hex(), 47))
        streams.append((zlib.compress(data).hex(), 47))
        streams.append((zlib.compress(data).hex(), 0))
    # Cuts and corruptions of a few mid-sized streams.
    for data, wbits in ((b"".join(rng.choice([b"ab", b"cd", b"efg"]) for _ in range(400)), 15),
                        (bytes(rng.randrange(256) for _ in range(500)), -15), (b"x" * 1000, 31)):
        c = zlib.compressobj(6, zlib.DEFLATED, wbits)
        stream = c.compress(data) + c.flush()
        cuts.append((stream.hex(), wbits, list(range(len(stream)))))
        for _ in range(60):
            broken = bytearray(stream)
            for _ in range(rng.randrange(1, 4)):
                broken[rng.randrange(len(broken))] ^= 1 << rng.randrange(8)
            streams.append((bytes(broken).hex(), wbits))
    bad_base64 = ["abc", "a", "ab=", "ab==", "abc=", "ab=c", "a===", "!!ab==", "YWJj\nZGVm", "YQ", "YQ=", "Y Q = ="]
    bad_hex = ["abc", "zz", "0g", "00ff", "FFff", ""]
    program = (f"STREAMS = {streams!r}\nCUTS = {cuts!r}\nDATA = {data_list!r}\n"
               f"BAD_BASE64 = {bad_base64!r}\nBAD_HEX = {bad_hex!r}\n" + PROGRAM)
    return oracle.compare(sys.argv[1], program, "zlib/binascii")


if __name__ == "__main__":
    sys.exit(main())
