# The system modules as this firmware has them (DIALECT.md, "Built-in functions and system
# modules"); the expected output is this system's:
# - sys names the board and this firmware (implementation "lodestone", precompiled format 774,
#   version_info (3, 4, 0), platform "Zephyr", maxsize 2**31 - 1), usys is sys, and built-in
#   modules never appear in sys.modules;
# - errno has the board's numbers (ETIMEDOUT 116, not the desktop's 110) and errorcode;
# - gc reports the heap with mem_free and mem_alloc;
# - sys.print_exception writes the board's own report;
# - sys.exit's code travels in SystemExit;
# - float_info describes the board's floats (single precision, 22 bits of mantissa), int_info its
#   16-bit big-integer digits without a length limit for their text, flags a program without a
#   command line; getsizeof gives heap bytes (4 for a value held in its word).
import __future__
import __main__
import errno
import gc
import io
import ketch
import sys
import traceback
import usys

print(sys.implementation.name, sys.implementation._kty, sys.implementation.version[3] == "")
print(sys.implementation._machine, type(sys.implementation.version[0]).__name__)
print(sys.version_info, sys.version_info >= (3, 4), sys.platform, sys.byteorder)
print(sys.maxsize, type(sys.maxsize).__name__, sys.maxsize + 1, sys.maxsize == 2**31 - 1)
print(sys.version.startswith("3.4.0; Lodestone "), usys is sys, type(sys.argv).__name__)
print(sys.stdout, sys.stderr, sys.stdin)
print(sys.float_info)
print(sys.int_info)
print(sys.flags)
print(sys.getsizeof(1), sys.getsizeof(None), sys.getsizeof(1.5), sys.getsizeof([]) >= 16, sys.getrecursionlimit())
print("sys" in sys.modules, "__main__" in sys.modules, __main__.__name__, __main__.sys is sys)
sys.stdout.write("written\n")
print(sys.stdout.write("n"), file=sys.stderr)

saved = sys.path
sys.path = ["first"]
print(sys.path)
sys.path.append("second")
print(sys.path)
sys.path = saved

for code in ((), (3,), ("reason",), (None,)):
    try:
        sys.exit(*code)
    except SystemExit as e:
        print("exit", e.args)

print(errno.EPERM, errno.ENOENT, errno.EIO, errno.EAGAIN, errno.EINVAL, errno.ETIMEDOUT, errno.ENOTCONN)
print(errno.ENOTDIR, errno.EMFILE, errno.EBUSY, errno.errorcode[errno.ENOENT], errno.errorcode[116])
print(sorted(errno.errorcode.items()))
print(all(getattr(errno, name) == number for number, name in errno.errorcode.items()))
print(str(OSError(errno.EBADF)), str(OSError(errno.ETIMEDOUT)))

print(gc.isenabled(), gc.disable(), gc.isenabled(), gc.enable(), gc.isenabled())
before = gc.mem_free()
junk = [bytearray(1000) for _ in range(20)]
print(gc.mem_free() < before, gc.mem_alloc() > 20000, gc.collect())

print(ketch.const(7), ketch.const("x"), __future__.annotations)
print(io.StringIO("a\nb").read(), io.BytesIO(b"xy").read(), io.open is open)

try:
    raise ValueError("boom")
except ValueError as e:
    out = io.StringIO()
    sys.print_exception(e, out)
    lines = out.getvalue().splitlines()
    print(len(lines), lines[0], lines[-1])
    out = io.StringIO()
    sys.print_exception(ValueError(), out)
    print(repr(out.getvalue()))
