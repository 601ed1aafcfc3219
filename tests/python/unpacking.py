# Sequence unpacking, starred targets and star/double-star calls.

a, b = 1, 2
a, b = b, a
print(a, b)
(a, b), c = [3, 4], 5
print(a, b, c)
first, *middle, last = range(5)
print(first, middle, last)
*head, tail = "abc"
print(head, tail)
x, *rest = [1]
print(x, rest)
for i, (p, q) in enumerate([(1, 2), (3, 4)]):
    print(i, p, q)

for value in [[1], (1, 2, 3), "ab", range(3), iter([1, 2, 3])]:
    try:
        u, v = value
        print("ok", u, v)
    except ValueError as e:
        print(type(e).__name__)

try:
    a, b, *c = [1]
except ValueError as e:
    print(type(e).__name__)


def show(*args, **kwargs):
    return args, sorted(kwargs.items())


print(show(*[1, 2], *range(3), **{"a": 1}))
print(show(0, *(), **{}))
print(show(*"hi", x=1, **{"y": 2}))
print(show(*(i * i for i in range(3))))
try:
    show(**{1: 2})
except TypeError as e:
    print(type(e).__name__)
try:
    show(*5)
except TypeError as e:
    print(type(e).__name__)


# A starred argument may follow keywords; positional and starred arguments are evaluated first,
# then the keywords in their order.
def traced(x):
    print("evaluated", x)
    return x


print(show(traced(1), a=traced(2), *traced([3]), b=traced(4), *traced([5]), **traced({"c": 6}), d=traced(7)))
print(show(a=1, *[2, 3]), show(1, a=2, *(), **{"b": 3}))
for src in ["f(**a, *b)", "f(**a, b)", "f(a=1, b)", "f(a=1, *b, c)"]:
    try:
        compile(src, "<call>", "eval")
    except SyntaxError as e:
        print(src, e.msg)

# Starred items in displays, returns, yields and for headers keep their written order.
a, b, m, n = [1, 2], (3,), {"x": 1, "y": 2}, {"y": 9, "z": 3}
print([*a, *b], [0, *a, 5, *"hi"], [*range(3)], [*a])
print((*a, *b), (*a,), (9, *()))
print(sorted({*a, *b, 2}), sorted({0, *a}), {*()})
print(sorted({**m, **n}.items()), sorted({"w": 0, **m, "x": 7}.items()), {**{}})
first = {"k": 1, **{"k": 2}}
later = {**{"k": 2}, "k": 3}
print(first, later)


def tail(*items):
    return 0, *items


def pairs():
    yield 1, *a
    yield *b, *b


print(tail(), tail(1, 2), list(pairs()))
for item in *a, *b:
    print(item, end=" ")
print()
got = *a, *b
print(got, type(got).__name__)
for bad in (lambda: [*1], lambda: {*None}, lambda: {**[(1, 2)][0]}):
    try:
        bad()
    except TypeError as e:
        print(type(e).__name__)


# starred items in a subscript index with a tuple
class Index:
    def __getitem__(self, key):
        return key


pair = [1, 2]
table = {}
table[*pair] = 5
print(Index()[*pair], Index()[0, *pair], Index()[*pair, 3], Index()[1:2, *pair], table)
