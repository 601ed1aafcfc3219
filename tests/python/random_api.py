# random: the values differ from CPython's generator, so this checks what both promise:
# repeatable sequences after seed, ranges, types, and the errors of bad arguments.
import random


def draw():
    return ([random.random() for _ in range(5)], [random.getrandbits(70) for _ in range(3)],
            [random.randrange(-50, 50, 3) for _ in range(10)], [random.randint(1, 6) for _ in range(10)],
            [random.choice("abcdef") for _ in range(5)], [random.uniform(2, 5) for _ in range(3)])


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
