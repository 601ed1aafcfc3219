# Containers that hold themselves: printing shows the inner occurrence as a placeholder, and
# comparing two such containers runs out of recursion instead of running out of stack.
from collections import OrderedDict, deque

l = [1]
l.append(l)
d = {'k': 1}
d['self'] = d
pair_a = [1]
pair_b = {'a': pair_a}
pair_a.append(pair_b)
values = {}
values[1] = values.values()
items = {}
items[1] = items.items()
ordered = OrderedDict()
ordered[1] = 2

class L(list):
    pass

class D(dict):
    pass

sub_l = L()
sub_l.append(sub_l)
sub_d = D()
sub_d[1] = sub_d
dq = deque(maxlen=3)
dq.append(dq)
dq.append([dq])
for shown in (l, d, [l, l], (l,), pair_a, pair_b, values, items, sub_l, sub_d, dq):
    print(repr(shown), str(shown))
print(l == l, l in [l], [l].count(l), d == d)

# A repr that raises part-way leaves nothing behind: the next print starts afresh.
class Bad:
    def __repr__(self):
        raise ValueError('no repr')

broken = [1, Bad()]
broken.append(broken)
try:
    repr(broken)
except ValueError as e:
    print('ValueError', e)
print(l)

def recursion_error(label, f):
    try:
        f()
        print(label, 'no error')
    except RuntimeError:
        print(label, 'RuntimeError')

x = []
x.append(x)
y = []
y.append(y)
dx = {}
dx[1] = dx
dy = {}
dy[1] = dy
recursion_error('==', lambda: x == y)
recursion_error('!=', lambda: x != y)
recursion_error('<', lambda: x < y)
recursion_error('in', lambda: x in [y])
recursion_error('count', lambda: [y].count(x))
recursion_error('index', lambda: [y].index(x))
recursion_error('dict ==', lambda: dx == dy)
recursion_error('sorted', lambda: sorted([x, y]))

class A:
    pass

A.__call__ = A()
recursion_error('instance call', lambda: A()())

def own_repr(self):
    return repr(self)

class R:
    __repr__ = own_repr

recursion_error('__repr__', lambda: repr(R()))
