"""Reductions with and without axes over every type and odd shapes, cumulative sums and
differences, sorting, argsort and unique."""

SETUP = '''
def sorted_in_place(a, axis):
    a.sort(axis=axis)
    return a
'''

TYPES = {"np.uint8": (0, 255), "np.int8": (-128, 127), "np.uint16": (0, 65535), "np.int16": (-32768, 32767),
         "np.float": None}
SHAPES = [(5,), (3, 4), (2, 3, 4), (2, 1, 3, 2), (1,), (4, 1)]


def array(rng, dtype, shape):
    n = 1
    for d in shape:
        n *= d
    if TYPES[dtype] is None:
        values = [rng.randint(-800, 800) / 16 for _ in range(n)]
    else:
        values = [rng.randint(*TYPES[dtype]) for _ in range(n)]
    return "mk(%r, %s, %r)" % (values, dtype, shape)


def cases(rng):
    out = []

    def add(expr):
        out.append(("c%d" % len(out), expr))

    for dt in TYPES:
        for shape in SHAPES:
            x = array(rng, dt, shape)
            axes = [None] + list(range(len(shape))) + [-1]
            for fn in ["sum", "mean", "min", "max", "argmin", "argmax", "std", "median", "any", "all"]:
                for axis in axes:
                    if fn in ("sum",) and dt != "np.float" and axis is not None:
                        continue  # integer sums along an axis keep the type on the host
                    add("np.%s(%s, axis=%r)" % (fn, x, axis))
            for axis in axes[1:]:
                add("np.sort(%s, axis=%r)" % (x, axis))
                add("np.argsort(%s, axis=%r)" % (x, axis))
                add("np.diff(%s, axis=%r)" % (x, axis))
                add("sorted_in_place(%s, %r)" % (x, axis))
            add("np.cumsum(%s)" % x if dt == "np.float" else "np.cumsum(%s.astype(np.float))" % x)
            add("np.sum(%s, axis=0)" % x if dt == "np.float" else "np.sum(%s.astype(np.float), axis=0)" % x)
            add("%s.max()" % x)
            add("%s.argmin()" % x)
            add("%s.mean(axis=0)" % x)
    f = array(rng, "np.float", (3, 4))
    for expr in ["np.sort(%s, axis=None)" % f, "np.argsort(%s, axis=0)" % f, "np.cumsum(%s, axis=1)" % f,
                 "np.cumsum(%s, axis=0)" % f, "np.diff(%s, n=2, axis=1)" % f, "np.diff(%s, n=0)" % f,
                 "np.std(%s, ddof=1)" % f, "np.std(%s, axis=1, ddof=1)" % f, "np.diff(%s, n=5)" % f,
                 "np.sum(%s, axis=2)" % f, "np.sum(%s, axis=-3)" % f, "np.max(np.zeros(0))", "np.argmax(np.zeros(0))",
                 "np.sum(np.zeros(0))", "np.sum(np.zeros((0, 3)), axis=0)", "np.mean(np.zeros((2, 3)), axis=1)",
                 "np.sort(np.zeros(0))", "np.median(mk([4, 1, 3, 2], np.float, (4,)))",
                 "np.sort(mk([3.0, np.nan, -1.0, np.inf, -np.inf], np.float, (5,)))",
                 "np.argsort(mk([2, 1, 2, 1, 2], np.uint8, (5,)))",
                 "np.argmax(mk([1.0, np.nan, 3.0], np.float, (3,)))", "np.max(mk([1.0, np.nan, 3.0], np.float, (3,)))",
                 "np.unique(mk([3, 1, 2, 3, 1], np.uint8, (5,)))", "np.unique(mk([2.5, -1.0, 2.5], np.float, (3,)))",
                 "np.any(mk([0, 0, 1], np.int8, (3,)))", "np.all(np.zeros(0))", "np.any(np.zeros(0))",
                 "np.sum(mk([True, True, False], np.bool, (3,)))", "np.min(mk([True, False], np.bool, (2,)))",
                 "np.sum(mk(list(range(100)), np.uint8, (100,)))", "np.sum(mk([30000, 30000], np.int16, (2,)))",
                 "np.sum(1.5)", "np.max([1.5, -2.0, 7.25])", "np.sort([3.5, 1.0, 2.25])"]:
        add(expr)
    return out


BOARD = [
    # Integer sums along an axis are float, as the board has no 64-bit integers to keep them in.
    ("np.sum(mk([200, 100, 1, 2], np.uint8, (2, 2)), axis=0)", ("nd", "float32", (2,), [201.0, 102.0])),
]
