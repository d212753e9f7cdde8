#!/usr/bin/env python3
# Generates the fruit, target and holder templates under resources/Prefabs and the model viewing
# scenes: python3 tools/modelgen/gen_models.py [RESOURCES_DIR]. The JSON it writes is committed.
import copy
import json
import math
import os
import sys

from fmt import obj as fmt_obj
from parts import aabb, node, part, renderer, world_points, R4
from vec import add, euler, mul, norm, rot_y

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources")
PREFABS = os.path.join(ROOT, "Prefabs")

FRUIT_LAYER = 7
HOLDER_LAYER = 6

BROWN_STEM = [0.36, 0.22, 0.1]
LEAF_GREEN = [0.28, 0.66, 0.18]

# Fruit masses as tuned for the throw (a throw is an impulse of 2.5 to 10): heavy > medium > light.
MASS = {"apple": 0.85, "banana": 0.74, "orange": 0.89, "pear": 0.85, "plum": 0.75}


def write(rel, o):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(fmt_obj(o) + "\n")


def report(name, o, extra=""):
    lo, hi = aabb(world_points(o))
    size = [h - l for l, h in zip(lo, hi)]
    print("%-22s min %s max %s size %s %s" % (name, R4(lo), R4(hi), R4(size), extra))


# --- fruits ----------------------------------------------------------------------------------

with open(os.path.join(ROOT, "Animations", "fruit.json")) as f:
    FRUIT_CONTROLLER = json.load(f)


def glow_controller(color, paths):
    """The shared fruit controller's states and timing, with the glow in the fruit's own colour (an
    even tint would turn a red apple orange) and its emission tracks also driving the named
    children: a fruit whose body is several pieces glows all over, not only on the root's piece.
    The rim light is the same warm white on every fruit, and drives the same children."""
    c = copy.deepcopy(FRUIT_CONTROLLER)
    for st in c["states"]:
        tracks = st.get("tracks")
        if not tracks or "emission" not in tracks:
            continue
        lst = []
        for prop, spec in tracks.items():
            if prop == "emission":
                spec = [[t, glow_of(color, v)] for t, v in spec]
            lst.append({"property": prop, "keys": spec})
            if prop in ("emission", "rim"):
                for p in paths:
                    lst.append({"property": prop, "path": p, "keys": spec})
        st["tracks"] = lst
    return c


def glow_of(color, key):
    """A key of the shared glow, brought to the fruit's colour at the same strength: black stays
    black, and a little white keeps dark fruits visibly lit."""
    strength = sum(key) / 3
    if strength == 0:
        return [0, 0, 0]
    return R4([min(1.0, strength * (1.4 * ch + 0.15)) for ch in color])


GLOWS = {}  # the controller file of each fruit, written beside the shared one


def fruit(name, body, mass, trail, colliders, children, controller_paths=(), scale=None, trigger=None):
    comps = [body, {"type": "Rigidbody", "mass": mass, "angularDrag": 0.15}]
    if trigger:
        comps.append({"type": "BoxCollider", "isTrigger": True, "center": R4(trigger[0]), "size": R4(trigger[1])})
    comps += colliders
    controller = "Animations/glow-" + name.lower()
    GLOWS[controller] = glow_controller(body["color"], controller_paths)
    comps.append({"type": "Animator", "controller": controller})
    comps.append({"type": "TrailRenderer", "time": 0.45, "startWidth": 0.17, "endWidth": 0, "color": trail,
                  "minVertexDistance": 0.04, "emitting": False})
    comps.append({"type": "Throwable"})
    return node(name, layer=FRUIT_LAYER, scale=scale, comps=comps, children=children)


def leaf(name, pos, rot, length=0.045, color=LEAF_GREEN):
    # A flattened sphere, long along x, with a lighter midrib.
    return part(name, "sphere", [length, 0, 0], color, pos=pos, rot=rot, scale=[1, 0.16, 0.42], gloss=0.45)


def apple():
    r = 0.137
    red = [0.86, 0.09, 0.1]
    body = renderer("sphere", [r, 0, 0], red, gloss=0.6)
    children = [
        # A darker hollow round the stem.
        part("Hollow", "sphere", [0.032, 0, 0], [0.55, 0.05, 0.06], pos=[0, r - 0.0025, 0], scale=[1, 0.15, 1], gloss=0.4),
        part("Stem", "cylinder", [0.011, 0.085, 0], BROWN_STEM, pos=[0.006, r + 0.028, 0], rot=[0, 0, -10], gloss=0.2),
        leaf("Leaf", [0.05, r + 0.05, -0.006], [0, 25, 28], 0.05),
    ]
    o = fruit("Apple", body, MASS["apple"], [1, 0.35, 0.3, 0.85], [{"type": "MeshCollider"}], children)
    return o


def orange():
    r = 0.135
    body = renderer("sphere", [r, 0, 0], [1.0, 0.52, 0.04], gloss=0.32)
    children = [
        part("Stalk", "sphere", [0.022, 0, 0], [0.42, 0.4, 0.12], pos=[0, r - 0.004, 0], scale=[1, 0.35, 1], gloss=0.2),
        leaf("Leaf", [0.038, r + 0.008, 0.004], [0, 30, 12], 0.042),
    ]
    return fruit("Orange", body, MASS["orange"], [1, 0.6, 0.15, 0.85], [{"type": "MeshCollider"}], children)


def tangent_cone(centre, r, axis_deg, alpha_deg):
    """A cone that leaves a sphere (centre, r) smoothly along the direction axis_deg (in the x-y
    plane): its base is the circle where a cone of half-angle alpha touches the sphere, so sphere and
    cone meet without a crease. Returns (position, rotation, radius, height)."""
    a = math.radians(alpha_deg)
    d = (math.cos(math.radians(axis_deg)), math.sin(math.radians(axis_deg)), 0.0)
    base_r = r * math.cos(a)
    height = r * math.cos(a) ** 2 / math.sin(a)
    base = add(centre, mul(d, r * math.sin(a)))
    # A hair narrower than the touching cone, so the base rim stays under the sphere's flat facets
    # instead of showing through them as a dotted seam.
    base_r *= 0.984
    return add(base, mul(d, height / 2)), [0, 0, axis_deg - 90], base_r, height


def banana():
    # A tube of even thickness bent along an arc: capsules as chords whose round ends meet at the
    # arc's nodes, so every bend is smooth; each end narrows in a cone that leaves the tube without
    # a crease, into the stalk on one side and the dark flower tip on the other.
    R = 0.185
    r = 0.034
    yellow = [1.0, 0.84, 0.12]
    end_colour = [0.86, 0.72, 0.14]
    root_r = 0.033  # inside the tube: the root's piece sets the mass centre and the contact hull
    nodes = list(range(-36, 37, 12))

    def at(phi):
        a = math.radians(phi)
        return (R * math.sin(a), R * (1 - math.cos(a)), 0.0)

    children, paths = [], []
    for i, (p0, p1) in enumerate(zip(nodes, nodes[1:])):
        a, b = at(p0), at(p1)
        mid = mul(add(a, b), 0.5)
        chord = math.dist(a, b)
        name = "Body%d" % (i + 1)
        # One blob shadow for the banana, from the middle piece; overlapping blobs would darken.
        children.append(part(name, "capsule", [r, chord + 2 * r, 0], yellow, pos=mid, rot=[0, 0, (p0 + p1) / 2 - 90],
                             gloss=0.36, shadow=i == (len(nodes) - 1) // 2))
        paths.append(name)
    # The ends: the tangent at a node of the arc points at angle phi (left end: phi + 180).
    lp, lrot, lr, lh = tangent_cone(at(nodes[0]), r, nodes[0] + 180 - 6, 24)
    rp, rrot, rr, rh = tangent_cone(at(nodes[-1]), r, nodes[-1] + 6, 30)
    children.append(part("NeckEnd", "cone", [lr, lh, 0], end_colour, pos=lp, rot=lrot, gloss=0.3))
    children.append(part("TipEnd", "cone", [rr, rh, 0], end_colour, pos=rp, rot=rrot, gloss=0.3))
    paths += ["NeckEnd", "TipEnd"]
    # Stalk out of the narrow end of the neck, the flower tip at the other end.
    ld = (math.cos(math.radians(nodes[0] + 180 - 6)), math.sin(math.radians(nodes[0] + 180 - 6)), 0)
    lbase = add(lp, mul(ld, -lh / 2))
    stalk_at = add(lbase, mul(ld, lh * 0.62 + 0.02))
    children.append(part("Stalk", "cylinder", [0.0115, 0.05, 0], [0.5, 0.45, 0.14], pos=stalk_at,
                         rot=[0, 0, nodes[0] + 180 - 6 - 90], gloss=0.2))
    children.append(part("StalkEnd", "cylinder", [0.0125, 0.007, 0], [0.3, 0.22, 0.08], pos=add(stalk_at, mul(ld, 0.026)),
                         rot=[0, 0, nodes[0] + 180 - 6 - 90]))
    rd = (math.cos(math.radians(nodes[-1] + 6)), math.sin(math.radians(nodes[-1] + 6)), 0)
    rbase = add(rp, mul(rd, -rh / 2))
    children.append(part("Tip", "sphere", [0.012, 0, 0], [0.24, 0.16, 0.07], pos=add(rbase, mul(rd, rh * 0.68)),
                         scale=[1, 1, 1]))
    # One convex hull round the tube and its tapered ends (not the stalk): it rests, rolls and
    # hits as the banana does, and costs the physics one shape instead of a pile of spheres. Only
    # the inside of the bend is filled.
    colliders = [{"type": "MeshCollider", "parts": paths}]
    body = renderer("sphere", [root_r, 0, 0], yellow, gloss=0.36, shadow=False)
    o = fruit("Banana", body, MASS["banana"], [1, 0.92, 0.3, 0.85], colliders, children, controller_paths=paths)
    lo, hi = aabb(world_points(o) + [(-root_r, -root_r, -root_r), (root_r, root_r, root_r)])
    centre = [(l + h) / 2 for l, h in zip(lo, hi)]
    size = [h - l for l, h in zip(lo, hi)]
    o["components"].insert(2, {"type": "BoxCollider", "isTrigger": True, "center": R4(centre), "size": R4(size)})
    return o


def pear():
    # A round bottom narrowing upwards in a cone that leaves the sphere without a crease; its point
    # runs into the stem.
    green = [0.74, 0.8, 0.2]
    r0 = 0.112
    gloss = 0.3
    body = renderer("sphere", [r0, 0, 0], green, gloss=gloss)
    pos, rot, cr, ch = tangent_cone((0, 0, 0), r0, 90, 31)
    top = pos[1] + ch / 2
    children = [part("Upper", "cone", [cr, ch, 0], green, pos=pos, gloss=gloss),
                part("Crown", "sphere", [0.0235, 0, 0], green, pos=[0, top - 0.03, 0], scale=[1, 1.1, 1],
                     gloss=gloss)]
    paths = ["Upper", "Crown"]
    colliders = [{"type": "MeshCollider"},
                 {"type": "SphereCollider", "center": [0, 0.09, 0], "radius": 0.07},
                 {"type": "SphereCollider", "center": [0, 0.15, 0], "radius": 0.036}]
    children += [
        part("Stem", "cylinder", [0.0095, 0.075, 0], BROWN_STEM, pos=[-0.006, top + 0.022, 0], rot=[0, 0, 12], gloss=0.2),
        leaf("Leaf", [0.032, top + 0.012, -0.004], [0, 30, 30], 0.045),
    ]
    o = fruit("Pear", body, MASS["pear"], [0.75, 0.95, 0.3, 0.85], colliders, children, controller_paths=paths)
    lo, hi = aabb(world_points(o, want=lambda n, c: n in paths) + [(-r0, -r0, -r0), (r0, r0, r0)])
    centre = [(l + h) / 2 for l, h in zip(lo, hi)]
    size = [h - l for l, h in zip(lo, hi)]
    o["components"].insert(2, {"type": "BoxCollider", "isTrigger": True, "center": R4(centre), "size": R4(size)})
    return o


def plum():
    r = 0.118
    purple = [0.44, 0.12, 0.5]
    body = renderer("sphere", [r, 0, 0], purple, gloss=0.7)
    children = [
        # The crease down one side.
        part("Crease", "torus", [r - 0.0015, 0.0035, 0], [0.3, 0.07, 0.34], rot=[0, 90, 90], gloss=0.5),
        part("Hollow", "sphere", [0.024, 0, 0], [0.26, 0.06, 0.28], pos=[0, r - 0.004, 0], scale=[1, 0.3, 1]),
        part("Stem", "cylinder", [0.008, 0.05, 0], BROWN_STEM, pos=[0.004, r + 0.018, 0], rot=[0, 0, -12], gloss=0.2),
        leaf("Leaf", [-0.032, r + 0.03, 0.004], [0, -150, 30], 0.04),
    ]
    return fruit("Plum", body, MASS["plum"], [0.8, 0.45, 1, 0.85], [{"type": "MeshCollider"}], children)


# --- targets ---------------------------------------------------------------------------------


def target(name, mass, parts_, colliders, pad=0.03):
    """Pivot at the bottom centre. The root carries the body, the solid colliders and a trigger box
    that reaches a little below the pivot, into the holder's top plate, so standing on a holder
    counts as touching it."""
    o = node(name, comps=[], children=parts_)
    lo, hi = aabb(world_points(o))
    half = max(abs(lo[0]), abs(hi[0]), abs(lo[2]), abs(hi[2]))
    centre = [0, (hi[1] - pad) / 2, 0]
    size = [2 * half, hi[1] + pad, 2 * half]
    o["components"] = [{"type": "Rigidbody", "mass": mass, "angularDrag": 0.2},
                       {"type": "BoxCollider", "isTrigger": True, "center": R4(centre), "size": R4(size)}] + colliders
    return o


METAL = [0.78, 0.8, 0.84]


def can():
    r, h = 0.08, 0.27
    red = [0.9, 0.12, 0.16]
    parts_ = [
        part("Body", "cylinder", [r, h, 0], red, pos=[0, h / 2, 0], gloss=0.7, shadow=True,
             comps=[{"type": "MeshCollider"}]),
        part("Band", "cylinder", [r + 0.0012, 0.1, 0], [1.0, 0.86, 0.18], pos=[0, 0.135, 0], gloss=0.7),
        part("StripeLow", "cylinder", [r + 0.0024, 0.012, 0], [1, 1, 1], pos=[0, 0.092, 0], gloss=0.7),
        part("StripeHigh", "cylinder", [r + 0.0024, 0.012, 0], [1, 1, 1], pos=[0, 0.178, 0], gloss=0.7),
        part("Star", "sphere", [0.026, 0, 0], [0.15, 0.45, 0.9], pos=[0, 0.135, -r - 0.0005], scale=[1, 1, 0.18],
             gloss=0.7),
        part("RimLow", "torus", [r - 0.004, 0.0075, 0], METAL, pos=[0, 0.0075, 0], gloss=0.85),
        part("RimHigh", "torus", [r - 0.005, 0.0075, 0], METAL, pos=[0, h, 0], gloss=0.85),
        part("Lid", "cylinder", [r - 0.006, 0.004, 0], [0.68, 0.7, 0.74], pos=[0, h + 0.001, 0], gloss=0.85),
        part("Tab", "box", [0.022, 0.004, 0.034], METAL, pos=[0, h + 0.004, 0.018], gloss=0.85),
    ]
    return target("Can", 0.07, parts_, [])


def bottle():
    green = [0.1, 0.58, 0.3]
    r = 0.058
    parts_ = [
        part("Body", "cylinder", [r, 0.2, 0], green, pos=[0, 0.1, 0], gloss=0.95, shadow=True,
             comps=[{"type": "MeshCollider"}]),
        part("Shoulder", "sphere", [r, 0, 0], green, pos=[0, 0.2, 0], scale=[1, 0.75, 1], gloss=0.95),
        part("Neck", "cylinder", [0.021, 0.13, 0], green, pos=[0, 0.285, 0], gloss=0.95,
             comps=[{"type": "MeshCollider"}]),
        part("Lip", "torus", [0.021, 0.006, 0], green, pos=[0, 0.345, 0], gloss=0.95),
        part("Cap", "cylinder", [0.025, 0.024, 0], [0.92, 0.16, 0.14], pos=[0, 0.356, 0], gloss=0.6),
        part("Label", "cylinder", [r + 0.0015, 0.085, 0], [0.99, 0.94, 0.76], pos=[0, 0.1, 0], gloss=0.25),
        part("LabelStripe", "cylinder", [r + 0.003, 0.014, 0], [0.92, 0.2, 0.16], pos=[0, 0.1, 0], gloss=0.25),
        part("Shine", "capsule", [0.005, 0.12, 0], [0.6, 0.92, 0.7], pos=R4(add(mul(norm((-0.5, 0, -0.866)), r - 0.0015), (0, 0.11, 0))),
             gloss=1.0, emission=[0.06, 0.1, 0.06]),
    ]
    return target("Bottle", 0.09, parts_, [])


def yaw_model(name, yaw, parts_, colliders):
    """A child holding the visible parts and their colliders, turned to show three quarters."""
    return node(name, rot=[0, yaw, 0], comps=colliders, children=parts_)


def duck():
    yellow = [1.0, 0.84, 0.1]
    orange = [1.0, 0.48, 0.06]
    head = (-0.052, 0.188, 0)
    hr = 0.066
    parts_ = [
        part("Body", "sphere", [0.1, 0, 0], yellow, pos=[0.012, 0.078, 0], scale=[1.17, 0.78, 0.95], gloss=0.55,
             shadow=True),
        part("Tail", "cone", [0.042, 0.075, 0], yellow, pos=[0.112, 0.112, 0], rot=[0, 0, -52], scale=[1, 1, 0.75],
             gloss=0.55),
        part("WingL", "sphere", [0.056, 0, 0], [0.98, 0.74, 0.05], pos=[0.025, 0.088, -0.083], rot=[0, 0, -14],
             scale=[1.2, 0.6, 0.32], gloss=0.55),
        part("WingR", "sphere", [0.056, 0, 0], [0.98, 0.74, 0.05], pos=[0.025, 0.088, 0.083], rot=[0, 0, -14],
             scale=[1.2, 0.6, 0.32], gloss=0.55),
        part("Head", "sphere", [hr, 0, 0], yellow, pos=head, gloss=0.55),
        part("Beak", "cone", [0.03, 0.056, 0], orange, pos=[-0.13, 0.176, 0], rot=[0, 0, 90], scale=[0.55, 1, 1],
             gloss=0.5),
        part("BeakLow", "sphere", [0.022, 0, 0], [0.92, 0.38, 0.04], pos=[-0.112, 0.163, 0], scale=[1.3, 0.45, 1],
             gloss=0.5),
        part("Tuft", "sphere", [0.018, 0, 0], yellow, pos=[-0.046, 0.255, 0], rot=[0, 0, -20], scale=[1.6, 0.7, 0.6],
             gloss=0.55),
    ]
    for side, tag in ((-1, "L"), (1, "R")):
        d = norm((-0.74, 0.3, 0.5 * side))
        parts_.append(part("Eye" + tag, "sphere", [0.0125, 0, 0], [0.06, 0.06, 0.08], pos=add(head, mul(d, hr - 0.005)),
                           gloss=0.95))
        parts_.append(part("Glint" + tag, "sphere", [0.004, 0, 0], [1, 1, 1], pos=add(head, mul(norm((-0.76, 0.38, 0.47 * side)), hr + 0.004)),
                           emission=[0.4, 0.4, 0.4]))
    # A flat base to sit on (a round one would roll over), the rounded body above it, the head.
    cols = [{"type": "BoxCollider", "center": [0.012, 0.03, 0], "size": [0.2, 0.06, 0.15]},
            {"type": "CapsuleCollider", "direction": 0, "radius": 0.07, "height": 0.23, "center": [0.012, 0.085, 0]},
            {"type": "SphereCollider", "radius": hr, "center": R4(head)}]
    return target("Duck", 0.06, [yaw_model("Model", -38, parts_, cols)], [])


def crate():
    s = 0.26
    light = [0.86, 0.64, 0.36]
    dark = [0.56, 0.36, 0.17]
    e = 0.034  # edge plank width
    h = s / 2
    parts_ = [part("Box", "box", [s - 0.02, s - 0.02, s - 0.02], light, pos=[0, h, 0], gloss=0.15, shadow=True)]
    # Planks along the twelve edges.
    k = 0
    for a in (-1, 1):
        for b in (-1, 1):
            k += 1
            o = h - e / 2
            parts_.append(part("EdgeX%d" % k, "box", [s, e, e], dark, pos=[0, h + a * o, b * o], gloss=0.12))
            parts_.append(part("EdgeY%d" % k, "box", [e, s - 2 * e, e], dark, pos=[a * o, h, b * o], gloss=0.12))
            parts_.append(part("EdgeZ%d" % k, "box", [e, e, s - 2 * e], dark, pos=[a * o, h + b * o, 0], gloss=0.12))
    # A diagonal brace on each side, and a seam between the boards.
    inner = s - 2 * e
    diag = inner * math.sqrt(2) - 0.01
    f = h - 0.007
    for i, (pos, rot, size) in enumerate([
            ([0, h, -f], [0, 0, 45], [diag, e * 0.8, 0.012]),
            ([0, h, f], [0, 0, -45], [diag, e * 0.8, 0.012]),
            ([-f, h, 0], [45, 0, 0], [0.012, e * 0.8, diag]),
            ([f, h, 0], [-45, 0, 0], [0.012, e * 0.8, diag])]):
        parts_.append(part("Brace%d" % (i + 1), "box", size, dark, pos=pos, rot=rot, gloss=0.12))
    for i, (pos, size) in enumerate([([0, h, -h + 0.009], [inner, 0.004, 0.004]), ([0, h, h - 0.009], [inner, 0.004, 0.004]),
                                     ([-h + 0.009, h, 0], [0.004, 0.004, inner]), ([h - 0.009, h, 0], [0.004, 0.004, inner])]):
        for j, dy in enumerate((-inner / 6 - 0.01, inner / 6 + 0.01)):
            parts_.append(part("Seam%d%d" % (i + 1, j + 1), "box", size, [0.62, 0.44, 0.22], pos=add(pos, (0, dy, 0))))
    cols = [{"type": "BoxCollider", "center": [0, h, 0], "size": [s, s, s]}]
    return target("Crate", 0.14, parts_, cols)


def piggybank():
    pink = [1.0, 0.6, 0.72]
    deep = [0.94, 0.45, 0.6]
    cy = 0.138
    parts_ = [
        part("Body", "sphere", [0.1, 0, 0], pink, pos=[0, cy, 0], scale=[1.26, 0.96, 0.96], gloss=0.75, shadow=True),
        part("Snout", "cylinder", [0.034, 0.03, 0], deep, pos=[-0.124, 0.132, 0], rot=[0, 0, 90], gloss=0.6),
        part("NostrilL", "sphere", [0.007, 0, 0], [0.45, 0.12, 0.22], pos=[-0.1395, 0.134, -0.012], scale=[0.4, 1.3, 1]),
        part("NostrilR", "sphere", [0.007, 0, 0], [0.45, 0.12, 0.22], pos=[-0.1395, 0.134, 0.012], scale=[0.4, 1.3, 1]),
        part("EarL", "cone", [0.028, 0.045, 0], deep, pos=[-0.06, 0.222, -0.05], rot=[-28, 0, 22], scale=[0.45, 1, 1],
             gloss=0.6),
        part("EarR", "cone", [0.028, 0.045, 0], deep, pos=[-0.06, 0.222, 0.05], rot=[28, 0, 22], scale=[0.45, 1, 1],
             gloss=0.6),
        part("EyeL", "sphere", [0.0105, 0, 0], [0.06, 0.05, 0.07], pos=[-0.106, 0.178, -0.036], gloss=0.95),
        part("EyeR", "sphere", [0.0105, 0, 0], [0.06, 0.05, 0.07], pos=[-0.106, 0.178, 0.036], gloss=0.95),
        part("Slot", "box", [0.055, 0.01, 0.011], [0.3, 0.1, 0.16], pos=[0.01, cy + 0.094, 0]),
        part("Coin", "cylinder", [0.022, 0.006, 0], [1.0, 0.8, 0.2], pos=[0.01, cy + 0.108, 0], rot=[90, 0, 0], gloss=0.9,
             emission=[0.12, 0.08, 0]),
        part("Tail", "torus", [0.014, 0.0045, 0], deep, pos=[0.128, 0.16, 0], rot=[0, 0, 80], gloss=0.6),
    ]
    for i, (x, z) in enumerate([(-0.062, -0.046), (-0.062, 0.046), (0.062, -0.046), (0.062, 0.046)]):
        parts_.append(part("Leg%d" % (i + 1), "cylinder", [0.023, 0.07, 0], deep, pos=[x, 0.035, z], gloss=0.6))
    cols = [{"type": "CapsuleCollider", "direction": 0, "radius": 0.096, "height": 0.252, "center": [0, cy, 0]},
            {"type": "BoxCollider", "center": [0, 0.03, 0], "size": [0.17, 0.06, 0.138]}]
    return target("Piggybank", 0.13, [yaw_model("Model", -35, parts_, cols)], [])


def trophy():
    gold = [1.0, 0.77, 0.18]
    shine = dict(gloss=0.92, emission=[0.1, 0.06, 0.0])
    base = [0.16, 0.1, 0.07]
    cup_y, cup_r = 0.275, 0.078
    parts_ = [
        part("Base", "box", [0.15, 0.045, 0.15], base, pos=[0, 0.0225, 0], gloss=0.5, shadow=True),
        part("Step", "box", [0.11, 0.03, 0.11], base, pos=[0, 0.06, 0], gloss=0.5),
        part("Plate", "box", [0.08, 0.022, 0.004], gold, pos=[0, 0.0225, -0.076], **shine),
        part("Foot", "cylinder", [0.04, 0.012, 0], gold, pos=[0, 0.081, 0], **shine),
        part("Stem", "cylinder", [0.014, 0.08, 0], gold, pos=[0, 0.125, 0], **shine),
        part("Knot", "sphere", [0.024, 0, 0], gold, pos=[0, 0.14, 0], scale=[1, 0.8, 1], **shine),
        part("Bowl", "sphere", [cup_r, 0, 0], gold, pos=[0, cup_y, 0], scale=[1, 1.15, 1], **shine),
        part("Cup", "cylinder", [cup_r, 0.075, 0], gold, pos=[0, cup_y + 0.0375, 0], **shine),
        part("Rim", "torus", [cup_r, 0.008, 0], gold, pos=[0, cup_y + 0.075, 0], **shine),
        part("Inside", "cylinder", [cup_r - 0.006, 0.002, 0], [0.62, 0.42, 0.06], pos=[0, cup_y + 0.0755, 0], gloss=0.6),
        part("HandleL", "torus", [0.036, 0.009, 0], gold, pos=[-cup_r - 0.006, cup_y + 0.02, 0], rot=[90, 0, 0], **shine),
        part("HandleR", "torus", [0.036, 0.009, 0], gold, pos=[cup_r + 0.006, cup_y + 0.02, 0], rot=[90, 0, 0], **shine),
        part("Star", "sphere", [0.022, 0, 0], [1, 0.95, 0.7], pos=[0, cup_y + 0.01, -cup_r * 1.02], scale=[1, 1, 0.2],
             gloss=0.9, emission=[0.3, 0.25, 0.1]),
    ]
    cols = [{"type": "BoxCollider", "center": [0, 0.0375, 0], "size": [0.15, 0.075, 0.15]},
            {"type": "BoxCollider", "center": [0, 0.125, 0], "size": [0.05, 0.1, 0.05]},
            {"type": "CapsuleCollider", "radius": cup_r, "height": 0.19, "center": [0, cup_y - 0.005, 0]},
            {"type": "BoxCollider", "center": [0, cup_y + 0.02, 0], "size": [2 * (cup_r + 0.05), 0.09, 0.02]}]
    return target("Trophy", 0.12, parts_, cols)


# --- holders ---------------------------------------------------------------------------------

TOP_R, TOP_H = 0.25, 0.06
COL_R = 0.1
DEPTH = 2.3          # how far below its top plate the holder reaches: deep enough for a top at 2
PLINTH_TOP = -1.3    # the wider foot starts here, so holders with higher tops show more of it
HOVER_BASE = -0.42   # a levitating holder's column ends here, on its floating base: the lowest top
                     # (y 1) leaves a gap of a third of a metre under the base


def holder(rank, name, mat, accent, square=False, rings=0, studs=0, shards=0, log_rings=False, mid_rings=0):
    """Pivot at the middle of the top surface. The first renderer is the column: the round tints it
    with the fruit's holder colour, and the plates, rings and foot keep the rank's material."""
    col_len = DEPTH - 0.1
    L = HOLDER_LAYER
    mc = [{"type": "MeshCollider"}]
    # No glow of its own on the column: the round's colour replaces its colour, and an emission
    # would shift that colour.
    column = part("Column", "cylinder", [COL_R, col_len, 0], mat["color"], pos=[0, -0.1 - col_len / 2, 0], layer=L,
                  gloss=min(mat["gloss"], 0.7), comps=mc)
    stand = [column]
    if square:
        top = part("TopPlate", "box", [0.46, TOP_H, 0.46], mat["color"], pos=[0, -TOP_H / 2, 0], layer=L,
                   gloss=mat["gloss"], emission=mat.get("emission"), shadow=True, comps=mc)
        cap = part("Capital", "box", [0.36, 0.05, 0.36], accent, pos=[0, -TOP_H - 0.025, 0], layer=L, gloss=mat["gloss"])
        plinth = part("Plinth", "box", [0.36, DEPTH + PLINTH_TOP, 0.36], mat["color"],
                      pos=[0, (PLINTH_TOP - DEPTH) / 2, 0], layer=L, gloss=mat["gloss"], comps=mc, shadow=True)
        mould = part("PlinthCap", "box", [0.41, 0.05, 0.41], accent, pos=[0, PLINTH_TOP, 0], layer=L, gloss=mat["gloss"])
    else:
        top = part("TopPlate", "cylinder", [TOP_R, TOP_H, 0], mat["color"], pos=[0, -TOP_H / 2, 0], layer=L,
                   gloss=mat["gloss"], emission=mat.get("emission"), shadow=True, comps=mc)
        cap = part("Capital", "cylinder", [0.19, 0.05, 0], accent, pos=[0, -TOP_H - 0.025, 0], layer=L,
                   gloss=mat["gloss"], emission=mat.get("emission"))
        plinth = part("Plinth", "cylinder", [0.19, DEPTH + PLINTH_TOP, 0], mat["color"],
                      pos=[0, (PLINTH_TOP - DEPTH) / 2, 0], layer=L, gloss=mat["gloss"], emission=mat.get("emission"),
                      comps=mc, shadow=True)
        mould = part("PlinthCap", "cylinder", [0.215, 0.045, 0], accent, pos=[0, PLINTH_TOP, 0], layer=L,
                     gloss=mat["gloss"], emission=mat.get("emission"))
    stand += [plinth, mould]
    ch = [top, cap]
    deco = dict(layer=L, gloss=mat["gloss"], emission=mat.get("emission"))
    if log_rings:
        # The top is a sawn log: a lighter face with darker growth rings and bark round the side.
        ch.append(part("Face", "cylinder", [TOP_R - 0.014, 0.004, 0], mat["face"], pos=[0, -0.0005, 0], layer=L, gloss=0.12))
        for i, rr in enumerate((0.05, 0.1, 0.15, 0.2)):
            ch.append(part("Ring%d" % (i + 1), "torus", [rr, 0.0045, 0], accent, pos=[0, 0.0012, 0], scale=[1, 0.3, 1],
                           layer=L, gloss=0.12))
        ch.append(part("Bark", "torus", [TOP_R - 0.006, 0.034, 0], mat["bark"], pos=[0, -TOP_H / 2, 0], scale=[1, 0.95, 1],
                       layer=L, gloss=0.1))
        for i, y in enumerate((-0.45, -0.8)):
            stand.append(part("Band%d" % (i + 1), "torus", [COL_R + 0.002, 0.011, 0], accent, pos=[0, y, 0], layer=L,
                              gloss=0.12))
    for i in range(rings):
        y = -TOP_H - 0.05 - 0.028 - i * 0.055
        ch.append(part("Ring%d" % (i + 1), "torus", [COL_R + 0.012, 0.02, 0], accent, pos=[0, y, 0], **deco))
    if rings:
        ch.append(part("Edge", "torus", [TOP_R - 0.004, TOP_H / 2 + 0.002, 0], accent, pos=[0, -TOP_H / 2, 0],
                       scale=[1, 1, 1], **deco))
        stand.append(part("FootRing", "torus", [0.215, 0.02, 0], accent, pos=[0, PLINTH_TOP - 0.04, 0], **deco))
    for i in range(mid_rings):
        stand.append(part("MidRing%d" % (i + 1), "torus", [COL_R + 0.006, 0.014, 0], accent,
                          pos=[0, -0.55 - i * 0.06, 0], **deco))
    for i in range(studs):
        a = 2 * math.pi * (i + 0.5) / studs
        ch.append(part("Stud%d" % (i + 1), "sphere", [0.022, 0, 0], mat["stud"],
                       pos=[math.cos(a) * 0.19, -TOP_H - 0.025, math.sin(a) * 0.19], layer=L, gloss=0.95,
                       emission=mat.get("studEmission")))
    for i in range(shards):
        a = 2 * math.pi * i / shards
        d = (math.cos(a), 0, math.sin(a))
        tilt = 28 if i % 2 == 0 else 40
        length = 0.17 if i % 2 == 0 else 0.12
        # A cone hanging under the top plate's rim, tip down and out.
        rot = [0, -math.degrees(a), 180 + tilt]
        tipdir = euler(rot, (0, 1, 0))
        base = (d[0] * 0.17, -TOP_H - 0.005, d[2] * 0.17)
        centre = add(base, mul(tipdir, length / 2))
        ch.append(part("Shard%d" % (i + 1), "cone", [0.032, length, 0], mat["shard"], pos=centre, rot=rot, layer=L,
                       gloss=1.0, emission=mat.get("shardEmission")))
    hover = hover_form(mat, accent, square, rings, shards, log_rings)
    # The standing form reaches into the ground; the hover form floats, for levitating rounds. Each
    # starts with its column, so the first renderer the round finds is the column of the form shown.
    ch = [node("Stand", layer=L, children=stand), node("Hover", layer=L, children=hover, active=False)] + ch
    # No body: the colliders are static ones that the animation moves. A target on a kinematic
    # body that spins drifts outwards and falls off by itself within seconds; on moved static
    # colliders it stays put.
    comps = [{"type": "Animator", "controller": "Animations/holder"}]
    return node(name, layer=L, comps=comps, children=ch)


def hover_form(mat, accent, square, rings, shards, log_rings):
    """A short column on a base of its own that floats above the ground, with a point underneath
    so it reads as hovering rather than cut off. The base is the piece that casts the blob shadow
    on the ground."""
    L = HOLDER_LAYER
    mc = [{"type": "MeshCollider"}]
    deco = dict(layer=L, gloss=mat["gloss"], emission=mat.get("emission"))
    col_len = -0.1 - HOVER_BASE
    out = [part("Column", "cylinder", [COL_R, col_len, 0], mat["color"], pos=[0, -0.1 - col_len / 2, 0], layer=L,
                gloss=min(mat["gloss"], 0.7), comps=mc)]
    base_h = 0.06
    base_y = HOVER_BASE - 0.04 - base_h / 2
    if square:
        out.append(part("BaseCap", "box", [0.36, 0.05, 0.36], accent, pos=[0, HOVER_BASE - 0.015, 0], **deco))
        out.append(part("Base", "box", [0.41, base_h, 0.41], mat["color"], pos=[0, base_y, 0], layer=L,
                        gloss=mat["gloss"], shadow=True, comps=mc))
        # A stepped point, in slabs as the rest of the stone holder. The slabs are turned over (a box
        # looks the same), so they take no blob shadow: the base's shadow falls through to the ground.
        for i, (w, h) in enumerate(((0.3, 0.06), (0.19, 0.06), (0.08, 0.05))):
            y = base_y - base_h / 2 - 0.06 * i - h / 2
            out.append(part("Step%d" % (i + 1), "box", [w, h, w], accent if i % 2 == 0 else mat["color"],
                            pos=[0, y, 0], rot=[180, 0, 0], **deco))
        return out
    out.append(part("BaseCap", "cylinder", [0.19, 0.05, 0], accent, pos=[0, HOVER_BASE - 0.015, 0], **deco))
    out.append(part("Base", "cylinder", [0.215, base_h, 0], mat["color"], pos=[0, base_y, 0], layer=L,
                    gloss=mat["gloss"], emission=mat.get("emission"), shadow=True, comps=mc))
    tip_len = 0.17
    tip_colour = mat.get("shard", accent)
    tip_glow = mat.get("shardEmission", mat.get("emission"))
    out.append(part("Point", "cone", [0.16, tip_len, 0], tip_colour, pos=[0, base_y - base_h / 2 - tip_len / 2, 0],
                    rot=[180, 0, 0], layer=L, gloss=mat["gloss"], emission=tip_glow))
    if log_rings:
        out.append(part("Bark", "torus", [0.215 - 0.004, 0.032, 0], mat["bark"], pos=[0, base_y, 0],
                        scale=[1, 0.95, 1], layer=L, gloss=0.1))
    if rings:
        out.append(part("BaseRing", "torus", [0.215, base_h / 2 + 0.004, 0], accent, pos=[0, base_y, 0], **deco))
    for i in range(shards // 2):
        # Ice hanging from the floating base as from the top.
        a = 2 * math.pi * (i + 0.5) / (shards // 2)
        d = (math.cos(a), 0, math.sin(a))
        rot = [0, -math.degrees(a), 180 + 24]
        length = 0.11
        tipdir = euler(rot, (0, 1, 0))
        start = (d[0] * 0.14, base_y - base_h / 2 + 0.005, d[2] * 0.14)
        out.append(part("Shard%d" % (i + 1), "cone", [0.026, length, 0], mat["shard"],
                        pos=add(start, mul(tipdir, length / 2)), rot=rot, layer=L, gloss=1.0,
                        emission=mat.get("shardEmission")))
    return out


RANKS = {
    "wood": dict(name="Wood Holder", mat=dict(color=[0.66, 0.44, 0.24], gloss=0.12, face=[0.88, 0.68, 0.42],
                                              bark=[0.38, 0.22, 0.1]),
                 accent=[0.46, 0.27, 0.12], log_rings=True),
    "stone": dict(name="Stone Holder", mat=dict(color=[0.62, 0.62, 0.64], gloss=0.05),
                  accent=[0.5, 0.5, 0.53], square=True),
    "bronze": dict(name="Bronze Holder", mat=dict(color=[0.8, 0.46, 0.2], gloss=0.78, emission=[0.04, 0.015, 0],
                                                  stud=[0.36, 0.66, 0.56]),
                   accent=[0.55, 0.3, 0.12], rings=1, mid_rings=1, studs=6),
    "silver": dict(name="Silver Holder", mat=dict(color=[0.8, 0.82, 0.88], gloss=0.82),
                   accent=[0.62, 0.65, 0.72], rings=2, mid_rings=1),
    "gold": dict(name="Gold Holder", mat=dict(color=[1.0, 0.78, 0.22], gloss=0.92, emission=[0.08, 0.05, 0],
                                              stud=[1.0, 0.95, 0.75], studEmission=[0.25, 0.2, 0.08]),
                 accent=[0.86, 0.58, 0.1], rings=2, mid_rings=2, studs=8),
    "crystal": dict(name="Crystal Holder", mat=dict(color=[0.62, 0.88, 1.0], gloss=1.0, emission=[0.1, 0.2, 0.3],
                                                    shard=[0.78, 0.95, 1.0], shardEmission=[0.25, 0.4, 0.55]),
                    accent=[0.45, 0.72, 0.98], rings=2, mid_rings=1, shards=8),
}


def main():
    models = {
        "Fruits/apple.json": apple(), "Fruits/orange.json": orange(), "Fruits/banana.json": banana(),
        "Fruits/pear.json": pear(), "Fruits/plum.json": plum(),
        "Targets/can.json": can(), "Targets/bottle.json": bottle(), "Targets/duck.json": duck(),
        "Targets/crate.json": crate(), "Targets/piggybank.json": piggybank(), "Targets/trophy.json": trophy(),
    }
    for key, r in RANKS.items():
        kw = {k: v for k, v in r.items() if k not in ("name", "mat", "accent")}
        models["Holders/%s.json" % key] = holder(key, r["name"], r["mat"], r["accent"], **kw)
    for rel, o in models.items():
        write(os.path.join("Prefabs", rel), o)
        report(rel, o)
    for rel, c in GLOWS.items():
        write(rel + ".json", c)


if __name__ == "__main__":
    main()
