# Comparisons whose __eq__ or __lt__ changes the containers being compared: every step reads
# the containers again, and the results are CPython's. Sequences are ordered by their first
# unequal items, asked of the left one.
class V:
    def __init__(self, v):
        self.v = v
    def __lt__(self, other):
        return self.v < other.v

print([V(1)] < [V(2)], (V(2),) < (V(1),), [1, 2] <= [1, 2], [1, 2, 3] > [1, 2], (1,) >= (1, 0), [] < [1])
class Clear:
    def __init__(self, victim):
        self.victim = victim
    def __eq__(self, other):
        self.victim.clear()
        return False
    def __lt__(self, other):
        self.victim.clear()
        return False
    def __hash__(self):
        return 1

def show(label, f):
    try:
        print(label, f())
    except Exception as e:
        print(label, type(e).__name__)

a = [1, 2, 3]
b = [1, 2, 3]
a[1] = Clear(b)
show('list ==', lambda: a == b)
a = [1, 2, 3]; b = [1, 2, 3]; a[0] = Clear(a)
show('list == self-clear', lambda: a == b)
a = [1, 2, 3]; b = [1, 5, 3]; a[1] = Clear(b)
show('list <', lambda: a < b)
a = [1, 2, 3]; b = [1, 5, 3]; a[1] = Clear(a)
show('list < self-clear', lambda: (a < b, a))
big = list(range(100))
c = Clear(big)
show('in', lambda: c in big)
big = list(range(100)); c = Clear(big)
show('count', lambda: big.count(c))
big = list(range(100)); c = Clear(big)
show('index', lambda: big.index(c))
big = list(range(100)); c = Clear(big)
show('remove', lambda: big.remove(c))
d1 = {1: 1, 2: 2, 3: 3}
d2 = {1: 1, 2: 2, 3: 3}
d1[2] = Clear(d2)
show('dict ==', lambda: d1 == d2)
d1 = {1: 1, 2: 2, 3: 3}; d2 = {1: 1, 2: 2, 3: 3}; d1[2] = Clear(d1)
show('dict == self-clear', lambda: d1 == d2)
d1 = {i: i for i in range(50)}; d2 = {i: i for i in range(50)}; d1[10] = Clear(d2)
show('dict == big', lambda: d1 == d2)
t1 = (1, Clear(None), 3)
l = [1, 2]
t1 = (1, Clear(l))
show('tuple ==', lambda: t1 == (1, 2))
class Grow:
    def __init__(self, victim):
        self.victim = victim
    def __eq__(self, other):
        self.victim.extend(range(1000))
        return False
    def __hash__(self):
        return 1
a = [1, 2, 3]; b = [1, 2, 3]; a[1] = Grow(b)
show('list == grow', lambda: (a == b, len(b)))
a = [1, 2, 3]; b = [1, 2, 3]; a[1] = Grow(a)
show('list == self-grow', lambda: (a == b, len(a)))
d1 = {1: 1, 2: 2}; d2 = {1: 1, 2: 2}
class GrowDict:
    def __eq__(self, other):
        for i in range(100): d2[i + 10] = i
        return True
    def __hash__(self):
        return 1
d1[1] = GrowDict()
show('dict == grow', lambda: d1 == d2)
s1 = {1, 2, 3}
class SetClear:
    def __eq__(self, other):
        s1.clear()
        return False
    def __hash__(self):
        return 2
s2 = {1, SetClear(), 3}
show('set ==', lambda: s2 == s1)
# Tuples hold their items whatever an item's __eq__ does; equal items of different kinds still
# compare equal, and the first unequal pair decides an ordering.
inner = [1, 2]
class ShrinkInner:
    def __eq__(self, other):
        inner.clear()
        return True
show('tuple == with a shrinking list inside', lambda: ((ShrinkInner(), inner) == (0, [1, 2]), inner))
big = "".join(["ab", "c"])
show('tuple mixed kinds', lambda: ((1, 2.0, "abc") == (1.0, 2, big), (1, "a") < (1, "b"), (2, 1) > (1, 9), (1, 2) < (1, 2, 0)))
