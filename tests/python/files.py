# Files and in-memory streams through the stream methods: the open modes, reading all, by count
# and by line, iterating by lines, seek and tell, with blocks, and the errors of closed and
# missing files. Runs in a scratch directory of its own; checked against CPython. (Text writes
# return a count of bytes here and CPython counts characters, so written text is ASCII; the
# error classes are reduced to OSError, the only one this system has for them.)
import io


def attempt(label, thunk):
    try:
        print(label, repr(thunk()))
    except OSError as e:
        print(label, "OSError", e.errno)
    except Exception as e:
        print(label, type(e).__name__)


with open("notes.txt", "w") as f:
    print(f.write("first line\n"), f.write("second e\n"), f.write("third"), f.write("é") > 0)
with open("notes.txt") as f:
    print(repr(f.read()))
with open("notes.txt") as f:
    print(repr(f.read(5)), repr(f.readline()), repr(f.readline()), repr(f.readline()), repr(f.readline()))
with open("notes.txt") as f:
    print([line for line in f])
with open("notes.txt") as f:
    print(f.readlines())
with open("notes.txt", "rb") as f:
    data = f.read()
    print(data, type(data).__name__, f.seek(0), f.read(3), f.tell(), f.seek(-2, 2), f.read())
with open("notes.txt", "a") as f:
    f.write("\nappended")
with open("notes.txt") as f:
    print(f.read().splitlines()[-1])

with open("blob.bin", "wb") as f:
    f.write(bytes(range(8)))
    f.write(bytearray(b"\xff\xfe"))
with open("blob.bin", "r+b") as f:
    f.seek(2)
    f.write(b"AB")
    f.seek(0)
    buf = bytearray(4)
    print(f.readinto(buf), buf, f.read())

f = open("notes.txt")
f.close()
try:
    f.read()
except (OSError, ValueError):
    print("read after close refused")
attempt("missing file", lambda: open("no_such_file.txt"))
attempt("bad mode", lambda: open("notes.txt", "rw"))
with open("x.txt", "x") as f:
    f.write("new")
attempt("exclusive again", lambda: open("x.txt", "x"))

s = io.StringIO("one\ntwo\n")
print(s.readline(), s.read(), repr(s.read()), s.tell(), s.seek(0), list(s))
s = io.StringIO()
s.write("hello")
s.seek(1)
s.write("a")
print(s.getvalue(), s.tell())
b = io.BytesIO(b"abc")
b.seek(5)
b.write(b"z")
print(b.getvalue())
with io.StringIO("x") as s:
    pass
attempt("StringIO closed", lambda: s.read())
