"""numpy.fft on power-of-two lengths, numpy.linalg (inv, det, eig of symmetric matrices,
cholesky, norm, qr) and ulab.utils (integer buffers as floats, the spectrogram)."""

SETUP = '''
if BOARD:
    def fft(x):
        return np.fft.fft(x)
    def ifft(re, im):
        return np.fft.ifft(re, im)
    def round_trip(x):
        return np.fft.ifft(*np.fft.fft(x))[0]
    def eig(m):
        return np.linalg.eig(m)
    def spectrogram(x):
        return utils.spectrogram(x)
    def buffer16(data, signed, **kw):
        return (utils.from_int16_buffer if signed else utils.from_uint16_buffer)(data, **kw)
    def buffer32(data, signed, **kw):
        return (utils.from_int32_buffer if signed else utils.from_uint32_buffer)(data, **kw)
else:
    def parts(c):
        return (c.real.astype(np.float32), c.imag.astype(np.float32))
    def fft(x):
        return parts(np.fft.fft(x))
    def ifft(re, im):
        return parts(np.fft.ifft(np.asarray(re) + 1j * np.asarray(im)))
    def round_trip(x):
        return np.fft.ifft(np.fft.fft(x)).real.astype(np.float32)
    def eig(m):
        return np.linalg.eigh(m)
    def spectrogram(x):
        return np.abs(np.fft.fft(x)).astype(np.float32)
    def convert(data, code, count=-1, offset=0, byteswap=False):
        a = np.frombuffer(data, dtype=code, count=count, offset=offset)
        return (a.byteswap() if byteswap else a).astype(np.float32)
    def buffer16(data, signed, **kw):
        return convert(data, "<i2" if signed else "<u2", **kw)
    def buffer32(data, signed, **kw):
        return convert(data, "<i4" if signed else "<u4", **kw)

def eig_check(m):
    # Eigenvectors are unique only up to sign: compare m v against v w instead.
    w, v = eig(m)
    return (w, np.max(abs(np.dot(m, v) - v * w)) < 1e-5)

def qr_check(m, mode="reduced"):
    q, r = np.linalg.qr(m, mode=mode)
    return (q.shape, r.shape, np.dot(q, r), np.dot(q.T, q))

def inverse_check(m):
    return np.dot(m, np.linalg.inv(m))
'''


def floats(rng, n, lo=-4.0, hi=4.0):
    return [round(rng.uniform(lo, hi) * 32) / 32 for _ in range(n)]


def matrix(rng, n, m=None):
    m = n if m is None else m
    return "mk(%r, np.float, (%d, %d))" % (floats(rng, n * m), n, m)


def symmetric(rng, n, definite=False):
    a = [[0.0] * n for _ in range(n)]
    for i in range(n):
        for j in range(i + 1):
            a[i][j] = a[j][i] = round(rng.uniform(-2, 2) * 16) / 16
        if definite:
            a[i][i] = n * 2.5 + abs(a[i][i])
    return "mk(%r, np.float, (%d, %d))" % ([x for row in a for x in row], n, n)


def cases(rng):
    out = []

    def add(expr):
        out.append(("c%d" % len(out), expr))

    for n in [1, 2, 4, 8, 64, 1024]:
        x = "mk(%r, np.float, (%d,))" % (floats(rng, n), n)
        add("fft(%s)" % x)
        add("round_trip(%s)" % x)
        add("spectrogram(%s)" % x)
        add("ifft(%s, %s)" % (x, "mk(%r, np.float, (%d,))" % (floats(rng, n), n)))
    for expr in ["fft(mk([1, 2, 3, 4], np.int16, (4,)))", "fft(np.zeros(0))", "ifft(np.zeros(4), np.zeros(2))"]:
        add(expr)
    for n in [1, 2, 3, 5]:
        m = matrix(rng, n)
        add("np.linalg.det(%s)" % m)
        add("inverse_check(%s)" % m)
        add("np.linalg.norm(%s)" % m)
        add("np.linalg.norm(%s, axis=0)" % m)
        add("np.linalg.norm(%s, axis=1)" % m)
        add("eig_check(%s)" % symmetric(rng, n))
        add("np.linalg.cholesky(%s)" % symmetric(rng, n, definite=True))
        add("qr_check(%s)" % m)
    for shape in [(4, 2), (2, 4), (3, 3)]:
        m = matrix(rng, *shape)
        add("qr_check(%s)" % m)
        add("qr_check(%s, 'complete')" % m)
    for expr in ["np.linalg.inv(mk([1, 2, 3, 4], np.int16, (2, 2)))", "np.linalg.det(mk([2, 1, 1, 3], np.uint8, (2, 2)))",
                 "np.linalg.det(mk([1, 2, 2, 4], np.float, (2, 2)))", "np.linalg.norm([3.0, 4.0])",
                 "np.linalg.norm(mk([[1, 2], [3, 4]], np.float, (2, 2)), axis=2)"]:
        add(expr)
    data = bytes(rng.randint(0, 255) for _ in range(16))
    for width in ["buffer16", "buffer32"]:
        for signed in [True, False]:
            add("%s(%r, %r)" % (width, data, signed))
            add("%s(%r, %r, byteswap=True)" % (width, data, signed))
            add("%s(%r, %r, count=2, offset=4)" % (width, data, signed))
    return out


BOARD = [
    ("np.linalg.inv(mk([1, 2, 2, 4], np.float, (2, 2)))", ("err", "ValueError")),
    ("np.linalg.cholesky(mk([1, 2, 2, 1], np.float, (2, 2)))", ("err", "ValueError")),
    ("np.linalg.eig(mk([1, 2, 3, 1], np.float, (2, 2)))", ("err", "ValueError")),
    ("utils.from_int16_buffer(b'abc', count=2)", ("err", "ValueError")),
    ("utils.from_int16_buffer(b'abcd', offset=5)", ("err", "ValueError")),
    ("utils.from_uint16_buffer(b'abc')", ("nd", "float32", (1,), [25185.0])),
    # Lengths are powers of two, and a transform takes one axis.
    ("np.fft.fft(np.zeros(6))", ("err", "ValueError")),
    ("np.fft.fft(np.zeros((2, 2)))", ("err", "TypeError")),
    # numpy's LinAlgError is the board's ValueError.
    ("np.linalg.inv(mk([1, 2, 3, 4, 5, 6], np.float, (2, 3)))", ("err", "ValueError")),
    ("np.linalg.det(np.zeros(3))", ("err", "ValueError")),
]
