# Lookups whose answers are remembered (methods along the bases, map entries, set slots) must
# follow every change made after they were first answered.
import builtins


class Base:
    def who(self):
        return "Base.who"

    def greet(self):
        return "Base.greet"


class Mid(Base):
    pass


class Leaf(Mid):
    def greet(self):
        return "Leaf.greet " + super().greet()


def warm(obj, names):
    for _ in range(3):
        for name in names:
            getattr(obj, name, None)


leaf = Leaf()
warm(leaf, ["who", "greet", "late", "__missing_name__"])
print(leaf.who(), leaf.greet())

# A method replaced on the class, on a base, and deleted from the subclass.
Base.who = lambda self: "new Base.who"
print(leaf.who())
Base.greet = lambda self: "new Base.greet"
print(leaf.greet())
del Leaf.greet
print(leaf.greet())

# An attribute added to a base after lookups that found nothing, and one that now shadows.
print(hasattr(leaf, "late"))
Mid.late = 7
print(leaf.late)
Mid.who = lambda self: "Mid.who"
print(leaf.who())
del Mid.who
print(leaf.who())

# The same on namespaces of every small size, so that some gain the key without growing.
for extra in range(8):
    cls = type("K%d" % extra, (Mid,), {"a%d" % i: i for i in range(extra)})
    o = cls()
    warm(o, ["late", "who", "absent"])
    cls.who = lambda self, e=extra: "K.who %d" % e
    Mid.absent = extra
    print(o.late, o.who(), o.absent)
    del Mid.absent

# The instance's own attribute comes first, and its removal uncovers the method again.
leaf.who = lambda: "instance who"
print(leaf.who())
del leaf.who
print(leaf.who())


# __getattr__ and descriptors added after the misses were seen.
class Plain:
    pass


p = Plain()
warm(p, ["anything", "value"])
print(getattr(p, "anything", "absent"))
Plain.__getattr__ = lambda self, name: "getattr " + name
print(p.anything)


class Descriptor:
    def __get__(self, obj, cls):
        return "descriptor for " + cls.__name__


Plain.value = Descriptor()
print(p.value)
Plain.prop = property(lambda self: "property value")
print(p.prop)


# A class made by type() and changed through setattr and delattr.
Made = type("Made", (), {"f": lambda self: "first"})
m = Made()
warm(m, ["f", "g"])
print(m.f())
setattr(Made, "f", lambda self: "second")
setattr(Made, "g", lambda self: "added")
print(m.f(), m.g())
delattr(Made, "f")
delattr(Made, "g")
print(hasattr(m, "f"), hasattr(m, "g"))


# Classes made and dropped in a loop: a new class may take the place of a dropped one.
def make(i):
    class Temp:
        def value(self):
            return i

    return Temp()


print(sum(make(i).value() for i in range(200)))

# Many classes and names at once, more than any remembered table holds.
classes = []
for i in range(40):
    classes.append(type("C%d" % i, (Base,), {"m%d" % j: (lambda self, i=i, j=j: i * 100 + j) for j in range(12)}))
total = 0
for _ in range(3):
    for c in classes:
        o = c()
        for j in range(12):
            total += getattr(o, "m%d" % j)()
        total += len(o.who())
print(total)


# Globals and builtins rebound or deleted after use.
def use_len():
    return len([1, 2, 3])


print(use_len())
len = lambda x: "global len"
print(use_len())
del len
print(use_len())
saved = builtins.len
builtins.len = lambda x: "builtin len"
print(use_len())
builtins.len = saved
print(use_len())

for _ in range(3):
    use_len()
globals()["len"] = lambda x: "len through globals()"
print(use_len())
del globals()["len"]
print(use_len())

# Code run with globals of its own: a plain dict, changed between runs.
scope = {}
code = compile("def f():\n    return abs(-2)\n", "<scope>", "exec")
exec(code, scope)
print(scope["f"]())
scope["abs"] = lambda x: "scope abs"
print(scope["f"]())
del scope["abs"]
print(scope["f"]())

g = 5


def use_g():
    return g


print(use_g())
del g
try:
    use_g()
except NameError as e:
    print("NameError", e)


# A dict changed by a key's __eq__ during a lookup.
class Sneaky:
    def __init__(self, d):
        self.d = d

    def __hash__(self):
        return 1

    def __eq__(self, other):
        self.d.clear()
        return False


class One:
    def __hash__(self):
        return 1


d = {One(): "a"}
print(d.get(Sneaky(d), "missing"), len(d))

# Sets whose probes wrap round the end of the table, with removals on the way.
s = set()
reference = []
for k in range(1, 400):
    key = k * 37 - 1
    s.add(key)
    reference.append(key)
    if k % 3 == 0:
        victim = reference.pop(k // 7 % len(reference))
        s.discard(victim)
print(len(s), sorted(s) == sorted(reference), all(k in s for k in reference), -1 in s)


# Method calls on instances skip the instance's own attributes for names no instance has held;
# each way of giving an instance such an attribute after the calls were warm must be seen.
class Gadget:
    def spin(self):
        return "Gadget.spin"

    def tilt(self):
        return "Gadget.tilt"

    def hum(self):
        return "Gadget.hum"

    def blink(self):
        return "Gadget.blink"

    def chime(self):
        return "Gadget.chime"


class SubGadget(Gadget):
    pass


def calls(objs):
    return [(o.spin(), o.tilt(), o.hum(), o.blink(), o.chime()) for o in objs]


g1, g2, sg = Gadget(), Gadget(), SubGadget()
for _ in range(3):
    calls([g1, g2, sg])
g1.spin = lambda: "g1 own spin"
setattr(g2, "ti" + "lt", lambda: "g2 own tilt")
object.__setattr__(sg, "hum", lambda: "sg own hum")
print(calls([g1, g2, sg]))
print(sorted(sg.__dict__), sorted(g1.__dict__), sorted(Gadget().__dict__))
del g1.spin
print(g1.spin(), Gadget().spin())


class Guarded(Gadget):
    def __setattr__(self, name, value):
        object.__setattr__(self, name, ("guarded", value))


gd = Guarded()
print(gd.blink())
gd.blink = 1
print(gd.blink, Gadget().blink())

# A data descriptor, a plain descriptor and __getattr__ put on the class after the calls (on
# a class without subclasses, where they may be added).
class Widget:
    def chime(self):
        return "Widget.chime"

    def hum(self):
        return "Widget.hum"

    def tilt(self):
        return "Widget.tilt"


w1, w2 = Widget(), Widget()
for _ in range(3):
    print(w1.chime(), w2.hum(), w1.tilt())
w2.hum = lambda: "w2 own hum"
Widget.chime = property(lambda self: lambda: "chime through a property")
print(w1.chime(), w2.chime())


class Reflect:
    def __get__(self, obj, cls):
        return lambda: "reflected for " + type(obj).__name__


Widget.hum = Reflect()
print(w1.hum(), w2.hum())
del Widget.tilt
Widget.__getattr__ = lambda self, name: lambda: "getattr " + name
print(w1.tilt(), w2.tilt())

# Names made at run time and stored before any code names them, then given to the class too:
# the code compiled afterwards must still find the instance's own attributes first.
lone = Gadget()
names = ["".join(reversed("%d_doohkcab_etal" % i)) for i in range(4)]
for name in names:
    object.__setattr__(lone, name, lambda name=name: "own " + name)
    setattr(Gadget, name, lambda self, name=name: "class " + name)
for name in names:
    exec("print(lone.%s(), Gadget().%s())" % (name, name))

# Attributes given through an instance's __dict__ (the dict stands for its members) shadow the
# class's methods that calls have already found there.
class Parcel:
    def stamp(self):
        return "class stamp"

    def seal(self):
        return "class seal"

    def wrap(self):
        return "class wrap"


p, q, r = Parcel(), Parcel(), Parcel()
for _ in range(3):
    print(p.stamp(), q.seal(), r.wrap())
p.__dict__["stamp"] = lambda: "own stamp"
q.__dict__.update(seal=lambda: "own seal")
r.__dict__ = {"wrap": lambda: "own wrap"}
print(p.stamp(), q.seal(), r.wrap(), Parcel().stamp())
