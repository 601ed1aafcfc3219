#!/usr/bin/env python3
"""Name kinds of ketch-dump --scopes against CPython's symtable, for every function-like scope
of a corpus of programs: each name is a parameter, a local, a cell (a local that an inner scope
captures), a free variable or a global. Scopes are matched by name and line."""
import sys
import symtable

from dumptool import Dump

PROGRAMS = [
    "def f(a, b):\n    c = a + b\n    return c + g\n",
    "def f():\n    x = 1\n    def g():\n        return x\n    return g\n",
    "def f():\n    x = 1\n    def g():\n        def h():\n            return x\n        return h\n    return g\n",
    "def f(x):\n    def g():\n        nonlocal x\n        x = 2\n    return g\n",
    "def f():\n    global y\n    y = 1\n    z = y\n",
    "def f(*args, **kwargs):\n    return args, kwargs\n",
    "def f(a, *, b, c=1):\n    return a, b, c\n",
    "def f(a):\n    return [i * a for i in range(3)]\n",
    "def f(a):\n    return {k: a for k in a}\n",
    "def f(a):\n    return (i for i in a if i)\n",
    "def f():\n    return lambda y: y + z\n",
    "def f(a):\n    g = lambda: a\n    return g\n",
    "def f():\n    x = 1\n    del x\n",
    "def f(items):\n    for i in items:\n        pass\n    return i\n",
    "def f():\n    try:\n        pass\n    except E as e:\n        pass\n",
    "def f():\n    with a as b:\n        pass\n",
    "def f():\n    import os\n    from sys import path as p\n    return os, p\n",
    "def f():\n    def g():\n        pass\n    class C:\n        pass\n    return g, C\n",
    "def f(a):\n    a += 1\n    b = [a for a in range(2)]\n    return a\n",
    "def outer():\n    v = 0\n    def mid():\n        def inner():\n            return v\n        return inner\n    return mid\n",
    "def f():\n    return [[j for j in range(i)] for i in range(3)]\n",
    "def f(x):\n    return [y for y in x if y > x]\n",
    "def f():\n    if (n := 10) > 5:\n        return n\n",
    "def f():\n    x = 1\n    return [x for _ in range(3)]\n",
    "def f(a, b=2, *c, d, e=5, **f):\n    return a\n",
    "class C:\n    def m(self, x):\n        return self, x\n",
    "x = 1\ndef f():\n    return x\n",
    "def f():\n    y = 1\n    def g(y):\n        return y\n    return g\n",
    "async def f(a):\n    return await a\n",
    "def gen():\n    x = yield\n    yield from x\n",
]


def symtable_scopes(src):
    """(name, line) -> [{identifier: kind}] for every function-like scope (several scopes can
    share a line)."""
    out = {}

    def walk(table):
        children = table.get_children()
        if table.get_type() == "function":
            frees_of_children = set()
            for c in children:
                frees_of_children.update(s.get_name() for s in c.get_symbols() if s.is_free())
            kinds = {}
            for s in table.get_symbols():
                name = "" if s.get_name() == ".0" else s.get_name()
                if s.is_parameter():
                    kinds[name] = "param"
                elif s.is_free():
                    kinds[name] = "free"
                elif s.is_local():
                    kinds[name] = "cell" if s.get_name() in frees_of_children else "local"
                else:
                    kinds[name] = "global"
            out.setdefault((table.get_name(), table.get_lineno()), []).append(kinds)
        for c in children:
            walk(c)

    walk(symtable.symtable(src, "<s>", "exec"))
    return out


OUR_NAMES = {"<lambda>": "lambda", "<listcomp>": "listcomp", "<dictcomp>": "dictcomp",
             "<setcomp>": "setcomp", "<genexpr>": "genexpr"}


def our_scopes(dump, src):
    out = {}
    current = None
    for line in dump.run("--scopes", src).splitlines():
        if line.startswith("scope "):
            parts = line.split()
            kind, name, lineno = parts[1], parts[2], int(parts[4])
            current = None
            if kind not in ("module", "class"):
                current = {}
                out.setdefault((OUR_NAMES.get(name, name), lineno), []).append(current)
        elif current is not None:
            # "  <name> <kind> [param] [slot]"; the hidden parameter of a comprehension has
            # an empty name.
            name, tail = line[2:].split(" ", 1)
            parts = tail.split()
            kind = "global" if parts[0].startswith("global") else parts[0]
            current[name] = "param" if "param" in parts else kind
    return out


def main():
    dump = Dump(sys.argv[1])
    failures = 0
    for src in PROGRAMS:
        theirs, ours = symtable_scopes(src), our_scopes(dump, src)
        # super() support and hidden names of the compiler are not the program's own names.
        for scopes in ours.values():
            for kinds in scopes:
                kinds.pop("__class__", None)
        canon = lambda d: {k: sorted(sorted(x.items()) for x in v) for k, v in d.items()}
        if canon(theirs) != canon(ours):
            failures += 1
            print("MISMATCH for %r\n  ours:    %r\n  CPython: %r" % (src, ours, theirs))
    print("%d programs, %d mismatches" % (len(PROGRAMS), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
