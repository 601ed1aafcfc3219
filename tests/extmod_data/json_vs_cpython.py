#!/usr/bin/env python3
"""json against CPython's json on seeded random documents: what ketch's dumps writes (with
each separator style) must read back in CPython as the same document; texts CPython's dumps
writes (indented, ASCII-escaped or not) must load in ketch as CPython loads them; malformed
texts must raise ValueError in both.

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
    return status


if __name__ == "__main__":
    sys.exit(main())
