"""The universal functions and the numerical functions: clip, where, maximum, minimum, dot,
cross, convolve, interp, trapz, polyfit, polyval, roll, flip, the comparisons, nonzero,
around, arctan2 and vectorize."""

SETUP = '''
def vec(fn, x, otypes=None):
    if otypes is None:
        return np.vectorize(fn)(x)
    return np.vectorize(fn, otypes=[otypes])(x)
'''


def floats(rng, n, lo=-8.0, hi=8.0):
    return [round(rng.uniform(lo, hi) * 64) / 64 for _ in range(n)]


def cases(rng):
    out = []

    def add(expr):
        out.append(("c%d" % len(out), expr))

    x = "mk(%r, np.float, (2, 5))" % floats(rng, 10)
    pos = "mk(%r, np.float, (2, 3))" % floats(rng, 6, 0.01, 50.0)
    unit = "mk(%r, np.float, (6,))" % floats(rng, 6, -0.99, 0.99)
    ints = "mk(%r, np.int16, (2, 3))" % [rng.randint(-300, 300) for _ in range(6)]
    u8 = "mk(%r, np.uint8, (6,))" % [rng.randint(0, 255) for _ in range(6)]
    u16 = "mk(%r, np.uint16, (6,))" % [rng.randint(1, 65535) for _ in range(6)]
    for fn in ["sin", "cos", "tan", "arctan", "sinh", "cosh", "tanh", "arcsinh", "exp", "expm1", "floor", "ceil",
               "trunc", "degrees", "radians"]:
        add("np.%s(%s)" % (fn, x))
        add("np.%s(%s)" % (fn, ints))
    for fn in ["log", "log10", "log2", "log1p", "sqrt", "arccosh"]:
        add("np.%s(%s)" % (fn, pos))
        add("np.%s(%s)" % (fn, u16))  # the host's uint8 results are half precision
    for fn in ["arcsin", "arccos", "arctanh"]:
        add("np.%s(%s)" % (fn, unit))
    for expr in ["np.sqrt(-1.0)", "np.log(0.0)", "np.exp(1.0)", "np.sin([0.0, 1.5])", "np.cos((1.0, 2.0))",
                 "np.abs(%s)" % ints, "np.absolute(%s)" % x, "np.abs(-2.5)", "np.abs([-1.5, 2.0])",
                 "np.sqrt(mk([4, 9], np.uint16, (2,)))", "np.exp(np.zeros((0, 2)))", "np.sin(%s[:, ::2])" % x,
                 "np.sin(%s.T)" % x, "np.sin('a')",
                 "np.around(%s, 2)" % x, "np.around(%s)" % x, "np.around(%s, decimals=-1)" % ints,
                 "np.around(mk([0.5, 1.5, 2.5, -0.5], np.float, (4,)))",
                 "np.arctan2(%s, %s)" % (x, x[:-8] + "(2, 5))"), "np.arctan2(%s, 2.0)" % x,
                 "np.arctan2(mk([1.0, -1.0, 0.0], np.float, (3,)), mk([0.0, 0.0, -1.0], np.float, (3,)))",
                 "np.clip(%s, -2, 3.5)" % x, "np.clip(%s, 0, 100)" % ints, "np.clip(%s, 10, 200)" % u8,
                 "np.clip(%s, mk([-1, 0, 1, 2, 3], np.float, (5,)), 4)" % x,
                 "np.maximum(%s, 0.5)" % x, "np.minimum(%s, %s)" % (ints, u8[:-6] + "(2, 3))"),
                 "np.maximum(mk([1.0, np.nan], np.float, (2,)), mk([np.nan, 0.0], np.float, (2,)))",
                 "np.where(%s > 0, %s, 0)" % (x, x), "np.where(%s > 0, 1.5, -1)" % ints,
                 "np.where(mk([True, False], np.bool, (2,)), mk([1, 2], np.uint8, (2,)), mk([300, 400], np.uint16, (2,)))",
                 "np.where(%s < 0)" % ints, "np.where(%s > 200)" % u8,
                 "np.nonzero(%s > 0)" % x, "np.nonzero(mk([0, 3, 0, 5], np.uint8, (4,)))", "np.nonzero(np.zeros(0))",
                 "np.equal(%s, %s)" % (u8, u8), "np.not_equal(%s, 0)" % ints,
                 "np.isfinite(mk([1.0, np.inf, -np.inf, np.nan], np.float, (4,)))",
                 "np.isinf(mk([1.0, np.inf, -np.inf, np.nan], np.float, (4,)))",
                 "np.isnan(mk([1.0, np.inf, np.nan], np.float, (3,)))", "np.isfinite(%s)" % ints,
                 "np.dot(%s, %s.T)" % (x, x), "np.dot(%s.T, %s)" % (x, x),
                 "np.dot(mk([1, 2, 3], np.float, (3,)), mk([4, 5, 6], np.float, (3,)))",
                 "np.dot(%s, mk([1, 0, 2, 0, 1], np.float, (5,)))" % x,
                 "np.dot(mk([1, 2], np.float, (2,)), %s)" % x, "np.dot(%s, %s)" % (x, x),
                 "%s @ %s.T" % (x, x),
                 "np.cross(mk([1, 2, 3], np.float, (3,)), mk([4, 5, 7], np.float, (3,)))",
                 "np.cross(mk([1, 2, 3, 0, 1, 0], np.float, (2, 3)), mk([4, 5, 7, 1, 0, 0], np.float, (2, 3)))",
                 "np.cross(mk([1, 2, 3, 0, 1, 0], np.float, (2, 3)), mk([4, 5, 7], np.float, (3,)))",
                 "np.cross(mk([1, 2, 3], np.int16, (3,)), mk([4, 5], np.int16, (2,)))",
                 "np.cross(mk([1, 2, 0, 1], np.float, (2, 2)), mk([4, 5, 7, 1, 0, 0], np.float, (2, 3)))",
                 "np.cross(mk([1, 2, 0, 1], np.float, (2, 2)), mk([3, 1, 1, 1], np.float, (2, 2)))",
                 "np.cross(mk([1, 2, 3, 0, 1, 0], np.float, (2, 3)), mk(list(range(9)), np.float, (3, 3)))",
                 "np.cross(mk([1, 2, 3, 4], np.float, (4,)), mk([1, 2, 3, 4], np.float, (4,)))",
                 "np.cross(np.zeros((0, 3)), mk([1, 2, 3], np.float, (3,)))",
                 "np.convolve(mk([1, 2, 3], np.float, (3,)), mk([0, 1, 0.5], np.float, (3,)))",
                 "np.convolve(%s, mk([1, -1], np.float, (2,)))" % unit, "np.convolve(mk([1.0], np.float, (1,)), %s)" % unit,
                 "np.convolve(np.zeros(0), %s)" % unit,
                 "np.interp(mk([0.5, 1.5, -1, 5], np.float, (4,)), mk([0, 1, 2], np.float, (3,)), mk([10, 20, 0], np.float, (3,)))",
                 "np.interp(mk([0.5, 7], np.float, (2,)), mk([0, 1, 2], np.float, (3,)), mk([1, 2, 3], np.float, (3,)), left=-1, right=99)",
                 "np.interp(1.5, mk([0, 1, 2], np.float, (3,)), mk([1, 2, 4], np.float, (3,)))",
                 "np.trapz(%s)" % unit, "np.trapz(%s, dx=0.5)" % unit,
                 "np.trapz(mk([1, 2, 3], np.float, (3,)), mk([0, 1, 3], np.float, (3,)))",
                 "np.polyval(mk([1, -2, 3], np.float, (3,)), %s)" % x, "np.polyval([2.0, 1.0], 3.0)",
                 "np.polyfit(mk([0, 1, 2, 3, 4], np.float, (5,)), mk([1, 3, 5, 7, 9.5], np.float, (5,)), 1)",
                 "np.polyfit(mk([-2, -1, 0, 1, 2, 3], np.float, (6,)), mk([4.5, 1, 0, 1.25, 4, 9], np.float, (6,)), 2)",
                 "np.polyfit(mk([0.5, 1, 1.5, 2, 2.5, 3, 3.5], np.float, (7,)), mk([1, 2, 1, 3, 5, 4, 8], np.float, (7,)), 3)",
                 "np.polyfit(mk([0, 1], np.float, (2,)), mk([1, 2, 3], np.float, (3,)), 1)",
                 "np.roll(%s, 2)" % x, "np.roll(%s, -1, axis=1)" % x, "np.roll(%s, 7, axis=0)" % x,
                 "np.roll(%s, 1)" % u8, "np.roll(np.zeros(0), 3)",
                 "np.flip(%s)" % x, "np.flip(%s, axis=0)" % x, "np.flip(%s, axis=1)" % ints, "np.flip(%s, axis=2)" % x,
                 "vec(lambda v: v * 2 + 1, %s)" % x, "vec(lambda v: v > 0, %s, np.bool)" % ints,
                 "vec(lambda v: v + 1, [1.5, 2.5])", "vec(lambda v: v // 2, %s, np.uint8)" % u8]:
        add(expr)
    return out


BOARD = [
    # Numbers and products of integers are float: the board has no wider integers to hold them.
    ("np.where(mk([1, -1], np.int16, (2,)) > 0, 1, -1)", ("nd", "float32", (2,), [1.0, -1.0])),
    ("np.dot(mk([300, 300], np.int16, (2,)), mk([300, 300], np.int16, (2,)))", 180000.0),
    # cross of two plane vectors is the number that is its third component.
    ("np.cross(mk([1, 2], np.float, (2,)), mk([4, 5], np.float, (2,)))", -3.0),
]
