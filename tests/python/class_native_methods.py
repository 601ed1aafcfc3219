# The special methods of built-in types as attributes: called unbound from the class, bound to
# a value, reached from a subclass (explicitly, through super(), by inheritance), the native
# __new__ of immutable types, __missing__ of dict subclasses, __index__, and object's methods.


def show(label, thunk):
    try:
        print(label, repr(thunk()))
    except Exception as e:
        print(label, type(e).__name__, e)


cases = [
    ("unbound", lambda: (list.__getitem__([1, 2], 1), int.__add__(1, 2), str.__add__("a", "b"), dict.__len__({1: 2}))),
    ("bound", lambda: ((5).__add__(3), "ab".__len__(), [1].__contains__(1), {"a": 1}.__getitem__("a"), (2.5).__mul__(2))),
    ("reflected", lambda: ((5).__radd__(3), (5).__rsub__(8), (2).__rpow__(3), "ab".__rmul__(2), (1.5).__rtruediv__(3))),
    ("not implemented", lambda: ((5).__sub__(1.5), (1).__eq__("x"), (3).__lt__(None), "a".__radd__(1))),
    ("comparisons", lambda: (int.__eq__(1, 1), int.__ne__(1, 2), (1).__lt__(2), "b".__ge__("a"), (1, 2).__le__((1, 3)))),
    ("in place", lambda: (lambda l: (l.__iadd__([3]), l.__imul__(2), l))([1])),
    ("unary", lambda: ((5).__neg__(), (-5).__abs__(), (5).__invert__(), (0).__bool__(), (2.5).__int__(), (3).__float__())),
    ("index", lambda: (int.__index__(5), (True).__index__(), hasattr(5.0, "__index__"))),
    ("text", lambda: (int.__repr__(5), str.__str__("x"), "x".__repr__(), [1, "a"].__repr__(), (1.5).__repr__())),
    ("format", lambda: (int.__format__(255, "x"), (3.5).__format__(">6"), "ab".__format__("*^6"), (1 + 2j).__format__(".1f"))),
    ("hash", lambda: (list.__hash__, {}.__hash__, tuple.__hash__((1,)) == hash((1,)), (1.0).__hash__() == hash(1))),
    ("iteration", lambda: (list([1, 2].__iter__()), iter([1]).__next__(), len.__call__([1, 2]))),
    ("items", lambda: (lambda d: (d.__setitem__("k", 1), d.__delitem__("k"), d))({})),
    ("wrong self", lambda: int.__add__("a", 1)),
    ("no argument", lambda: list.__len__()),
    ("has", lambda: (hasattr([], "__iter__"), hasattr(5, "__iter__"), hasattr(5, "__index__"), hasattr({}, "__len__"))),
    ("type dict", lambda: sorted(k for k in list.__dict__ if k in ("__len__", "__getitem__", "__iter__", "__neg__"))),
    ("type dict hash", lambda: (list.__dict__["__hash__"], "__hash__" in tuple.__dict__)),
    ("mro", lambda: ([c.__name__ for c in bool.__mro__], list.__base__, object.__bases__, int.__name__)),
    ("new", lambda: (int.__new__(int, 5), float.__new__(float, "2.5"), str.__new__(str, 5), tuple.__new__(tuple, "ab"))),
    ("new wrong class", lambda: int.__new__(str, 5)),
    ("type call", lambda: (type.__call__(int, "12"), type.__call__(list))),
]
for label, thunk in cases:
    show(label, thunk)


class Tenfold(dict):
    def __setitem__(self, k, v):
        dict.__setitem__(self, k, v * 10)

    def __missing__(self, k):
        return "missing " + k


d = Tenfold()
d["a"] = 1
print(d["a"], d["b"], d.get("b"), dict.__getitem__(d, "zz"), "b" in d, len(d))


class Counter(dict):
    def __missing__(self, key):
        self[key] = 0
        return 0


c = Counter()
for word in "a b a c a".split():
    c[word] += 1
print(sorted(c.items()))


class Doubled(list):
    def __getitem__(self, i):
        return list.__getitem__(self, i) * 2

    def append(self, v):
        super().append(v + 1)

    def __len__(self):
        return super().__len__() + 100


ls = Doubled([1, 2, 3])
ls.append(10)
print(ls[0], ls[3], len(ls), list(ls), list.__len__(ls))


class Twice(int):
    def __new__(cls, v):
        return int.__new__(cls, v * 2)

    def __repr__(self):
        return "Twice(%d)" % int(self)


t = Twice(21)
print(t, t + 1, type(t).__name__, isinstance(t, int), repr(t), str(t), f"{t}", "%s" % t)


class Pair(tuple):
    def __new__(cls, a, b):
        return tuple.__new__(cls, (a, b))

    @property
    def first(self):
        return self[0]


p = Pair(1, 2)
print(p, p.first, len(p), p == (1, 2), type(p).__name__, p + (3,))


class Shout(str):
    def __new__(cls, v):
        return super().__new__(cls, v.upper())


print(Shout("abc"), Shout("abc").lower(), len(Shout("ab")), type(Shout("x")).__name__)


class Frozen:
    def __init__(self):
        object.__setattr__(self, "x", 1)

    def __setattr__(self, k, v):
        raise AttributeError("frozen " + k)

    def __getattr__(self, name):
        return "computed " + name


f = Frozen()
print(f.x, f.other, object.__getattribute__(f, "x"))
show("frozen store", lambda: setattr(f, "y", 2))
show("getattribute missing", lambda: object.__getattribute__(f, "other"))
print(object.__eq__(f, f), object.__eq__(f, 1), object.__ne__(f, 1), f.__eq__(f), f.__ne__(2))
print(object.__format__(f, "") == str(f), format(f, "") == str(f))
show("object format", lambda: object.__format__(f, "x"))


class Idx:
    def __index__(self):
        return 2


for label, thunk in [
    ("list index", lambda: [10, 20, 30][Idx()]),
    ("str index", lambda: "abc"[Idx()]),
    ("range index", lambda: range(10)[Idx()]),
    ("slice bounds", lambda: [1, 2, 3, 4][Idx():]),
    ("hex bin oct", lambda: (hex(Idx()), bin(Idx()), oct(Idx()))),
    ("repeat", lambda: [0] * Idx()),
    ("range", lambda: list(range(Idx()))),
    ("int", lambda: int(Idx())),
]:
    show(label, thunk)


class BadIdx:
    def __index__(self):
        return "2"


show("bad index", lambda: [1, 2, 3][BadIdx()])
