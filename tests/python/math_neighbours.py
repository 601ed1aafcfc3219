# nextafter and ulp walk the floats the interpreter can hold: each step is the smallest one,
# so the midpoint of two neighbours is one of them.
import math

x = 1.0
steps = []
for i in range(6):
    y = math.nextafter(x, 2.0)
    steps.append((y > x, y - x == math.ulp(x), (x + y) / 2 in (x, y)))
    x = y
print(steps)
x = -1000.5
for i in range(3):
    y = math.nextafter(x, -math.inf)
    print(y < x, x - y == math.ulp(x), (x + y) / 2 in (x, y))
    x = y
print(math.nextafter(0.0, 1.0) > 0, math.nextafter(0.0, -1.0) < 0, math.ulp(0.0) == math.nextafter(0.0, 1.0))
print(math.nextafter(1.0, 0.0) < 1.0, math.nextafter(3.0, 3.0), math.isnan(math.nextafter(math.nan, 1.0)))
print(math.ulp(math.inf), math.isnan(math.ulp(math.nan)), math.ulp(-2.0) == math.ulp(2.0))
