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
