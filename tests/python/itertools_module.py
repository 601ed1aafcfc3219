# itertools: every iterator on its main paths, the edges that matter (empty inputs, exhausted
# sources, shared groups and tees), the argument errors, and the combinatoric ones over every
# small pool and length.
import itertools as it
from itertools import (accumulate, chain, combinations, combinations_with_replacement, compress, count, cycle,
                       dropwhile, filterfalse, groupby, islice, pairwise, permutations, product, repeat, starmap,
                       takewhile, tee, zip_longest)
from helpers.outcome import error


def show(label, value):
    print(label, list(value) if hasattr(value, "__next__") else value)


# ---- The infinite ones ----
show("count", islice(count(), 4))
show("count start step", islice(count(10, -3), 4))
show("count float", islice(count(0.5, 0.25), 3))
show("count keywords", islice(count(step=2, start=1), 3))
show("count big", islice(count(2 ** 40, 2 ** 40), 2))
print("count repr", repr(count()), repr(count(5)), repr(count(1, 2)), repr(count(1.5)), repr(count(0, 1.0)))
show("cycle", islice(cycle("ab"), 5))
show("cycle empty", cycle([]))
show("cycle of a generator", islice(cycle(x * x for x in range(3)), 7))
show("repeat", repeat("x", 3))
show("repeat negative", repeat("x", -1))
show("repeat endless", islice(repeat(7), 3))
print("repeat repr", repr(repeat("a")), repr(repeat("a", 2)))
r = repeat(1, 3)
next(r)
print("repeat hint", r.__length_hint__(), error(lambda: repeat(1).__length_hint__()))

# ---- The terminating ones ----
show("accumulate", accumulate([1, 2, 3, 4]))
show("accumulate func", accumulate([3, 1, 4, 1, 5], max))
show("accumulate keyword func", accumulate([1, 2, 3], func=lambda a, b: a * b))
show("accumulate initial", accumulate([1, 2], initial=100))
show("accumulate initial empty", accumulate([], initial=0))
show("accumulate empty", accumulate([]))
show("accumulate text", accumulate("abc"))
show("chain", chain("ab", [], (1,), range(2)))
show("chain none", chain())
show("chain.from_iterable", chain.from_iterable(["ab", "", "c"]))
show("chain.from_iterable lazy", islice(chain.from_iterable(repeat("xy")), 5))
show("compress", compress("abcdef", [1, 0, 1, 0, 1, 1]))
show("compress short selectors", compress("abcdef", [0, 1]))
show("compress keywords", compress(data="abc", selectors=[1, 1, 0]))
show("dropwhile", dropwhile(lambda x: x < 5, [1, 4, 6, 4, 1]))
show("dropwhile all", dropwhile(lambda x: True, [1, 2]))
show("takewhile", takewhile(lambda x: x < 5, [1, 4, 6, 4, 1]))
show("takewhile none", takewhile(lambda x: False, [1, 2]))
show("filterfalse", filterfalse(lambda x: x % 2, range(10)))
show("filterfalse None", filterfalse(None, [0, 1, "", "a", None, [], [0]]))
show("starmap", starmap(pow, [(2, 5), (3, 2), (10, 3)]))
show("starmap lists", starmap(lambda *a: sum(a), [[1, 2], [], (3,)]))
show("pairwise", pairwise("abcde"))
show("pairwise short", pairwise("a"))
show("zip_longest", zip_longest("abcd", "xy", fillvalue="-"))
show("zip_longest default", zip_longest([1], [2, 3], [4, 5, 6]))
show("zip_longest one", zip_longest("ab"))
show("zip_longest none", zip_longest())

# islice: its two forms, None bounds, steps, and how much of the source it reads.
for args in [(3,), (None,), (2, 5), (2, None), (0, 10, 3), (1, 8, 2), (5, 2), (10, 20), (0, 0), (None, None, 4)]:
    show("islice %r" % (args,), islice(range(10), *args))
src = iter(range(10))
show("islice stops early", islice(src, 3))
print("islice left", next(src))
src = iter(range(10))
show("islice reads to start", islice(src, 20, 30))
print("islice spent", list(src))

# groupby: keys, groups that end when the groupby moves on, and a group read after it has.
print("groupby", [(k, "".join(g)) for k, g in groupby("aaabccdddd")])
print("groupby key", [(k, list(g)) for k, g in groupby(range(10), key=lambda x: x // 3)])
print("groupby keys only", [k for k, _ in groupby("aabbbcca")])
print("groupby empty", list(groupby([])))
g = groupby("aabbc")
k1, g1 = next(g)
k2, g2 = next(g)
print("groupby stale group", k1, list(g1), k2, list(g2), [(k, list(v)) for k, v in g])
g = groupby([1, 1, 2])
_, first = next(g)
print("groupby partly read", next(first), [k for k, _ in g], list(first))
print("groupby equal keys", [(k, list(v)) for k, v in groupby([1, 1.0, True, 2])])

# tee: independent iterators over one source read once, tees of tees, copies.
calls = []


def source():
    for i in range(4):
        calls.append(i)
        yield i


a, b = tee(source())
print("tee", next(a), next(a), list(b), list(a), calls)
a, b, c = tee("xyz", 3)
print("tee three", next(a), list(b), list(a), list(c))
print("tee none", tee("ab", 0))
a, b = tee(range(100))
print("tee long", sum(a), sum(b))
x, = tee(iter([1, 2, 3]), 1)
y, z = tee(x)
print("tee of tee", next(y), list(z), list(y), list(x))
a, _ = tee([5, 6])
print("tee copy", list(a.__copy__()), list(a))

# ---- Combinatorics: every pool of up to four items with every length up to one past it ----
for n in range(5):
    pool = "abcd"[:n]
    for r in range(n + 2):
        print("combinatorics", n, r, list(permutations(pool, r)), list(combinations(pool, r)),
              list(combinations_with_replacement(pool, r)))
    print("permutations full", n, list(permutations(range(n))))
    print("product", n, list(product(pool, range(2))), list(product(pool, repeat=2)))
print("product none", list(product()), list(product(repeat=3)), list(product("ab", repeat=0)))
print("product empty pool", list(product("ab", [], "cd")))
print("product three", list(product([0, 1], "ab", (True,))))
print("product reads once", list(product(iter("ab"), repeat=2)))
print("combinatoric keywords", list(combinations(iterable="abc", r=2)), list(permutations("ab", r=None)),
      list(combinations_with_replacement(r=1, iterable="ab")))
print("combinatorics sizes", len(list(permutations(range(6), 4))), len(list(combinations(range(12), 5))),
      len(list(combinations_with_replacement(range(6), 4))), len(list(product(range(3), repeat=6))))

# ---- Errors ----
print("errors", [error(f) for f in [
    lambda: count("a"),
    lambda: count(1, "a"),
    lambda: cycle(1),
    lambda: repeat(),
    lambda: chain(1).__next__(),
    lambda: islice("abc", -1),
    lambda: islice("abc", 1, -1),
    lambda: islice("abc", 0, 3, 0),
    lambda: islice("abc", 1.5),
    lambda: islice("abc"),
    lambda: combinations("abc", -1),
    lambda: combinations("abc"),
    lambda: permutations("abc", -2),
    lambda: combinations_with_replacement("ab", -1),
    lambda: product("ab", repeat=-1),
    lambda: tee("ab", -1),
    lambda: list(starmap(pow, [1])),
    lambda: list(accumulate([1, "a"])),
    lambda: pairwise(),
    lambda: zip_longest(1),
]])



class NotAnIterator:
    # __iter__ gives something without __next__: refused where the iterator is taken.
    def __iter__(self):
        return self


class Int(int):
    pass


print("non-iterators", [error(f) for f in [lambda: accumulate(NotAnIterator()), lambda: cycle(NotAnIterator()),
                                           lambda: zip_longest(NotAnIterator()), lambda: product(NotAnIterator()),
                                           lambda: tee(NotAnIterator()), lambda: groupby(NotAnIterator())]])
print("count of int subclasses", list(islice(count(Int(5), Int(2)), 3)), int.__module__)

# The objects are their own iterators and their classes are reachable from the module.
for obj in [count(), cycle(""), repeat(1), accumulate([]), chain(), compress("", ""), dropwhile(None, ""),
            takewhile(None, ""), filterfalse(None, ""), islice("", 1), pairwise(""), starmap(None, ""),
            zip_longest(), product(), permutations(""), combinations("", 0), combinations_with_replacement("", 0),
            groupby("")]:
    print("class", type(obj).__name__, iter(obj) is obj, isinstance(obj, getattr(it, type(obj).__name__)))
