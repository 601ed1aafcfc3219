# operator: every function against the operator it stands for over a table of operands, the
# double-underscore aliases, index and length_hint, the getter classes and their reprs, and the
# errors.
import operator as op
from helpers.outcome import error


BINARY = [
    ("add", lambda a, b: a + b), ("sub", lambda a, b: a - b), ("mul", lambda a, b: a * b),
    ("truediv", lambda a, b: a / b), ("floordiv", lambda a, b: a // b), ("mod", lambda a, b: a % b),
    ("pow", lambda a, b: a ** b), ("lshift", lambda a, b: a << b), ("rshift", lambda a, b: a >> b),
    ("and_", lambda a, b: a & b), ("or_", lambda a, b: a | b), ("xor", lambda a, b: a ^ b),
    ("lt", lambda a, b: a < b), ("le", lambda a, b: a <= b), ("eq", lambda a, b: a == b),
    ("ne", lambda a, b: a != b), ("ge", lambda a, b: a >= b), ("gt", lambda a, b: a > b),
]
OPERANDS = [(7, 3), (-7, 2), (2 ** 70, 5), (1.5, 2), (True, 3), (6, True), ("ab", "cd"), ([1], [2]), ("x", 3),
            (0, 0), (3, 2.5), (None, 1)]
for name, spelled in BINARY:
    row = []
    for a, b in OPERANDS:
        try:
            want = ("=", spelled(a, b))
        except Exception as e:
            want = ("!", type(e).__name__)
        try:
            got = ("=", getattr(op, name)(a, b))
        except Exception as e:
            got = ("!", type(e).__name__)
        dunder = "__%s__" % name.rstrip("_")
        row.append(got if got == want and getattr(op, dunder) is getattr(op, name) else (got, want))
    print(name, row)

for name, spelled in [("neg", lambda a: -a), ("pos", lambda a: +a), ("invert", lambda a: ~a), ("inv", lambda a: ~a),
                      ("abs", abs), ("not_", lambda a: not a), ("truth", bool)]:
    print(name, [getattr(op, name)(a) == spelled(a) for a in [0, 5, -3, True, 2 ** 40]],
          error(lambda: getattr(op, name)("s")))
print("is", op.is_(None, None), op.is_([], []), op.is_not(1, None), op.is_not(None, None))
print("contains", op.contains([1, 2], 2), op.contains("abc", "bc"), op.contains({"k": 1}, "v"), op.__contains__(range(3), 2))
print("concat", op.concat([1], [2]), op.concat("a", "b"), op.concat((1,), (2,)), error(lambda: op.concat(1, 2)),
      error(lambda: op.concat([1], (2,))))

# In place: a mutable left side changes, an immutable one gives a new value.
a = [1]
b = op.iadd(a, [2])
print("iadd", a, b is a, op.iadd(1, 2), op.isub(5, 3), op.imul([0], 2), op.ior({1}, {2}), op.iand(6, 3),
      op.ixor(6, 3), op.ilshift(1, 3), op.irshift(8, 1), op.imod(7, 4), op.ifloordiv(7, 2), op.itruediv(1, 4),
      op.ipow(3, 3), op.iconcat([1], (2,)), error(lambda: op.iconcat(1, [2])))

d = {}
op.setitem(d, "k", 1)
op.__setitem__(d, "j", 2)
print("items", op.getitem(d, "k"), op.getitem("abc", slice(1, None)), d, error(lambda: op.getitem(d, "x")))
op.delitem(d, "k")
print("delitem", d, error(lambda: op.delitem(d, "k")))
print("countOf", op.countOf([1, 2, 1, 1.0, True], 1), op.countOf("banana", "a"), op.countOf([], 1))
print("indexOf", op.indexOf([3, 1, 4], 4), op.indexOf("abc", "b"), error(lambda: op.indexOf([1], 2)))


class Index:
    def __init__(self, v):
        self.v = v

    def __index__(self):
        return self.v


class OnlyInt:
    def __int__(self):
        return 3


print("index", op.index(5), op.index(-2 ** 65), op.index(True), op.index(Index(9)),
      [error(lambda: op.index(x)) for x in [1.0, "1", OnlyInt(), Index("no")]])


class Hinted:
    def __init__(self, hint):
        self.hint = hint

    def __length_hint__(self):
        return self.hint


class Sized(Hinted):
    def __len__(self):
        return 4


class Unsized:
    # A length or hint that raises TypeError counts as none.
    def __len__(self):
        raise TypeError("no length")

    def __length_hint__(self):
        raise TypeError("no hint")


class Failing:
    def __length_hint__(self):
        raise ValueError("broken")


print("length_hint unsized", op.length_hint(Unsized(), 8), error(lambda: op.length_hint(Failing())))
print("length_hint", op.length_hint([1, 2]), op.length_hint("abc"), op.length_hint(Hinted(6)),
      op.length_hint(Sized(9)), op.length_hint(Hinted(NotImplemented), 5), op.length_hint(object()),
      op.length_hint(object(), 3), [error(lambda: op.length_hint(Hinted(h))) for h in [-1, "x"]],
      error(lambda: op.length_hint([], "x")))


def collect(*args, **kwargs):
    return args, kwargs


print("call", op.call(collect), op.call(collect, 1, 2, k=3), op.__call__(pow, 2, 8), error(lambda: op.call()))

# The getter classes.
rows = [("b", 2, [9]), ("a", 1, [8]), ("c", 0, [7])]
print("itemgetter", op.itemgetter(1)("abc"), op.itemgetter(0, 2)("abc"), op.itemgetter(slice(1, 3))("abcd"),
      sorted(rows, key=op.itemgetter(1)), op.itemgetter("x")({"x": 0}), repr(op.itemgetter(1, "a")),
      op.itemgetter(-1)([1, 2]))


class Obj:
    pass


o = Obj()
o.name, o.inner = "outer", Obj()
o.inner.name, o.inner.depth = "inner", 2
print("attrgetter", op.attrgetter("name")(o), op.attrgetter("inner.name", "name", "inner.depth")(o),
      repr(op.attrgetter("inner.name", "name")), error(lambda: op.attrgetter("missing")(o)),
      error(lambda: op.attrgetter("inner.missing")(o)))
print("methodcaller", op.methodcaller("upper")("abc"), op.methodcaller("split", ",", 1)("a,b,c"),
      op.methodcaller("split", sep="-")("x-y"), op.methodcaller("get", "k", "none")({}),
      repr(op.methodcaller("split", ",", maxsplit=1)), repr(op.methodcaller("m")))
print("getter errors", [error(f) for f in [
    lambda: op.itemgetter(),
    lambda: op.attrgetter(),
    lambda: op.attrgetter(1),
    lambda: op.methodcaller(),
    lambda: op.methodcaller(5),
    lambda: op.itemgetter(0)(),
    lambda: op.itemgetter(0)("a", "b"),
    lambda: op.attrgetter("x")(o, o),
    lambda: op.methodcaller("nope")(o),
    lambda: op.itemgetter(5)("abc"),
]])


# A getter stored in a class stays a plain callable: it is not bound as a method.
class Row:
    first = op.itemgetter(0)


print("not bound", Row.first("xy"), Row().first("pq"))
