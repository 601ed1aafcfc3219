# collections.deque with and without maxlen: a generated sequence of every method on deques of
# several bounds, then the errors, operators, printing and rotation by any count.
from collections import deque


def check(label, f):
    try:
        print(label, repr(f()))
    except Exception as e:
        print(label, type(e).__name__, e)


class Lcg:
    def __init__(self, seed):
        self.x = seed

    def below(self, a, b=None):
        if b is None:
            a, b = 0, a
        self.x = (self.x * 1103515245 + 12345) % 2 ** 31
        return a + self.x % (b - a)


for maxlen in [None, 0, 1, 3, 7]:
    d = deque(maxlen=maxlen)
    rng = Lcg(maxlen or 99)
    for step in range(300):
        op, x = rng.below(12), rng.below(10)
        if op == 0:
            d.append(x)
        elif op == 1:
            d.appendleft(x)
        elif op == 2 and d:
            d.pop()
        elif op == 3 and d:
            d.popleft()
        elif op == 4:
            d.rotate(rng.below(-12, 12))
        elif op == 5:
            d.extend(range(x))
        elif op == 6:
            d.extendleft(range(x))
        elif op == 7 and d and (maxlen is None or len(d) < maxlen):
            d.insert(rng.below(-10, 10), x)
        elif op == 8 and x in d:
            d.remove(x)
        elif op == 9 and len(d) > 1:
            d.reverse()
        elif op == 10 and d:
            del d[rng.below(len(d))]
        elif op == 11 and d:
            d[rng.below(-len(d), len(d))] = x
        if step % 50 == 0:
            print(maxlen, step, d, d.count(3), len(d))
    print(d, list(reversed(d)), d.copy(), d == d.copy(), d.maxlen, bool(d))

print(deque(), deque('abc'), deque(range(5), 2), deque([deque([1])]), deque(maxlen=4).maxlen)
check("insert into a full deque", lambda: deque([1], 1).insert(0, 2))
check("pop from empty", lambda: deque().pop())
check("popleft from empty", lambda: deque().popleft())
check("index from", lambda: deque('abcab').index('b', 2))
check("index missing", lambda: deque('abc').index('z'))
check("index in a range", lambda: deque('abcab').index('a', 1, 3))
check("remove missing", lambda: deque([1]).remove(2))
check("index out of range", lambda: deque()[0])
check("negative maxlen", lambda: deque(maxlen=-1))
print(deque([1]) + deque([2]), deque([1, 2]) * 2, 1 in deque([1]), deque([1, 2]) == deque([1, 2]),
      deque([1]) < deque([2]), deque([1]) == [1], deque('ab', 3) * 2, deque('ab') * 0)
grown = deque([1], 3)
grown += [2, 3, 4]
grown *= 2
grown.extend(grown)
print(grown)
turned = deque(range(7))
turned.rotate(10 ** 10)
turned.rotate(-3)
print(turned)
cleared = deque(range(5), 3)
cleared.clear()
cleared.append(1)
print(cleared)
shrunk = deque('abc')
del shrunk[-1]
del shrunk[0]
print(shrunk)
