# The chaos game: a point jumps by affine maps chosen at random with fixed weights, which draws
# the maps' attractor (a fern and a triangle here); each point is bent through a Bezier warp
# before it is plotted into a grid. The counts of lit cells are checked.
# check: rel 2e-2
import sys


class Point:
    __slots__ = ("x", "y")

    def __init__(self, x, y):
        self.x = x
        self.y = y

    def lerp(self, other, t):
        return Point(self.x + (other.x - self.x) * t, self.y + (other.y - self.y) * t)


class AffineMap:
    def __init__(self, a, b, c, d, e, f, weight):
        self.a, self.b, self.c, self.d, self.e, self.f = a, b, c, d, e, f
        self.weight = weight

    def apply(self, p):
        return Point(self.a * p.x + self.b * p.y + self.e, self.c * p.x + self.d * p.y + self.f)


class Warp:
    """Moves a point along a quadratic Bezier curve by its height, and sideways by its x."""

    def __init__(self, p0, p1, p2):
        self.p0, self.p1, self.p2 = p0, p1, p2

    def apply(self, p, top):
        t = min(1.0, max(0.0, p.y / top))
        q = self.p0.lerp(self.p1, t).lerp(self.p1.lerp(self.p2, t), t)
        return Point(q.x + p.x, q.y)


class Random:
    """A small linear congruential generator, the same under every interpreter."""

    def __init__(self, seed):
        self.state = seed

    def below(self, n):
        self.state = (self.state * 25173 + 13849) & 0xFFFF
        return (self.state >> 3) % n


class Game:
    def __init__(self, maps, warp, width, height, box):
        self.maps = maps
        self.warp = warp
        self.width = width
        self.height = height
        self.box = box  # x0, y0, x1, y1 of the attractor after warping
        self.grid = [[0] * width for _ in range(height)]
        self.choices = []
        for m in maps:
            self.choices.extend([m] * m.weight)

    def plot(self, p):
        x0, y0, x1, y1 = self.box
        i = int((p.x - x0) / (x1 - x0) * (self.width - 1))
        j = int((p.y - y0) / (y1 - y0) * (self.height - 1))
        if 0 <= i < self.width and 0 <= j < self.height:
            self.grid[j][i] += 1

    def run(self, steps, rng, top):
        p = Point(0.0, 0.0)
        choices = self.choices
        for step in range(steps):
            p = choices[rng.below(len(choices))].apply(p)
            if step >= 20:
                self.plot(self.warp.apply(p, top))

    def lit(self):
        return sum(1 for row in self.grid for n in row if n)


def fern():
    return [AffineMap(0.0, 0.0, 0.0, 0.16, 0.0, 0.0, 1),
            AffineMap(0.85, 0.04, -0.04, 0.85, 0.0, 1.6, 85),
            AffineMap(0.2, -0.26, 0.23, 0.22, 0.0, 1.6, 7),
            AffineMap(-0.15, 0.28, 0.26, 0.24, 0.0, 0.44, 7)]


def triangle():
    return [AffineMap(0.5, 0.0, 0.0, 0.5, 0.0, 0.0, 1),
            AffineMap(0.5, 0.0, 0.0, 0.5, 5.0, 0.0, 1),
            AffineMap(0.5, 0.0, 0.0, 0.5, 2.5, 5.0, 1)]


def main(steps, size):
    rng = Random(7)
    results = []
    for maps, top in ((fern(), 10.0), (triangle(), 10.0)):
        warp = Warp(Point(0.0, 0.0), Point(3.0, 5.0), Point(-1.0, 10.0))
        game = Game(maps, warp, size, size, (-4.0, 0.0, 12.0, 10.0))
        game.run(steps, rng, top)
        results.append(game.lit())
    print("lit cells %d %d" % tuple(results))


SIZES = {"full": (240000, 256), "small": (20000, 128), "board": (3000, 32)}
main(*SIZES[sys.argv[1] if len(sys.argv) > 1 else "full"])
