#!/usr/bin/env python3
"""Accept or reject, and the exception class, of ketch-dump --check against CPython's
compile() over tables of snippets. The dialect's deliberate differences are kept out of the
tables (see DIFFERENT for the ones checked to differ as documented)."""
import sys
import warnings

from dumptool import Dump

# Accepted by both.
ACCEPT = [
    "x = 1\n", "x, y = 1, 2\n", "x = y = z = 0\n", "a, *b = c\n", "*a, b = c\n", "[a, b] = c\n", "(a, b) = c\n",
    "a[1] = 2\n", "a.b = 2\n", "a[1:2] = b\n", "x += 1\n", "a.b -= 1\n", "a[i] **= 2\n", "del a, b[1], c.d\n",
    "del (a, b)\n", "del [a]\n", "x: int = 1\n", "x: int\n", "def f():\n    x: int\n",
    "def f(a, b=1, *c, d, e=2, **f): pass\n", "def f(*, a): pass\n", "def f(a): pass\n",
    "lambda: 0\n", "lambda a, b=1, *c, **d: a\n", "f(a, *c, b=1, **d)\n", "f(*a, *b, **c, **d)\n",
    "f(x for x in y)\n", "x = '\\N{EM DASH}' f'\\N{LEFT CURLY BRACKET}{1}'\ny = b'\\N{x}'\n", "f(a=1, **b)\n", "f(a=1, *b)\n", "f(a, b=1, *c, **d)\n", "f(**a, b=1)\n",
    "class C: pass\n", "class C(A, B, metaclass=M): pass\n", "class C:\n    def m(self):\n        super().m()\n",
    "@d\ndef f(): pass\n", "@d.e(1)\nclass C: pass\n",
    "if a:\n    pass\nelif b:\n    pass\nelse:\n    pass\n", "while a:\n    break\nelse:\n    pass\n",
    "for a in b:\n    continue\nelse:\n    pass\n", "for a, b in c: pass\n", "for i in range(10): pass\n",
    "try:\n    pass\nexcept:\n    pass\n", "try:\n    pass\nexcept E as e:\n    pass\nelse:\n    pass\nfinally:\n    pass\n",
    "try:\n    pass\nfinally:\n    pass\n", "try:\n    pass\nexcept (A, B):\n    pass\n",
    "with a: pass\n", "with a as b, c as d: pass\n", "with a as (b, c): pass\n",
    "def g():\n    yield\n", "def g():\n    yield 1\n", "def g():\n    x = yield from y\n",
    "async def f():\n    await x\n", "async def f():\n    async for a in b: pass\n",
    "async def f():\n    async with a as b: pass\n", "pass\n",
    "import a\n", "import a.b.c\n", "import a.b as c\n", "from a import b\n", "from a import (b, c,)\n",
    "from . import a\n", "from .. import a\n", "from ...a import b\n", "from a import *\n",
    "global x\n", "def f():\n    global x\n    x = 1\n", "def f():\n    x = 1\n    def g():\n        nonlocal x\n        x = 2\n",
    "assert x\n", "assert x, 'm'\n", "raise\n", "raise E\n", "raise E from F\n", "pass\n", "\n", "",
    "x = [1, 2, 3]\n", "x = {1: 2, 3: 4}\n", "x = {1, 2}\n", "x = {}\n", "x = ()\n", "x = (1,)\n",
    "x = [i for i in y]\n", "x = {i: j for i, j in y}\n", "x = {i for i in y if i}\n",
    "x = [i for i in a for j in b if c]\n", "x = (i for i in y)\n",
    "x = a if b else c\n", "x = not a\n", "x = a and b or c\n", "x = a < b < c\n", "x = a not in b\n",
    "x = a is not b\n", "x = -a + +b - ~c\n", "x = a ** -b\n", "x = a @ b\n", "x = a // b % c\n",
    "x = a[1:2:3]\n", "x = a[::2]\n", "x = a[:, 1]\n", "x = a[...]\n", "x = a.b.c(d)[e]\n",
    "x = 'a' 'b'\n", "x = b'a' b'b'\n", "x = f'{a}'\n", "x = f'{a!r:>10}'\n", "x = f'{a}{{b}}'\n",
    "x = r'\\d'\n", "x = '\\x41'\n", "x = 1_000\n", "x = 0x_1f\n", "x = 1e-5\n", "x = 1j\n", "x = 000\n",
    "if (n := 10) > 5: pass\n", "x = [y := 1, y]\n", "print(n := 1)\n",
    "def f(a):\n    return a\n", "def f():\n    return\n", "def f():\n    return 1, 2\n",
    "x = ...\n", "x = None\n", "x = True\n", "x = __debug__\n", "if True:\n    x = 1\n",
    "def f():\n    def g():\n        return x\n    x = 1\n    return g\n",
    "class C:\n    x = 1\n    def f(self):\n        return self.x\n",
    "x = [\n  1,\n  2,\n]\n", "x = 1 + \\\n  2\n", "if x:\n\tpass\n",
    "def f(a, b, c):\n    a, b = b, a\n", "pass\n",
    "for x in y:\n    try:\n        break\n    finally:\n        pass\n",
    "while 1:\n    with a:\n        continue\n",
    "def f(**kw): pass\n", "def f(*a, **kw): pass\n", "f()\n", "f(a)(b)(c)\n", "a.b.c = d.e.f\n",
    "def f(a, /): pass\n", "def f(a, b=1, /, c=2, *, d): pass\n", "lambda a, /, b: 0\n",
    "x = [*a]\n", "x = [*a, 1, *b]\n", "x = (*a, *b)\n", "x = *a, *b\n", "x = {*a, *b}\n", "x = {**a, 'b': 1, **c}\n",
    "def f():\n    return 0, *a\n", "def g():\n    yield 0, *a\n", "for x in *a, *b: pass\n",
    "x = f'{(y := 1)}'\n", "x = f'{(lambda: 1)()}'\n", "x = fr'\\{a}'\n", "x = f\"{'a:b'}\"\n",
]

# Rejected by both with the same class.
REJECT = [
    "x = \n", "x = (1\n", "def f(:\n", "if x\n", "x = 'abc\n", "x = '''abc\n", "1 = x\n", "f() = 1\n",
    "x + 1 = 2\n", "'a' = b\n", "None = 1\n", "del 1\n", "del f()\n", "(a, b) += 1\n", "a, b += 1\n",
    "*a = b\n", "a, *b, *c = d\n", "x = *a\n",
    "return\n", "def f():\n    return\nreturn 1\n", "break\n", "continue\n", "class C:\n    return\n",
    "for x in y:\n    def f():\n        break\n", "while x:\n    class C:\n        continue\n",
    "yield\n", "x = yield\n", "class C:\n    yield\n", "await x\n",
    "def f():\n    x = 1\n    global x\n", "def f(a, a): pass\n", "def f(a=1, b): pass\n",
    "def f(*a, *b): pass\n", "def f(**a, b): pass\n", "def f(**a, *b): pass\n", "lambda a, a: 0\n",
    "nonlocal x\n", "def f():\n    nonlocal x\n", "def f():\n    x = 1\n    nonlocal x\n",
    "def f():\n    from a import *\n", "f(a=1, b)\n", "f(**a, b)\n", "f(**a, *b)\n", "f(a.b=1)\n",
    "f(1=2)\n", "try:\n    pass\nexcept:\n    pass\nexcept E:\n    pass\n",
    "x = {1: 2, 3}\n", "x = {1, 2: 3}\n", "async def f():\n    yield from x\n",
    "  x = 1\n", "if x:\n    y\n  z\n", "x = f'{}'\n", "x = 0123\n", "x = 09\n",
    "x = 0b2\n", "x = 0x\n", "x = 1e\n", "x = 1.e\n", "x = $\n", "x = a ! b\n",
    "def f():\n    async with a: pass\n", "def f():\n    async for a in b: pass\n", "async with a: pass\n",
    "x = '\\x4'\n", "[x for x in y] = 1\n", "(x for x in y) = 1\n", "a.b := 1\n",
    "x = [i for i in]\n", "import\n", "from a import\n", "from . import *, a\n",
    "def f():\n  return\n    x\n", "x = (1, 2\ny = 3\n", "print 'x'\n", "exec 'x'\n",
    "def f(/, a): pass\n", "def f(a, /, /): pass\n", "def f(*, a, /): pass\n", "lambda /: 0\n",
    "x = '\\N{NO SUCH NAME}'\n", "x = '\\N'\n", "x = '\\N{}'\n", "x = f'{1}\\N{EM DASH'\n",
    "x = {**a for a in b}\n", "x = {*a: 1}\n", "x = {**a, 1}\n", "x = {1, **a}\n", "def f():\n    return *a\n",
]

# Deliberate differences of the dialect: CPython's verdict, then ours.
DIFFERENT = [
    ("x = 1if y else 2\n", "ok", "SyntaxError"),           # a number runs into a following name
    ("x = B'a'\n", "ok", "SyntaxError"),                    # upper-case prefixes are names
    ("x = 1__0\n", "SyntaxError", "ok"),                    # underscores anywhere in numbers
    ("x = b'\\777'\n", "ok", "SyntaxError"),               # byte escapes above 255
    ("if x:\npass\n", "IndentationError", "SyntaxError"),  # a missing block is a syntax error
    ("def f():\n    await x\n", "SyntaxError", "ok"),       # await in a plain def
]


def cpython_verdict(src):
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            compile(src, "<s>", "exec")
        return "ok"
    except SyntaxError as e:
        return type(e).__name__
    except ValueError as e:
        return type(e).__name__


def main():
    dump = Dump(sys.argv[1])
    failures = []
    for table, want_ok in ((ACCEPT, True), (REJECT, False)):
        for src in table:
            ours, theirs = dump.verdict(src), cpython_verdict(src)
            if (theirs == "ok") != want_ok:
                failures.append("table entry is wrong for CPython: %r gives %s" % (src, theirs))
            elif ours != theirs:
                failures.append("%r: ours %s, CPython %s" % (src, ours, theirs))
    for src, theirs_expected, ours_expected in DIFFERENT:
        ours, theirs = dump.verdict(src), cpython_verdict(src)
        if theirs != theirs_expected or ours != ours_expected:
            failures.append("dialect difference changed: %r: ours %s (expected %s), CPython %s (expected %s)" % (
                src, ours, ours_expected, theirs, theirs_expected))
    for f in failures:
        print(f)
    print("%d snippets, %d failures" % (len(ACCEPT) + len(REJECT) + len(DIFFERENT), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
