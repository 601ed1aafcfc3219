#!/usr/bin/env python3
"""re against CPython's re: a table of hand-picked patterns and seeded random patterns over a
small alphabet, each run on a set of subjects through match, search, fullmatch, findall,
finditer, sub and split, plus patterns that must be refused.

    re_vs_cpython.py KETCH
"""
import random
import sys

import oracle

TABLE = [
    r"abc", r"a|ab|abc", r"(a|ab)(c|bcd)(d*)", r"a*", r"a+?", r"a{2,3}", r"a{2,}?b", r"a{,2}", r"(ab)+", r"(a*)*",
    r"(a*)+b", r"(a|b)*?c", r"[a-c]+", r"[^a-c ]+", r"[\d\s]+", r"\w+", r"\W", r"\bab", r"b\b", r"\Bb", r"^a", r"a$",
    r"(?m)^b", r"(?m)a$", r"(?s)a.c", r"a.c", r"(?i)AB[C-E]", r"(?P<x>a)(?P<y>b)?", r"(a)b\1", r"(?P<q>.)(?P=q)",
    r"(?=ab)a", r"(?!ab)a", r"(?<=a)b", r"(?<!a)b", r"(?<=ab|ba)c", r"(?>a*)ab", r"a*+b", r"(?:ab)*c", r"\Aab",
    r"ab\Z", r"a{0}b", r"[]a]", r"[a\]]+", r"[-a]+", r"\x61\u0062", r"\141", r"a\.b", r"(?x) a b # comment",
    r"(a)|(b)", r"(a)?(b)?c", r"((a)|b)+", r"(?i:a)b", r"é+", r"[à-ü]", r".", r"", r"x*", r"\$\d+(\.\d\d)?",
    r"(\w+)@(\w+)\.com", r"(?P<key>\w+)=(?P<value>[^;]*);?", r"\s*,\s*", r"(?<=\d)(?=(\d{3})+\b)",
    r"\B", r"((?:\d){0,3}?){0,2}", r"(a?){1,3}", r"(?:)*a", r"(?:){2}b|(?:)+?",
    r"(?:((?>\b))|((?:[^a]){1,2}))+?", r"(?:(\b)|(b))+", r"(a|)+b", r"(a|){2,}b",
]
SUBJECTS = [
    "", "a", "ab", "abc", "abcd", "aab", "aaab", "ba", "bab", "abab", "a\nb", "a\nb\n", "ab cd", "AbC", "aBd",
    "xyz", "a1 b2", "abbc", "axc", "a.c", "a\nc", "$10.99 $5", "joe@example.com", "a=1;b=2",
    "x , y,z", "1234567", "]a", "-a",
]
# Text beyond ASCII, for patterns that do not ask for word or space characters (those know
# ASCII only on the board).
TEXT_PATTERNS = [r"é+", r"[à-ü]", r".", r"(.)(.)", r"a.c", r"..$", r"[^a]+", r"\u00e9|b"]
TEXT_SUBJECTS = ["éé", "cafè", "añb", "日本語", "aéc", "\U0001f600x"]
REFUSED = [
    "(", ")", "a)", "[a", "[z-a]", "a**", "a*{2}", "*a", "+", "?", r"\q", r"\1", r"(a)\2", "(?P<1>a)",
    "(?P<a>x)(?P<a>y)", "(?P=z)", "(?<=a+)b", "(?<=a|bc)d", "a{3,2}", "(?z)", r"\x4", "(?#",
]

PROGRAM = r'''
import re
def show(m):
    if m is None:
        return None
    return (m.span(), m.group(), m.groups(), m.lastindex)
for p in PATTERNS:
    r = re.compile(p)
    for s in SUBJECTS:
        print(repr(p), repr(s), show(r.match(s)), show(r.search(s)), show(r.fullmatch(s)))
        print('  ', r.findall(s), [m.span() for m in r.finditer(s)], r.split(s), r.subn('<\\g<0>>', s))
    if r.groupindex:
        m = r.search(SUBJECTS[-4]) or r.search('a=1;b=2') or r.search('ab')
        print('  ', sorted(r.groupindex.items()), m and sorted(m.groupdict().items()))
for p in REFUSED:
    try:
        re.compile(p)
        print(repr(p), 'compiled')
    except re.error:
        print(repr(p), 'refused')
print(re.sub(r'(\w+) (\w+)', r'\2 \g<1>!', 'hello world foo bar', count=1))
print(re.sub(r'\d+', lambda m: str(int(m.group()) * 2), 'a1b22c333'))
print(re.split(r'(,)|;', 'a,b;c', maxsplit=2), re.escape('a.b*c d'))
print(re.search(r'b', 'abcb', 2), re.compile(r'b').search('abcb', 2, 3), re.compile('a$').search('ab', 0, 1))
print(re.findall(rb'[a-c]+', b'xabcyab'), re.sub(rb'a', b'\\\\', b'banana'))
r = re.compile(r'b+')
print(r.search('abbcb', pos=2), r.match('abbcb', 1, endpos=2), r.findall('bbabb', endpos=4), r.fullmatch(string='bb'))
print([m.span() for m in r.finditer('bab', pos=1)], r.search('ab', -5, 99), r.split(string='abbcb', maxsplit=1))
print(re.search('B', 'ab', flags=re.I), re.findall('a', 'aAa', re.I), re.sub('a', '-', 'aAa', count=1, flags=re.I))
'''


# Flags given as arguments, over text and bytes.
FLAGS_PROGRAM = r'''
import re
def show(m):
    return None if m is None else (m.span(), m.groups())
for p in PATTERNS:
    for f in (0, re.I, re.M, re.S, re.I | re.M, re.X, re.I | re.S):
        r, b = re.compile(p, f), re.compile(p.encode(), f)
        for s in SUBJECTS:
            print(repr(p), int(f), repr(s), show(r.search(s)), r.findall(s), r.sub('#', s))
            print('  ', show(b.search(s.encode())), b.split(s.encode()))
'''
FLAG_PATTERNS = [r"[a-z]+", r"[^A-Z]", r"^ab$", r"a.b", r"A|b", r"[B-c]", r"\w", r"(?x) a  b  # c", r"[a-c]{2}",
                 r"^$", r"$", r"^", r"\Aa|b\Z", r"(?:a\n?)+", r"(a)\1"]
FLAG_SUBJECTS = ["aB\nab", "ABab", "a\nb", "", "\n", "AxB", "ab\n", "Zz", "aA"]


def random_pattern(rng, depth=0):
    if depth > 3 or rng.random() < 0.3:
        return rng.choice(["a", "b", ".", "[ab]", "[^a]", r"\b", "^", "$", "a", "b"])
    kind = rng.randrange(7)
    if kind == 0:
        return random_pattern(rng, depth + 1) + random_pattern(rng, depth + 1)
    if kind == 1:
        return random_pattern(rng, depth + 1) + "|" + random_pattern(rng, depth + 1)
    if kind == 2:
        return "(" + random_pattern(rng, depth + 1) + ")"
    if kind == 3:
        return "(?:" + random_pattern(rng, depth + 1) + ")" + rng.choice(["*", "+", "?", "*?", "+?", "{1,2}", "{2}"])
    if kind == 4:
        return "(" + random_pattern(rng, depth + 1) + ")" + rng.choice(["*", "+", "?", "??", "{0,2}"])
    if kind == 5:
        return rng.choice(["a", "b", "[ab]", "."]) + rng.choice(["*", "+", "?", "*?", "{1,3}", "{2,}?"])
    return "(?" + rng.choice(["=", "!"]) + random_pattern(rng, depth + 1) + ")"


def main():
    ketch = sys.argv[1]
    rng = random.Random(1414)
    randoms = []
    while len(randoms) < 150:
        p = random_pattern(rng)
        try:
            __import__("re").compile(p)
        except Exception:
            continue
        randoms.append(p)
    small = ["", "a", "b", "ab", "ba", "aab", "abb", "a b", "bab ab", "aaaa", "abab"]
    status = oracle.compare(ketch, f"PATTERNS = {TABLE!r}\nSUBJECTS = {SUBJECTS!r}\nREFUSED = {REFUSED!r}\n" + PROGRAM,
                            "table")
    status |= oracle.compare(ketch, f"PATTERNS = {FLAG_PATTERNS!r}\nSUBJECTS = {FLAG_SUBJECTS!r}\n" + FLAGS_PROGRAM,
                             "flags")
    status |= oracle.compare(ketch, f"PATTERNS = {TEXT_PATTERNS!r}\nSUBJECTS = {TEXT_SUBJECTS!r}\nREFUSED = []\n" + PROGRAM,
                             "text")
    status |= oracle.compare(ketch, f"PATTERNS = {randoms!r}\nSUBJECTS = {small!r}\nREFUSED = []\n" + PROGRAM, "random")
    return status


if __name__ == "__main__":
    sys.exit(main())
