# Metaclasses and the hooks a class statement runs: a type subclass's __new__, __init__ and
# __call__, __prepare__ (a dict subclass sees every store of the body), class keywords,
# __init_subclass__, __set_name__, __class_getitem__, __instancecheck__ and __subclasscheck__,
# and the class attributes a metaclass gives (methods, properties, operators on the class).


class Meta(type):
    def __new__(mcs, name, bases, ns, **kw):
        ns['made_by'] = mcs.__name__
        cls = super().__new__(mcs, name, bases, ns)
        cls.kw = kw
        return cls
    def __init__(cls, name, bases, ns, **kw):
        super().__init__(name, bases, ns)
        cls.inited = True
    def __call__(cls, *args, **kw):
        obj = super().__call__(*args, **kw)
        obj.via_meta = True
        return obj
    def __repr__(cls):
        return '<Meta %s>' % cls.__name__
    def __iter__(cls):
        return iter([1, 2, 3])
    def __len__(cls):
        return 3
    def __getitem__(cls, k):
        return k * 2
    def __contains__(cls, x):
        return x == 'yes'
    @property
    def shout(cls):
        return cls.__name__.upper()
    def meta_method(cls):
        return 'mm:' + cls.__name__

class A(metaclass=Meta, flag=1):
    def __init__(self, x=0):
        self.x = x

print(type(A) is Meta, isinstance(A, type), isinstance(A, Meta), A.made_by, A.kw, A.inited)
a = A(5)
print(a.x, a.via_meta, repr(A), list(A), len(A), A[21], 'yes' in A, 'no' in A, A.shout, A.meta_method())
class B(A):
    pass
print(type(B) is Meta, B.made_by, B.kw, B().via_meta, repr(B))
print(A.__name__, [c.__name__ for c in B.__mro__])
try:
    A.nope
except AttributeError as e:
    print('AE', e)

class Ordered(type):
    @classmethod
    def __prepare__(mcs, name, bases, **kw):
        return {'prepared': True}
    def __new__(mcs, name, bases, ns):
        ns['order'] = [k for k in ns if not k.startswith('__')]
        return super().__new__(mcs, name, bases, ns)
class O(metaclass=Ordered):
    z = 1
    a = 2
    def m(self): pass
print(O.order, O.prepared)

class Recorder(dict):
    def __init__(self):
        super().__init__()
        self.seen = []
    def __setitem__(self, k, v):
        self.seen.append(k)
        super().__setitem__(k, v)
class RMeta(type):
    @classmethod
    def __prepare__(mcs, name, bases):
        return Recorder()
    def __new__(mcs, name, bases, ns):
        cls = super().__new__(mcs, name, bases, dict(ns))
        cls.seen = ns.seen
        return cls
class R(metaclass=RMeta):
    b = 1
    c = 2
    b = 3
print(R.seen, R.b)

class Plugin:
    registry = []
    def __init_subclass__(cls, name=None, **kw):
        super().__init_subclass__(**kw)
        cls.plugin_name = name or cls.__name__
        Plugin.registry.append(cls.plugin_name)
class P1(Plugin, name='one'): pass
class P2(Plugin): pass
print(Plugin.registry, P1.plugin_name)
try:
    class P3(Plugin, bogus=1): pass
except TypeError as e:
    print('TE', e)

class Named:
    def __set_name__(self, owner, name):
        self.name = name
        self.owner = owner.__name__
class H:
    field = Named()
print(H.field.name, H.field.owner)

class G:
    def __class_getitem__(cls, item):
        return (cls.__name__, item)
print(G[int], G['x', 1])

class IsEven(type):
    def __instancecheck__(cls, obj):
        return isinstance(obj, int) and obj % 2 == 0
    def __subclasscheck__(cls, sub):
        return sub is bool
class Even(metaclass=IsEven): pass
print(isinstance(4, Even), isinstance(3, Even), issubclass(bool, Even), issubclass(int, Even), isinstance(Even(), Even))
print(isinstance(4, (str, Even)))


# Conflicting metaclasses, a metaclass that is a plain function, type() with three arguments.
class M1(type):
    pass


class M2(type):
    pass


class X1(metaclass=M1):
    pass


class X2(metaclass=M2):
    pass


try:
    class X3(X1, X2):
        pass
except TypeError as e:
    print("conflict", type(e).__name__)


class M3(M1):
    pass


class X4(X1, metaclass=M3):
    pass


class X5(X4):
    pass


print(type(X4).__name__, type(X5).__name__)


def as_dict(name, bases, ns):
    return dict(ns, made=name)


class F(metaclass=as_dict):
    a = 1


print(sorted(k for k in F if not k.startswith("__")), F["made"])
Dyn = type("Dyn", (A,), {"y": 2})
print(type(Dyn).__name__, Dyn.y, Dyn().via_meta, Dyn.__bases__ == (A,))
print(type.__prepare__("n", ()), type(type), type.mro(B) == list(B.__mro__))


# abc-style registration through __subclasscheck__, kept by the metaclass.
class Registry(type):
    def __init__(cls, name, bases, ns):
        super().__init__(name, bases, ns)
        cls._registered = set()

    def register(cls, sub):
        cls._registered.add(sub)
        return sub

    def __instancecheck__(cls, obj):
        return cls.__subclasscheck__(type(obj))

    def __subclasscheck__(cls, sub):
        return sub in cls._registered or super().__subclasscheck__(sub)


class Sized(metaclass=Registry):
    pass


Sized.register(list)


class Mine(Sized):
    pass


print(isinstance([], Sized), isinstance((), Sized), issubclass(Mine, Sized), isinstance(Mine(), Sized))


# Attributes stored on a class through its metaclass's property setter and a plain store.
class Counted(type):
    def __init__(cls, *args):
        super().__init__(*args)
        cls._n = 0

    @property
    def n(cls):
        return cls._n

    @n.setter
    def n(cls, value):
        cls._n = value * 10


class K(metaclass=Counted):
    pass


K.n = 4
K.other = 1
print(K.n, K._n, K.other)
