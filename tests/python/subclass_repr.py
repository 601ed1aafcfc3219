# str() of an instance whose class has no __str__ of its own is its __repr__, so a subclass of
# a built-in type that changes __repr__ prints that way too; text and exceptions keep their own
# str(), and a __str__ of the subclass wins.


class D(dict):
    def __repr__(self):
        return "D!"


class L(list):
    def __repr__(self):
        return "L!"


class S(str):
    def __repr__(self):
        return "S!"


class E(ValueError):
    def __repr__(self):
        return "E!"


class I(int):
    def __repr__(self):
        return "I!"


class P(dict):
    def __str__(self):
        return "P-str"


for value in (D(), L([1]), S("text"), E("message"), I(3), P(a=1)):
    print(type(value).__name__, str(value), repr(value), [value], "%s" % (value,))
print(f"{L()} {I(4)}", "{}".format(L()))
