"""Broadcasting arithmetic, comparisons and bitwise operators over every pair of types (the
promotion table), numbers on either side, in-place operators and their casting refusals, and
the unary operators."""

SETUP = '''
def inplace(a, op, b):
    if op == "+":
        a += b
    elif op == "-":
        a -= b
    elif op == "*":
        a *= b
    elif op == "/":
        a /= b
    elif op == "**":
        a **= b
    return a
'''

TYPES = {"np.uint8": (0, 200), "np.int8": (-100, 100), "np.uint16": (0, 60000), "np.int16": (-30000, 30000),
         "np.float": None, "np.bool": (0, 1)}
SHAPES = [((3,), (3,)), ((2, 3), (3,)), ((2, 1), (1, 4)), ((4, 1, 3), (2, 3)), ((1,), (2, 2)), ((0, 3), (3,)),
          ((2, 2, 1, 2), (1, 3, 1)), ((3,), (4,)), ((2, 3), (2,))]


def array(rng, dtype, shape, small=False):
    n = 1
    for d in shape:
        n *= d
    lim = TYPES[dtype]
    if lim is None:
        values = [rng.randint(-400, 400) / 8 for _ in range(n)]
    elif dtype == "np.bool":
        values = [bool(rng.randint(0, 1)) for _ in range(n)]
    else:
        lo, hi = lim
        if small:
            lo, hi = max(lo, 0), min(hi, 3)
        values = [rng.randint(lo, hi) for _ in range(n)]
    return "mk(%r, %s, %r)" % (values, dtype, shape)


def cases(rng):
    out = []

    def add(expr):
        out.append(("c%d" % len(out), expr))

    names = list(TYPES)
    # The promotion table: the type of every pair's sum and product.
    for a in names:
        for b in names:
            add("(%s + %s).dtype" % (array(rng, a, (2,)), array(rng, b, (2,))))
            add("(%s * %s)" % (array(rng, a, (2,)), array(rng, b, (2,))))
    # Operators over broadcasting pairs of random types.
    for op in ["+", "-", "*", "/", "//", "%", "<", "<=", "==", "!=", ">", ">=", "**", "&", "|", "^"]:
        for sa, sb in SHAPES:
            a, b = rng.choice(names), rng.choice(names)
            if op in ("&", "|", "^") and ("np.float" in (a, b)):
                continue
            if op == "-" and a == b == "np.bool":
                continue
            if op in ("&", "|", "^") and {a, b} in ({"np.int8", "np.uint16"}, {"np.int16", "np.uint16"}):
                continue  # int32 on the host, float on the board
            if op in ("==", "!=") and (sa, sb) in (((3,), (4,)), ((2, 3), (2,))):
                continue  # the board refuses shapes that do not broadcast, as newer numpy does
            add("%s %s %s" % (array(rng, a, sa, small=op == "**"), op, array(rng, b, sb, small=op == "**")))
    # Numbers on either side take the smallest type that holds them.
    for dt in names:
        x = array(rng, dt, (2, 2))
        for number in ["3", "300", "-3", "70000", "1.5", "True", "-0.25"]:
            if dt == "np.bool" and number == "70000":
                continue  # int64 on the host
            add("%s + %s" % (x, number))
            add("%s > %s" % (x, number))
            if number != "True":  # the core turns a reflected True into 1
                add("%s * %s" % (number, x))
                add("%s - %s" % (number, x))
    for expr in ["mk([1, 2, 3], np.int16, (3,)) + [1.5, 2, 3]", "[4, 5.5] - mk([1, 2], np.uint8, (2,))",
                 "mk([1, 2], np.uint8, (2,)) / 0", "mk([1, 0], np.float, (2,)) / 0",
                 "mk([7, -7], np.int16, (2,)) // 0", "mk([7, -7], np.int16, (2,)) % 3",
                 "mk([7.5, -7.5], np.float, (2,)) % 2", "mk([7.5, -7.5], np.float, (2,)) // 2",
                 "mk([200, 100], np.uint8, (2,)) + mk([100, 100], np.uint8, (2,))",
                 "mk([30000], np.int16, (1,)) * 2", "mk([2, 3], np.int16, (2,)) ** 2",
                 "mk([1, 2], np.float, (2,)) ** -1", "mk([4.0, 9.0], np.float, (2,)) ** 0.5",
                 "mk([1, 2], np.uint8, (2,)) + 'a'", "mk([1, 2], np.uint8, (2,)) + None",
                 "mk([1.5, 2], np.float, (2,)) & 1", "mk(list(range(6)), np.uint8, (2, 3)) + mk([1, 2], np.uint8, (2,))",
                 "mk([1, 2, 3], np.uint8, (3,)) == mk([1, 5, 3], np.int8, (3,))",
                 "mk([True, False], np.bool, (2,)) + mk([True, True], np.bool, (2,))",
                 "mk([True, False], np.bool, (2,)) * mk([True, True], np.bool, (2,))",
                 "mk([1, 2], np.int8, (2,)) << 2", "mk([64, 8], np.uint16, (2,)) >> 2"]:
        add(expr)
    # In-place operators keep the left type, or refuse what it cannot hold.
    for dt in names:
        for op, other in [("+", "np.uint8"), ("+", "np.int16"), ("*", "np.float"), ("-", "np.int8"), ("/", "np.int16"),
                          ("+", "np.bool")]:
            if dt == "np.bool" and op == "-":
                continue
            add("inplace(%s, %r, %s)" % (array(rng, dt, (2, 3)), op, array(rng, other, (3,), small=True)))
        add("inplace(%s, '+', 2)" % array(rng, dt, (2,)))
        add("inplace(%s, '*', 1.5)" % array(rng, dt, (2,)))
    add("inplace(mk([1, 2], np.uint8, (2,)), '+', mk([1, 2, 3], np.uint8, (3,)))")
    add("inplace(mk([1, 2], np.uint8, (1, 2)), '+', mk([1, 2, 3, 4], np.uint8, (2, 2)))")
    # Unary operators.
    for dt in names:
        x = array(rng, dt, (2, 2))
        for op in ["-%s", "+%s", "abs(%s)", "~%s"]:
            if dt == "np.bool" and op == "-%s":
                continue
            if dt == "np.float" and op == "~%s":
                continue
            add(op % x)
    for expr in ["-mk([True], np.bool, (1,))", "~mk([1.5], np.float, (1,))", "abs(mk([-128], np.int8, (1,)))",
                 "bool(mk([0], np.uint8, (1,)))", "bool(mk([1, 2], np.uint8, (2,)))", "bool(np.zeros(0))",
                 "len(mk([1, 2], np.uint8, (2,)))", "mk([1, 2], np.uint8, (2,)) == None"]:
        add(expr)
    return out


BOARD = [
    ("mk([1, 2, 3], np.int16, (3,)) + [1, 2, 3]", ("nd", "float32", (3,), [2.0, 4.0, 6.0])),
    ("mk([1, 2, 3], np.float, (3,)) == mk([1, 2], np.float, (2,))", ("err", "ValueError")),
    ("mk([1, 2], np.int8, (2,)) | mk([1, 2], np.uint16, (2,))", ("err", "TypeError")),
    ("(mk([1, 2], np.int16, (2,)) + mk([1, 2], np.uint16, (2,))).dtype", ("dtype", "float32")),
]
