# random: the values differ from CPython's generator, so this checks what both promise:
# repeatable sequences after seed, ranges, permutations, rough distributions (with fixed seeds,
# so the verdicts never change), types, and the errors of bad arguments.
import random


def draw():
    deck = list(range(20))
    random.shuffle(deck)
    # An odd number of gauss() calls leaves a value kept for the next call: seed must drop it.
    return ([random.random() for _ in range(5)], [random.getrandbits(70) for _ in range(3)],
            [random.randrange(-50, 50, 3) for _ in range(10)], [random.randint(1, 6) for _ in range(10)],
            [random.choice("abcdef") for _ in range(5)], [random.uniform(2, 5) for _ in range(3)],
            deck, random.sample(range(10 ** 6), 5), random.sample("abcdefgh", 8),
            random.sample("ab", 4, counts=[2, 3]), random.choices("xyz", k=6),
            random.choices("xyz", [1, 2, 3], k=6), [random.gauss() for _ in range(3)],
            [random.normalvariate(1, 2) for _ in range(3)])


for seed in (0, 1, -1, 2 ** 40 + 3, "text", b"bytes"):
    random.seed(seed)
    first = draw()
    random.seed(seed)
    print(repr(seed), draw() == first)

random.seed(7)
ok = True
for _ in range(2000):
    r = random.random()
    ok = ok and 0.0 <= r < 1.0
    k = random.randrange(10, 20)
    ok = ok and 10 <= k < 20
    s = random.randrange(100, 0, -7)
    ok = ok and 0 < s <= 100 and (100 - s) % 7 == 0
    i = random.randint(-3, 3)
    ok = ok and -3 <= i <= 3
    u = random.uniform(-1.5, 2.5)
    ok = ok and -1.5 <= u <= 2.5
    b = random.getrandbits(5)
    ok = ok and 0 <= b < 32
    big = random.randrange(2 ** 64, 2 ** 64 + 10)
    ok = ok and 2 ** 64 <= big < 2 ** 64 + 10
print("in range", ok)

# Every value of a small range turns up.
random.seed(3)
print(sorted(set(random.randrange(5) for _ in range(500))), sorted(set(random.randint(0, 2) for _ in range(200))))
print(random.getrandbits(0), type(random.random()).__name__, type(random.getrandbits(100)).__name__)
print(random.choice([42]), random.choice((1,)), random.choice(range(7, 8)), random.randrange(5, 6))

for bad in ("random.randrange(0)", "random.randrange(5, 5)", "random.randrange(1, 10, 0)", "random.randrange(10, 1)",
            "random.choice([])", "random.getrandbits(-1)", "random.randint(3, 2)", "random.seed([1])"):
    try:
        eval(bad)
        print(bad, "no error")
    except (ValueError, IndexError, TypeError) as e:
        print(bad, type(e).__name__)


def chi_square(counts, expected):
    return sum((c - e) ** 2 / e for c, e in zip(counts, expected))


class Slots:
    """A mutable sequence that is not a list: shuffle must go through its len and indexing."""

    def __init__(self, items):
        self.items = list(items)

    def __len__(self):
        return len(self.items)

    def __getitem__(self, i):
        return self.items[i]

    def __setitem__(self, i, v):
        self.items[i] = v


# shuffle: a permutation in place, for lists and other mutable sequences; all 6 orders of three
# items come up about equally often (a loop bound off by one gives only the 2 cyclic ones).
random.seed(11)
ok = True
for n in (0, 1, 2, 7, 50):
    deck = list(range(n))
    random.shuffle(deck)
    slots = Slots(range(n))
    random.shuffle(slots)
    data = bytearray(range(n))
    random.shuffle(data)
    ok = ok and sorted(deck) == sorted(slots.items) == sorted(data) == list(range(n))
    # ... and each of them is really moved.
    ok = ok and (n < 7 or list(range(n)) not in (deck, slots.items, list(data)))
print("shuffle permutes", ok, random.shuffle([1, 2]), random.shuffle((5,)))
orders = {}
for _ in range(6000):
    deck = ["a", "b", "c"]
    random.shuffle(deck)
    orders[tuple(deck)] = orders.get(tuple(deck), 0) + 1
print("shuffle orders", len(orders), chi_square(orders.values(), [1000] * 6) < 30)

# sample: k distinct members, in every position alike, from small and huge populations.
random.seed(12)
ok = True
for population, k in ((range(10), 10), (range(10), 3), (range(40), 9), (range(10 ** 9), 50), ("abcdef", 2),
                      ((1, 2, 3), 0), (list(range(100)), 99)) * 100:
    s = random.sample(population, k)
    ok = ok and type(s) is list and len(s) == k and len(set(s)) == k and all(x in population for x in s)
print("sample distinct", ok, random.sample(population=[4], k=1))
firsts = [0] * 5
seen = [0] * 100
for _ in range(5000):
    firsts[random.sample(range(5), 2)[0]] += 1
    for x in random.sample(range(100), 3):
        seen[x] += 1
print("sample uniform", chi_square(firsts, [1000] * 5) < 25, chi_square(seen, [150] * 100) < 180)
s = random.sample(["a", "b", "c"], 7, counts=[3, 0, 4])
print("sample counts", sorted(s), len(random.sample("ab", 2, counts=[1, 1])))

# choices: with replacement, by weight, by running totals; zero weights never come up.
random.seed(13)
print("choices small", random.choices("abc", k=0), random.choices("abc", k=-3), random.choices([9]),
      len(random.choices(range(4), k=7)))
ok = all(c in "abc" for c in random.choices("abc", k=500))
ok = ok and set(random.choices("abcd", [0, 3, 0, 1], k=500)) == {"b", "d"}
ok = ok and set(random.choices("abcd", cum_weights=[0, 3, 3, 4], k=500)) == {"b", "d"}
print("choices members", ok)
tally = [0, 0, 0]
for x in random.choices(range(3), [1, 2, 7], k=10000):
    tally[x] += 1
flat = [0] * 4
for x in random.choices(range(4), k=10000):
    flat[x] += 1
print("choices uniform", chi_square(tally, [1000, 2000, 7000]) < 20, chi_square(flat, [2500] * 4) < 20)

# gauss and normalvariate: the mean and spread asked for.
random.seed(14)
for name, f in (("gauss", random.gauss), ("normalvariate", random.normalvariate)):
    xs = [f(10, 2) for _ in range(10000)]
    mean = sum(xs) / len(xs)
    sd = (sum((x - mean) ** 2 for x in xs) / len(xs)) ** 0.5
    print(name, type(xs[0]).__name__, abs(mean - 10) < 0.1, abs(sd - 2) < 0.1, abs(f(mu=-5, sigma=0) + 5) < 1e-6)

for bad in ("random.shuffle((1, 2))", "random.shuffle('ab')", "random.shuffle({1, 2})", "random.shuffle(5)",
            "random.shuffle([1, 2], random.random)",
            "random.sample({1, 2}, 1)", "random.sample({1: 2}, 1)", "random.sample(iter([1]), 1)",
            "random.sample([1, 2], 3)", "random.sample([1, 2], -1)", "random.sample([1, 2], 1.0)", "random.sample([1])",
            "random.sample([1, 2], 1, counts=[1])", "random.sample([1, 2], 1, counts=[1, 2, 3])",
            "random.sample([1, 2], 1, counts=[1, 1.0])", "random.sample([1, 2], 1, counts=[0, 0])",
            "random.sample([], 0, counts=[])", "random.sample([1], 3, counts=[2])",
            "random.sample([1], 1, counts=[2 ** 70])",
            "random.choices([1, 2], [1])", "random.choices([1, 2], [1, 2], cum_weights=[1, 2])",
            "random.choices([1, 2], [0, 0])", "random.choices([1, 2], [-1, -1])", "random.choices([1, 2], cum_weights=[1])",
            "random.choices([1, 2], [1, float('inf')])", "random.choices([1, 2], [1, float('nan')])",
            "random.choices([], k=1)", "random.choices([], [])", "random.choices([1], 3)",
            "random.choices([1], ['a'])",
            "random.choices([1], k=2.0)", "random.choices(5)", "random.choices([1], x=1)",
            "random.gauss('a')", "random.gauss(mu=1, x=2)", "random.normalvariate(1, 2, 3)"):
    try:
        eval(bad)
        print(bad, "no error")
    except (ValueError, IndexError, TypeError, OverflowError) as e:
        print(bad, type(e).__name__)
print(random.choices([], k=0), random.sample([], 0))

# Random objects: each its own generator, untouched by the module's and by each other.
def run(r):
    return [r.random(), r.randrange(1000), r.choice("abcdef"), r.sample(range(100), 3), r.gauss(0, 1),
            r.getrandbits(40), r.uniform(1, 2), r.randint(1, 6), r.choices("xyz", k=3)]


a, b = random.Random(99), random.Random(99)
first = run(a)
random.seed(5)
random.random()
print("instances alike", run(b) == first, run(a) == run(b), type(a).__name__, isinstance(a, random.Random))
c = random.Random()
c.seed(99)
print("seed method", run(c) == first, random.Random("text").random() == random.Random("text").random())
state = a.getstate()
after = run(a)
a.setstate(state)
print("state", run(a) == after, isinstance(state, tuple))
random.seed(8)
mod_state = random.getstate()
values = [random.random() for _ in range(3)]
random.setstate(mod_state)
print("module state", [random.random() for _ in range(3)] == values)
deck = list(range(10))
random.Random(1).shuffle(deck)
other = list(range(10))
random.Random(1).shuffle(other)
print("shuffle by instance", deck == other, sorted(deck) == list(range(10)))


class Dice(random.Random):
    def roll(self):
        return self.randint(1, 6)


d1, d2 = Dice(3), Dice(3)
print("subclass", [d1.roll() for _ in range(5)] == [d2.roll() for _ in range(5)], isinstance(d1, random.Random))
for bad in ("random.Random(1, 2)", "random.Random([1])", "random.setstate((1, 2))", "random.setstate('state')",
            "random.Random(1).setstate(None)"):
    try:
        eval(bad)
        print(bad, "no error")
    except (ValueError, TypeError) as e:
        print(bad, type(e).__name__)

# SystemRandom draws from the entropy source: a Random with no state, whose seed does nothing.
s = random.SystemRandom(5)
print("system", isinstance(s, random.Random), s.seed(3), 0 <= s.random() < 1, 0 <= s.getrandbits(40) < 2**40,
      s.randrange(7, 8), sorted(s.sample("abc", 3)), len({s.getrandbits(32) for _ in range(8)}) > 1)
for call in (s.getstate, lambda: s.setstate(random.Random(1).getstate())):
    try:
        call()
    except NotImplementedError as e:
        print("system state", e)
