# Tracebacks as the traceback module and an uncaught exception show them, sys.exc_info, and
# traceback objects. Lines that raise are whole statements or calls: CPython 3.11 also marks
# the failing part of other lines, which the dialect leaves out.
import sys
import traceback


def fail(kind, text):
    raise kind(text)


def wrapped():
    try:
        fail(KeyError, "inner")
    except KeyError as e:
        raise ValueError("outer") from e


def show(pieces):
    for piece in pieces:
        print(repr(piece))


try:
    wrapped()
except ValueError as e:
    e.add_note("first note\nsecond line")
    show(traceback.format_exception(e))
    show(traceback.format_exception(e, limit=1))
    show(traceback.format_exception(e, limit=-1, chain=False))
    show(traceback.format_exception(e, limit=0))
    show(traceback.format_exception(type(e), e, e.__traceback__))
    show(traceback.format_exception(type(e), e, None))
    show(traceback.format_exception_only(e))
    print(traceback.format_exc() == "".join(traceback.format_exception(e)))
    traceback.print_exc(file=sys.stdout)
    traceback.print_exception(e, limit=1, chain=False, file=sys.stdout)
print(repr(traceback.format_exc()))


# Implicit context, a handler that raises, and suppressed context.
def during():
    try:
        fail(IndexError, "first")
    except IndexError:
        fail(TypeError, "second")


def suppressed():
    try:
        fail(IndexError, "hidden")
    except IndexError:
        raise RuntimeError("shown") from None


for f in (during, suppressed):
    try:
        f()
    except Exception as e:
        show(traceback.format_exception(e))


# Deep recursion collapses repeated frames.
def countdown(n):
    if n == 0:
        raise ArithmeticError("bottom")
    countdown(n - 1)


try:
    countdown(7)
except ArithmeticError as e:
    show(traceback.format_exception(e))


# What exception texts look like: empty messages, failing __str__, KeyError, OSError.
class BadStr(Exception):
    def __str__(self):
        raise RuntimeError("no text")


for exc in [ValueError(), ValueError(""), ValueError(1, 2), BadStr(), KeyError("k"), KeyError(),
            FileNotFoundError(2, "No such file or directory", "x.txt"), SystemExit(3)]:
    show(traceback.format_exception_only(exc))

# A SyntaxError shows its place.
try:
    compile("a = 1\nb = 2 3\n", "snippet.py", "exec")
except SyntaxError as e:
    show(traceback.format_exception_only(e))
    e.offset = None
    show(traceback.format_exception_only(e))
    e.lineno = None
    show(traceback.format_exception_only(e))

# sys.exc_info: the innermost handled exception of the running code and its callers.
print(sys.exc_info())


def look():
    kind, value, tb = sys.exc_info()
    return kind.__name__, str(value), tb is value.__traceback__


def reraise():
    raise


try:
    fail(LookupError, "outer")
except LookupError:
    print(look())
    try:
        fail(ZeroDivisionError, "nested")
    except ZeroDivisionError:
        print(look())
    print(look(), sys.exception().args)
    try:
        reraise()
    except LookupError as again:
        print("bare raise in a callee:", again)
print(sys.exc_info(), sys.exception())


def generator():
    try:
        yield 1
        fail(ValueError, "in generator")
    except ValueError:
        yield look()


gen = generator()
print(next(gen), next(gen), sys.exc_info()[0])

# Traceback objects: the outermost frame first, tb_next inwards.
try:
    wrapped()
except ValueError as e:
    tb = e.__traceback__
    while tb is not None:
        code = tb.tb_frame.f_code
        print(tb.tb_lineno, code.co_name, code.co_filename.endswith("tracebacks.py"), type(tb).__name__)
        tb = tb.tb_next
print(ValueError().__traceback__)

# format_tb and print_tb take the frames of a traceback object, limited as the others are.
try:
    wrapped()
except ValueError as e:
    tb = e.__traceback__
    for limit in (None, 1, -1, 0):
        show(traceback.format_tb(tb, limit))
    show(traceback.format_tb(tb.tb_next))
    traceback.print_tb(tb, limit=-1, file=sys.stdout)
print(traceback.format_tb(None))

# extract_tb gives records of (filename, lineno, name, line), also by attribute; format_list
# formats them, or any such 4-tuples, as format_tb does.
try:
    wrapped()
except ValueError as e:
    frames = traceback.extract_tb(e.__traceback__)
    print([(f.filename.endswith("tracebacks.py"), f.lineno, f.name, f.line) for f in frames])
    filename, lineno, name, line = frames[-1]
    print(lineno, name, line, frames[0][1], [f.name for f in traceback.extract_tb(e.__traceback__, -1)])
    print(traceback.format_list(frames) == traceback.format_tb(e.__traceback__))
print(traceback.format_list([("x.py", 3, "f", "  shown stripped  "), ("y.py", 4, "g", "")]), traceback.extract_tb(None))

# The running stack: the innermost frame last; a limit keeps the innermost frames (the outermost
# when negative).
def look_at_stack():
    show(traceback.format_stack())
    show(traceback.format_stack(limit=1))
    show(traceback.format_stack(limit=-1))
    print([(f.lineno, f.name, f.line) for f in traceback.extract_stack()])
    traceback.print_stack(file=sys.stdout)


def calls_look():
    look_at_stack()


calls_look()
print(list(map(lambda x: [f.name for f in traceback.extract_stack()], [1])))


def stack_in_generator():
    yield traceback.extract_stack()[-1].name


print(next(stack_in_generator()))

# An uncaught exception ends the program with CPython's report.
e = LookupError("unhandled")
e.add_note("a note")
try:
    fail(KeyError, "context")
except KeyError:
    raise e
