# Integers beyond the machine word where CPython takes them: ranges of any size (length,
# indexing, slicing, membership, index, count, reversal, equality and hashing), enumerate
# counting from a big start, random.randrange and randint over big bounds; and the range
# methods on small ranges too.
import random


def check(label, f):
    try:
        print(label, repr(f()))
    except Exception as e:
        print(label, type(e).__name__)


def first(iterable, n=4):
    return [x for x, _ in zip(iterable, range(n))]


B = 2 ** 40
for r in [range(0), range(5), range(1, 10, 3), range(10, 0, -3), range(-5, 5, 2), range(B), range(-B, B, B // 3),
          range(B, -B, -7), range(5, 5), range(2 ** 70, 2 ** 70 + 5), range(3, 10 ** 20, 10 ** 19)]:
    print(r, len(r), bool(r), first(r), first(reversed(r), 3), r[1:3], r[::-2], r[B:], r[-B::2], 3 in r, B in r,
          -B in r, r.count(3), r.start, r.stop, r.step, hash(r) == hash(range(r.start, r.stop, r.step)))
    if r:
        print('  ', r[0], r[-1], r.index(r[-1]), r[len(r) // 2])
print(range(0) == range(3, 3), range(0, 3) == range(3), range(1, 10, 3) == range(1, 11, 3), range(1, 2) == range(1, 3),
      range(5, 6, 100) == range(5, 7, 50), range(B) == range(0, B, 1), range(B) != range(B + 1), {range(3): 1}[range(0, 3)])
print(range(10, 0, -2).index(4), range(10).count(3), range(10).count(11), range(5).index(2.0), range(5).count(1.0),
      2.0 in range(5), 'a' in range(3), list(reversed(range(1, 8, 3))))
check("index of a missing int", lambda: range(5).index(7))
check("index of a missing value", lambda: range(5).index('x'))
check("float bound", lambda: range(1.5))
check("zero step", lambda: range(1, 2, 0))
check("index past a big length", lambda: range(5)[B])
check("text index", lambda: range(5)['a'])
print(list(enumerate('ab', start=B)), list(enumerate('ab', -B)), list(enumerate('abc', 2 ** 30 - 2)),
      first(enumerate('abc', start=2 ** 31 - 1)))

random.seed(5)
draws = [random.randrange(2 ** 31), random.randrange(B, 2 * B), random.randint(0, 2 ** 35), random.randrange(-B, 0, 3),
         random.randrange(2 ** 100)]
print([type(d).__name__ for d in draws], 0 <= draws[0] < 2 ** 31, B <= draws[1] < 2 * B, 0 <= draws[2] <= 2 ** 35,
      -B <= draws[3] < 0 and (draws[3] + B) % 3 == 0, 0 <= draws[4] < 2 ** 100)
