# The built-in exception classes beyond the basic tree, OSError's subclasses by error number,
# and the attributes exceptions carry.

classes = [
    (ImportError, [ModuleNotFoundError]),
    (RuntimeError, [RecursionError, NotImplementedError]),
    (NameError, [UnboundLocalError]),
    (UnicodeError, [UnicodeDecodeError, UnicodeEncodeError, UnicodeTranslateError]),
    (ValueError, [UnicodeError]),
    (Warning, [UserWarning, DeprecationWarning, PendingDeprecationWarning, RuntimeWarning, SyntaxWarning, FutureWarning,
               ImportWarning, UnicodeWarning, BytesWarning, ResourceWarning]),
    (ConnectionError, [BrokenPipeError, ConnectionAbortedError, ConnectionRefusedError, ConnectionResetError]),
    (OSError, [ConnectionError, BlockingIOError, FileExistsError, FileNotFoundError, InterruptedError, IsADirectoryError,
               NotADirectoryError, PermissionError, TimeoutError]),
    (SyntaxError, [IndentationError]),
]
for base, subs in classes:
    print(base.__name__, [sub.__name__ for sub in subs if issubclass(sub, base) and sub is not base])
print(IOError is OSError, EnvironmentError is OSError, issubclass(Warning, Exception))

# OSError(errno, text) makes the class of that number; the number stays the board's errno.
for args in [(2, "gone"), (17, "there"), (1, "no"), (13, "denied"), (21, "dir"), (20, "not dir"), (11, "again"),
             (104, "reset"), (111, "refused"), (5, "io"), (1000, "other")]:
    e = OSError(*args)
    print(type(e).__name__, isinstance(e, OSError), e.errno, e.strerror, e.filename, str(e))
e = OSError(2, "No such file or directory", "a.txt")
print(type(e).__name__, e.filename, str(e), str(OSError(2, "x", "f", None, "g")))
print(type(FileNotFoundError(17, "x")).__name__, str(FileNotFoundError(5)), str(PermissionError()))
try:
    open("no-such-directory/file.txt")
except FileNotFoundError as e:
    print("open:", type(e).__name__, e.errno, e.strerror, e.filename)
    print(e)
try:
    open("no-such-directory/file.txt", "w")
except OSError as e:
    print("open for writing:", type(e).__name__, e.filename)

# SystemExit's code and ImportError's name, path and msg, given or left out.
print(SystemExit().code, SystemExit(3).code, SystemExit('bye').code, SystemExit(1, 2).code)
e = ImportError('m', name='nm', path='p')
print(e.name, e.path, e.msg, e.args, str(e), ImportError().msg, ImportError(1, 2).msg)


class LoaderFault(ImportError):
    pass


print(LoaderFault('m', name='q').name, ModuleNotFoundError('x', name='y').name)
for bad in (lambda: ImportError('m', nm=1), lambda: ValueError(name=1)):
    try:
        bad()
    except TypeError:
        print("TypeError")

# Raised by the runtime, with the attributes CPython gives them.
try:
    import no_such_module_anywhere
except ImportError as e:
    print(type(e).__name__, e, e.name, e.msg, e.path)


def reads_before_assigning():
    total = value
    value = 1
    return total


try:
    reads_before_assigning()
except NameError as e:
    print(type(e).__name__)
try:
    undefined_name
except NameError as e:
    print(type(e).__name__, e.name, e)
# Deleting a name that is not bound is a NameError too.
for deletes in ["del undefined_name", "class Body:\n    del undefined_name",
                "def f():\n    global undefined_name\n    del undefined_name\nf()"]:
    try:
        exec(deletes, {})
    except NameError as e:
        print(type(e).__name__, e.name, e)


class Plain:
    pass


import sys

for target in (Plain(), sys, Plain):
    try:
        target.missing
    except AttributeError as e:
        print(e.name, e.obj is target, e)
print(NameError("made").name, AttributeError("made").name, AttributeError("made").obj)

# Notes, added attributes and with_traceback.
e = ValueError("v")
print(hasattr(e, "__notes__"))
e.add_note("first")
e.add_note("second")
print(e.__notes__)
e.extra = 5
print(e.extra)
del e.extra
print(hasattr(e, "extra"))
for bad in (lambda: e.add_note(3), lambda: delattr(e, "missing")):
    try:
        bad()
    except (TypeError, AttributeError) as err:
        print(type(err).__name__)
try:
    raise KeyError("k")
except KeyError as caught:
    tb = caught.__traceback__
print(ValueError("w").with_traceback(tb).__traceback__ is tb, ValueError("w").with_traceback(None).__traceback__)


class Custom(Exception):
    pass


c = Custom("c")
c.add_note("on a subclass")
print(c.__notes__, str(c))

# SyntaxError and the Unicode errors take their fields from their arguments.
s = SyntaxError("bad", ("/some/dir/prog.py", 3, 4, "text line\n"))
print(str(s), s.msg, s.filename, s.lineno, s.offset, repr(s.text), s.end_lineno, s.end_offset)
print(repr(str(SyntaxError())), str(SyntaxError("only")), str(SyntaxError("m", ("f.py", None, 1, "t"))))
try:
    compile("x = 1\ny = 1 2\n", "<src>", "exec")
except SyntaxError as e:
    print(type(e).__name__, e.filename, e.lineno, e.offset, repr(e.text))
for u in [UnicodeDecodeError("utf-8", b"\xff", 0, 1, "invalid start byte"),
          UnicodeDecodeError("utf-8", b"ab\xfe\xff", 2, 4, "bad"),
          UnicodeEncodeError("ascii", "\xe9", 0, 1, "ordinal not in range(128)"),
          UnicodeEncodeError("ascii", "a\u1234", 1, 2, "x"), UnicodeEncodeError("ascii", "abc", 0, 3, "x"),
          UnicodeTranslateError("\xe9ab", 0, 1, "x")]:
    print(type(u).__name__, str(u), u.start, u.end, u.reason)
# Decoding and encoding fail with the place and reason CPython's strict codecs give.
for data in [b"\xff", b"a\x80", b"\xc0\x80", b"\xc2", b"ab\xe2\x82", b"\xe2(\xa1", b"\xed\xa0\x80", b"\xf0\x80",
             b"\xf4\x90\x80\x80", b"\xf5", b"\xf0\x90\x80(", bytearray(b"ok\xf0\x90\x80")]:
    try:
        data.decode()
    except UnicodeDecodeError as e:
        print(e.start, e.end, e.object, e)
for data, call in [(b"a\x80b", lambda: b"a\x80b".decode("ascii")), ("a\xe9\xe9", lambda: "a\xe9\xe9".encode("ascii")),
                   ("x\u20acy\xe9", lambda: bytes("x\u20acy\xe9", "ascii"))]:
    try:
        call()
    except UnicodeError as e:
        print(type(e).__name__, e.encoding, e.start, e.end, e.object == data, e)
with open("bad.txt", "wb") as f:
    f.write(b"caf\xe9")
try:
    with open("bad.txt") as f:
        f.read()
except UnicodeDecodeError as e:
    print("text file:", e.encoding, e.reason)
print(b"\xe2\x82\xac\xf0\x9f\x98\x80".decode(), bytearray(b"caf\xc3\xa9").decode("utf8"))
d = UnicodeDecodeError("utf-8", b"ab", 0, 1, "r")
print(d.encoding, d.object, d.args)
