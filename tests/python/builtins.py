# The built-in functions and iterator classes where this Python and CPython agree: results,
# the first of equal items in max/min, iterators that stop at the shortest input, attribute
# access that swallows only AttributeError, eval/exec/compile namespaces, and the errors of
# bad arguments. Checked against CPython.


def show(label, thunk):
    try:
        print(label, repr(thunk()))
    except Exception as e:
        print(label, type(e).__name__)


CASES = [
    ("abs", lambda: (abs(-3), abs(2.5), abs(-0), abs(-(2**40)))),
    ("all any", lambda: (all([]), all([1, 0]), any([]), any([0, "", 2]), all(iter([1, 1])))),
    ("bin hex oct", lambda: (bin(5), bin(-5), bin(0), hex(255), hex(-1), oct(8), bin(True), hex(2**40))),
    ("bin float", lambda: bin(1.5)),
    ("chr ord", lambda: (chr(65), chr(0xE9), chr(0x1F600), ord("A"), ord("é"), ord("😀"), ord(b"z"))),
    ("chr range", lambda: chr(0x110000)),
    ("chr negative", lambda: chr(-1)),
    ("ord two", lambda: ord("ab")),
    ("ord empty", lambda: ord("")),
    ("ord int", lambda: ord(5)),
    ("divmod", lambda: (divmod(7, 2), divmod(-7, 2), divmod(7, -2), divmod(2**40, 3))),
    ("divmod zero", lambda: divmod(1, 0)),
    ("pow", lambda: (pow(2, 10), pow(2, -1), pow(-2, 3), pow(3, 40))),
    ("round int", lambda: (round(7), round(1234, -2), round(1250, -2), round(1350, -2), round(-1250, -2), round(5, 3))),
    ("round halves", lambda: (round(2.5), round(3.5), round(-2.5), round(0.5), round(1.5), round(True))),
    ("round inf", lambda: round(float("inf"))),
    ("round nan", lambda: round(float("nan"))),
    ("round to places", lambda: (round(2.675, 1), round(-1.25, 1), round(123.456, -1), round(1.5, 0))),
    ("sum", lambda: (sum([]), sum([1, 2], 10), sum(range(101)), sum([0.5, 0.25]), sum([[1], [2]], []))),
    ("max min", lambda: (max(3, 1, 2), min("b", "a", "c"), max([1, 5, 2]), min([4, 2, 8], key=lambda v: -v))),
    ("max first of equals", lambda: (max([3.0, 3]), min([2, 2.0]), max([(1, "a"), (1, "b")], key=lambda t: t[0]))),
    ("max default", lambda: (max([], default=None), min((), default=7), max([4], default=0))),
    ("max empty", lambda: max([])),
    ("min empty", lambda: min(iter([]))),
    ("sorted", lambda: (sorted([3, 1, 2]), sorted("cab"), sorted([3, 1, 2], reverse=True), sorted({2: 0, 1: 0}))),
    ("sorted key", lambda: sorted(["bb", "a", "ccc"], key=len)),
    ("len", lambda: (len("héllo"), len(b"ab"), len([1]), len({1: 2}), len(range(10)))),
    ("len int", lambda: len(5)),
    ("callable", lambda: (callable(len), callable(int), callable(1), callable(lambda: 0), callable("x".upper))),
    ("repr", lambda: (repr("a'b"), repr(1.5), repr([None, True]), repr(b"\x00"))),
    ("hash equal", lambda: (hash(1) == hash(1.0), hash("ab") == hash("a" + "b"), hash((1, 2)) == hash((1, 2)))),
    ("hash list", lambda: hash([1])),
    ("iter next", lambda: (next(iter([5, 6])), list(iter((1, 2))), list(iter({1: 0})), list(iter(range(3))))),
    ("next end", lambda: next(iter([]))),
    ("enumerate", lambda: (list(enumerate("ab")), list(enumerate("ab", 5)), list(enumerate(iterable="x", start=2)))),
    ("zip", lambda: (list(zip("ab", [1, 2, 3])), list(zip()), list(zip([1], [2], [3])), list(zip("", "abc")))),
    ("map", lambda: (list(map(str, [1, 2])), list(map(lambda a, b: a * b, [1, 2, 3], [4, 5])))),
    ("map one arg", lambda: map(str)),
    ("filter", lambda: (list(filter(None, [0, 1, "", "a"])), list(filter(lambda v: v % 2, range(6))))),
    ("reversed", lambda: (list(reversed([1, 2, 3])), list(reversed("abc")), list(reversed(range(3))))),
    ("reversed iterator", lambda: reversed(iter([1]))),
    ("isinstance", lambda: (isinstance(1, int), isinstance(True, int), isinstance("a", (int, str)), issubclass(bool, int))),
    ("complex", lambda: (complex(1, 2), complex(3), complex(1, 2) * 2)),
]

for label, thunk in CASES:
    show(label, thunk)


# Iterators stop at the shortest input and are their own iterators.
e = enumerate([10, 20])
print(iter(e) is e, next(e), list(e))
z = zip(iter([1, 2, 3]), "xy")
print(list(z), list(z))


class Countdown:
    def __init__(self, n):
        self.n = n

    def __len__(self):
        return self.n

    def __getitem__(self, i):
        if not 0 <= i < self.n:
            raise IndexError(i)
        return i * 10


class Backwards:
    def __reversed__(self):
        return iter("own")


print(list(reversed(Countdown(3))), list(reversed(Backwards())), list(iter(Countdown(2))))


# getattr with a default swallows only AttributeError; hasattr the same.
class Probe:
    x = 1

    @property
    def broken(self):
        raise KeyError("inside")

    @property
    def missing(self):
        raise AttributeError("inside")

    def method(self):
        return "bound"


p = Probe()
print(getattr(p, "x"), getattr(p, "nope", "dflt"), getattr(p, "missing", "dflt"), getattr(p, "method")())
show("getattr property error", lambda: getattr(p, "broken", None))
show("getattr missing", lambda: getattr(p, "nope"))
show("getattr non-str", lambda: getattr(p, 1))
print(hasattr(p, "x"), hasattr(p, "nope"), hasattr(p, "missing"))
show("hasattr property error", lambda: hasattr(p, "broken"))
setattr(p, "y", 5)
print(p.y, setattr(p, "y", 6), p.y)
delattr(p, "y")
print(hasattr(p, "y"))
show("delattr missing", lambda: delattr(p, "y"))


# eval, exec and compile: where names go and come from.
g = {"a": 2}
exec("b = a * 3", g)
print(g["b"], eval("a + b", g), eval("a", g, {"a": 9}), exec("c = 1", g, g), g["c"])
loc = {}
exec("d = a", g, loc)
print(loc, "d" in g)
code = compile("e = a + 1\nf = e * 2", "<prog>", "exec")
exec(code, g)
print(g["e"], g["f"], eval(compile("a * 10", "<expr>", "eval"), g), type(code).__name__)
fresh = {"a": 100}
exec(code, fresh)
print(fresh["f"], g["f"])
print(eval("[x * x for x in range(4)]"), eval(b"1 + 1"))
show("compile mode", lambda: compile("1", "<x>", "bogus"))
show("eval syntax", lambda: eval("1 +"))
show("exec globals", lambda: exec("1", [1]))
show("eval locals", lambda: eval("1", {}, 5))

print(sorted(k for k in globals() if len(k) == 1), "show" in globals())


# print: separators, end, and a stream to print into.
import io

print(1, 2, 3, sep="", end="|\n")
print("a", "b", sep=None, end=None)
out = io.StringIO()
print("x", 1, [2], file=out, sep=",", end="!")
print(repr(out.getvalue()))
show("print sep int", lambda: print("x", sep=1))

# Built-in functions know their names and modules (methods of built-in types are in none).
import math

print("names", [(f.__name__, f.__module__) for f in (len, print, math.sqrt, math.floor)], [].append.__module__)
