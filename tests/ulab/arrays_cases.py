"""Creation, dtypes, attributes, indexing and views, assignment through views, iteration,
conversion and printing."""

SETUP = '''
def setitem(a, index, value):
    a[index] = value
    return a

def through_view(a):
    v = a[1:, ::2]
    v[0, 0] = 99
    v[:, -1] = 7
    return a

def iterate(a):
    return [x for x in a]

U8 = mk(list(range(12)), np.uint8, (3, 4))
I16 = mk([-5, 3, 700, -32768, 32767, 0], np.int16, (2, 3))
F = mk([0.5, -1.25, 3.0, 1e-3, 1e5, -0.0, 2.5, 8.0], np.float, (2, 2, 2))
B = np.array([True, False, True, True], dtype=np.bool)
'''

DTYPES = ["np.uint8", "np.int8", "np.uint16", "np.int16", "np.float", "np.bool"]


def cases(rng):
    out = []

    def add(expr):
        out.append(("c%d" % len(out), expr))

    # creation
    for dt in DTYPES:
        add("np.zeros((2, 3), dtype=%s)" % dt)
        add("np.ones(4, dtype=%s)" % dt)
        add("np.full((2, 2), 3, dtype=%s)" % dt)
        add("np.eye(3, dtype=%s)" % dt)
        add("np.array([1, 0, 2], dtype=%s).itemsize" % dt)
        add("np.array([1, 0, 2], dtype=%s).dtype" % dt)
    for expr in ["np.eye(3, 4, k=1)", "np.eye(4, M=2, k=-1)", "np.arange(5, dtype=np.int16)",
                 "np.arange(2, 11, 3, dtype=np.uint8)", "np.arange(0, 1, 0.25)", "np.arange(5, 0, -2, dtype=np.int8)",
                 "np.arange(6)", "np.arange(-3, 10, 4)", "np.arange(1, 2.5, 0.5)", "np.arange(3, 0)",
                 "np.linspace(0, 10, 6)", "np.linspace(0, 1, 4, endpoint=False)", "np.linspace(-1, 1, 1)",
                 "np.logspace(0, 2, 3)", "np.logspace(0, 3, 4, base=2)",
                 "np.concatenate((U8, U8))", "np.concatenate((U8, U8), axis=1)", "np.concatenate((I16, I16), axis=-1)",
                 "np.concatenate((U8, I16))", "np.diag(U8)", "np.diag(U8, k=1)", "np.diag(U8, k=-2)",
                 "np.diag(np.array([1, 2, 3], dtype=np.int8))", "np.frombuffer(b'\\x01\\x02\\x03\\x04', dtype=np.uint8)",
                 "np.frombuffer(b'\\x01\\x02\\x03\\x04', dtype=np.int16)",
                 "np.frombuffer(b'\\x01\\x02\\x03\\x04\\x05\\x06', dtype=np.uint16, count=2, offset=2)",
                 "np.frombuffer(b'\\x01\\x02\\x03', dtype=np.uint16)", "np.zeros((0, 3))", "np.ones((2, 0, 2))",
                 "np.zeros(-1)", "np.full_like(U8, 9)", "np.zeros_like(F)",
                 "np.ones_like(I16)", "np.array(U8, dtype=np.float)", "np.array(3, dtype=np.int8)",
                 "np.array([[1, 2], [3]], dtype=np.uint8)", "np.array([1.7, -1.7, 255.9], dtype=np.uint8)",
                 "np.array(range(4), dtype=np.int16)"]:
        add(expr)
    # attributes, reshaping, conversion
    for name in ["U8", "I16", "F", "B", "U8[::2, 1:]", "F[:, 1]"]:
        for attr in ["shape", "size", "ndim", "itemsize", "strides", "dtype", "T", "flatten()", "tolist()",
                     "tobytes()", "copy()", "astype(np.int16)", "transpose()", "reshape((-1,))", "len(%s)"]:
            add(attr % name if "%" in attr else "%s.%s" % (name, attr))
    for expr in ["U8.reshape((2, 6))", "U8.reshape((2, -1, 3))", "U8.reshape(4, 3)", "U8.reshape((5, 2))",
                 "U8.T.reshape((12,))", "F.transpose((1, 0, 2))", "F.transpose((2, 0, 1))", "F.transpose((0, 0, 1))",
                 "bytes(U8)", "bytearray(I16)", "U8.T.tobytes()"]:
        add(expr)
    # indexing and slicing
    for expr in ["U8[1]", "U8[-1]", "U8[1, 2]", "U8[-1, -1]", "U8[3]", "U8[0, 4]", "U8[1:]", "U8[:, 1]",
                 "U8[::-1]", "U8[::2, ::-2]", "U8[1:2, 1:3]", "U8[5:]", "U8[:, 10:20]", "F[1, :, 0]", "F[..., 1]",
                 "F[0, ...]", "F[:, :, ::-1][1]", "U8[U8 > 5]", "U8[1][U8[1] % 2 == 0]", "I16[I16 < 0]",
                 "U8[np.array([True, False, True], dtype=np.bool)]", "U8[1, 2, 3]", "U8['a']", "B[0]",
                 "U8[(1, 2)]", "U8[1][-4]", "np.zeros((0, 3))[0]"]:
        add(expr)
    # assignment, views and iteration
    for expr in ["setitem(U8.copy(), 0, 5)", "setitem(U8.copy(), (1, 2), 200)", "setitem(U8.copy(), (slice(None), 1), 0)",
                 "setitem(U8.copy(), U8 > 6, 1)", "setitem(F.copy(), (0, 1), 2.5)", 
                 "setitem(U8.copy(), 1, np.array([4, 3, 2, 1], dtype=np.uint8))",
                 "setitem(U8.copy(), 1, np.array([1, 2], dtype=np.uint8))", "setitem(I16.copy(), 0, 1.9)",
                 "through_view(U8.copy())", "through_view(F.copy().reshape((2, 4)))", "iterate(U8)", "iterate(F)",
                 "iterate(np.array([1, 2], dtype=np.int8))", "list(U8.T)"]:
        add(expr)
    # printing
    for expr in ["U8", "I16", "F", "B", "np.zeros((2, 0), dtype=np.float)", "np.array([2 ** -17, 1.0, 131072.0], dtype=np.float)",
                 "np.array([2.0 ** 30, 2.0], dtype=np.float)", "np.array([1.5, np.nan, -np.inf], dtype=np.float)",
                 "np.array([0.125, 0.25, 100.125], dtype=np.float)", "np.arange(12, dtype=np.int16) - 6",
                 "np.arange(2000, dtype=np.uint16)", "np.arange(1200, dtype=np.float).reshape((30, 40))",
                 "np.linspace(0, 1, 30, dtype=np.float)", "np.array(5, dtype=np.uint8)", "np.array([-0.0, 0.0], dtype=np.float)",
                 "np.zeros((2, 1, 2, 2), dtype=np.int8)", "F[:, 0]", "np.array([True], dtype=np.bool)"]:
        add("str(%s)" % expr)
        add("repr(%s)" % expr)
    # random arrays of every type, printed
    for dt, lo, hi in [("np.uint8", 0, 255), ("np.int8", -128, 127), ("np.uint16", 0, 65535),
                       ("np.int16", -32768, 32767)]:
        values = [rng.randint(lo, hi) for _ in range(12)]
        add("str(np.array(%r, dtype=%s).reshape((3, 4)))" % (values, dt))
    for _ in range(4):
        values = [rng.randint(-4000, 4000) / 16 for _ in range(6)]
        add("str(np.array(%r, dtype=np.float).reshape((2, 3)))" % values)
    return out


# What the board decides on its own.
BOARD = [
    ("np.array([1, 2])", ("nd", "float32", (2,), [1.0, 2.0])),
    ("np.array([True, False])", ("nd", "bool", (2,), [True, False])),
    ("np.arange(3)", ("nd", "int16", (3,), [0, 1, 2])),
    ("np.arange(40000, 40002)", ("nd", "float32", (2,), [40000.0, 40001.0])),
    ("np.zeros((1, 1, 1, 1, 1))", ("err", "ValueError")),
    ("U8.reshape((1, 1, 1, 1, 12))", ("err", "ValueError")),
    ("np.array([300], dtype=np.uint8)", ("err", "OverflowError")),
    ("np.array([-1], dtype=np.uint16)", ("err", "OverflowError")),
    ("setitem(U8.copy(), 0, 300)", ("err", "OverflowError")),
    ("np.zeros(1 << 30)", ("err", "MemoryError")),
    ("np.ones((40000, 40000), dtype=np.uint8)", ("err", "MemoryError")),
    ("np.zeros((65536, 65536, 65536))", ("err", "MemoryError")),
    ("str(np.float)", "float32"),
]
