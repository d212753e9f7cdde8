# Building blocks for the templates, and a bounds estimate over the finished tree.
import math

from vec import add, euler

R4 = lambda v: [round(x, 4) for x in v]


def node(name, pos=None, rot=None, scale=None, layer=None, comps=None, children=None, active=True):
    o = {"name": name}
    if not active:
        o["active"] = False
    if layer is not None:
        o["layer"] = layer
    if pos is not None and any(abs(x) > 1e-9 for x in pos):
        o["position"] = R4(pos)
    if rot is not None and any(abs(x) > 1e-9 for x in rot):
        o["rotation"] = R4(rot)
    if scale is not None:
        o["scale"] = scale if isinstance(scale, (int, float)) else R4(scale)
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


def renderer(mesh, size, color, gloss=None, emission=None, shadow=True, **extra):
    c = {"type": "MeshRenderer", "mesh": mesh, "size": R4(size), "color": R4(color)}
    if gloss is not None:
        c["glossiness"] = gloss
    if emission is not None:
        c["emission"] = R4(emission)
    if not shadow:
        c["castShadow"] = False
    c.update(extra)
    return c


def part(name, mesh, size, color, pos=None, rot=None, scale=None, gloss=None, emission=None, shadow=False,
         layer=None, comps=None, children=None, **extra):
    """A visible piece: a child object with one renderer. Details cast no blob shadow by default."""
    cs = [renderer(mesh, size, color, gloss, emission, shadow, **extra)] + (comps or [])
    return node(name, pos, rot, scale, layer, cs, children)


# --- bounds estimate -------------------------------------------------------------------------


def _mesh_points(mesh, size):
    pts = []
    if mesh == "box":
        sx, sy, sz = [s * 0.5 for s in size]
        for x in (-sx, sx):
            for y in (-sy, sy):
                for z in (-sz, sz):
                    pts.append((x, y, z))
        return pts
    n = 48
    if mesh == "sphere":
        r = size[0]
        for i in range(n + 1):
            ph = math.pi * i / n
            for j in range(n):
                th = 2 * math.pi * j / n
                pts.append((r * math.sin(ph) * math.cos(th), r * math.cos(ph), r * math.sin(ph) * math.sin(th)))
        return pts
    if mesh in ("cylinder", "cone"):
        r, h = size[0], size[1] or 1.0
        for j in range(n):
            th = 2 * math.pi * j / n
            pts.append((r * math.cos(th), -h / 2, r * math.sin(th)))
            if mesh == "cylinder":
                pts.append((r * math.cos(th), h / 2, r * math.sin(th)))
        if mesh == "cone":
            pts.append((0, h / 2, 0))
        return pts
    if mesh == "capsule":
        r, h = size[0], size[1] or 2.0
        half = max(0.0, h / 2 - r)
        for i in range(n + 1):
            ph = math.pi * i / n
            off = half if ph <= math.pi / 2 else -half
            for j in range(n):
                th = 2 * math.pi * j / n
                pts.append((r * math.sin(ph) * math.cos(th), r * math.cos(ph) + off, r * math.sin(ph) * math.sin(th)))
        return pts
    if mesh == "torus":
        R, t = size[0], size[1] or 0.15
        for i in range(n):
            a = 2 * math.pi * i / n
            for j in range(16):
                b = 2 * math.pi * j / 16
                pts.append(((R + t * math.cos(b)) * math.cos(a), t * math.sin(b), (R + t * math.cos(b)) * math.sin(a)))
        return pts
    return pts


def _apply(o, p):
    s = o.get("scale", [1, 1, 1])
    if isinstance(s, (int, float)):
        s = [s, s, s]
    p = (p[0] * s[0], p[1] * s[1], p[2] * s[2])
    p = euler(o.get("rotation", [0, 0, 0]), p)
    return add(o.get("position", [0, 0, 0]), p)


def world_points(o, chain=(), want=lambda name, comp: True):
    """Points of every renderer in the tree, in the root's space (the root's own transform left out)."""
    out = []
    here = chain + (o,)
    for c in o.get("components", []):
        if c["type"] == "MeshRenderer" and want(o["name"], c):
            for p in _mesh_points(c["mesh"], c["size"]):
                q = p
                for n in reversed(here[1:]):
                    q = _apply(n, q)
                out.append(q)
    for ch in o.get("children", []):
        out += world_points(ch, here, want)
    return out


def aabb(points):
    lo = [min(p[i] for p in points) for i in range(3)]
    hi = [max(p[i] for p in points) for i in range(3)]
    return lo, hi
