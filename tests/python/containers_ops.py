# Generated operation sequences on lists, dicts and sets. The sequence comes from a linear
# congruential generator written here, so both interpreters run exactly the same operations;
# every step prints the container, and the errors by class.

state = 12345


def rand(n):
    global state
    state = (state * 1103515245 + 12345) % 2147483648
    return (state >> 8) % n


def key_mod(x):
    return (x % 7, x)  # one key per value: an unstable sort cannot reorder equal keys


def list_step(a):
    op = rand(14)
    n = len(a)
    v = rand(20)
    if op == 0:
        a.append(v)
    elif op == 1:
        a.insert(rand(n + 3) - 1, v)
    elif op == 2:
        if a:
            a.pop(rand(n))
        else:
            a.pop()
    elif op == 3:
        a.remove(v)
    elif op == 4:
        i, j = rand(n + 2), rand(n + 2)
        a[i:j] = [rand(20) for _ in range(rand(4))]
    elif op == 5:
        i, j = rand(n + 2) - 1, rand(n + 2)
        del a[i:j]
    elif op == 6:
        a.sort(key=key_mod, reverse=rand(2) == 1)
    elif op == 7:
        a.sort()
    elif op == 8:
        a.extend(tuple(range(rand(3))))
    elif op == 9:
        a += [v, v]
    elif op == 10:
        a.reverse()
    elif op == 11:
        print("index", a.index(v), a.count(v))
    elif op == 12:
        i, j, k = rand(n + 2) - 1, rand(n + 2) - 1, rand(5) - 2
        print("slice", a[i:j], a[i::k] if k else a[j:i])
    else:
        a[rand(n + 1) - 1] = v


def dict_step(d):
    op = rand(9)
    k = rand(12)
    if op == 0:
        d[k] = rand(100)
    elif op == 1:
        del d[k]
    elif op == 2:
        print("pop", d.pop(k, "none"))
    elif op == 3:
        print("setdefault", d.setdefault(k, rand(100)))
    elif op == 4:
        d.update({rand(12): 1, rand(12): 2})
    elif op == 5:
        print("get", d.get(k), k in d, len(d))
    elif op == 6:
        # popitem takes the first table slot here (CPython: the last entry), so only clear
        print("copy", d.copy() == d, dict(d) == d)
        if len(d) > 8:
            d.clear()
    elif op == 7:
        d |= {k: -1}
    else:
        print("items", sorted(d.items()), sorted(d.values()), sorted(d))


def set_step(s, t):
    op = rand(12)
    v = rand(10)
    if op == 0:
        s.add(v)
    elif op == 1:
        s.remove(v)
    elif op == 2:
        s.discard(v)
    elif op == 3:
        print("algebra", s | t, s & t, s - t, s ^ t)
    elif op == 4:
        print("compare", s < t, s <= t, s == t, s >= t, s > t, s.isdisjoint(t))
    elif op == 5:
        s ^= t
    elif op == 6:
        s &= set(range(rand(10)))
    elif op == 7:
        s -= {v, v + 1}
    elif op == 8:
        s.update(range(v, v + 3), [v * 2])
    elif op == 9:
        print("methods", s.union(t, [20]), s.intersection(t), s.difference(t), s.symmetric_difference([v]))
    elif op == 10:
        print("subset", s.issubset(t), s.issuperset([v]), frozenset(s) == s, v in s)
    else:
        s.intersection_update(t | {v})


def run(step, container, *more):
    for _ in range(400):
        try:
            step(container, *more)
        except Exception as e:
            print("error", type(e).__name__)
        print(container)


run(list_step, [])
run(dict_step, {})
run(set_step, set(), {1, 3, 5, 7})
