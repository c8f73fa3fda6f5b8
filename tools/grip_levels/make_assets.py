#!/usr/bin/env python3
"""Writes the grip-climbing play scene, its five level templates and their materials.

Its parts: climber.py (the climber), ui.py (UI builders), scene.py (the play scene),
levels.py (the level templates and their routes); this file writes them out.

Run from anywhere: python3 tools/grip_levels/make_assets.py
"""
import json
import os

from levels import LEVELS
from scene import scene

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
ASSETS = os.path.join(ROOT, "assets")

MATERIALS = {
    "grip_hold": {"shader": "lit", "color": [0.93, 0.55, 0.2, 1]},
    "grip_hold_blue": {"shader": "lit", "color": [0.27, 0.5, 0.92, 1]},
    "grip_hold_purple": {"shader": "lit", "color": [0.6, 0.36, 0.84, 1]},
    "grip_hold_pink": {"shader": "lit", "color": [0.93, 0.38, 0.55, 1]},
    # Touched or held: a bright green that no resting hold wears.
    "grip_hold_active": {"shader": "unlit", "color": [0.35, 1.0, 0.5, 1]},
    "grip_goal": {"shader": "lit", "color": [1.0, 0.82, 0.1, 1]},
    "grip_goal_active": {"shader": "unlit", "color": [1.0, 0.97, 0.6, 1]},
    "grip_flag": {"shader": "unlit", "color": [0.92, 0.15, 0.2, 1]},
    "grip_strain_line": {"shader": "unlit", "color": [1.0, 0.0, 0.0, 1]},
    "grip_limb_glow": {"shader": "unlit", "color": [1.0, 0.97, 0.8, 0.5]},
    "grip_flag_pole": {"shader": "lit", "color": [0.85, 0.85, 0.88, 1]},
    "grip_tutorial_mask": {"shader": "circle_mask", "color": [0, 0, 0, 0.62],
                           "vectors": {"_CircleCenter": [270, 540, 0, 0]}, "floats": {"_Radius": 70, "_Softness": 22}},
}
# The scene's other looks: written only where no file is yet, since they are tuned by hand.
OTHER_MATERIALS = {
    # Plaster in relief, so the wall reads as a surface at any height.
    "grip_wall": {"shader": "lit", "color": [0.6, 0.63, 0.7, 1], "relief": 0.3, "reliefScale": 4},
    "grip_wall_seam": {"shader": "lit", "color": [0.5, 0.52, 0.6, 1]},
    "grip_ground": {"shader": "lit", "color": [0.36, 0.62, 0.3, 1], "relief": 0.8, "reliefScale": 4},
    "climber_shirt": {"shader": "lit", "color": [0.2, 0.45, 0.85, 1]},
    "climber_pants": {"shader": "lit", "color": [0.22, 0.22, 0.3, 1]},
    "climber_skin": {"shader": "lit", "color": [0.96, 0.76, 0.6, 1]},
    "climber_hair": {"shader": "lit", "color": [0.3, 0.18, 0.1, 1]},
    "climber_shoe": {"shader": "lit", "color": [0.85, 0.2, 0.2, 1]},
}
# Scene objects this tool lays out; the others (light, wall, ground, climber) are looked after
# by hand as well, so a version on disk that differs from this tool's is kept.
OWN_SCENE_OBJECTS = {"Main Camera", "GameController", "StrainLine", "HudCanvas", "EffectCanvas", "BannerCanvas", "PanelCanvas"}


def write(path, data):
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def merged_scene(path):
    data = scene()
    try:
        with open(path) as f:
            on_disk = {o.get("name"): o for o in json.load(f)["objects"]}
    except (OSError, ValueError, KeyError):
        return data
    for i, o in enumerate(data["objects"]):
        name = o.get("name")
        if name not in OWN_SCENE_OBJECTS and name in on_disk and on_disk[name] != o:
            print("keeping %s as it is in %s" % (name, os.path.relpath(path, ROOT)))
            data["objects"][i] = on_disk[name]
    return data


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    scene_path = os.path.join(ASSETS, "scenes", "GripPlay.json")
    write(scene_path, merged_scene(scene_path))
    for L in LEVELS:
        write(os.path.join(ASSETS, "LevelData", "Lv%03d.json" % L.n), L.objects())
    # The route each shipped replay climbs, for the replay builder: "level limb hold" per line.
    with open(os.path.join(here, "routes.txt"), "w") as f:
        for L in LEVELS:
            for limb, name in L.route:
                f.write("%d %d %s\n" % (L.n, limb, name))
    # Other move orders and what they lead to (cleared, or stuck short of the goal):
    # "level plan outcome limb hold" per line.
    with open(os.path.join(here, "other_routes.txt"), "w") as f:
        for L in LEVELS:
            plans = [(k, "cleared", v) for k, v in L.alternates.items()]
            if getattr(L, "trap", None):
                plans.append(("trap", "stuck", L.trap))
            for name, outcome, moves in plans:
                for limb, hold_name in moves:
                    f.write("%d %s %s %d %s\n" % (L.n, name, outcome, limb, hold_name))
    for name, m in MATERIALS.items():
        write(os.path.join(ASSETS, "materials", name + ".json"), m)
    for name, m in OTHER_MATERIALS.items():
        path = os.path.join(ASSETS, "materials", name + ".json")
        if not os.path.exists(path):
            write(path, m)


if __name__ == "__main__":
    main()
