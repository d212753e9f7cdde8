#!/usr/bin/env python3
# The model viewing scenes: every template side by side, and close-ups.
import os, sys
from fmt import obj as fmt_obj

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources")

def base(cam_pos, cam_rot, fov=60, ground=(0.42, 0.78, 0.3), bg=(0.53, 0.78, 0.95)):
    return [
        {"name": "Main Camera", "position": list(cam_pos), "rotation": list(cam_rot),
         "components": [{"type": "Camera", "fieldOfView": fov, "backgroundColor": list(bg)}]},
        {"name": "Sun", "position": [0, 6, 0], "rotation": [50, 30, 0],
         "components": [{"type": "Light", "color": [1, 0.97, 0.92], "intensity": 0.8, "ambientColor": [0.42, 0.45, 0.52]}]},
        {"name": "Ground", "components": [{"type": "MeshRenderer", "mesh": "plane", "size": [300, 0, 300],
                                            "color": list(ground), "glossiness": 0}]},
    ]

def place(path, pos, name=None, rot=None):
    o = {"prefab": path, "position": [round(v, 4) for v in pos]}
    if name: o["name"] = name
    if rot: o["rotation"] = rot
    return o

def rest(top):
    # In a round the target is put on its holder once the holder has risen. Here both start
    # together, so an invisible rest at the final height holds the target while the holder rises.
    return {"name": "Rest", "position": [top[0], top[1] - 0.01, top[2]],
            "components": [{"type": "BoxCollider", "size": [0.3, 0.02, 0.3]}]}

def write(name, objs):
    with open(os.path.join(ROOT, "Scenes", "Dev", name + ".json"), "w") as f:
        f.write(fmt_obj({"objects": objs}) + "\n")

FRUITS = ["apple", "banana", "orange", "pear", "plum"]
TARGETS = ["can", "bottle", "duck", "crate", "piggybank", "trophy"]
RANKS = ["wood", "stone", "bronze", "silver", "gold", "crystal"]

def shelf(top_centre, size_xz, name):
    # A thin floating shelf, so close-ups show what rests on it and nothing in front.
    x, y, z = top_centre
    return {"name": name, "position": [x, y - 0.01, z],
            "components": [{"type": "MeshRenderer", "mesh": "box", "size": [size_xz[0], 0.02, size_xz[1]],
                            "color": [0.96, 0.96, 0.98], "glossiness": 0.1},
                           {"type": "BoxCollider", "size": [size_xz[0], 0.02, size_xz[1]]}]}

# Overview: the six holders in two rows, a target on each, the fruits hanging in front as a charged
# fruit does (their behaviour holds them without gravity).
objs = base((0, 3.6, -7.3), (20, 0, 0))
spots = [(-0.85, 1.25, -2.7), (0, 1.45, -2.7), (0.85, 1.25, -2.7),
         (-0.95, 1.85, -0.9), (0, 2.0, -0.9), (0.95, 1.85, -0.9)]
for rank, target, p in zip(RANKS, TARGETS, spots):
    objs.append(place("Prefabs/Holders/" + rank, p))
    objs.append(rest(p))
    objs.append(place("Prefabs/Targets/" + target, p))
for i, f in enumerate(FRUITS):
    objs.append(place("Prefabs/Fruits/" + f, (-0.62 + 0.31 * i, 1.02, -4.7)))
write("Models", objs)

# Close-ups: the fruits large, hanging.
objs = base((0, 1.3, -2.2), (8, 0, 0), fov=40)
for i, f in enumerate(FRUITS):
    x = [-0.21, 0.21, -0.21, 0.21, 0][i]
    y = [1.4, 1.4, 0.95, 0.95, 0.5][i]
    z = [0.3, 0.3, 0, 0, -0.3][i]  # none right above another: a blob shadow would fall on it
    objs.append(place("Prefabs/Fruits/" + f, (x, y + 0.14, z)))
write("ModelsFruits", objs)

objs = base((0, 1.7, -2.9), (10, 0, 0), fov=40)
for i, t in enumerate(TARGETS):
    x = [-0.23, 0.23][i % 2]
    y = [1.5, 1.0, 0.5][i // 2]
    z = [0.5, 0, -0.5][i // 2]  # no shelf right above another: blob shadows would reach down
    objs.append(shelf((x, y, z), (0.4, 0.4), "Shelf " + t))
    objs.append(place("Prefabs/Targets/" + t, (x, y, z)))
write("ModelsTargets", objs)

objs = base((0, 1.75, -4.3), (6, 0, 0), fov=50)
for i, r in enumerate(RANKS):
    x = [-0.62, 0, 0.62][i % 3]
    z = [-0.9, 0.7][i // 3]
    y = [1.2, 1.3, 1.2, 2.0, 2.1, 2.0][i]
    objs.append(place("Prefabs/Holders/" + r, (x, y, z)))
write("ModelsHolders", objs)

# A round as the player sees it: the round's camera, the first rank's holders across the play area
# with targets, a fruit waiting low in front.
objs = base((0, 2.4, -6), (14, 0, 0), ground=(0.42, 0.78, 0.3))
for i, (p, t) in enumerate(zip([(-0.75, 1.2, -1.0), (0.15, 1.75, -0.8), (0.8, 1.35, -2.2), (-0.3, 1.05, -2.9)],
                               ["duck", "can", "bottle", "crate"])):
    objs.append(place("Prefabs/Holders/" + ["wood", "wood", "wood", "wood"][i], p))
    objs.append(rest(p))
    objs.append(place("Prefabs/Targets/" + t, p))
objs.append(place("Prefabs/Fruits/apple", (0, 1.55, -4.8)))
write("ModelsPlay", objs)
