# Small vector helpers matching the engine's rotation convention (Euler degrees, applied z, then
# x, then y: R = Ry * Rx * Rz acting on column vectors, right-handed glm arithmetic).
import math


def rot_x(a, v):
    c, s = math.cos(math.radians(a)), math.sin(math.radians(a))
    x, y, z = v
    return (x, c * y - s * z, s * y + c * z)


def rot_y(a, v):
    c, s = math.cos(math.radians(a)), math.sin(math.radians(a))
    x, y, z = v
    return (c * x + s * z, y, -s * x + c * z)


def rot_z(a, v):
    c, s = math.cos(math.radians(a)), math.sin(math.radians(a))
    x, y, z = v
    return (c * x - s * y, s * x + c * y, z)


def euler(rot, v):
    rx, ry, rz = rot
    return rot_y(ry, rot_x(rx, rot_z(rz, v)))


def add(a, b):
    return tuple(x + y for x, y in zip(a, b))


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def mul(a, s):
    return tuple(x * s for x in a)


def norm(a):
    l = math.sqrt(sum(x * x for x in a))
    return tuple(x / l for x in a)
