#!/usr/bin/env python3
"""Writes the grip-climbing play scene, its five level templates and their materials.

The climber starts from the layout of src/engine/physics/climber.cpp (the engine's tested
hanging climber) and departs from it where play needs: the head rides on the chest, the
knees start a little bent, the masses are reweighted towards the limbs, and the solid parts
sit on a layer of their own. The grip parts add a larger pick trigger on the "Player" layer
and move their solid sphere to a child, so that a hold's trigger reaches the Grip through
one collider only.

Run from anywhere: python3 tools/grip_levels/make_assets.py
"""
import json
import math
import os

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
ASSETS = os.path.join(ROOT, "assets")

# ---- climber (pelvis at the origin, x right, y up, z into the wall) ------------------------
S30, C30 = 0.5, 0.8660254
S15, C15 = 0.25881905, 0.9659258
ARM_L, ARM_R = (-S30, C30), (S30, C30)
LEG_L, LEG_R = (-S15, -C15), (S15, -C15)
SH_L, SH_R = (-0.22, 0.48), (0.22, 0.48)
HIP_L, HIP_R = (-0.10, -0.10), (0.10, -0.10)
UA, FA, TH, SN = 0.30, 0.28, 0.44, 0.42


def along(p, d, t):
    return (p[0] + d[0] * t, p[1] + d[1] * t)


GRIP_INERTIA = [0.02, 0.02, 0.02]
# In-plane swing at the wrists and ankles (degrees).
WRIST = 85
ANKLE = 85
PICK_RADIUS = 0.16
# Knee fold about z (degrees). The knees start a little bent: a straight leg pushed along
# its length from the foot has no way to choose how to fold, and snaps.
KNEE = 120
KNEE_BEND = 20
THIGH_DEG = 15 - KNEE_BEND / 2
SHIN_DEG = 15 + KNEE_BEND / 2
THIGH_L, THIGH_R = (-math.sin(math.radians(THIGH_DEG)), -math.cos(math.radians(THIGH_DEG))), (math.sin(math.radians(THIGH_DEG)), -math.cos(math.radians(THIGH_DEG)))
SHIN_L, SHIN_R = (-math.sin(math.radians(SHIN_DEG)), -math.cos(math.radians(SHIN_DEG))), (math.sin(math.radians(SHIN_DEG)), -math.cos(math.radians(SHIN_DEG)))
KNEE_POS_L, KNEE_POS_R = along(HIP_L, THIGH_L, TH), along(HIP_R, THIGH_R, TH)
# Ranges measured from the starting bend: up to KNEE folded, 5 past straight.
KNEE_L = (-KNEE + KNEE_BEND, 5 + KNEE_BEND)
KNEE_R = (-5 - KNEE_BEND, KNEE - KNEE_BEND)
HIP_SWING = 60
# The head rides on the chest: a body and joint of its own cost a solver share every step
# and add nothing a player can steer.
HEAD_MASS = 5
# name, parent, centre, roll, shape, size, mass, inertia, joint, anchor, swing1, swing2, twist, min, max, material
PARTS = [
    ("Pelvis", None, (0, 0), 0, "box", (0.30, 0.20, 0.18), 10, None, None, None, 0, 0, 0, 0, 0, "climber_pants"),
    ("Chest", "Pelvis", (0, 0.34), 0, "box", (0.36, 0.40, 0.20), 16 + HEAD_MASS, None, "cone", (0, 0.12), 20, 15, 15, 0, 0, "climber_shirt"),
    ("UpperArm.L", "Chest", along(SH_L, ARM_L, UA / 2), 30, "capsule", (0.05, UA), 2.2, None, "cone", SH_L, 80, 40, 30, 0, 0, "climber_shirt"),
    ("ForeArm.L", "UpperArm.L", along(SH_L, ARM_L, UA + FA / 2), 30, "capsule", (0.04, FA), 1.4, None, "hinge", along(SH_L, ARM_L, UA), 0, 0, 0, -5, 130, "climber_skin"),
    ("Hand.L", "ForeArm.L", along(SH_L, ARM_L, UA + FA + 0.06), 30, "sphere", (0.05,), 2, GRIP_INERTIA, "cone", along(SH_L, ARM_L, UA + FA), WRIST, 40, 20, 0, 0, "climber_skin"),
    ("UpperArm.R", "Chest", along(SH_R, ARM_R, UA / 2), -30, "capsule", (0.05, UA), 2.2, None, "cone", SH_R, 80, 40, 30, 0, 0, "climber_shirt"),
    ("ForeArm.R", "UpperArm.R", along(SH_R, ARM_R, UA + FA / 2), -30, "capsule", (0.04, FA), 1.4, None, "hinge", along(SH_R, ARM_R, UA), 0, 0, 0, -130, 5, "climber_skin"),
    ("Hand.R", "ForeArm.R", along(SH_R, ARM_R, UA + FA + 0.06), -30, "sphere", (0.05,), 2, GRIP_INERTIA, "cone", along(SH_R, ARM_R, UA + FA), WRIST, 40, 20, 0, 0, "climber_skin"),
    ("Thigh.L", "Pelvis", along(HIP_L, THIGH_L, TH / 2), -THIGH_DEG, "capsule", (0.07, TH), 7, None, "cone", HIP_L, HIP_SWING, 60, 20, 0, 0, "climber_pants"),
    ("Shin.L", "Thigh.L", along(KNEE_POS_L, SHIN_L, SN / 2), -SHIN_DEG, "capsule", (0.055, SN), 3.5, None, "hinge", KNEE_POS_L, 0, 0, 0, KNEE_L[0], KNEE_L[1], "climber_pants"),
    ("Foot.L", "Shin.L", along(KNEE_POS_L, SHIN_L, SN + 0.07), -SHIN_DEG, "sphere", (0.06,), 2, GRIP_INERTIA, "cone", along(KNEE_POS_L, SHIN_L, SN), ANKLE, 30, 10, 0, 0, "climber_shoe"),
    ("Thigh.R", "Pelvis", along(HIP_R, THIGH_R, TH / 2), THIGH_DEG, "capsule", (0.07, TH), 7, None, "cone", HIP_R, HIP_SWING, 60, 20, 0, 0, "climber_pants"),
    ("Shin.R", "Thigh.R", along(KNEE_POS_R, SHIN_R, SN / 2), SHIN_DEG, "capsule", (0.055, SN), 3.5, None, "hinge", KNEE_POS_R, 0, 0, 0, KNEE_R[0], KNEE_R[1], "climber_pants"),
    ("Foot.R", "Shin.R", along(KNEE_POS_R, SHIN_R, SN + 0.07), SHIN_DEG, "sphere", (0.06,), 2, GRIP_INERTIA, "cone", along(KNEE_POS_R, SHIN_R, SN), ANKLE, 30, 10, 0, 0, "climber_shoe"),
]
# The masses above, reweighted: a light torso and heavy limbs. The solver holds a chain
# together best when its links weigh alike, and a limb pulled past its reach hauls the
# whole load through its arm or leg; with light limbs the elbows and knees came visibly apart
# before the break. Hanging on two hands still shows the lowest band.
LEG_MASS_SCALE = 1.5
ARM_MASS_SCALE = 2.5
TORSO_MASS_SCALE = 0.5
GRIP_MASS = 2  # lighter grip ends jitter on their fixed joints


def part_mass(name, mass):
    if name in GRIPS:
        return GRIP_MASS
    if name in ("Pelvis", "Chest", "Head"):
        return round(mass * TORSO_MASS_SCALE, 3)
    return round(mass * (ARM_MASS_SCALE if "Arm" in name else LEG_MASS_SCALE), 3)


GRIPS = {"Hand.L": 0, "Hand.R": 1, "Foot.L": 2, "Foot.R": 3}
PART = {p[0]: p for p in PARTS}


def grip_pos(limb):
    name = [n for n, l in GRIPS.items() if l == limb][0]
    return PART[name][2]


def rot_z_inv(v, deg):
    a = -math.radians(deg)
    c, s = math.cos(a), math.sin(a)
    return (c * v[0] - s * v[1], s * v[0] + c * v[1])


def r4(v):
    return [round(x, 5) for x in v]


def visual(shape, size, material, name="Visual"):
    if shape == "box":
        scale = list(size)
        mesh = "box"
    elif shape == "sphere":
        scale = [size[0] * 2] * 3
        mesh = "sphere"
    else:  # capsule along y: the primitive is radius 0.5, height 2
        scale = [size[0] * 2, size[1] / 2, size[0] * 2]
        mesh = "limb"  # its caps round the joints, so a bent elbow or knee shows no gap
    return {"name": name, "scale": r4(scale),
            "components": [{"type": "MeshRenderer", "mesh": mesh, "material": material}]}


def collider(shape, size, trigger=False):
    if shape == "box":
        c = {"type": "BoxCollider", "size": list(size)}
    elif shape == "sphere":
        c = {"type": "SphereCollider", "radius": size[0]}
    else:
        c = {"type": "CapsuleCollider", "radius": size[0], "height": size[1]}
    if trigger:
        c["isTrigger"] = True
    return c


def climber():
    parts = []
    for (name, parent, centre, roll, shape, size, mass, inertia, joint, anchor, sw1, sw2, tw, mn, mx,
         mat) in PARTS:
        oid = "part_" + name.replace(".", "_").lower()
        comps = []
        children = []
        grip = name in GRIPS
        if grip:
            comps.append({"type": "Grip", "position": GRIPS[name]})
            comps.append({"type": "SphereCollider", "radius": PICK_RADIUS, "isTrigger": True})
            if name.startswith("Foot"):
                # The tutorial points at the toe, a little below the foot's centre.
                children.append({"name": "Toe", "position": [0, -0.05, -0.02]})
            children.append({"name": "Shape", "layer": "Climber", "components": [collider(shape, size)]})
            vis_size = (size[0] * 1.5,)
            children.append(visual(shape, vis_size, mat))
            # A faint disc that shows where a touch picks the limb.
            children.append({"name": "Halo", "position": [0, 0, -0.03], "scale": [PICK_RADIUS * 1.6, PICK_RADIUS * 1.6, 0.01],
                             "components": [{"type": "MeshRenderer", "mesh": "sphere", "material": "climber_halo"}]})
        else:
            comps.append(collider(shape, size))
            children.append(visual(shape, size, mat))
            if name == "Chest":
                # Shoulders out to the arms' joints, which sit past the chest's box.
                children.append({"name": "Shoulders", "position": [0, 0.14, 0], "rotation": [0, 0, 90],
                                 "scale": [0.12, 0.25, 0.12],
                                 "components": [{"type": "MeshRenderer", "mesh": "capsule", "material": mat}]})
                children.append({"name": "Head", "position": [0, 0.36, 0], "components": [collider("sphere", (0.11,))],
                                 "children": [visual("sphere", (0.11,), "climber_skin"),
                                              {"name": "Hair", "position": [0, 0.035, 0.02], "scale": [0.235, 0.2, 0.22],
                                               "components": [{"type": "MeshRenderer", "mesh": "sphere", "material": "climber_hair"}]}]})
        rb = {"type": "RigidBody", "mass": part_mass(name, mass), "linearDamping": 0.05, "angularDamping": 0.85}
        if inertia:
            rb["inertiaTensor"] = inertia
        comps.append(rb)
        if joint:
            local = rot_z_inv((anchor[0] - centre[0], anchor[1] - centre[1]), roll)
            j = {"type": "RagdollJoint", "kind": joint, "anchor": r4([local[0], local[1], 0])}
            if joint == "hinge":
                j.update({"axis": [0, 0, 1], "swingAxis": [0, 1, 0], "minAngle": mn, "maxAngle": mx})
            else:
                j.update({"axis": [0, 1, 0], "swingAxis": [0, 0, 1], "swing1": sw1, "swing2": sw2, "twist": tw})
            # Limits first: the joint connects when its body is known.
            j["connectedBody"] = "part_" + parent.replace(".", "_").lower()
            comps.append(j)
        parts.append({"id": oid, "name": name, "layer": "Player" if grip else "Climber",
                      "position": r4([centre[0], centre[1], 0]), "rotation": [0, 0, roll],
                      "components": comps, "children": children})
    return {"name": "Climber", "position": [0, 0, 0], "children": parts}


# ---- UI helpers (reference 1080 x 1920) ----------------------------------------------------
def rect(anchor_min=(0.5, 0.5), anchor_max=None, pos=(0, 0), size=(100, 100), pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "anchorMin": list(anchor_min), "anchorMax": list(anchor_max or anchor_min),
            "pivot": list(pivot), "anchoredPosition": list(pos), "sizeDelta": list(size)}


def stretch():
    return rect((0, 0), (1, 1), (0, 0), (0, 0))


def image(color, texture=None, target=False, **extra):
    c = {"type": "Image", "color": list(color), "raycastTarget": target}
    if texture:
        c["texture"] = texture
    c.update(extra)
    return c


def text(s, size, color=(1, 1, 1, 1), align="middleCenter"):
    return {"type": "Text", "text": s, "fontSize": size, "alignment": align, "color": list(color),
            "raycastTarget": False}


def canvas(name, order, children, oid=None, extra=()):
    o = {"name": name, "layer": "UI",
         "components": [{"type": "Canvas", "sortingOrder": order},
                        {"type": "CanvasScaler", "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0.5},
                        {"type": "CanvasAdjuster"}, {"type": "GraphicRaycaster"}] + list(extra),
         "children": children}
    if oid:
        o["id"] = oid
    return o


def button(oid, label, color, pos):
    return {"id": oid, "name": label + "Button", "layer": "UI",
            "components": [rect((0.5, 0.5), None, pos, (560, 170)), image(color, target=True), {"type": "EventTrigger"}],
            "children": [{"name": "Shadow", "layer": "UI", "components": [rect((0, 0), (1, 0), (0, -6), (0, 12), (0.5, 1)), image((0, 0, 0, 0.25))]},
                         {"name": "Label", "layer": "UI", "components": [stretch(), text(label, 76)]}]}


def panel(oid, title, subtitle, accent, btn_id, btn_label):
    return {"id": oid, "name": oid, "layer": "UI", "active": False,
            "components": [stretch()],
            "children": [
                {"name": "Dim", "layer": "UI", "components": [stretch(), image((0.02, 0.03, 0.06, 0.55), target=True)]},
                {"name": "Card", "layer": "UI", "components": [rect((0.5, 0.5), None, (0, 40), (860, 760)), image((0.98, 0.97, 0.94, 1))],
                 "children": [
                     {"name": "Band", "layer": "UI", "components": [rect((0, 1), (1, 1), (0, 0), (0, 26), (0.5, 1)), image(accent)]},
                     {"name": "Title", "layer": "UI", "components": [rect((0.5, 1), None, (0, -170), (800, 160)), text(title, 104, (0.12, 0.13, 0.18, 1))]},
                     {"name": "Subtitle", "layer": "UI", "components": [rect((0.5, 1), None, (0, -300), (780, 100)), text(subtitle, 46, (0.35, 0.36, 0.42, 1))]},
                     button(btn_id, btn_label, accent, (0, -200)),
                 ]},
            ]}


def scene():
    cam_y = 0.25
    objects = [
        {"id": "camera", "name": "Main Camera", "tag": "MainCamera", "position": [0, cam_y, -5.0],
         "components": [{"type": "Camera", "fieldOfView": 60, "backgroundColor": [0.55, 0.74, 0.9, 1]}]},
        {"name": "Light", "rotation": [40, -25, 0], "components": [{"type": "Light", "intensity": 1.0, "shadows": True, "shadowStrength": 0.5}]},
        # The pick triggers ("Player") meet only the holds ("Hold"), and the climber's solid parts
        # ("Climber") only the wall and the ground: limbs that bump into each other while one is
        # dragged would wedge the body between its grips.
        {"name": "Physics", "components": [{"type": "GripPhysics", "iterations": 25}] + [
            {"type": "LayerCollisionRule", "layerA": a, "layerB": b, "collide": False}
            for a, others in (("Player", ("Default", "Touch", "Player", "Climber")),
                              ("Hold", ("Default", "Touch", "Hold", "Climber")),
                              ("Climber", ("Climber",)))
            for b in others]},
        # The wall: the drag rays hit its front face, just behind the holds' faces.
        {"name": "Wall", "layer": "Touch", "position": [0, 28, WALL_FACE + 0.25],
         "components": [{"type": "BoxCollider", "size": [16, 64, 0.5]}],
         "children": [visual("box", (16, 64, 0.5), "grip_wall")] +
                     [{"name": "Seam%d" % i, "position": [x, 0, -0.252], "scale": [0.03, 64, 0.01],
                       "components": [{"type": "MeshRenderer", "mesh": "box", "material": "grip_wall_seam"}]}
                      for i, x in enumerate([-3.6, -1.2, 1.2, 3.6])] +
                     [{"name": "Row%d" % i, "position": [0, y - 28, -0.252], "scale": [16, 0.03, 0.01],
                       "components": [{"type": "MeshRenderer", "mesh": "box", "material": "grip_wall_seam"}]}
                      for i, y in enumerate(range(-3, 30, 2))]},
        {"name": "Ground", "position": [0, -2.9, -0.5],
         "components": [{"type": "BoxCollider", "size": [30, 1, 6]}],
         "children": [visual("box", (30, 1, 6), "grip_ground")]},
        climber(),
        {"name": "GameController", "components": [{
            "type": "GameController1", "mainCamera": "camera", "playerCenterRB": "part_pelvis",
            "finger": "cursor", "fingerImg": "cursor", "heart": "heart", "heartAnimator": "heart",
            "heartImage": "heart_fill", "heartOutlineImage": "heart_outline", "clearEffect": "clear_effect",
            "uiSuccess": "ui_success", "uiFail": "ui_fail", "evTriggerNext": "btn_next", "evTriggerRetry": "btn_retry"}]},
        canvas("HudCanvas", 1, [
            {"id": "heart", "name": "Heart", "layer": "UI",
             "components": [rect((0, 1), None, (120, -120), (150, 150)), {"type": "Animator", "speed": 1, "period": 0.8, "amplitude": 0.12}],
             "children": [
                 {"id": "heart_outline", "name": "Outline", "layer": "UI", "components": [rect((0.5, 0.5), None, (0, 0), (150, 150)), image((0, 0.74, 0.2, 1), "heart")]},
                 {"name": "Backing", "layer": "UI", "components": [rect((0.5, 0.5), None, (0, 4), (112, 112)), image((1, 1, 1, 0.9), "heart")]},
                 {"id": "heart_fill", "name": "Fill", "layer": "UI", "components": [rect((0.5, 0.5), None, (0, 4), (92, 92)), image((0, 0.74, 0.2, 1), "heart")]},
             ]},
            {"id": "cursor", "name": "Cursor", "layer": "UI",
             "components": [rect((0, 0), None, (-200, -200), (96, 96)), image((1, 1, 1, 0.39), "circle")],
             "children": [{"name": "Ring", "layer": "UI", "components": [rect((0.5, 0.5), None, (0, 0), (130, 130)), image((1, 1, 1, 0.8), "ring")]}]},
        ]),
        canvas("EffectCanvas", 12, [
            {"id": "clear_effect", "name": "ClearEffect", "layer": "UI", "active": False,
             "components": [stretch(), {"type": "ClearEffect", "banner": "clear_banner"}],
             "children": [{"id": "clear_banner", "name": "Banner", "layer": "UI",
                           "components": [rect((0.5, 1), None, (0, -330), (900, 220)), image((1, 0.78, 0.15, 1))],
                           "children": [{"name": "Label", "layer": "UI", "components": [stretch(), text("CLEAR!", 150, (0.35, 0.15, 0.02, 1))]}]}]},
        ]),
        canvas("PanelCanvas", 10, [
            panel("ui_success", "Nice climb!", "You reached the top.", (0.18, 0.65, 0.4, 1), "btn_next", "Next"),
            panel("ui_fail", "You fell!", "That stretch was too far.", (0.88, 0.36, 0.25, 1), "btn_retry", "Retry"),
        ]),
    ]
    return {"objects": objects}


# ---- levels --------------------------------------------------------------------------------
# The wall's face stands a little behind the climber's parts (none reaches past z 0.1 and
# their bounding boxes not past 0.15), so the physics never has to test them against it
# while they hang; the holds reach back to it.
WALL_FACE = 0.2
HOLD_D = 0.22
HOLD_Z = WALL_FACE - HOLD_D / 2  # hold centres; their faces span z -0.02 .. the wall's face
CATCH_RADIUS = 0.15


def hold(oid, x, y, kind="hold", roll=0, w=0.26, h=0.2):
    goal = kind == "goal"
    comps = [{"type": "Block", "defaultMat": "grip_goal" if goal else "grip_hold",
              "gripMat": "grip_goal_active" if goal else "grip_hold_active", "isGoal": goal},
             {"type": "RigidBody", "isKinematic": True},
             {"type": "MeshRenderer", "mesh": "box", "material": "grip_goal" if goal else "grip_hold"},
             # The catch volume: a ball (a sphere meets the limbs' pick balls in closed form,
             # where a box would need the general convex test every step), sized in world
             # units through the hold's largest scale.
             {"type": "SphereCollider", "radius": round(CATCH_RADIUS / w, 5), "isTrigger": True}]
    if goal:
        # Bigger to the eye, but catching the same area as any hold.
        w, h = 0.34, 0.26
        comps[-1]["radius"] = round(CATCH_RADIUS / w, 5)
    o = {"id": oid, "name": oid, "layer": "Hold", "position": r4([x, y, HOLD_Z]), "rotation": [0, 0, roll],
         "scale": [w, h, HOLD_D], "components": comps}
    if kind == "init":
        o["tag"] = "InitBlock"
    if goal:
        # A flag above the goal; children of a scaled hold, so undo the scale.
        o["children"] = [
            {"name": "Pole", "position": r4([0.15 / w, 0.4 / h, 0]), "scale": r4([0.025 / w, 0.8 / h, 0.025 / HOLD_D]),
             "components": [{"type": "MeshRenderer", "mesh": "box", "material": "grip_flag_pole"}]},
            {"name": "Flag", "position": r4([0.3 / w, 0.7 / h, 0]), "scale": r4([0.3 / w, 0.2 / h, 0.01 / HOLD_D]),
             "components": [{"type": "MeshRenderer", "mesh": "box", "material": "grip_flag"}]},
        ]
    return o


def init_holds():
    rolls = [12, -12, 6, -6]
    return [hold("init_%d" % limb, grip_pos(limb)[0], grip_pos(limb)[1], "init", rolls[limb]) for limb in range(4)]


def tutorial(steps):
    return {"name": "Tutorial", "components": [
        {"type": "Tutorial", "positions": [{"position": p, "block": b} for p, b in steps],
         "maskImage": "tut_mask", "finger": "tut_finger", "tutorialCanvas": "tut_canvas"}],
        "children": [canvas("TutorialCanvas", 3, [
            {"id": "tut_mask", "name": "Mask", "layer": "UI",
             "components": [stretch(), image((1, 1, 1, 1), material="grip_tutorial_mask")]},
            {"name": "Hint", "layer": "UI", "components": [rect((0.5, 0), None, (0, 200), (1000, 120)),
                                                           text("Drag the glowing limb to the hold", 52, (1, 1, 1, 0.95))]},
            {"id": "tut_finger", "name": "Finger", "layer": "UI",
             "components": [rect((0, 0), None, (0, 0), (90, 90)), image((1, 1, 1, 1), "circle")],
             "children": [{"name": "Ring", "layer": "UI", "components": [rect((0.5, 0.5), None, (0, 0), (140, 140)), image((1, 1, 1, 1), "ring")]}]},
        ], oid="tut_canvas")]}


def level(n, holds, steps=None):
    children = init_holds() + [hold(*h) for h in holds]
    if steps:
        children.append(tutorial(steps))
    return {"objects": [{"name": "Lv%03d" % n, "components": [{"type": "LevelData"}], "children": children}]}


LH, RH, LF, RF = 0, 1, 2, 3
LEAD = 0.1
NAMES = {LH: "lh", RH: "rh", LF: "lf", RF: "rf"}


def route_level(cycles, rise=0.34, sway=0.0, order=(RF, LF, LH, RH), extra=(), lead=LEAD):
    """Holds for `cycles` rounds of four moves, each limb `rise` higher than before; the last
    hand hold is the goal. `sway` shifts every second round sideways. The feet climb `lead`
    ahead of the hands: a ragdoll has no muscles to push up with, so its hands haul it, and
    legs left at full stretch would fight every pull. Returns the holds and the route (limb,
    hold name) that climbs them."""
    holds, route = [], []
    for k in range(1, cycles + 1):
        dx = sway if k % 2 else -sway
        for n, limb in enumerate(order):
            x, y = grip_pos(limb)
            if limb in (LF, RF):
                y += lead
            x = (0.42 if x > 0 else -0.42) if limb in (LF, RF) else (0.45 if x > 0 else -0.45)
            last = k == cycles and n == len(order) - 1
            name = "goal" if last else "%s%d" % (NAMES[limb], k)
            holds.append((name, round(x + dx, 3), round(y + rise * k, 3), "goal" if last else "hold",
                          (k * 17 + n * 29) % 40 - 20))
            route.append((limb, name))
    holds += list(extra)
    return holds, route


def decoys(*pts):
    return [("decoy%d" % i, x, y, "hold", (i * 23) % 50 - 25) for i, (x, y) in enumerate(pts)]


L1, R1 = route_level(1, rise=0.3)
L2, R2 = route_level(2, extra=decoys((1.1, 0.4), (-1.2, 1.9), (0.9, 2.3)))
L3, R3 = route_level(3, rise=0.32, sway=0.15, extra=decoys((1.2, -0.2), (-1.1, 0.9), (1.0, 1.8), (-0.9, 2.7)))
L4, R4 = route_level(3, rise=0.34, sway=0.18, order=(LF, RF, RH, LH),
                     extra=decoys((1.3, 0.2), (-1.25, 0.6), (1.1, 1.5), (-1.0, 2.4), (0.0, 3.2)))
L5, R5 = route_level(4, rise=0.32, sway=0.15,
                     extra=decoys((1.2, -0.3), (-1.3, 0.5), (1.25, 1.4), (-1.1, 2.2), (1.0, 3.0), (-0.2, 3.9)))
LEVELS = {
    1: (L1, R1, R1),  # level 1 teaches its whole route
    2: (L2, None, R2),
    3: (L3, None, R3),
    4: (L4, None, R4),
    5: (L5, None, R5),
}

MATERIALS = {
    "grip_hold": {"shader": "lit", "color": [0.93, 0.55, 0.2, 1]},
    "grip_hold_active": {"shader": "lit", "color": [0.3, 0.95, 0.45, 1]},
    "grip_goal": {"shader": "lit", "color": [1.0, 0.82, 0.1, 1]},
    "grip_goal_active": {"shader": "unlit", "color": [1.0, 0.97, 0.6, 1]},
    "grip_flag": {"shader": "unlit", "color": [0.92, 0.15, 0.2, 1]},
    "grip_flag_pole": {"shader": "lit", "color": [0.85, 0.85, 0.88, 1]},
    # Plaster in relief, so the wall reads as a surface at any height.
    "grip_wall": {"shader": "lit", "color": [0.6, 0.63, 0.7, 1], "relief": 0.3, "reliefScale": 4},
    "grip_wall_seam": {"shader": "lit", "color": [0.5, 0.52, 0.6, 1]},
    "grip_ground": {"shader": "lit", "color": [0.36, 0.62, 0.3, 1], "relief": 0.8, "reliefScale": 4},
    "grip_tutorial_mask": {"shader": "circle_mask", "color": [0, 0, 0, 0.62],
                           "vectors": {"_CircleCenter": [270, 540, 0, 0]}, "floats": {"_Radius": 70, "_Softness": 22}},
    "climber_shirt": {"shader": "lit", "color": [0.2, 0.45, 0.85, 1]},
    "climber_pants": {"shader": "lit", "color": [0.22, 0.22, 0.3, 1]},
    "climber_skin": {"shader": "lit", "color": [0.96, 0.76, 0.6, 1]},
    "climber_hair": {"shader": "lit", "color": [0.3, 0.18, 0.1, 1]},
    "climber_shoe": {"shader": "lit", "color": [0.85, 0.2, 0.2, 1]},
    "climber_halo": {"shader": "unlit", "color": [1, 1, 1, 0.22]},
}


def write(path, data):
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def main():
    write(os.path.join(ASSETS, "scenes", "GripPlay.json"), scene())
    routes = {}
    for n, (holds, steps, route) in LEVELS.items():
        write(os.path.join(ASSETS, "LevelData", "Lv%03d.json" % n), level(n, holds, steps))
        routes[n] = route
    # The winning route of each level, for the replay builder: "level limb hold" per line.
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "routes.txt"), "w") as f:
        for n, route in routes.items():
            for limb, name in route:
                f.write("%d %d %s\n" % (n, limb, name))
    for name, m in MATERIALS.items():
        write(os.path.join(ASSETS, "materials", name + ".json"), m)


if __name__ == "__main__":
    main()
