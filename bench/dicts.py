# Dict work: text and integer keys, hits and misses, tuple keys, instance attributes, globals,
# keyword arguments, insertion and deletion churn, iteration.

LIMIT = 7


class Point:
    def __init__(self, x, y):
        self.x = x
        self.y = y

    def step(self):
        self.x = self.x + self.y
        self.y = self.y - 1


def options(a, b=2, **extra):
    return a + b + len(extra)


def vocabulary():
    base = "the quick brown fox jumps over the lazy dog while seven wizards quietly hex joyful zebras".split()
    return [w + str(i) for w in base for i in range(25)]


def count_words(n):
    vocab = vocabulary()
    counts = {}
    for i in range(n):
        w = vocab[(i * 7) % len(vocab)]
        counts[w] = counts.get(w, 0) + 1
    total = 0
    for k, v in counts.items():
        total += v
    return len(counts), total


def int_keys(n):
    table = {i * 3: i for i in range(2000)}
    hits = misses = 0
    for i in range(n):
        if i % 6000 in table:
            hits += table[i % 6000]
        else:
            misses += 1
    return hits, misses


def tuple_keys(size, rounds):
    grid = {}
    for x in range(size):
        for y in range(size):
            grid[(x, y)] = x ^ y
    near = 0
    for _ in range(rounds):
        for x in range(1, size - 1):
            for y in range(1, size - 1):
                near += grid[(x - 1, y)] + grid[(x, y + 1)]
    return near


def attributes(n):
    p = Point(1, 2)
    for i in range(n):
        p.step()
        if p.y < -LIMIT:
            p.y = LIMIT
    return p.x


def keywords(n):
    calls = 0
    for i in range(n):
        calls += options(i, b=1, c=3)
    return calls


def churn(n):
    cache = {}
    for i in range(n):
        cache[i] = i
        if len(cache) > 100:
            del cache[i - 100]
    return sum(cache)


print(count_words(1200000), int_keys(2000000), tuple_keys(60, 30), attributes(1200000), keywords(600000),
      churn(1200000))
