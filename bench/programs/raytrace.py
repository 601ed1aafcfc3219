# A ray tracer: spheres and a checkered floor under two lights, with Lambert and specular
# shading, shadows and two levels of mirror reflection, rendered into a small image. Vectors
# are instances with arithmetic special methods. The image's brightness sums are checked.
# check: rel 3e-3
import sys


class Vec:
    __slots__ = ("x", "y", "z")

    def __init__(self, x, y, z):
        self.x = x
        self.y = y
        self.z = z

    def __add__(self, o):
        return Vec(self.x + o.x, self.y + o.y, self.z + o.z)

    def __sub__(self, o):
        return Vec(self.x - o.x, self.y - o.y, self.z - o.z)

    def __mul__(self, k):
        return Vec(self.x * k, self.y * k, self.z * k)

    def __neg__(self):
        return Vec(-self.x, -self.y, -self.z)

    def dot(self, o):
        return self.x * o.x + self.y * o.y + self.z * o.z

    def length(self):
        return self.dot(self) ** 0.5

    def unit(self):
        return self * (1.0 / self.length())

    def reflect(self, normal):
        return self - normal * (2.0 * self.dot(normal))


class Colour:
    __slots__ = ("r", "g", "b")

    def __init__(self, r, g, b):
        self.r = r
        self.g = g
        self.b = b

    def __add__(self, o):
        return Colour(self.r + o.r, self.g + o.g, self.b + o.b)

    def scaled(self, k):
        return Colour(self.r * k, self.g * k, self.b * k)

    def tinted(self, o):
        return Colour(self.r * o.r, self.g * o.g, self.b * o.b)


BLACK = Colour(0.0, 0.0, 0.0)


class Ray:
    def __init__(self, origin, direction):
        self.origin = origin
        self.direction = direction

    def at(self, t):
        return self.origin + self.direction * t


class Material:
    def __init__(self, colour, diffuse, specular, shine, mirror):
        self.colour = colour
        self.diffuse = diffuse
        self.specular = specular
        self.shine = shine
        self.mirror = mirror

    def colour_at(self, point):
        return self.colour


class Checkered(Material):
    def __init__(self, a, b, diffuse, specular, shine, mirror):
        Material.__init__(self, a, diffuse, specular, shine, mirror)
        self.other = b

    def colour_at(self, point):
        if (int(point.x + 1000.0) + int(point.z + 1000.0)) % 2:
            return self.other
        return self.colour


class Sphere:
    def __init__(self, centre, radius, material):
        self.centre = centre
        self.radius = radius
        self.material = material

    def hit(self, ray):
        oc = ray.origin - self.centre
        b = oc.dot(ray.direction)
        c = oc.dot(oc) - self.radius * self.radius
        disc = b * b - c
        if disc < 0.0:
            return None
        root = disc ** 0.5
        t = -b - root
        if t > 1e-4:
            return t
        t = -b + root
        return t if t > 1e-4 else None

    def normal(self, point):
        return (point - self.centre).unit()


class Floor:
    def __init__(self, height, material):
        self.height = height
        self.material = material
        self.up = Vec(0.0, 1.0, 0.0)

    def hit(self, ray):
        dy = ray.direction.y
        if -1e-6 < dy < 1e-6:
            return None
        t = (self.height - ray.origin.y) / dy
        return t if t > 1e-4 else None

    def normal(self, point):
        return self.up


class Light:
    def __init__(self, position, colour):
        self.position = position
        self.colour = colour


class Scene:
    def __init__(self):
        red = Material(Colour(0.9, 0.2, 0.2), 0.7, 0.5, 20, 0.2)
        glass = Material(Colour(0.6, 0.7, 0.9), 0.3, 0.9, 60, 0.6)
        gold = Material(Colour(0.9, 0.7, 0.3), 0.6, 0.6, 30, 0.3)
        tiles = Checkered(Colour(0.9, 0.9, 0.9), Colour(0.1, 0.1, 0.1), 0.8, 0.1, 5, 0.25)
        self.objects = [
            Sphere(Vec(0.0, 1.0, 5.0), 1.0, red),
            Sphere(Vec(-2.2, 0.8, 6.5), 0.8, glass),
            Sphere(Vec(2.0, 0.6, 4.2), 0.6, gold),
            Floor(0.0, tiles),
        ]
        self.lights = [Light(Vec(-4.0, 6.0, 0.0), Colour(0.8, 0.8, 0.8)),
                       Light(Vec(5.0, 4.0, 2.0), Colour(0.4, 0.4, 0.5))]
        self.ambient = Colour(0.08, 0.08, 0.1)
        self.sky = Colour(0.2, 0.3, 0.5)

    def nearest(self, ray):
        best_t, best = None, None
        for obj in self.objects:
            t = obj.hit(ray)
            if t is not None and (best_t is None or t < best_t):
                best_t, best = t, obj
        return best_t, best

    def shadowed(self, point, to_light, distance):
        ray = Ray(point, to_light)
        for obj in self.objects:
            t = obj.hit(ray)
            if t is not None and t < distance:
                return True
        return False

    def trace(self, ray, depth):
        t, obj = self.nearest(ray)
        if obj is None:
            return self.sky.scaled(1.0 - 0.5 * ray.direction.y)
        point = ray.at(t)
        normal = obj.normal(point)
        m = obj.material
        base = m.colour_at(point)
        colour = base.tinted(self.ambient)
        for light in self.lights:
            to_light = light.position - point
            distance = to_light.length()
            to_light = to_light * (1.0 / distance)
            if self.shadowed(point, to_light, distance):
                continue
            lambert = normal.dot(to_light)
            if lambert > 0.0:
                colour = colour + base.tinted(light.colour).scaled(lambert * m.diffuse)
            half = (to_light - ray.direction).unit()
            highlight = normal.dot(half)
            if highlight > 0.0:
                colour = colour + light.colour.scaled(m.specular * highlight ** m.shine)
        if depth > 0 and m.mirror > 0.0:
            bounce = Ray(point, ray.direction.reflect(normal))
            colour = colour + self.trace(bounce, depth - 1).scaled(m.mirror)
        return colour


def render(width, height):
    scene = Scene()
    eye = Vec(0.0, 1.5, -1.0)
    sums = [0, 0, 0]
    for j in range(height):
        y = 1.0 - 2.0 * (j + 0.5) / height
        for i in range(width):
            x = (2.0 * (i + 0.5) / width - 1.0) * width / height
            ray = Ray(eye, Vec(x, y * 0.9 - 0.2, 1.6).unit())
            c = scene.trace(ray, 2)
            sums[0] += min(255, int(c.r * 255.0))
            sums[1] += min(255, int(c.g * 255.0))
            sums[2] += min(255, int(c.b * 255.0))
    return sums


def main(width, height):
    r, g, b = render(width, height)
    print("%dx%d image, brightness sums %d %d %d" % (width, height, r, g, b))


SIZES = {"full": (256, 192), "small": (40, 30), "board": (16, 12)}
main(*SIZES[sys.argv[1] if len(sys.argv) > 1 else "full"])
