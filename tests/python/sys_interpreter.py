# What sys tells of the interpreter: the recursion limit (the default, lowering it, refusing a
# limit below the current depth), the main module among the loaded ones, and the field names
# of the flags and number-format records (their values are the board's, see the dialect test).
import sys


def show(label, thunk):
    try:
        print(label, repr(thunk()))
    except Exception as e:
        print(label, type(e).__name__, e)


def depth_reached(n=0):
    try:
        return depth_reached(n + 1)
    except RecursionError:
        return n


print("default limit", sys.getrecursionlimit())
sys.setrecursionlimit(60)
print("lowered", sys.getrecursionlimit(), depth_reached())
sys.setrecursionlimit(120)
print("raised", sys.getrecursionlimit(), depth_reached())
for bad in (0, -3, "20", 2.5):
    show("bad limit %r" % (bad,), lambda: sys.setrecursionlimit(bad))


def set_limit_at_depth(n, limit):
    if n:
        return set_limit_at_depth(n - 1, limit)
    try:
        sys.setrecursionlimit(limit)
        return "set"
    except RecursionError as e:
        return str(e).split(" at ")[0]


print("below depth", set_limit_at_depth(30, 10))
print("above depth", set_limit_at_depth(30, 100), sys.getrecursionlimit())
sys.setrecursionlimit(1000)


class Deep:
    def __repr__(self):
        return repr(self)


try:
    repr(Deep())
except RecursionError:
    print("repr recursion RecursionError")

main = sys.modules["__main__"]
print("main module", main.__name__, main.depth_reached is depth_reached, main is __import__("__main__"))
print("flags fields", [name for name in ("debug", "optimize", "dont_write_bytecode", "utf8_mode") if hasattr(sys.flags, name)])
float_fields = "max max_exp max_10_exp min min_exp min_10_exp dig mant_dig epsilon radix rounds".split()
int_fields = "bits_per_digit sizeof_digit default_max_str_digits str_digits_check_threshold".split()
print("float_info fields", all(hasattr(sys.float_info, n) for n in float_fields), len(sys.float_info))
print("int_info fields", all(hasattr(sys.int_info, n) for n in int_fields), len(sys.int_info))
print("float_info order", sys.float_info[0] == sys.float_info.max, sys.float_info.radix)
print("sizes are ints", all(isinstance(sys.getsizeof(x), int) for x in (1, "a", [1], {}, set(), b"", object())))
print("sizeof default", sys.getsizeof(object(), 0) >= 0)


class Sized:
    def __init__(self, n):
        self.n = n

    def __sizeof__(self):
        return self.n


show("sizeof negative", lambda: sys.getsizeof(Sized(-1)))
show("sizeof not int", lambda: sys.getsizeof(Sized("x")))
