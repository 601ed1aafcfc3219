"""ulab.scipy against Debian's scipy: linalg (solve_triangular, cho_solve), optimize (bisect,
newton, fmin), signal (sosfilt) and special (erf, erfc, gamma, gammaln)."""

SETUP = '''
if BOARD:
    def cho(m):
        return np.linalg.cholesky(m)
else:
    def cho(m):
        return (np.linalg.cholesky(m).astype(np.float32), True)

def poly(x):
    return (x - 1.25) * (x + 2.0) * (x - 3.5)

def bowl(x):
    return (x - 1.5) ** 2 + 0.25

def bowl2(x):
    return (x[0] - 1.0) ** 2 + 2.0 * (x[1] + 0.5) ** 2 + 0.5 * x[0] * x[1]
'''


def floats(rng, n, lo=-4.0, hi=4.0):
    return [round(rng.uniform(lo, hi) * 32) / 32 for _ in range(n)]


def triangular(rng, n, lower):
    values = []
    for i in range(n):
        for j in range(n):
            keep = j <= i if lower else j >= i
            values.append((rng.randint(8, 40) / 8 if i == j else round(rng.uniform(-2, 2) * 8) / 8) if keep else 0.0)
    return "mk(%r, np.float, (%d, %d))" % (values, n, n)


def definite(rng, n):
    a = [[0.0] * n for _ in range(n)]
    for i in range(n):
        for j in range(i + 1):
            a[i][j] = a[j][i] = round(rng.uniform(-1, 1) * 8) / 8
        a[i][i] = 3.0 * n
    return "mk(%r, np.float, (%d, %d))" % ([x for row in a for x in row], n, n)


def cases(rng):
    out = []

    def add(expr):
        out.append(("c%d" % len(out), expr))

    sl = "spy.linalg"
    for n in [1, 3, 5]:
        b = "mk(%r, np.float, (%d,))" % (floats(rng, n), n)
        bm = "mk(%r, np.float, (%d, 2))" % (floats(rng, 2 * n), n)
        lower, upper = triangular(rng, n, True), triangular(rng, n, False)
        add("%s.solve_triangular(%s, %s, lower=True)" % (sl, lower, b))
        add("%s.solve_triangular(%s, %s)" % (sl, upper, bm))
        add("%s.solve_triangular(%s, %s, trans=1, lower=True)" % (sl, lower, b))
        add("%s.solve_triangular(%s, %s, trans='T')" % (sl, upper, b))
        add("%s.solve_triangular(%s, %s, lower=True, unit_diagonal=True)" % (sl, lower, bm))
        add("%s.cho_solve(cho(%s), %s)" % (sl, definite(rng, n), b))
        add("%s.cho_solve(cho(%s), %s)" % (sl, definite(rng, n), bm))
    add("%s.solve_triangular(mk([1, 0, 0, 1], np.float, (2, 2)), [1.0, 2.0, 3.0])" % sl)
    so = "spy.optimize"
    for a, b in [(-5.0, 0.0), (0.0, 2.0), (2.0, 10.0)]:
        add("%s.bisect(poly, %r, %r)" % (so, a, b))
        add("%s.bisect(poly, %r, %r, xtol=0.01)" % (so, a, b))
    add("%s.bisect(poly, 4.0, 5.0)" % so)
    for x0 in [-3.0, 0.5, 1.0, 5.0]:
        add("%s.newton(poly, %r)" % (so, x0))
        add("%s.newton(poly, %r, fprime=lambda x: 3 * x * x - 5.5 * x - 5.375)" % (so, x0))
    add("%s.newton(lambda x: x * x - 2.0, 1.0)" % so)
    # The simplex walks another path in single precision: minima agree to its tolerance.
    add("np.around(%s.fmin(bowl, 0.0), 2)" % so)
    add("np.around(%s.fmin(bowl, -10.0), 2)" % so)
    add("np.around(%s.fmin(bowl2, mk([0.0, 0.0], np.float, (2,))), 2)" % so)
    ss = "spy.signal"
    sos = "mk([0.0675, 0.135, 0.0675, 1.0, -1.1426, 0.4128, 1.0, 2.0, 1.0, 1.0, -1.5613, 0.6393], np.float, (2, 6))"
    x = "mk(%r, np.float, (40,))" % floats(rng, 40)
    add("%s.sosfilt(%s, %s)" % (ss, sos, x))
    add("%s.sosfilt(%s, %s, zi=mk([0.5, -0.25, 0.125, 1.0], np.float, (2, 2)))" % (ss, sos, x))
    add("%s.sosfilt(mk([1, 0, 0, 1, 0, 0], np.float, (1, 6)), %s)" % (ss, x))
    add("%s.sosfilt(mk([1, 0, 0, 1, 0], np.float, (1, 5)), %s)" % (ss, x))
    sp = "spy.special"
    values = "mk(%r, np.float, (12,))" % floats(rng, 12, 0.125, 6.0)
    signed = "mk(%r, np.float, (12,))" % floats(rng, 12, -3.0, 3.0)
    for fn in ["erf", "erfc"]:
        add("%s.%s(%s)" % (sp, fn, signed))
        add("%s.%s(0.5)" % (sp, fn))
    for fn in ["gamma", "gammaln"]:
        add("%s.%s(%s)" % (sp, fn, values))
        add("%s.%s(3.5)" % (sp, fn))
    add("%s.gamma(mk([-1.5, -0.5], np.float, (2,)))" % sp)
    return out


BOARD = [
    # scipy's LinAlgError is the board's ValueError.
    ("spy.linalg.solve_triangular(mk([1, 0, 0, 0], np.float, (2, 2)), [1.0, 2.0], lower=True)", ("err", "ValueError")),
    ("spy.optimize.newton(lambda x: x * x + 1.0, 0.5, maxiter=5)", ("err", "RuntimeError")),
    ("spy.linalg.cho_solve(mk([2, 0, 1, 2], np.float, (2, 2)), [2.0, 4.0])", ("nd", "float32", (2,), [0.125, 0.75])),
]
