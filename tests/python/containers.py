# Lists, tuples, dicts and OrderedDict, views, sets, ranges, slices, bytearrays, arrays and
# memoryviews: methods, operators, printing and the errors they raise (printed by class).


def check(label, f):
    try:
        print(label, f())
    except Exception as e:
        print(label, "raises", type(e).__name__)


# lists
a = [5, 3, 9, 1]
a.insert(-100, 0)
a.insert(100, 10)
a.insert(-1, 7)
print(a, a.pop(), a.pop(0), a.index(9), a.count(3), a.copy())
a[1:3] = (7, 8, 9)
print(a, a[1:3], a[-2:], a[::-2], a[5:1:-1], len(a), bool([]), bool(a))
a += range(2)
print(a, a * 2, 2 * [1], [1] * -1, [1, 2] + [3])
alias = a
alias *= 1
a *= 2
a += []
print(alias is a, len(alias))
a[len(a) // 2:] = []
a.remove(7)
a.sort(reverse=True)
print(a, sorted(a, key=lambda x: -x))
a.clear()
print(a)
check("pop empty", lambda: [].pop())
check("index missing", lambda: [1].index(2))
check("remove missing", lambda: [1].remove(2))
check("bad index", lambda: [1][5])
check("list + tuple", lambda: [1] + (2,))
print([1, 2] < [1, 2, 3], [1, 2] == [1, 2], [2] > [1, 5], [1, 2] >= [1, 2], [] == (), [1] != [1])
check("mixed compare", lambda: [1, 'a'] < [1, 2])
b = [3, 1, 2]
b.sort(key=None)
print(b, b == b, [b] == [b])
b[:] = b
b[1:1] = b
print(b)
del b[1:3]
print(b)

# tuples
t = (1, 2, 3)
print(t, (1,), (), t + (4,), t * 2, 0 * t, t[1:], t[-1], t.count(2), t.index(3), tuple(t) is t)
print(hash((1, 2)) == hash((1, 2)), (1, 2) == (1, 2), (1, 2) < (1, 3), tuple([4, 5]), tuple("ab"))
check("mixed tuple compare", lambda: (1, 'a') < (1, 2))
check("tuple store", lambda: t.__setitem__(0, 1))
check("list hash", lambda: hash([1]))

# dicts
d = dict([(1, 'one'), (2, 'two')], three=3)
d.update({4: 'four'}, five=5)
d.update([(6, 'six')])
print(d, len(d), d.get(9), d.get(9, 'x'), d.pop(1), d.pop(9, 'none'), d.setdefault(2, 'x'), d.setdefault(7))
print(sorted(d.keys(), key=str), sorted(d.values(), key=str), 2 in d, 'three' in d.keys(), 'two' in d.values())
print(dict.fromkeys([1, 2]), dict.fromkeys('ab', 0), {1: 2} | {3: 4}, {1: 2} == {1: 2}, {1: 2} == {1: 3})
e = {'k': 1}
e |= {'j': 2}
print(e, e.copy(), dict(e) == e, len(e.items()), bool({}.keys()))
check("missing key", lambda: {}[1])
check("del missing", lambda: {}.__delitem__(1))
check("pop missing", lambda: {}.pop(1))
check("popitem empty", lambda: {}.popitem())
check("bad update", lambda: dict([(1, 2, 3)]))
check("unhashable key", lambda: {[]: 1})
print({1: 'a'}.items(), {1: 'a'}.keys(), {1: 'a'}.values())
print(list({1: 2, 3: 4}.items()) == [(1, 2), (3, 4)] or list({1: 2, 3: 4}.items()) == [(3, 4), (1, 2)])
print({1: 1, 1.0: 2, True: 3})

# sets and frozensets
s = {3, 1, 2}
print(s, set(), frozenset(), frozenset([2, 1]), set("aab"), len(s), 2 in s, 5 not in s)
print(s | {4}, s & {1, 9}, s - {1}, s ^ {1, 7}, s < {1, 2, 3, 4}, s <= s, s > {1}, s == {1, 2, 3})
print(frozenset([1, 2]) == {1, 2}, {1, 2} == frozenset([1, 2]), hash(frozenset([1, 2])) == hash(frozenset([2, 1])))
print({frozenset([1]): 'x'}, s.pop() in {1, 2, 3}, s.copy() == s)
check("set hash", lambda: hash({1}))
check("remove missing", lambda: set().remove(1))
check("pop empty", lambda: set().pop())
check("set | list", lambda: {1} | [2])
f = frozenset([1, 2])
f |= {3}
print(f, type(f).__name__)

# ranges
r = range(10, 0, -3)
print(r, len(r), list(r), r[0], r[-1], r[1:], range(0, 10, 3)[1:], range(5)[::-1], 7 in r, 8 in r)
print(range(3), range(1, 3), range(0), len(range(0)), bool(range(0)), range(3) == range(0, 3), range(0) == range(2, 2))
print(r.start, r.stop, r.step, list(range(-5, 5, 4)), list(range(5, -5, -4)), len(range(0, 100, 7)))
big = range(-2 ** 31 + 1, 2 ** 31 - 1)
print(len(big), big[-1], big[2 ** 30], 2 ** 31 - 2 in big, -2 ** 31 in big, big[::2 ** 20][3])
check("range step 0", lambda: range(1, 2, 0))
check("range index", lambda: range(3)[3])

# slices against every small bound
for n in range(5):
    for step in [None, 1, 2, 3, -1, -2, -3]:
        row = []
        for start in [None, -6, -3, -1, 0, 1, 3, 6]:
            for stop in [None, -6, -3, -1, 0, 1, 3, 6]:
                s = slice(start, stop, step)
                row.append((s.indices(n), list(range(n))[s]))
        print(n, step, row)
print(slice(1, 2), slice(5), slice(1, 2, 3).step, slice(None).start)
check("slice step 0", lambda: [1][::0])

# bytearray, array, memoryview
ba = bytearray(b'ab')
ba.append(99)
ba.extend(b'de')
ba.extend([102])
print(ba, len(ba), ba[0], ba[1:3], bytearray(3), bytearray(), bytearray([1, 2]), bytearray('hi', 'utf-8'))
ba[0:2] = b'XYZ'
ba[-1] = 65
print(ba, ba + b'!', ba * 2, ba == b'XYZcdeA', ba == bytearray(b'XYZcdeA'), b'cd' in ba)
check("bytearray of str", lambda: bytearray('hi'))
check("byte range", lambda: bytearray([256]))
check("bytearray int and encoding", lambda: bytearray(3, 'utf-8'))
m = memoryview(bytearray(8))
m[2:4] = b'\x01\x02'
print(bytes(m[2:4]), len(m), m[3])


def store_first(view):
    view[0] = 1


check("read-only view", lambda: store_first(memoryview(b'ab')))
print(bytes(memoryview(b'abcd')[1:3]), memoryview(b'abcd')[1])
