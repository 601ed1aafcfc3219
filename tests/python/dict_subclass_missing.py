# A dict subclass's __missing__ answers subscripts of keys it lacks; get, in and other dicts
# do not call it, and a KeyError it raises reaches the caller.
from collections import OrderedDict


class Counting(dict):
    def __missing__(self, key):
        self[key] = len(self)
        return self[key]


class Refusing(dict):
    def __missing__(self, key):
        raise KeyError("refused " + repr(key))


class Ordered(OrderedDict):
    def __missing__(self, key):
        return key * 2


class Plain(dict):
    pass


d = Counting()
print(d["a"], d["b"], d["a"], d, d.get("c"), "c" in d, len(d))
try:
    Refusing(x=1)["y"]
except KeyError as e:
    print("KeyError", e.args)
print(Refusing(x=1)["x"], Ordered()["ab"])
for cls in (Plain, dict):
    try:
        cls()["z"]
    except KeyError as e:
        print(cls.__name__, "KeyError", e.args)
