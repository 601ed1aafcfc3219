# Dicts keep insertion order: displays, stores, deletion and re-insertion, popitem, copies and
# merges, keyword arguments, module and class namespaces, instance attributes, json, and
# OrderedDict's moves and order-aware equality. Sizes cross the point where a table gets an
# index and where deleted entries are packed away.
import json
from collections import OrderedDict


def check(label, f):
    try:
        print(label, f())
    except Exception as e:
        print(label, type(e).__name__)


# Stores, updates in place, deletion and re-insertion
d = {'b': 1, 'a': 2, 3: 'x', None: 0, 2.5: 'f', (1, 2): 't'}
d['z'] = 9
d['b'] = 10          # an update keeps its place
del d['a']
d['a'] = 11          # re-inserted at the end
print(d, list(d), list(d.values()), list(d.items()))
d.update([('q', 1), ('b', 12)], r=2)
d.setdefault('s', 3)
d.setdefault('q', 99)
print(d, d.pop(3), d)
print({1: 1, 1.0: 2, True: 3}, {k: k * 2 for k in 'hello'}, dict.fromkeys('cab'), dict(zip('zyx', range(3))))
print(d | {'a': 0, 'new': 1}, {'new': 1} | d)
e = d.copy()
e['later'] = 1
e |= {'z': 0, 'last': 2}
print(e, list(d) == list(e)[:len(d)])

# popitem takes the entry inserted last, and each pop reveals the one before
p = {i: str(i) for i in range(20)}
for i in range(0, 20, 3):
    del p[i]
print([p.popitem() for _ in range(5)], p)
p[100] = 'x'
print(p.popitem(), p.popitem(), list(p))
check("popitem empty", lambda: {}.popitem())
check("popitem argument", lambda: {1: 2}.popitem(True))

# Large tables, with deletions spread through them and keys stored again
big = {}
for i in range(2000):
    big[(i * 7919) % 10007] = i
for k in list(big)[::3]:
    del big[k]
for k in list(big)[:50]:
    big[k] = -big[k]
for i in range(0, 3000, 7):
    big[i] = 'again'
keys = list(big)
print(len(big), keys[:8], keys[-8:], sum(keys), list(big.values())[-3:])
churn = {}
for i in range(5000):
    churn['k%d' % i] = i
    if i >= 10:
        del churn['k%d' % (i - 10)]
print(churn)
while len(big) > 3:
    big.popitem()
print(big)

# Iteration sees the order; changing the size while iterating still raises
order = {}
for w in "the order of the words in this sentence is the order of the dict".split():
    order[w] = order.get(w, 0) + 1
print(order, [k for k in order], list(reversed(list(order.items())))[:2])
try:
    for k in order:
        order[k + '!'] = 1
except RuntimeError as err:
    print("RuntimeError", err)


# Keyword arguments keep the order they were given in
def kw(**kwargs):
    return kwargs


def kw_after(a, *rest, z=0, **kwargs):
    return list(kwargs.items())


print(kw(z=1, b=2, **{'y': 3, 'a': 4}), kw_after(1, 2, q=1, z=2, c=3, b=4), kw(**order) == order,
      list(kw(**order)) == list(order))

# Module and class namespaces, and instance attributes
zeta_global = 1
alpha_global = 2
print([k for k in globals() if k.endswith('_global')])


class Namespace:
    zeta = 1
    alpha = 2

    def method(self):
        return 0

    beta = 3


print([k for k in Namespace.__dict__ if not k.startswith('__')])
obj = Namespace()
obj.q = 1
obj.b = 2
obj.a = 3
del obj.b
obj.b = 4
print(obj.__dict__)

# Serialised in order
doc = {'z': 1, 'a': [1, {'y': 2, 'b': 3}], 'm': {}}
print(json.dumps(doc), json.dumps(doc, indent=1), json.dumps(doc, sort_keys=True))
print(list(json.loads('{"z": 1, "a": 2, "m": {"y": 1, "b": 2}}').items()))

# OrderedDict: moves, popitem at either end, and equality that compares order only between two
# OrderedDicts
od = OrderedDict([('a', 1), ('b', 2), ('c', 3), ('d', 4)])
od.move_to_end('a')
od.move_to_end('c', last=False)
od.move_to_end('d', False)
print(list(od.items()), od.popitem(), od.popitem(last=False), list(od))
check("move missing", lambda: od.move_to_end('zz'))
check("popitem empty OrderedDict", lambda: OrderedDict().popitem(last=False))
wide = OrderedDict((i, i) for i in range(300))
for i in range(0, 300, 2):
    wide.move_to_end(i, last=i % 4 == 0)
wide_keys = list(wide)
print(wide_keys[:6], wide_keys[-6:], wide[10], len(wide), all(wide[k] == k for k in wide))
x, y = OrderedDict(a=1, b=2), OrderedDict(b=2, a=1)
print(x == y, x == dict(b=2, a=1), dict(b=2, a=1) == x, x != y, {'a': 1, 'b': 2} == {'b': 2, 'a': 1})
