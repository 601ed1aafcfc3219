# The match statement: every kind of pattern, guards, bindings, and the errors CPython gives.
import collections


class Point:
    __match_args__ = ("x", "y")

    def __init__(self, x, y):
        self.x, self.y = x, y


class Color:
    RED = "red"
    GREEN = "green"


class NoArgs:
    pass


def describe(value):
    match value:
        case 0 | 1 | 2:
            return "small"
        case -1:
            return "minus one"
        case 1.5:
            return "one and a half"
        case 1 + 2j:
            return "complex"
        case -3 - 4j:
            return "negative complex"
        case "hello" | b"bytes":
            return "greeting"
        case None:
            return "none"
        case True:
            return "true"
        case Color.RED:
            return "red"
        case []:
            return "empty list"
        case [x]:
            return f"one {x}"
        case [a, b]:
            return f"pair {a} {b}"
        case [9, *rest]:
            return f"nine then {rest}"
        case (first, *_, last):
            return f"ends {first} {last}"
        case {"kind": "circle", "r": radius}:
            return f"circle {radius}"
        case {"kind": str() as kind, **others}:
            return f"{kind} with {sorted(others.items())}"
        case {}:
            return "some mapping"
        case str() as s if len(s) > 3:
            return f"long string {s}"
        case str(s):
            return f"short string {s}"
        case int(n) if n > 100:
            return f"big {n}"
        case Point(x=0, y=0):
            return "origin"
        case Point(0, y) | Point(y, 0):
            return f"on an axis at {y}"
        case Point(x, y=yy):
            return f"point {x} {yy}"
        case NoArgs():
            return "no args"
        case float(f):
            return f"number {f}"
        case _:
            return "other"


for v in [0, 2, -1, 1.5, 1 + 2j, -3 - 4j, "hello", b"bytes", None, True, False, "red", "green", [], [7], (1, 2),
          [9, 8, 7], (1, 2, 3, 4), range(5), {"kind": "circle", "r": 2}, {"kind": "square", "side": 3, "fill": 1},
          {"kind": 5}, {}, collections.OrderedDict(a=1), "abcdef", "ab", 500, 50, Point(0, 0), Point(0, 3),
          Point(4, 0), Point(1, 2), NoArgs(), 2.5, 3j, object(), {1, 2}]:
    shown = repr(v) if isinstance(v, (int, float, complex, str, bytes, list, tuple, range, type(None))) else type(v).__name__
    print(shown, "->", describe(v))


# Names bound by a pattern stay bound; match and case are names elsewhere.
def bindings(value):
    match value:
        case [(1 | 2) as small, *more] if more:
            return small, more
        case {"a": [x, {"b": y}]}:
            return x, y
        case (p, q) | [p, q, _]:
            return p, q
    return "no case"


print(bindings([2, 5, 6]), bindings([1]), bindings({"a": [3, {"b": 4}]}), bindings((7, 8)), bindings([1, 2, 3]))
match = "a name"
case = [match]
print(match, case)
match, case = case, match
print(match, case)


def loop():
    out = []
    for item in [1, "skip", 2, "stop", 3]:
        match item:
            case "skip":
                continue
            case "stop":
                break
            case int(n):
                out.append(n * 10)
    return out


print(loop())

# Guards see the bindings and run after them; the subject is evaluated once.
calls = []


def subject():
    calls.append("subject")
    return (1, 2)


match subject():
    case (a, b) if calls.append("guard") or a > 5:
        print("not here")
    case (a, b):
        print("matched", a, b, calls)

# Errors raised while matching.
class BadArgs:
    __match_args__ = ["x"]
    x = 1


class TooFew:
    __match_args__ = ("x",)
    x = 1


def bad_match_args(v):
    match v:
        case BadArgs(x):
            return x


def too_many_positional(v):
    match v:
        case TooFew(a, b):
            return a, b


def not_a_class(v):
    kind = 5
    match v:
        case kind():
            return "no"


def too_many_for_int(v):
    match v:
        case int(a, b):
            return a


for f in (bad_match_args, too_many_positional, not_a_class, too_many_for_int):
    try:
        f(BadArgs() if f is bad_match_args else TooFew() if f is too_many_positional else 3)
    except TypeError as e:
        print(f.__name__, "TypeError")

# What the compiler refuses.
for source in ["match x:\n    case a:\n        pass\n    case 1:\n        pass\n",
               "match x:\n    case _:\n        pass\n    case 1:\n        pass\n",
               "match x:\n    case [a, a]:\n        pass\n",
               "match x:\n    case a | [a, b]:\n        pass\n",
               "match x:\n    case 1 | _ | 2:\n        pass\n",
               "match x:\n    case [*a, *b]:\n        pass\n",
               "match x:\n    case {**r, 'k': 1}:\n        pass\n",
               "match x:\n    case Point(x=1, 2):\n        pass\n",
               "match x:\n    case 1 as _:\n        pass\n",
               "match x:\n    case f(1).y:\n        pass\n",
               "match x:\n  case 1:\n    pass\n  case a if a:\n    pass\n"]:
    try:
        compile(source, "<match>", "exec")
        print("compiles")
    except SyntaxError as e:
        print(type(e).__name__)
