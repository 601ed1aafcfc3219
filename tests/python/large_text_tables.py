# Dicts and sets with thousands of text keys: the same text finds its entry whichever object
# holds it (a literal, a computed str, an attribute name, a str subclass), bytes keys stay apart
# from str keys, and removing and growing keep every entry reachable.


class S(str):
    pass


class B(bytes):
    pass


table = {}
for i in range(3000):
    table["k%d" % i] = i
table["k7"] = "literal"  # the literal is interned, the stored key was computed
print(len(table), table["k7"], table["k2999"], table[S("k1234")], "k0" in table, S("k3000") in table)
print(getattr(table, "get")("".join(["k", "9", "9"])), table.get("k" + str(42)))

for i in range(0, 3000, 2):
    del table["k%d" % i]
print(len(table), "k2" in table, "k3" in table, table.get(S("k5")), sum(v for v in table.values() if isinstance(v, int)))

table.update({S("s%d" % i): i for i in range(500)})
print(len(table), table["s499"], table[S("s0")], S("s12") in table, "s500" in table)

mixed = {b"k%d" % i: i for i in range(1000)}
mixed.update({"k%d" % i: -i for i in range(1000)})
print(len(mixed), mixed[b"k10"], mixed["k10"], mixed[B(b"k999")], "k1000" in mixed)

names = set("w%d" % i for i in range(5000))
names.update(S("w%d" % i) for i in range(4000, 6000))
print(len(names), "w5999" in names, S("w0") in names, "w6000" in names)
for i in range(0, 6000, 3):
    names.discard("w%d" % i)
print(len(names), sorted(names)[:3], "w3" in names, "w4" in names)


class Bag:
    pass


bag = Bag()
for i in range(1000):
    setattr(bag, "a%d" % i, i)
print(bag.a0, bag.a999, getattr(bag, "a" + "500"), hasattr(bag, "a1000"), len(bag.__dict__))
