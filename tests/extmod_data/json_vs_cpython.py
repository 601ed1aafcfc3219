#!/usr/bin/env python3
"""json against CPython's json on seeded random documents: what ketch's dumps writes (with
each separator style) must read back in CPython as the same document; with the output options
(indent, sort_keys, default, ensure_ascii, ...) it must be CPython's text byte for byte, through
dumps and through dump; texts CPython's dumps writes (indented, ASCII-escaped or not) must load
in ketch as CPython loads them; malformed texts must raise ValueError in both, and misuse the
same exception as in CPython.

    json_vs_cpython.py KETCH
"""
import json
import random
import sys

import oracle

LOADS_PROGRAM = r'''
import json
def canon(o):
    if isinstance(o, dict):
        return '{' + ','.join(repr(k) + ':' + canon(v) for k, v in sorted(o.items())) + '}'
    if isinstance(o, list):
        return '[' + ','.join(canon(v) for v in o) + ']'
    return repr(o)
for text in TEXTS:
    print(canon(json.loads(text)), canon(json.loads(text.encode())))
for text in BAD:
    try:
        print(repr(text), canon(json.loads(text)))
    except ValueError as e:
        print(repr(text), 'ValueError', isinstance(e, json.JSONDecodeError), str(e).split(':')[0])
'''

DUMPS_PROGRAM = r'''
import json
for doc in DOCS:
    print(json.dumps(doc))
    print(json.dumps(doc, separators=(',', ':')))
    print(json.dumps(doc, separators=(' , ', ' : ')))
'''

BAD = ["", " ", "[", "]", "[1,]", "[,1]", "{", '{"a"}', '{"a":}', '{"a":1,}', "{1:2}", "{'a':1}", '"abc', '"\\x"',
       '"\\u12"', '"\\u12g4"', '"a\tb"', "01", "-", "1.", ".5", "1e", "+1", "tru", "nulls", "[1] [2]", "1 2",
       "Infinity", "-Infinity", "[NaN]", "1E400", "-0", "0.0e+0", "123456789012345678901234567890",
       '{"a":1,"a":2}', "[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]", '"\\u00e9\\ud83d\\ude00"', "[1\n,\n2]"]


def random_doc(rng, depth=0, ascii_only=True):
    kind = rng.randrange(9 if depth < 4 else 6)
    if kind == 0:
        return None
    if kind == 1:
        return rng.random() < 0.5
    if kind == 2:
        return rng.choice([0, -1, 7, 2**30, -2**31, 2**40 + 3, rng.randint(-10**6, 10**6)])
    if kind == 3:
        return rng.randint(-8000, 8000) / 8
    if kind in (4, 5):
        alphabet = "ab \"\\\n\t\x01/" + ("" if ascii_only else "é€😀")
        return "".join(rng.choice(alphabet) for _ in range(rng.randrange(6)))
    if kind in (6, 7):
        return [random_doc(rng, depth + 1, ascii_only) for _ in range(rng.randrange(4))]
    return {"k%d" % i: random_doc(rng, depth + 1, ascii_only) for i in range(rng.randrange(4))}


# Documents for the output options are given as source, with dicts as OrderedDicts so that
# both interpreters iterate them alike, and with objects only a default function can write.
OPTIONS_PRELUDE = r'''
import io
import json
from collections import OrderedDict as OD

class Point:
    def __init__(self, x, y):
        self.x, self.y = x, y

def default(o):
    if isinstance(o, Point):
        return OD([("x", o.x), ("y", o.y)])
    if isinstance(o, (set, frozenset)):
        return sorted(o)
    if isinstance(o, bytes):
        return [o.decode(), Point(len(o), None)]
    raise TypeError("cannot write " + type(o).__name__)

class Sink:
    def __init__(self):
        self.parts = []
    def write(self, text):
        self.parts.append(text)

class Count(int):
    pass

class Label(str):
    pass

class Table(dict):
    pass
'''

OPTIONS_PROGRAM = r'''
for i, doc in enumerate(DOCS):
    for opts in OPTIONS:
        print(i, repr(json.dumps(doc, default=default, **opts)))
    if i % 8 == 0:
        opts = OPTIONS[i % len(OPTIONS)]
        stream, sink = io.StringIO(), Sink()
        json.dump(doc, stream, default=default, **opts)
        json.dump(doc, sink, default=default, **opts)
        print(i, 'dump', repr(stream.getvalue()), repr(''.join(sink.parts)))
for source, opts in EDGES:
    print(source, opts, repr(eval("json.dumps(" + source + ", " + opts + ")")))
'''

# Every option set names ensure_ascii: the board's default is False, CPython's True.
OPTIONS = [
    {"ensure_ascii": False},
    {"ensure_ascii": False, "indent": 2},
    {"ensure_ascii": False, "indent": 0},
    {"ensure_ascii": False, "indent": -3},
    {"ensure_ascii": False, "indent": "\t", "sort_keys": True},
    {"ensure_ascii": False, "indent": "", "separators": (";", "=")},
    {"ensure_ascii": False, "separators": (",", ":"), "sort_keys": True},
    {"ensure_ascii": False, "separators": (" , ", " : ")},
    {"ensure_ascii": True},
    {"ensure_ascii": True, "indent": 1, "sort_keys": True},
]

# Fixed cases for what random documents rarely meet: non-finite numbers allowed, keys skipped,
# empty containers, subclasses of the JSON types, escapes beyond the BMP.
EDGES = [
    ("[float('inf'), float('-inf'), float('nan')]", "allow_nan=True"),
    ("{float('inf'): 1, float('-inf'): 2}", "allow_nan=True, sort_keys=True"),
    ("OD([(2, 'a'), ((1, 2), 'skipped'), ('b', None), (frozenset(), 0)])", "skipkeys=True"),
    ("OD([((1, 2), 'only')])", "skipkeys=True, indent=2"),
    ("OD([((1, 2), 'only')])", "skipkeys=True"),
    ("[[], {}, [[]], [{}], ()]", "indent=2"),
    ("[[], {}, [[]], [{}], ()]", "indent=2, separators=(',', ':')"),
    ("(1, (2, 3))", "indent=True"),
    ("[Count(3), Label('x\\n'), Table(a=Count(-1)), {Count(2): Label('k')}]", "sort_keys=True"),
    ("'\\U0001f600\\u2028\\x7f\\x1f\\b\\f'", "ensure_ascii=True"),
    ("'\\U0001f600\\u2028\\x7f\\x1f\\b\\f'", "ensure_ascii=False"),
    ("[2**100, -2**70, 0.5, -0.0]", "indent=1"),
    ("OD([(True, 1), (None, 2), (7, 3), (2.5, 4), ('s', 5)])", "indent=1"),
    ("{'b': [Point(1, 2)], 'a': {3, 1}}", "default=default, sort_keys=True, indent=2"),
]

# Misuse: each expression must raise the same exception as in CPython (RecursionError counts
# as the RuntimeError it derives from) or succeed in both.
ERRORS_PROGRAM = r'''
import json

class Opaque:
    pass

def kind(e):
    for t in (ValueError, TypeError, RuntimeError, OverflowError, AttributeError):
        if isinstance(e, t):
            return t.__name__
    return type(e).__name__

looped = []
looped.append(looped)
looped_dict = {}
looped_dict["self"] = [looped_dict]
deep = []
for _ in range(5000):
    deep = [deep]
for source in ERRORS:
    try:
        eval(source)
        print(source, "no error")
    except Exception as e:
        print(source, kind(e))
'''

ERRORS = [
    "json.dumps(Opaque())",
    "json.dumps({1, 2})",
    "json.dumps(b'raw', indent=2)",
    "json.dumps({(1, 2): 'tuple key'})",
    "json.dumps([{(1, 2): 'x'}], indent=2)",
    "json.dumps({1: 'a', 'b': 2}, sort_keys=True)",
    "json.dumps({None: 1, 'b': 2}, sort_keys=True, indent=1)",
    "json.dumps([1.5, float('inf')], allow_nan=False)",
    "json.dumps({float('nan'): 1}, allow_nan=False, indent=1)",
    "json.dumps(looped)",
    "json.dumps(looped_dict, indent=1)",
    "json.dumps(looped, check_circular=False)",
    "json.dumps(Opaque(), default=lambda o: o)",
    "json.dumps([Opaque()], default=lambda o: [o])",
    "json.dumps(Opaque(), default=lambda o: Opaque())",
    "json.dumps(Opaque(), default=len)",
    "json.dumps(deep)",
    "json.dumps(deep, indent=2)",
    "json.loads('[' * 5000 + ']' * 5000)",
    "json.loads('{\"a\":' * 5000 + '1' + '}' * 5000)",
    "json.dumps(1, indent=2.5)",
    "json.dumps([1], indent=10**30)",
    "json.dumps(1, separators=(',',))",
    "json.dumps(1, separators=(',', ':', ' '))",
    "json.dumps(1, separators=(1, 2))",
    "json.dumps({'a': 1}, indent=2, separators=(',', b':'))",
    "json.dumps(1, 2)",
    "json.dumps(1, sort_key=True)",
    "json.dump(1, None)",
]


def value_source(rng, depth=0):
    """Python source of a random value for the output options (dict keys of one family per dict,
    so that every dict can be sorted)."""
    kind = rng.randrange(12 if depth < 4 else 7)
    if kind == 0:
        return rng.choice(["None", "True", "False"])
    if kind == 1:
        return repr(rng.choice([0, -1, 7, 2**30, -2**31, 2**40 + 3, rng.randint(-10**6, 10**6)]))
    if kind == 2:
        return repr(rng.randint(-8000, 8000) / 8)
    if kind in (3, 4, 5):
        alphabet = "ab \"\\\n\t\x01\b\f\x7f/é€\u2028😀"
        return repr("".join(rng.choice(alphabet) for _ in range(rng.randrange(6))))
    if kind == 6:
        return rng.choice(["Point(1, -2.5)", "{3, 1, 2}", "b'raw'", "frozenset()"])
    if kind in (7, 8):
        items = ", ".join(value_source(rng, depth + 1) for _ in range(rng.randrange(4)))
        return "[" + items + "]" if rng.random() < 0.8 else "(" + items + ("," if items else "") + ")"
    n = rng.randrange(4)
    if rng.random() < 0.7:
        keys = rng.sample(["k", "a b", "é", "\n", "z9", ""], n)
    else:
        keys = rng.sample([2, -3, 1.5, 40, 2**33, True], n)
    return "OD([" + ", ".join(f"({k!r}, {value_source(rng, depth + 1)})" for k in keys) + "])"


def check_options(ketch, rng):
    docs = ",\n    ".join(value_source(rng) for _ in range(200))
    data = f"DOCS = [\n    {docs}]\nOPTIONS = {OPTIONS!r}\nEDGES = {EDGES!r}\n"
    return oracle.compare(ketch, OPTIONS_PRELUDE + data + OPTIONS_PROGRAM, "options")


def check_dumps(ketch, docs):
    status, out, err = oracle.run(ketch, f"DOCS = {docs!r}\n" + DUMPS_PROGRAM)
    if status != 0:
        print("dumps: ketch failed:", err[-2000:])
        return 1
    lines = out.splitlines()
    bad = 0
    for i, doc in enumerate(docs):
        for line in lines[3 * i:3 * i + 3]:
            if json.loads(line) != doc:
                bad += 1
                if bad <= 10:
                    print(f"dumps: {line!r} does not read back as {doc!r}")
    if len(lines) != 3 * len(docs):
        print(f"dumps: {len(lines)} lines for {len(docs)} documents")
        bad += 1
    print(f"dumps: {len(lines)} texts read back, {bad} wrong")
    return 1 if bad else 0


def main():
    ketch = sys.argv[1]
    rng = random.Random(1414)
    docs = [random_doc(rng) for _ in range(300)]
    texts = []
    for _ in range(300):
        doc = random_doc(rng, ascii_only=False)
        style = rng.randrange(4)
        if style == 0:
            texts.append(json.dumps(doc))
        elif style == 1:
            texts.append(json.dumps(doc, ensure_ascii=False))
        elif style == 2:
            texts.append(json.dumps(doc, indent=rng.choice([0, 2, "\t"])))
        else:
            texts.append(json.dumps(doc, separators=(",", ":"), ensure_ascii=False))
    status = check_dumps(ketch, docs)
    status |= oracle.compare(ketch, f"TEXTS = {texts!r}\nBAD = {BAD!r}\n" + LOADS_PROGRAM, "loads")
    status |= check_options(ketch, rng)
    status |= oracle.compare(ketch, f"ERRORS = {ERRORS!r}\n" + ERRORS_PROGRAM, "errors")
    return status


if __name__ == "__main__":
    sys.exit(main())
