# Tracebacks of precompiled code name the source file, the lines and the functions.


def inner(x):
    return 10 // x


def outer(x):
    values = [1, 2]
    return inner(x) + values[0]


print(outer(2))
try:
    outer(0)
except ZeroDivisionError as e:
    print("caught", type(e).__name__)


def gen():
    yield 1
    raise KeyError("from a generator")


for v in gen():
    print(v)
