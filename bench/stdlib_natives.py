# The native standard-library modules at work: itertools combinatorics and chains, a heap-based
# merge of sorted runs and a priority queue, binary search into a sorted table, operator getters
# as sort keys, and lru_cache memoising a recursion.
import bisect
import heapq
import itertools
import operator
from functools import lru_cache, partial, reduce


def combinatorics():
    total = 0
    for combo in itertools.combinations(range(30), 5):
        total += combo[0] * combo[4]
    for perm in itertools.permutations("abcdefgh", 6):
        total += len(perm)
    for prod in itertools.product(range(7), repeat=6):
        total ^= prod[2]
    total += sum(1 for _ in itertools.combinations_with_replacement(range(12), 6))
    return total


def chains():
    runs = [range(i, 30000, 7) for i in range(7)]
    evens = itertools.filterfalse(lambda x: x & 1, itertools.chain.from_iterable(runs))
    pairs = itertools.pairwise(itertools.islice(evens, 0, None, 3))
    return sum(b - a for a, b in pairs) + sum(itertools.accumulate(itertools.repeat(3, 20000)))


def heaps():
    runs = [sorted((i * 7919 + j * 104729) % 100003 for j in range(4000)) for i in range(8)]
    merged = list(heapq.merge(*runs))
    queue = []
    for x in merged[::3]:
        heapq.heappush(queue, -x)
        if len(queue) > 500:
            heapq.heappop(queue)
    return merged[12345], len(queue), heapq.nsmallest(5, merged[::7]), heapq.nlargest(3, merged, key=lambda v: v % 1000)


def searching():
    table = sorted((i * 2654435761) % 1000003 for i in range(20000))
    hits = 0
    for probe in range(0, 1000003, 17):
        i = bisect.bisect_left(table, probe)
        hits += i < len(table) and table[i] == probe
    inserted = []
    for v in range(0, 30000, 7):
        bisect.insort(inserted, (v * 31) % 9973)
    return hits, inserted[100], len(inserted)


def keys():
    rows = [(i % 17, -i, str(i % 101)) for i in range(60000)]
    first, middle = operator.itemgetter(0, 2), operator.itemgetter(1)
    getter = operator.attrgetter("real")
    return (max(rows, key=first), min(rows, key=middle), sum(map(middle, rows)),
            reduce(operator.add, map(getter, range(60000))), sum(map(partial(pow, 2), range(300))))


@lru_cache(maxsize=None)
def paths(r, c):
    return 1 if r == 0 or c == 0 else (paths(r - 1, c) + paths(r, c - 1)) % 1000000007


@lru_cache(maxsize=256)
def collatz(n):
    return 0 if n == 1 else 1 + collatz(n // 2 if n % 2 == 0 else 3 * n + 1)


def memo():
    return paths(150, 150), max(collatz(n) for n in range(1, 30000)), collatz.cache_info().hits > 0


for _ in range(2):
    results = (combinatorics(), chains(), heaps(), searching(), keys(), memo())
    paths.cache_clear()
print(results)
