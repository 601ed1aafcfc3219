#!/usr/bin/env python3
"""Token streams of ketch-dump --tokens against CPython's tokenize, over snippets in the
shared subset: kinds, lines, names, numbers by value and strings decoded and joined. Columns
are not compared, since tabs expand differently."""
import ast
import io
import sys
import tokenize

from dumptool import Dump, unescape

SNIPPETS = [
    "x = 1\n",
    "x=1;y=2\n",
    "if a:\n    b\nelif c:\n    d\nelse:\n    e\n",
    "def f(a, b=2, *c, d, **e):\n    return a + b\n",
    "class C(B):\n    def m(self):\n        pass\n\n\nx = C()\n",
    "while x:\n  if y:\n    break\n  continue\n",
    "for i in range(10):\n\tprint(i)\n",
    "x = (1,\n     2,\n     3)\n",
    "x = [\n  1, 2,\n]\ny = {\n 'a': 1}\n",
    "x = 1 + \\\n    2\n",
    "# only a comment\nx = 1  # trailing\n\n\n# more\n",
    "a <<= b >>= c **= d //= e @= f\n",
    "x = a if b else c\n",
    "x = lambda a, *b, **c: (a, b, c)\n",
    "f(*args, **kwargs)\n",
    "x = ...\n",
    "a != b <= c >= d == e < f > g\n",
    "x = ~a | b & c ^ d\n",
    "print(x, end='')\n",
    "x = 0x1F + 0o17 + 0b101 + 1_000 + 0\n",
    "x = 1.5 + .5 + 1. + 1e10 + 1E-3 + 2.5e+3\n",
    "x = 3j + 1.5j\n",
    "s = 'abc' \"def\"\n",
    "s = '''multi\nline''' + 'x'\n",
    "s = 'esc \\n \\t \\\\ \\' \\x41 \\101 \\u00e9 \\U0001F600'\n",
    "s = r'raw \\n \\d'\n",
    "b = b'bytes \\x00 \\xff'\n",
    "b = b'a' b'b'\n",
    "s = u'unicode'\n",
    "x = 'a' 'b'  # joined\n",
    "try:\n    pass\nexcept E as e:\n    raise X from e\nfinally:\n    pass\n",
    "with a as b, c:\n    pass\n",
    "async def f():\n    await g()\n    async for x in y:\n        pass\n",
    "x = [i for i in y if i]\n",
    "global a, b\n",
    "nonlocal_ = 1\n",
    "if (n := 10) > 5:\n    pass\n",
    "x = yield\n",
    "import a.b.c as d\nfrom . import e\nfrom ..f import (g, h)\n",
    "del a[1], b.c\n",
    "assert x, 'msg'\n",
    "x = caf\u00e9 = 1\n",
    "x = {\n    1: 2,\n\n    # comment in brackets\n    3: 4,\n}\n",
    "def f():\n    if x:\n        return 1\n    return 2\n",
    "if a:\n    if b:\n        c\nd\n",
    "x = 'tab\\there'\n",
    "x = a[1:2, ::3]\n",
    "x = -1\ny = +2\n",
    "x = True and False or None\n",
    "@dec\n@dec2(1)\ndef f(): pass\n",
]


def ours(dump, src):
    toks = []
    for line in dump.run("--tokens", src).splitlines():
        pos, rest = line.split(" ", 1)
        lineno = int(pos.split(":")[0])
        parts = rest.split(" ", 1)
        kind, text = parts[0], parts[1] if len(parts) > 1 else ""
        if kind == "KEYWORD":
            toks.append((lineno, "NAME", text))
        elif kind == "OP":
            toks.append((lineno, "OP", text))
        elif kind == "NAME":
            toks.append((lineno, "NAME", unescape(text).decode("utf-8")))
        elif kind in ("INTEGER", "FLOAT_OR_IMAG"):
            toks.append((lineno, "NUMBER", ast.literal_eval(text)))
        elif kind == "STRING":
            toks.append((lineno, "STRING", unescape(text).decode("utf-8", errors="surrogatepass")))
        elif kind == "BYTES":
            toks.append((lineno, "BYTES", unescape(text)))
        elif kind == "ELLIPSIS":
            toks.append((lineno, "OP", "..."))
        elif kind in ("NEWLINE", "INDENT", "DEDENT", "END"):
            toks.append((lineno, kind, ""))
        else:
            toks.append((lineno, kind, text))
    return toks


def cpython(src):
    toks = []
    for t in tokenize.generate_tokens(io.StringIO(src).readline):
        kind = tokenize.tok_name[t.type]
        if kind in ("NL", "COMMENT", "ENCODING"):
            continue
        if kind == "ENDMARKER":
            toks.append((t.start[0], "END", ""))
        elif kind == "STRING":
            value = ast.literal_eval(t.string)
            kind = "BYTES" if isinstance(value, bytes) else "STRING"
            if toks and toks[-1][1] == kind and toks[-1][3]:
                # Adjacent literals of one kind are one token.
                toks[-1] = (toks[-1][0], kind, toks[-1][2] + value, True)
                continue
            toks.append((t.start[0], kind, value, True))
        elif kind == "NUMBER":
            toks.append((t.start[0], "NUMBER", ast.literal_eval(t.string)))
        elif kind in ("NEWLINE", "INDENT", "DEDENT"):
            toks.append((t.start[0], kind, ""))
        else:
            toks.append((t.start[0], kind, t.string))
    out = []
    for t in toks:
        out.append(t[:3])
    return out


def normalise(toks, leading_newlines):
    """END is left out (tokenize places ENDMARKER differently). Our lexer starts a source that
    begins with blank or comment lines with a NEWLINE, where tokenize has only NL tokens."""
    out = [(line, kind, value) for line, kind, value in toks if kind != "END"]
    while leading_newlines and out and out[0][1] == "NEWLINE":
        out.pop(0)
    return out


def main():
    dump = Dump(sys.argv[1])
    failures = 0
    for src in SNIPPETS:
        a, b = normalise(ours(dump, src), True), normalise(cpython(src), False)
        if a != b:
            failures += 1
            print("MISMATCH for %r" % src)
            for x, y in zip(a + [None] * (len(b) - len(a)), b + [None] * (len(a) - len(b))):
                print("  %-40r %s %r" % (x, "  " if x == y else "!=", y))
    print("%d snippets, %d mismatches" % (len(SNIPPETS), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
