# array, bytearray and memoryview: typecodes, growth, slices, comparisons by value and views
# that write through to the array they view.
from array import array


def check(label, f):
    try:
        print(label, f())
    except Exception as e:
        print(label, "raises", type(e).__name__)


for code, values in [("b", [-128, 0, 127]), ("B", [0, 255]), ("h", [-32768, 32767]), ("H", [65535]),
                     ("i", [-2 ** 31, 2 ** 31 - 1]), ("I", [2 ** 32 - 1]), ("q", [-2 ** 63, 2 ** 63 - 1]),
                     ("Q", [2 ** 64 - 1, 0]), ("f", [1.5, -2.25]), ("d", [0.5, 1e10])]:
    a = array(code, values)
    a.append(values[0])
    print(code, a, list(a), len(a), a[0], a[-1], bytes(a) == bytes(memoryview(a)))
print(array("h", [1, 2]) + array("h", [3]), array("h", [1]) * 3, array("i"), array("b", b"\x01\xff"))
a = array("h", [1, 2, 3, 4])
a[1:3] = array("h", [7, 8, 9])
a.extend([10])
a.extend(array("h", [11]))
a += array("h", [12])
print(a, a[1:3], len(a), 9 in list(a))
del a[0:2]
print(a)
check("bad typecode", lambda: array("z"))
check("x typecode", lambda: array("x"))
check("out of range", lambda: array("B", [256]))
check("negative unsigned", lambda: array("H", [-1]))
check("float in int array", lambda: array("i", [1.5]))
check("uneven bytes", lambda: array("h", b"\x01"))

# Comparisons look at the values, whatever the item type.
print(array("H", [256]) < array("H", [1]), array("b", [-1]) == array("B", [255]), array("h", [1, 2]) == array("i", [1, 2]))
print(array("b", [-1]) < array("b", [1]), array("i", [5]) > array("i", [-5]), array("f", [0.5]) == array("d", [0.5]))
print(bytearray(b"a") == "a", "a" == bytearray(b"a"), array("B", [97]) == "a")
print(array("B", [1, 2]) == b"\x01\x02", bytearray(b"ab") < bytearray(b"b"), bytearray(b"ab") == b"ab")

m = memoryview(bytearray(8))
m[2:4] = b"\x07\x08"
print(list(m), bytes(m[1:4]), m[2])
ba = bytearray(b"hello")
v = memoryview(ba)
v[0] = 72
print(ba, bytes(v[1:]), len(v))
mv = memoryview(array("h", [1, 2, 3]))
print(list(mv), mv[1])
words = memoryview(bytearray(b"\x01\x00\x02\x00\xff\xff")).cast("H")
print(list(words), len(words), words[2], list(memoryview(array("i", [7, -1])).cast("B"))[:4])


class Buffer(bytearray):
    pass


buf = Buffer(b"xy")
buf.append(122)
print(bytes(buf), len(buf), bytes(memoryview(buf)[1:]), buf == b"xyz")

# bytearray has the bytes methods, also on a subclass; memoryview has hex.
b = bytearray(b"  Hello World  ")
print(b.strip(), b.find(b"World"), b.split(), b.upper(), b.hex(), bytearray.fromhex("41 42"), b.count(b"l"))
print(b.startswith(b"  H"), b.replace(b"l", b"L"), b.decode(), b.partition(b"o"), b.isspace(), b.lstrip().islower())
print(memoryview(b"ab").hex(), memoryview(bytearray(b"\x01\x02"))[1:].hex(), bytearray(b",").join([b"a", b"b"]))
x = Buffer(b"a,b")
print(x.split(b","), x.upper(), x.hex(), x.find(b"b"), x.rstrip(b"b"))
