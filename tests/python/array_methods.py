# array methods (tobytes, frombytes, tolist, pop, insert, itemsize, typecode) across typecodes,
# and memoryview's tolist, tobytes, cast, release, attributes and use as a context manager.
# The typecodes whose size CPython gives differently ('l', 'L') are left out.
import array


def check(label, f):
    try:
        print(label, repr(f()))
    except Exception as e:
        print(label, type(e).__name__)


for code in 'bBhHiIqQfd':
    a = array.array(code, [1, 2, 3])
    a.frombytes(array.array(code, [4]).tobytes())
    first, last = a.pop(0), a.pop()
    a.insert(1, 9)
    a.insert(-100, 7)
    a.insert(100, 8)
    print(code, a.itemsize, a.typecode, a.tolist(), first, last, a.pop(-2), len(a.tobytes()), a)
check("pop from empty", lambda: array.array('h').pop())
check("pop out of range", lambda: array.array('h', [1]).pop(1))
check("frombytes of a part item", lambda: array.array('h').frombytes(b'abc'))
check("insert of a bad value", lambda: array.array('B').insert(0, 256))
check("insert of text", lambda: array.array('h').insert(0, 'x'))
b = array.array('B', b'\x01\x02')
b.frombytes(bytearray(b'\x03'))
print(b, b.tolist(), array.array('H', b'\x01\x00\x02\x00').tolist(), array.array('h').tolist())

data = bytearray(b'abcd')
with memoryview(data) as m:
    print(m.tolist(), m.cast('H').tolist(), m[1:3].tolist(), m.tobytes(), m.itemsize, m.format, m.nbytes,
          m.readonly, m.obj is data, m.cast('H').itemsize)
check("use after the with block", lambda: m[0])
check("length after", lambda: len(m))
check("bytes after", lambda: bytes(m))
check("tolist after", lambda: m.tolist())
m2 = memoryview(b'xy')
print(m2.readonly, m2.tolist(), m2.release(), m2.release())
check("after release", lambda: m2[0])
print(memoryview(array.array('i', [1, -2])).tolist(), memoryview(array.array('d', [0.5])).tolist(), data)

# Searching, reversing and byte-swapping arrays; fromlist takes all of the list or none of it.
a = array.array('h', [5, -1, 5, 300])
print(a.index(5), a.index(5, 1), a.index(300, -1), a.count(5), a.count(7), a.count(5.0))
a.remove(5)
a.reverse()
print(a, array.array('b').reverse())
a.byteswap()
print(a, array.array('d', [1.0]).tobytes() == (lambda d: (d.byteswap(), d.byteswap(), d.tobytes())[2])(
    array.array('d', [1.0])))
a.fromlist([1, 2])
print(a)
check("fromlist with a bad item", lambda: a.fromlist([3, 70000]))
check("fromlist of a tuple", lambda: a.fromlist((3,)))
print(a)
check("index of a missing item", lambda: a.index(99))
check("index past its stop", lambda: a.index(1, 0, 2))
check("remove of a missing item", lambda: a.remove(99))

# Views are one-dimensional and contiguous; a cast needs a byte format on one side and a whole
# number of items; a read-only view refuses stores.
data = bytearray(b'abcdefgh')
v = memoryview(data)
print(v.ndim, v.shape, v.strides, v.suboffsets, v.contiguous, v.c_contiguous, v.f_contiguous)
h = v.cast('H')
print(h.shape, h.strides, h[1:3].shape, h.cast('B').tolist() == v.tolist(), v.cast('b', [8]).shape)
h[0] = 0x4142
v[7] = 0x5a
print(data, memoryview(array.array('i', [1, 2])).cast('B').nbytes)
check("cast to a part item", lambda: v[:3].cast('H'))
check("cast between wide formats", lambda: h.cast('I'))
check("cast to an unknown format", lambda: v.cast('w'))
check("cast with a wrong shape", lambda: v.cast('B', [7]))
ro = v.toreadonly()
print(ro.readonly, v.readonly, ro.tolist() == v.tolist(), memoryview(b'ab').readonly)


def store(view, at, value):
    view[at] = value


check("store into a read-only view", lambda: store(ro, 0, 1))
check("store into bytes", lambda: store(memoryview(b'ab'), 0, 1))
check("slice store into bytes", lambda: store(memoryview(b'ab'), slice(0, 1), b'x'))
print(repr(v).startswith('<memory at 0x'), v.release(), repr(v).startswith('<released memory at 0x'))
check("layout of a released view", lambda: v.shape)

# Membership: a bytearray holds byte values and runs of bytes; arrays and views hold numbers.
data = bytearray(b'abc')
for x in [97, 100, True, b'bc', bytearray(b'ca'), memoryview(b'ab'), b'', 256, -1, 'a', 97.0, None]:
    check("in a bytearray: %s" % type(x).__name__, lambda: x in data)
numbers = array.array('i', [1, 2, 3])
for x in [2, 2.0, 4, 'x', b'\x01', None]:
    check("in an array: %r" % x, lambda: x in numbers)
print(1 in memoryview(b'\x01\x02'), b'\x01' in memoryview(b'\x01'), 2.5 in array.array('f', [2.5]))

# Arrays to and from files: fromfile keeps what came before it reports a short read.
import io

stream = io.BytesIO()
array.array('h', [1, 2, 3]).tofile(stream)
stream.seek(0)
got = array.array('h')
got.fromfile(stream, 2)
check("short read", lambda: got.fromfile(stream, 5))
print(stream.getvalue(), got)
check("negative count", lambda: got.fromfile(stream, -1))
check("part of an item", lambda: array.array('h').fromfile(io.BytesIO(b'\x01\x02\x03'), 2))
check("text stream", lambda: array.array('h').fromfile(io.StringIO('ab'), 1))
with open('items.bin', 'wb') as f:
    array.array('i', [7, -8]).tofile(f)
with open('items.bin', 'rb') as f:
    got = array.array('i')
    got.fromfile(f, 2)
print(got)
