# struct: the input up to its first NUL is a format, the rest the data it reads and values of
# every kind that packing may be given.
import struct

fmt, _, rest = data.partition(b"\0")
fmt = fmt[:48]


def attempt(f, *args):
    try:
        return f(*args)
    except Exception:
        return None


size = attempt(struct.calcsize, fmt)
if size is not None:
    values = attempt(struct.unpack, fmt, rest[:size])
    if values is not None:
        attempt(struct.pack, fmt, *values)
        attempt(struct.pack_into, fmt, bytearray(size + 3), 3, *values)
    attempt(struct.unpack_from, fmt, rest, len(rest) % 5)
    if 0 < size <= len(rest):
        attempt(lambda: [v for v in struct.iter_unpack(fmt, rest[: len(rest) // size * size])])
values = []
for i, b in enumerate(rest[:12]):
    values.append([b - 128, b << (b % 40), -(b << 30), b / 7, rest[i : i + b % 5], b % 2 == 0][b % 6])
attempt(struct.pack, fmt, *values)
s = attempt(struct.Struct, fmt)
if s is not None:
    attempt(s.pack, *values[:3])
    attempt(s.unpack_from, rest)
