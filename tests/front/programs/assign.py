# Assignments, unpacking, augmented forms, deletion, constants and folding.
a, b = 1, 2
a, b = b, a
print(a, b)
x, *y, z = range(6)
print(x, y, z)
[p, q] = "pq"
print(p, q)
(r, (s, t)) = (1, (2, 3))
print(r, s, t)
d = {"k": [1, 2]}
d["k"][0] += 10
print(d)
class O:
    pass
o = O()
o.v = 1
o.v += 4
print(o.v)
m = n = 7
print(m, n)
lst = [1, 2, 3, 4]
del lst[1], lst[-1]
print(lst)
del o.v
print(hasattr(o, "v"))
print(2 ** 10, 1 << 4, ~5, -3, 7 // 2, 7 % -3, 1.5 * 2)
print((1, 2), (1,), (), [1, 2])
print(x or True or y, False and y, not None)
print(1 < 2 < 3, 1 < 3 < 2, 3 > 2 == 2)
print(1 if a else 2, 1 if not a else 2)
print("a" "b" 'c')
print(b"x" b"y")
e = 5
e **= 2
e //= 3
e <<= 1
e |= 1
print(e)
def ret_tuple():
    return 1, 2
print(ret_tuple())
