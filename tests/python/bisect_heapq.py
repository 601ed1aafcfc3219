# bisect and heapq on generated lists (a fixed pseudo-random sequence, the same under every
# implementation), their key= forms, comparisons that raise or change the list, and the errors.
import bisect
import heapq
from helpers.outcome import error

state = 12345


def rand(n):
    global state
    state = (state * 1103515245 + 12345) % 2 ** 31
    return state % n


# ---- bisect ----
for trial in range(40):
    a = sorted(rand(20) for _ in range(rand(12)))
    x = rand(22) - 1
    lo = rand(len(a) + 1)
    hi = lo + rand(len(a) - lo + 1)
    print("bisect", a, x, bisect.bisect_left(a, x), bisect.bisect_right(a, x), bisect.bisect(a, x),
          bisect.bisect_left(a, x, lo), bisect.bisect_right(a, x, lo, hi), bisect.bisect_left(a, x, hi=hi))
    b = list(a)
    bisect.insort(b, x)
    bisect.insort_left(b, x + 0.5)
    bisect.insort_right(b, x, lo=0)
    print("insort", b == sorted(b), len(b))

words = ["apple", "fig", "banana", "kiwi", "cherry"]
by_len = sorted(words, key=lambda w: (len(w), w))
print("bisect key", [bisect.bisect_left(by_len, n, key=len) for n in range(8)],
      [bisect.bisect_right(by_len, n, key=len) for n in range(8)])
bisect.insort(by_len, "plum", key=len)
bisect.insort_left(by_len, "pear", key=len)
print("insort key", by_len)
print("bisect tuple", bisect.bisect("abcdef", "c"), bisect.bisect_left((1, 3, 3, 7), 3), bisect.bisect(range(0, 100, 5), 42))
print("bisect hi -1", bisect.bisect_left([1, 2, 3], 9, 0, -1))


class Ordered(list):
    pass


o = Ordered([1, 3, 5])
bisect.insort(o, 4)
print("insort subclass", o)
print("bisect errors", [error(f) for f in [
    lambda: bisect.bisect([1], 1, -1),
    lambda: bisect.bisect(None, 1),
    lambda: bisect.bisect([1, "a"], 2),
    lambda: bisect.insort((1, 2), 1),
    lambda: bisect.bisect([1], 1, key=1),
    lambda: bisect.bisect([1, 2, 3], 2, 0, 10),
]])

# ---- heapq ----
for trial in range(30):
    data = [rand(50) for _ in range(rand(25))]
    h = []
    for v in data:
        heapq.heappush(h, v)
    pushed = list(h)
    popped = [heapq.heappop(h) for _ in range(len(h))]
    g = list(data)
    heapq.heapify(g)
    print("heap", data, pushed, popped == sorted(data), g)
    if g:
        item = rand(50)
        print("replace", heapq.heapreplace(g, item), heapq.heappushpop(g, rand(50)), g)
    n = rand(8)
    key = lambda v: (v % 7, -v)
    print("select", n, heapq.nlargest(n, data), heapq.nsmallest(n, data), heapq.nlargest(n, iter(data), key=key),
          heapq.nsmallest(n, iter(data), key=key))

# Stability: equal keys come out in the order the items arrived.
pairs = [(rand(4), i) for i in range(30)]
first = lambda p: p[0]
print("stable", heapq.nsmallest(7, pairs, key=first), heapq.nlargest(7, iter(pairs), key=first))
print("select one", heapq.nsmallest(1, pairs, key=first), heapq.nlargest(1, pairs, key=first), heapq.nlargest(1, []))
print("select none", heapq.nsmallest(0, [3, 1]), heapq.nlargest(-2, [3, 1]), heapq.nlargest(5, "abc"))

runs = [sorted(rand(30) for _ in range(rand(6))) for _ in range(5)]
print("merge", runs, list(heapq.merge(*runs)))
print("merge reverse", list(heapq.merge(*[r[::-1] for r in runs], reverse=True)))
print("merge key", list(heapq.merge(["a", "ccc"], ["bb", "dddd"], ["", "eee"], key=len)))
print("merge ties", list(heapq.merge([(1, "a"), (2, "a")], [(1, "b"), (2, "b")], key=lambda p: p[0])))
print("merge empty", list(heapq.merge()), list(heapq.merge([], [1], [])))
print("merge lazy", next(heapq.merge(iter([1, 5]), (x * 2 for x in range(3)))))
heap = [5, 1, 3]
heapq._heapify_max(heap)
print("max heap", heap, heapq._heappop_max(heap), heapq._heapreplace_max(heap, 0), heap)


class Rude:
    # Compares by value, but raises once the counter runs out.
    budget = 0

    def __init__(self, v):
        self.v = v

    def __lt__(self, other):
        Rude.budget -= 1
        if Rude.budget < 0:
            raise ValueError("no more comparisons")
        return self.v < other.v

    def __repr__(self):
        return "R%d" % self.v


# A comparison that raises part way leaves every item in the list.
for budget in range(12):
    Rude.budget = budget
    items = [Rude(v) for v in [9, 4, 7, 1, 8, 2, 6]]
    result = error(lambda: heapq.heapify(items))
    print("raising compare", budget, result, sorted(r.v for r in items))


class Shrinker:
    def __init__(self, heap, v):
        self.heap, self.v = heap, v

    def __lt__(self, other):
        self.heap.clear()
        return self.v < other.v


h = []
h.extend(Shrinker(h, v) for v in [3, 2, 1])
print("list changed", error(lambda: heapq.heapify(h)), error(lambda: heapq.heappush(h, 1)))
h = []
h.extend(Shrinker(h, v) for v in [1, 2])
print("pushpop changed", error(lambda: heapq.heappushpop(h, Shrinker(h, 5))))
print("heap errors", [error(f) for f in [
    lambda: heapq.heappop([]),
    lambda: heapq.heapreplace([], 1),
    lambda: heapq.heappush((), 1),
    lambda: heapq.heapify("abc"),
    lambda: heapq.heappush([1], "a"),
    lambda: heapq.nlargest("a", [1]),
    lambda: list(heapq.merge([1], ["a"])),
]])
print("pushpop empty", heapq.heappushpop([], 3))

# Every argument may be given by keyword; insort searches before it looks for insert, so a
# sequence it cannot read is a TypeError whatever it lacks.
data = [10, 20, 30, 40, 50]
print("keywords", bisect.bisect_left(a=data, x=25, lo=1, hi=3), bisect.bisect(a=data, x=25, lo=1, hi=3))
bisect.insort_left(a=data, x=25, lo=1, hi=3)
bisect.insort(a=data, x=25)
print("keyword insort", data)


class LenOnly:
    def __len__(self):
        return 10


for f in (bisect.bisect_left, bisect.insort_left, bisect.insort_right):
    try:
        f(LenOnly(), 10)
    except Exception as e:
        print("len only", type(e).__name__)
