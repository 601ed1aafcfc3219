# Instances of str and bytes subclasses: methods, operators, containers and conversions see the
# text the instance holds, and their results are plain str and bytes. Checked against CPython.


class S(str):
    pass


class T(S):
    def shout(self):
        return self.upper() + "!"


class B(bytes):
    pass


s = S("ab")
print(s.upper(), type(s.upper()).__name__, type(s + "c").__name__, type(s[0]).__name__)
print(s + "c", "c" + s, s == "ab", "ab" == s, s != "x", s < "b", len(s), s[1], s * 2)
print(s.split("a"), S("a b").split(), s.find("b"), s.find(S("b")), "a" in s, S("a") in "cab")
print(s.startswith(S("a")), "a".startswith(s), s.endswith(("x", S("b"))))
print("-".join([S("x"), S("y")]), S(",").join(["1", "2"]), s.partition(S("a")), s.strip(S("a")))
print("ab".replace(S("a"), S("c")), S("a%sc") % "b", "%s|%r" % (s, s), S("{}x").format(1))
print(s.encode(), str(s), repr(s), f"{s}", "{}{}".format(s, S("c")), list(S("ab")))
print(int(S("12")), float(S("1.5")), bytes(S("a"), "utf-8"), S("12").isdigit(), S("é")[0])
print(hash(s) == hash("ab"), {s: 1}["ab"], {"ab": 2}[s], S("ab") in ["ab"], sorted([S("b"), "a"]))
print(max(S("b"), "a"), getattr("x", S("upper"))(), T("hi").shout(), isinstance(T("x").lower(), T))

b = B(b"xy")
print(b.upper(), b.hex(), b + b"z", b.decode(), b[0], len(B(b"\xc3\xa9")), b"x" in b, bytes(b))
print(hash(B(b"q")) == hash(b"q"), {b: 3}[b"xy"], b.split(b"x"), type(b.lower()).__name__)


# Methods taken from the class apply to instances of subclasses, and only to them.
print(str.upper(S("x")), str.join(S("-"), ["a", "b"]), bytes.hex(B(b"\x01")), str.format(T("{}!"), 3))


class L(list):
    pass


items = L([3, 1, 2])
list.sort(items)
list.append(items, 9)
print(items, dict.get({1: 2}, 1), len(items))
for call in (lambda: str.upper(b"x"), lambda: list.append((), 1), lambda: bytes.hex("x")):
    try:
        call()
    except TypeError:
        print("TypeError")
