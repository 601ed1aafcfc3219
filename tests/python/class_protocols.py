# Class-level protocols the library modules lean on: __get__ asked through the class,
# __mro_entries__ on bases, type() with bases of another metaclass, a metaclass's own
# __setattr__/__delattr__, __instancecheck__ on objects that stand for classes, and the
# attributes of staticmethod, classmethod and property.


class Ten:
    def __get__(self, obj, owner=None):
        return ('instance' if obj is not None else 'class', owner.__name__)


class Holder:
    ten = Ten()


print(Holder.ten, Holder().ten)


class Alias:
    def __init__(self, origin):
        self.origin = origin

    def __mro_entries__(self, bases):
        return (self.origin,)

    def __instancecheck__(self, obj):
        return isinstance(obj, self.origin)

    def __subclasscheck__(self, cls):
        return issubclass(cls, self.origin)


class FromAlias(Alias(list)):
    pass


print(FromAlias.__bases__ == (list,), len(FromAlias.__orig_bases__), FromAlias([1, 2]))
print(isinstance([], Alias(list)), isinstance(1, Alias(list)), issubclass(FromAlias, Alias(list)))
print(isinstance(1, (Alias(str), int)))


class Meta(type):
    made = []

    def __new__(mcls, name, bases, ns):
        mcls.made.append(name)
        return super().__new__(mcls, name, bases, ns)

    def __setattr__(cls, name, value):
        if name.startswith('locked'):
            raise AttributeError('locked: ' + name)
        super().__setattr__(name, value)

    def __delattr__(cls, name):
        print('deleting', name)
        super().__delattr__(name)


class Base(metaclass=Meta):
    pass


Made = type('Made', (Base,), {'x': 1})
print(type(Made).__name__, Meta.made, Made.x)
Made.y = 2
try:
    Made.locked_z = 3
except AttributeError as e:
    print(e)
del Made.y
print(hasattr(Made, 'y'), hasattr(Made, 'locked_z'))
type.__setattr__(Made, 'locked_w', 4)
print(Made.locked_w)


def f(*args):
    return args


s, c, p = staticmethod(f), classmethod(f), property(f)
print(s.__func__ is f, c.__func__ is f, p.fget is f, p.fset, s.__get__(None, Holder)(1))
print(c.__get__(None, Holder)(2) == (Holder, 2), c.__get__(Holder())(3) == (Holder, 3))


# a comparison the left operand cannot answer is asked of the right one, mirrored
class Ordered:
    def __gt__(self, other):
        return 'gt'

    def __le__(self, other):
        return 'le'


print(1 < Ordered(), [1] < Ordered(), 'a' >= Ordered())
for pair in ((1, 'a'), (1, object())):
    try:
        pair[0] < pair[1]
    except TypeError:
        print('TypeError')


# __init__ run again on a made container does what it does on a plain one
class Items(dict):
    pass


class Row(list):
    pass


class Bag(set):
    pass


d, r, b = Items(a=1), Row([1, 2]), Bag([1])
d.__init__({'b': 2}, c=3)
r.__init__([3])
b.__init__([5, 6])
print(d, r, sorted(b))
