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
