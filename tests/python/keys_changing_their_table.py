# Keys whose __eq__ or __hash__ run code: a raising comparison loses no entries, and a
# comparison or hash that changes the very dict or set being searched leaves it sound.


class Colliding:
    # Every instance hashes alike, so lookups compare them; a countdown makes one call raise.
    countdown = [-1]

    def __init__(self, v):
        self.v = v

    def __hash__(self):
        return 0

    def __eq__(self, other):
        Colliding.countdown[0] -= 1
        if Colliding.countdown[0] == 0:
            raise ValueError("comparison failed")
        return isinstance(other, Colliding) and self.v == other.v


def raising_comparison_keeps_entries(make, add, members):
    lost = []
    for limit in range(1, 60):
        Colliding.countdown[0] = -1
        c = make()
        for i in range(6):
            add(c, Colliding(i), i)
        Colliding.countdown[0] = limit
        try:
            for i in range(100, 140):
                add(c, i, i)
            add(c, Colliding(3), 3)
        except ValueError:
            pass
        Colliding.countdown[0] = -1
        if sorted(members(c)) != list(range(6)):
            lost.append(limit)
    return lost


def dict_add(d, k, v):
    d[k] = v


def set_add(s, k, v):
    s.add(k)


def colliding_values(c):
    return [k.v for k in c if isinstance(k, Colliding)]


print("dict lost", raising_comparison_keeps_entries(dict, dict_add, colliding_values))
print("set lost", raising_comparison_keeps_entries(set, set_add, colliding_values))


class Meddler:
    # Equal only to itself; comparing with the trigger rebuilds the container under the search.
    def __init__(self, v, target):
        self.v = v
        self.target = target

    def __hash__(self):
        return 7

    def __eq__(self, other):
        if self.v == 0 and isinstance(other, Meddler) and other.v == 99:
            t = self.target[0]
            if isinstance(t, dict):
                for i in range(200):
                    t[1000 + i] = i
                t.clear()
                for i in range(50):
                    t[2000 + i] = i
            else:
                for i in range(200):
                    t.add(1000 + i)
                t.clear()
        return self is other


for make in (dict, set):
    box = [make()]
    first = Meddler(0, box)
    if make is dict:
        box[0][first] = 0
        box[0][Meddler(99, box)] = 99
        found = sorted(k if isinstance(k, int) else k.v for k in box[0])
    else:
        box[0].add(first)
        box[0].add(Meddler(99, box))
        found = sorted(k if isinstance(k, int) else k.v for k in box[0])
    print(make.__name__, len(box[0]), found[:3], found[-3:])


class GrowsOnHash:
    # Hashing inserts into the dict it is a key of (how often it is asked differs between
    # implementations, so only the dict's soundness is printed).
    def __init__(self, target):
        self.target = target
        self.calls = 0

    def __hash__(self):
        self.calls += 1
        if self.calls == 3:
            for i in range(30):
                self.target[-1 - i] = i
        return 5


d = {}
g = GrowsOnHash(d)
d[g] = "g"
for i in range(20):
    d[i] = i
ints = sorted(k for k in d if k is not g)
print(len(d) == len(ints) + 1, ints[-20:] == list(range(20)), all(d[k] == v for k, v in d.items() if k is not g))
