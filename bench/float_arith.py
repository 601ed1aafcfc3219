# Floating-point arithmetic: a Mandelbrot count and a small numerical integration.


def mandelbrot(size, max_iter):
    inside = 0
    for py in range(size):
        y0 = py * 2.0 / size - 1.0
        for px in range(size):
            x0 = px * 3.0 / size - 2.0
            x = y = 0.0
            i = 0
            while i < max_iter and x * x + y * y <= 4.0:
                x, y = x * x - y * y + x0, 2.0 * x * y + y0
                i += 1
            if i == max_iter:
                inside += 1
    return inside


def integrate(n):
    h = 1.0 / n
    s = 0.0
    for k in range(n):
        x = (k + 0.5) * h
        s += 4.0 / (1.0 + x * x)
    return s * h


print(mandelbrot(160, 60), round(integrate(600000), 1))
