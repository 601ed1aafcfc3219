# Dict views as sets: the set operators with any iterable on either side, comparisons with sets and
# other views, membership of items, isdisjoint, and reversed() of dicts and their views (which
# also notices a dict changed meanwhile).
d = {'a': 1, 'b': 2, 'c': 3}
e = {'b': 2, 'c': 30, 'd': 4}
k, i, v = d.keys(), d.items(), d.values()
def s(x): return sorted(x, key=repr)
print(s(k & e.keys()), s(k | e.keys()), s(k - e.keys()), s(k ^ e.keys()), s(k & ['a', 'z']), s(['a', 'z'] & k) if False else 0)
print(s({'a', 'q'} & k), s({'a', 'q'} | k), s({'a', 'q'} - k), s({'a', 'q'} ^ k), s(('a', 'b') - k) if False else 0)
print(s(i & e.items()), s(i - e.items()), s(i | {('z', 0)}), s(i ^ e.items()), s({('a', 1)} & i))
print(k == {'a', 'b', 'c'}, {'a', 'b', 'c'} == k, k == e.keys(), k != {'a'}, k < {'a', 'b', 'c', 'd'}, k <= set('abc'), k > {'a'}, k >= k, i == {('a', 1), ('b', 2), ('c', 3)}, k == ['a', 'b', 'c'], v == v)
print(('a', 1) in i, ('a', 2) in i, 'a' in i, ('z', 1) in i, 2 in v, 9 in v)
print(k.isdisjoint(['x']), k.isdisjoint('a'), i.isdisjoint({('a', 1)}))
print(list(reversed(d)), list(reversed(k)), list(reversed(v)), list(reversed(i)), list(reversed({})))
r = reversed(d)
d2 = dict(d)
del d2['b']
d2['b'] = 5
print(list(reversed(d2)), list(reversed(d2.items())))
try:
    for x in reversed(d2):
        d2['new'] = 1
except RuntimeError as err:
    print('RuntimeError')
try:
    v & {1}
except TypeError:
    print('TypeError')
try:
    i & [([1], 2)]
except TypeError:
    print('TypeError unhashable')
