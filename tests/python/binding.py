# Argument binding: a table of signatures against a table of call shapes. Each call prints
# the bound parameters or the class of the error.


def f_pos(a, b):
    return (a, b)


def f_default(a, b=2, c=3):
    return (a, b, c)


def f_star(a, *rest):
    return (a, rest)


def f_kwonly(a, *, k, m=7):
    return (a, k, m)


def f_full(a, b=2, *c, d, e=5, **g):
    return (a, b, c, d, e, sorted(g.items()))


def f_kwargs(**kw):
    return sorted(kw.items())


def f_none():
    return ()


SIGNATURES = [f_pos, f_default, f_star, f_kwonly, f_full, f_kwargs, f_none]

CALLS = [
    ((), {}),
    ((1,), {}),
    ((1, 2), {}),
    ((1, 2, 3), {}),
    ((1, 2, 3, 4), {}),
    ((), {"a": 1}),
    ((1,), {"a": 1}),
    ((1,), {"b": 9}),
    ((1,), {"k": 4}),
    ((1,), {"d": 4}),
    ((1, 2, 3), {"d": 4, "z": 6}),
    ((), {"b": 1, "a": 2}),
    ((1,), {"zz": 0}),
    ((1,), {"k": 1, "m": 2}),
]

for fun in SIGNATURES:
    for args, kwargs in CALLS:
        try:
            result = fun(*args, **kwargs)
        except TypeError as e:
            result = type(e).__name__
        print(fun.__name__, args, sorted(kwargs.items()), "->", result)


# Defaults are evaluated once, when the function is made.
def make_counter():
    def count(seen=[]):
        seen.append(len(seen))
        return seen

    return count


counter = make_counter()
counter()
print(counter())


# Keyword arguments by explicit name and through a double-star mapping mix freely.
def pair(x, y):
    return x - y


print(pair(y=1, x=10), pair(5, **{"y": 2}), pair(*[7], **{"y": 3}))


# Parameters before "/" bind only by position; their names stay free for keyword dicts.
def limited(a, b=2, /, c=3, *, d=4, **rest):
    return a, b, c, d, sorted(rest.items())


print(limited(1), limited(1, 5, 6, d=7), limited(1, a=9, b=8, c=0))
first_only = lambda x, /, y: (x, y)
print(first_only(1, y=2), first_only(1, 2))
for call in (lambda: limited(), lambda: limited(a=1), lambda: first_only(x=1, y=2), lambda: limited(1, 2, 3, 4)):
    try:
        call()
    except TypeError as e:
        print(type(e).__name__)


def closure_over_positional(x, /):
    return lambda: x


print(closure_over_positional(3)())
