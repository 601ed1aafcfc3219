# What file objects and the in-memory streams report and refuse: name, mode and closed, writes
# of the wrong kind of data, writelines, readlines with a size hint, open's newline= on reading
# and writing (over a file holding every kind of line end, read whole, by count, by line and by
# iteration), and StringIO/BytesIO truncate. Runs in a scratch directory; checked against
# CPython (text positions are not compared: CPython's are opaque numbers).
import io

from helpers.outcome import error

# name, mode (a binary file's as CPython normalises it) and closed.
for i, mode in enumerate(["w", "wb", "w+b", "a", "ab", "r+", "rb", "rt", "x", "a+b", "r+b"]):
    name = "mode%d.txt" % i
    if mode[0] == "r":
        open(name, "w").close()
    f = open(name, mode)
    print("attributes", repr(mode), repr(f.mode), f.name, f.closed)
    f.close()
    print("closed", f.closed, f.mode, error(lambda: setattr(f, "name", "x")))

# Each kind of file takes only its own kind of data.
with open("data.bin", "wb") as f:
    print("binary writes", error(lambda: f.write("text")), f.write(b"ok"), f.write(bytearray(b"!")),
          f.write(memoryview(b"?")))
with open("data.txt", "w") as f:
    print("text writes", error(lambda: f.write(b"bytes")), error(lambda: f.write(5)), f.write("ok"))
    f.writelines(["a\n", "bb\n", "ccc\n"])
    f.writelines(line for line in ["d"])
    print("writelines refuses", error(lambda: f.writelines([b"x"])), error(lambda: f.writelines(5)))
with open("data.bin", "ab") as f:
    f.writelines([b"1\n", bytearray(b"2\n")])
    print("binary writelines refuses", error(lambda: f.writelines(["3"])))
with open("data.bin", "rb") as f:
    print("binary content", f.read())

# readlines(hint): lines until their total length passes the hint.
for hint in [-1, 0, 1, 2, 3, 4, 6, 7, 100, None]:
    with open("data.txt") as f:
        text_lines = f.readlines(hint)
    with open("data.bin", "rb") as f:
        binary_lines = f.readlines(hint)
    print("readlines", hint, text_lines, binary_lines)

# newline= when reading: a file with every kind of line end, one of them cut by the read size.
with open("ends.bin", "wb") as f:
    f.write(b"one\r\ntwo\rthree\nfour\r\r\nfive\r")
for newline in [None, "", "\n", "\r", "\r\n"]:
    with open("ends.bin", newline=newline) as f:
        lines = f.readlines()
    with open("ends.bin", newline=newline) as f:
        iterated = list(f)
    with open("ends.bin", newline=newline) as f:
        whole = f.read()
    with open("ends.bin", newline=newline) as f:
        pieces = [f.read(4) for _ in range(9)]
    with open("ends.bin", newline=newline) as f:
        limited = [f.readline(3) for _ in range(10)]
    print("read newline", repr(newline), lines, iterated == lines, repr(whole), pieces, limited)

# newline= when writing.
for newline in [None, "", "\n", "\r", "\r\n"]:
    with open("out.txt", "w", newline=newline) as f:
        f.write("a\nb\r\nc")
        f.writelines(["\n", "d\n"])
        print(repr(newline), "x\n" * 40, file=f)
    with open("out.txt", "rb") as f:
        print("write newline", repr(newline), f.read())
with open("ends.bin", "r+", newline="") as f:
    f.readline()
    f.seek(0)
    print("seek back", repr(f.readline()), repr(f.read()))
print("newline errors", error(lambda: open("ends.bin", newline="x")), error(lambda: open("ends.bin", newline=1)),
      error(lambda: open("ends.bin", "rb", newline="")), error(lambda: open("ends.bin", "wb", newline="\n")))

# StringIO and BytesIO.
s = io.StringIO("hello world")
s.seek(3)
print("StringIO truncate", s.truncate(), s.getvalue(), s.tell(), s.truncate(1), s.getvalue(), s.tell(), s.truncate(9))
s.write("!")
print("StringIO after truncate", repr(s.getvalue()))
b = io.BytesIO(b"abcdef")
print("BytesIO truncate", b.truncate(10), b.getvalue(), b.truncate(2), b.getvalue(), b.truncate(None), b.getvalue(),
      error(lambda: b.truncate(-1)))
b.write(b"XY")
print("BytesIO after truncate", b.getvalue(), b.tell())
borrowed = b"shared data"
b = io.BytesIO(borrowed)
b.truncate(6)
print("borrowed", b.getvalue(), borrowed)
print("in-memory writes", error(lambda: io.BytesIO().write("x")), error(lambda: io.StringIO().write(b"x")),
      error(lambda: io.StringIO().write(5)), io.BytesIO().write(bytearray(b"ab")), io.StringIO().write("abc"))
s = io.StringIO()
s.writelines(["a\n", "b\n", "c"])
s.seek(0)
print("StringIO lines", s.readlines(1), s.readlines())
s.seek(0)
print("StringIO hint", s.readlines(2), s.readlines(0))
b = io.BytesIO(b"1\n2\n3\n")
print("BytesIO lines", b.readlines(2), b.readlines())
b = io.BytesIO(b"1\n2\n3\n")
print("BytesIO hint", b.readlines(3), b.readlines(-5))
closed = io.StringIO("x")
closed.close()
print("closed in-memory", error(lambda: closed.truncate()), error(lambda: closed.write("y")))

# A closed in-memory stream refuses even writes of nothing (a StringIO still flushes); a bad
# whence or a negative position is a ValueError, and a StringIO moves from here or the end by 0 only.
for cls, data in ((io.StringIO, "abc"), (io.BytesIO, b"abc")):
    closed = cls(data)
    closed.close()
    print(cls.__name__, "closed", [error(lambda: call(closed)) for call in (
        lambda m: m.write(data[:0]), lambda m: m.writelines([]), lambda m: m.flush(), lambda m: m.seek(0))])
    m = cls(data)
    print(cls.__name__, "seek", [error(lambda: m.seek(*args)) for args in ((-1,), (1, -1), (1, 3), (1, 1), (-1, 2))],
          m.seek(0, 2), m.seek(0, 1), m.seek(5), m.tell())
print("initial values", repr(io.StringIO(None).getvalue()), io.BytesIO(None).getvalue(), error(lambda: io.StringIO(b"x")),
      error(lambda: io.StringIO(bytearray(b"x"))), error(lambda: io.BytesIO("x")))

# What a stream says it can do: memory streams everything but being a terminal, and nothing
# once closed; files what their mode allows.
for m in (io.StringIO(), io.BytesIO()):
    print(type(m).__name__, m.readable(), m.writable(), m.seekable(), m.isatty(), m.closed)
    m.close()
    print(type(m).__name__, m.closed, [error(f) for f in (m.readable, m.writable, m.seekable, m.isatty)])
for mode in ("w", "r", "a", "r+", "wb", "a+b"):
    with open("capabilities.txt", mode) as f:
        print("file", mode, f.readable(), f.writable(), f.seekable(), f.isatty())
print("closed is read-only", error(lambda: setattr(io.StringIO(), "closed", True)),
      error(lambda: setattr(io.BytesIO(), "closed", True)))
