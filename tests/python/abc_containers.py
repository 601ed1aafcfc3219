# abc and collections.abc: abstract methods block instantiation, register and
# __subclasshook__ decide isinstance, and the container ABCs give their mix-in methods.
from abc import ABC, ABCMeta, abstractmethod
from collections.abc import (Iterable, Iterator, Sized, Container, Hashable, Callable, Sequence,
                             MutableSequence, Mapping, MutableMapping, Set, MutableSet,
                             Generator, Collection, Reversible)
from collections import UserDict, UserList, UserString, ChainMap


class Shape(ABC):
    @abstractmethod
    def area(self):
        ...

    @property
    @abstractmethod
    def name(self):
        ...

    def describe(self):
        return '%s of area %s' % (self.name, self.area())


class Square(Shape):
    def __init__(self, side):
        self.side = side

    def area(self):
        return self.side ** 2

    @property
    def name(self):
        return 'square'


class HalfDone(Shape):
    def area(self):
        return 0


print(Square(3).describe(), sorted(Shape.__abstractmethods__), HalfDone.__abstractmethods__)
for cls in (Shape, HalfDone):
    try:
        cls()
    except TypeError as e:
        print('TypeError', e)


class Duck(metaclass=ABCMeta):
    pass


class Mallard:
    pass


print(isinstance(Mallard(), Duck), Duck.register(Mallard) is Mallard, isinstance(Mallard(), Duck))
print(issubclass(Mallard, Duck), issubclass(int, Duck))
try:
    Duck.register(1)
except TypeError:
    print('TypeError: only classes register')

for i, value in enumerate(([], (), {}, set(), 'ab', b'x', range(3), iter([]), 5, None, len,
                           (x for x in []))):
    print(i, [abc.__name__ for abc in (
        Iterable, Iterator, Sized, Container, Hashable, Callable, Sequence, MutableSequence,
        Mapping, MutableMapping, Set, MutableSet, Generator, Collection, Reversible)
        if isinstance(value, abc)])


class Countdown:
    def __init__(self, n):
        self.n = n

    def __iter__(self):
        return self

    def __next__(self):
        if self.n == 0:
            raise StopIteration
        self.n -= 1
        return self.n


print(isinstance(Countdown(2), Iterator), list(Countdown(3)), issubclass(Countdown, Sized))


class Table(Mapping):
    def __init__(self, **items):
        self._items = items

    def __getitem__(self, key):
        return self._items[key]

    def __iter__(self):
        return iter(self._items)

    def __len__(self):
        return len(self._items)


t = Table(a=1, b=2)
print(t.get('a'), t.get('z', 0), 'b' in t, list(t.keys()), list(t.items()), list(t.values()))
print(t == {'a': 1, 'b': 2}, t == {'a': 1}, len(t.keys()), t.keys() & {'a', 'q'})


class Bag(MutableSet):
    def __init__(self, items=()):
        self._items = list(dict.fromkeys(items))

    def __contains__(self, x):
        return x in self._items

    def __iter__(self):
        return iter(self._items)

    def __len__(self):
        return len(self._items)

    def add(self, x):
        if x not in self._items:
            self._items.append(x)

    def discard(self, x):
        if x in self._items:
            self._items.remove(x)


b = Bag([1, 2, 3])
print(sorted(b | Bag([4])), sorted(b & Bag([2, 9])), sorted(b - Bag([1])), sorted(b ^ Bag([3, 5])))
print(b <= Bag([1, 2, 3, 4]), b == Bag([3, 2, 1]), b.isdisjoint([7]))
b |= [7]
b -= [1]
print(sorted(b), b.pop() in (2, 3, 7), len(b))


class Stack(MutableSequence):
    def __init__(self):
        self._data = []

    def __getitem__(self, i):
        return self._data[i]

    def __setitem__(self, i, v):
        self._data[i] = v

    def __delitem__(self, i):
        del self._data[i]

    def __len__(self):
        return len(self._data)

    def insert(self, i, v):
        self._data.insert(i, v)


s = Stack()
s.extend([3, 1, 2])
s.append(5)
s.reverse()
s += [1]
print(list(s), s.index(1), s.count(1), s.pop(), 2 in s, list(reversed(s)))
s.remove(3)
print(list(s))

d = UserDict(a=1)
d['b'] = 2
print(d, len(d), d.get('z'), isinstance(d, MutableMapping), d | {'c': 3})
ul = UserList([3, 1, 2])
ul.sort()
print(ul, ul + [4], ul[1:], ul * 2, isinstance(ul, MutableSequence))
us = UserString('Hello')
print(us.upper(), us[1:3], us + '!', 'ell' in us, len(us), us.replace('l', 'L'))
cm = ChainMap({'a': 1}, {'a': 2, 'b': 3})
print(cm['a'], cm['b'], len(cm), sorted(cm), cm.new_child({'c': 4})['c'], cm.parents)
cm['z'] = 0
print(cm.maps[0])
