#!/usr/bin/env python3
"""Writes the grip-climbing play scene, its five level templates and their materials.

The climber starts from the layout of tests/engine/support/climber.cpp (the tests' tested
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

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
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
            # A soft glow that shows which limbs a touch picks and where: dimmer than the
            # tutorial's ring, seen over the wall and the green of a held hold alike.
            children.append({"name": "Halo", "position": [0, 0, -0.03], "scale": [PICK_RADIUS * 1.9, PICK_RADIUS * 1.9, 0.01],
                             "components": [{"type": "MeshRenderer", "mesh": "sphere", "material": "grip_limb_glow"}]})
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
    # Low on the screen and without a dim over the view: the fall or the hand on the flag plays
    # out above it, and PanelReveal brings the card in from below only after a moment.
    card = oid + "_card"
    return {"id": oid, "name": oid, "layer": "UI", "active": False,
            "components": [stretch(), {"type": "SafeArea"}, {"type": "PanelReveal", "card": card, "delay": 1.0, "slideSeconds": 0.45}],
            "children": [
                {"id": card, "name": "Card", "layer": "UI",
                 "components": [rect((0.5, 0), None, (0, 70), (900, 560), (0.5, 0)), image((0.98, 0.97, 0.94, 1))],
                 "children": [
                     {"name": "Band", "layer": "UI", "components": [rect((0, 1), (1, 1), (0, 0), (0, 26), (0.5, 1)), image(accent)]},
                     {"name": "Title", "layer": "UI", "components": [rect((0.5, 1), None, (0, -120), (820, 130)), text(title, 96, (0.12, 0.13, 0.18, 1))]},
                     {"name": "Subtitle", "layer": "UI", "components": [rect((0.5, 1), None, (0, -222), (820, 80)), text(subtitle, 46, (0.35, 0.36, 0.42, 1))]},
                     button(btn_id, btn_label, accent, (0, -140)),
                 ]},
            ]}


def scene():
    # Where the climber's centre settles on its starting holds, so the first glide after a
    # release does not pull the view down.
    cam_y = CLIMBER_REST_Y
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
            "uiSuccess": "ui_success", "uiFail": "ui_fail", "evTriggerNext": "btn_next", "evTriggerRetry": "btn_retry",
            "strainLine": "strain_line", "goalMarker": "goal_marker"}]},
        # From a dragged limb to where the finger wants it, while the limb lags behind; the
        # controller places it and colours it as the heart.
        {"id": "strain_line", "name": "StrainLine", "active": False,
         "components": [{"type": "MeshRenderer", "mesh": "box", "material": "grip_strain_line"}]},
        canvas("HudCanvas", 1, [
          # The heart and the badge keep inside what a notch or a rounded corner leaves visible.
          {"name": "SafeArea", "layer": "UI", "components": [stretch(), {"type": "SafeArea"}], "children": [
            {"id": "heart", "name": "Heart", "layer": "UI",
             "components": [rect((0, 1), None, (120, -120), (150, 150)), {"type": "Animator", "speed": 1, "period": 0.8, "amplitude": 0.12}],
             "children": [
                 {"id": "heart_outline", "name": "Outline", "layer": "UI", "components": [rect((0.5, 0.5), None, (0, 0), (150, 150)), image((0, 0.62, 0.45, 1), "heart")]},
                 {"name": "Backing", "layer": "UI", "components": [rect((0.5, 0.5), None, (0, 4), (112, 112)), image((1, 1, 1, 0.9), "heart")]},
                 {"id": "heart_fill", "name": "Fill", "layer": "UI", "components": [rect((0.5, 0.5), None, (0, 4), (92, 92)), image((0, 0.62, 0.45, 1), "heart")]},
             ]},
            # The level number, on a dark tab so it reads over the wall and the grass alike; at
            # the foot of the screen, since the top is where each level puts its goal.
            {"name": "LevelBadge", "layer": "UI",
             "components": [rect((1, 0), None, (-40, 80), (330, 110), (1, 0.5)), image((0.05, 0.07, 0.12, 0.45))],
             "children": [{"id": "level_label", "name": "LevelLabel", "layer": "UI",
                           "components": [stretch(), text("Level", 64), {"type": "LevelLabel", "label": "level_label"}]}]},
          ]},
            # Points up at the goal while it is above the screen's top edge.
            {"id": "goal_marker", "name": "GoalMarker", "layer": "UI", "active": False,
             "components": [rect((0, 0), None, (-200, -200), (84, 84)), image((1.0, 0.82, 0.1, 0.95), "arrow")],
             "children": [{"name": "Shade", "layer": "UI", "components": [rect((0.5, 0.5), None, (0, 0), (118, 118)), image((0.05, 0.07, 0.12, 0.35), "circle")]}]},
            {"id": "cursor", "name": "Cursor", "layer": "UI",
             "components": [rect((0, 0), None, (-200, -200), (96, 96)), image((1, 1, 1, 0.39), "circle")],
             "children": [{"name": "Ring", "layer": "UI", "components": [rect((0.5, 0.5), None, (0, 0), (130, 130)), image((1, 1, 1, 0.8), "ring")]}]},
        ]),
        # The confetti flies under the panels, so it never hides the Next button; the banner,
        # grown by the effect from nothing once the card comes up, rides on the card's top edge.
        canvas("EffectCanvas", 9, [
            {"id": "clear_effect", "name": "ClearEffect", "layer": "UI", "active": False,
             "components": [stretch(), {"type": "ClearEffect", "banner": "clear_banner", "bannerDelay": 1.0}]},
        ]),
        canvas("BannerCanvas", 11, [
            {"id": "clear_banner", "name": "Banner", "layer": "UI", "scale": [0, 0, 1],
             "components": [rect((0.5, 0), None, (0, 655), (640, 130)), image((1, 0.78, 0.15, 1))],
             "children": [{"name": "Label", "layer": "UI", "components": [stretch(), text("CLEAR!", 96, (0.35, 0.15, 0.02, 1))]}]},
        ]),
        canvas("PanelCanvas", 10, [
            panel("ui_success", "Nice climb!", "You reached the top.", (0.18, 0.65, 0.4, 1), "btn_next", "Next"),
            panel("ui_fail", "You fell!", "That stretch was too far.", (0.88, 0.36, 0.25, 1), "btn_retry", "Retry"),
        ]),
        # Builds its own button and panel.
        {"name": "Pause", "components": [{"type": "PauseMenu"}]},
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
# The pelvis's height once the climber has settled on its starting holds (measured).
CLIMBER_REST_Y = -0.02

LH, RH, LF, RF = 0, 1, 2, 3
LIMB_NAMES = {LH: "LH", RH: "RH", LF: "LF", RF: "RF"}

# Shapes a hold can take: the mesh and its size (width, height) in world units. Jugs for the
# hands, shelves for the feet, and the odd lumpy pebble.
SHAPES = {
    "jug": ("rounded_box", 0.26, 0.19),
    "pebble": ("pebble", 0.22, 0.2),
    "ledge": ("ledge", 0.32, 0.15),
    "crimp": ("rounded_box", 0.22, 0.14),
    "goal": ("rounded_box", 0.34, 0.26),
}
HOLD_COLOURS = ["grip_hold", "grip_hold_blue", "grip_hold_purple", "grip_hold_pink"]
# The goal's flag: a pole rising from the hold's right side with its cloth at the top. Nothing
# may sit in this box above a goal (offsets from the goal's centre).
FLAG_BOX = (-0.12, 0.08, 0.5, 0.95)


def hold(oid, x, y, shape="jug", roll=0, colour=0, init=False, goal=False):
    mesh, w, h = SHAPES["goal" if goal else shape]
    mat = "grip_goal" if goal else HOLD_COLOURS[colour % len(HOLD_COLOURS)]
    comps = [{"type": "Block", "defaultMat": mat, "gripMat": "grip_goal_active" if goal else "grip_hold_active",
              "isGoal": goal},
             {"type": "RigidBody", "isKinematic": True},
             {"type": "MeshRenderer", "mesh": mesh, "material": mat},
             # The catch volume: a ball (a sphere meets the limbs' pick balls in closed form,
             # where a box would need the general convex test every step), sized in world
             # units through the hold's largest scale, the same for every shape.
             {"type": "SphereCollider", "radius": round(CATCH_RADIUS / max(w, h), 5), "isTrigger": True}]
    o = {"id": oid, "name": oid, "layer": "Hold", "position": r4([x, y, HOLD_Z]),
         "rotation": [0, 0, 0 if goal else roll], "scale": [w, h, HOLD_D], "components": comps}
    if init:
        o["tag"] = "InitBlock"
    return o


def goal_flag(x, y):
    # Its own object beside the goal hold, not a child: under the hold's scale a turned or
    # stretched child shears.
    return {"name": "GoalFlag", "position": r4([x, y, HOLD_Z - 0.02]), "children": [
        {"name": "Pole", "position": [0.14, 0.47, 0], "scale": [0.028, 0.78, 0.028],
         "components": [{"type": "MeshRenderer", "mesh": "box", "material": "grip_flag_pole"}]},
        {"name": "Knob", "position": [0.14, 0.87, 0], "scale": [0.05, 0.05, 0.05],
         "components": [{"type": "MeshRenderer", "mesh": "sphere", "material": "grip_flag_pole"}]},
        {"name": "Cloth", "position": [0.3, 0.72, 0], "scale": [0.3, 0.2, 0.012],
         "components": [{"type": "MeshRenderer", "mesh": "box", "material": "grip_flag"}]},
    ]}


def tutorial(steps, hints):
    return {"name": "Tutorial", "components": [
        {"type": "Tutorial", "positions": [{"position": p, "block": b} for p, b in steps],
         "maskImage": "tut_mask", "finger": "tut_finger", "tutorialCanvas": "tut_canvas",
         "hintText": "tut_hint", "hints": hints}],
        "children": [canvas("TutorialCanvas", 3, [
            {"id": "tut_mask", "name": "Mask", "layer": "UI",
             "components": [stretch(), image((1, 1, 1, 1), material="grip_tutorial_mask")]},
            {"id": "tut_hint", "name": "Hint", "layer": "UI",
             "components": [rect((0.5, 0), None, (0, 230), (1000, 200)), text(hints[0], 58, (1, 1, 1, 0.97))]},
            {"id": "tut_finger", "name": "Finger", "layer": "UI",
             "components": [rect((0, 0), None, (0, 0), (90, 90)), image((1, 1, 1, 1), "circle")],
             "children": [{"name": "Ring", "layer": "UI", "components": [rect((0.5, 0.5), None, (0, 0), (140, 140)), image((1, 1, 1, 1), "ring")]}]},
        ], oid="tut_canvas")]}


# The starting holds sit under the climber's limbs; each level puts them a little differently
# under the same grip (a limb may hold any part of a hold), dx, dy per limb.
START_SHIFT = {
    1: {},
    2: {LF: (-0.07, 0.0), RF: (0.07, 0.0)},
    3: {LH: (-0.07, 0.03), RH: (0.07, 0.03)},
    4: {RH: (0.0, 0.07), LF: (0.0, 0.07)},
    5: {LH: (0.06, -0.04), RF: (-0.06, 0.05)},
}
START_SHAPES = {LH: "jug", RH: "jug", LF: "ledge", RF: "ledge"}


def start_holds(n):
    out = []
    for limb in range(4):
        x, y = grip_pos(limb)
        dx, dy = START_SHIFT[n].get(limb, (0, 0))
        out.append(hold("start_" + LIMB_NAMES[limb].lower(), x + dx, y + dy, START_SHAPES[limb],
                        (n * 7 + limb * 11) % 24 - 12, n + limb, init=True))
    return out


class Level:
    """One level: its holds by name, the route the shipped replay climbs, other orders that
    also win, and for the tutorial level its steps and their hints. `n` is its file's number,
    `design` the number its start holds and colours are drawn by."""

    def __init__(self, n, design):
        self.n = n
        self.design = design
        self.holds = []  # (name, x, y, shape, roll, colour, goal)
        self.route = []
        self.alternates = {}
        self.tutorial = None

    def add(self, name, x, y, shape="jug", roll=0, colour=None, goal=False):
        colour = len(self.holds) + self.design if colour is None else colour
        self.holds.append((name, x, y, shape, roll, colour, goal))
        return self

    def goal(self):
        return [h for h in self.holds if h[6]][0]

    def objects(self):
        children = start_holds(self.design)
        children += [hold(name, x, y, shape, roll, colour, goal=goal) for name, x, y, shape, roll, colour, goal in self.holds]
        g = self.goal()
        children.append(goal_flag(g[1], g[2]))
        if self.tutorial:
            children.append(tutorial([(limb, name) for limb, name, _ in self.tutorial],
                                     [hint for _, _, hint in self.tutorial]))
        return {"objects": [{"name": "Lv%03d" % self.n, "components": [{"type": "LevelData"}], "children": children}]}


# The progression plays the files in the order 1, 3, 5, 2, 4, then 2 and 4 for ever, so the
# designs, easiest first, go to the files in that order.


def tutorial_level():
    # Feet first, then a hand, then the flag: the whole level is the tutorial.
    L = Level(1, 1)
    L.add("rf1", 0.40, -0.60, "ledge", -8, 0)
    L.add("lf1", -0.38, -0.63, "ledge", 6, 1)
    L.add("lh1", -0.50, 1.36, "pebble", 10, 2)
    L.add("goal", 0.46, 1.40, goal=True)
    L.add("side_l", -1.05, 0.35, "crimp", 20, 3)
    L.add("side_r", 1.02, 0.05, "pebble", -15, 0)
    L.route = [(RF, "rf1"), (LF, "lf1"), (LH, "lh1"), (RH, "goal")]
    L.tutorial = [(RF, "rf1", "Raise your feet first:\ndrag the glowing foot up"),
                  (LF, "lf1", "Now the other foot"),
                  (LH, "lh1", "Feet up, so a hand reaches higher"),
                  (RH, "goal", "Grab the flag to finish!")]
    return L


def traverse_level():
    # A traverse: the goal is up and off to the right. The trailing limbs come in first, so
    # the leading ones can reach out.
    L = Level(3, 2)
    L.add("r_foot1", 0.62, -0.62, "ledge", -5)
    L.add("l_foot1", -0.05, -0.62, "ledge", 8)
    L.add("l_hand1", -0.10, 1.30, "pebble", -12)
    L.add("r_hand1", 0.76, 1.26, "jug", 14)
    L.add("r_foot2", 0.76, -0.22, "crimp", 18)
    L.add("l_foot2", 0.24, -0.18, "ledge", -6)
    L.add("l_hand2", 0.28, 1.66, "jug", 20)
    # Low enough that its flag stands clear of the pause button at the start.
    L.add("goal", 0.80, 1.70, goal=True)
    L.add("low_l", -0.95, -0.30, "pebble", 0)
    L.add("high_l", -0.85, 1.75, "crimp", -18)
    L.route = [(RF, "r_foot1"), (LF, "l_foot1"), (LH, "l_hand1"), (RH, "r_hand1"),
               (RF, "r_foot2"), (LF, "l_foot2"), (LH, "l_hand2"), (RH, "goal")]
    L.alternates = {"left_first": [(LF, "l_foot1"), (RF, "r_foot1"), (RH, "r_hand1"), (LH, "l_hand1"),
                                   (LF, "l_foot2"), (RF, "r_foot2"), (LH, "l_hand2"), (RH, "goal")],
                    "hands_first": [(LH, "l_hand1"), (RH, "r_hand1"), (RF, "r_foot1"), (LF, "l_foot1"),
                                    (RF, "r_foot2"), (LF, "l_foot2"), (LH, "l_hand2"), (RH, "goal")]}
    return L


def spacing_level():
    # Uneven spacing: two short steps for each foot, then a long reach for the left hand that
    # only opens once both feet stand high.
    L = Level(5, 3)
    L.add("lf_a", -0.30, -0.62, "ledge", 10)
    L.add("rf_a", 0.36, -0.52, "ledge", -10)
    L.add("lf_b", -0.38, -0.20, "crimp", 4)
    L.add("rf_b", 0.34, -0.12, "ledge", 12)
    L.add("lh_far", -0.42, 1.74, "jug", -16)
    L.add("rh_a", 0.50, 1.64, "pebble", 0)
    L.add("lf_c", -0.28, 0.22, "crimp", -20)
    L.add("rf_c", 0.40, 0.30, "ledge", 6)
    L.add("lh_b", -0.36, 2.08, "pebble", 18)
    L.add("goal", 0.34, 2.24, goal=True)
    L.add("odd_r", 1.05, 0.80, "crimp", -8)
    L.add("odd_l", -1.10, 0.60, "pebble", 0)
    L.route = [(LF, "lf_a"), (RF, "rf_a"), (LF, "lf_b"), (RF, "rf_b"), (LH, "lh_far"), (RH, "rh_a"),
               (LF, "lf_c"), (RF, "rf_c"), (LH, "lh_b"), (RH, "goal")]
    # The right hand goes up between the feet's second steps: after both, a quick swipe of them
    # can leave the body hung to the left, too strained for the hands to move.
    L.alternates = {"right_first": [(RF, "rf_a"), (LF, "lf_a"), (RF, "rf_b"), (RH, "rh_a"), (LF, "lf_b"),
                                    (LH, "lh_far"), (RF, "rf_c"), (LF, "lf_c"), (LH, "lh_b"), (RH, "goal")]}
    return L


def crack_level():
    # A crack up the middle: the hands jam close together on a narrow line of holds while the
    # feet bridge wide on the two walls either side, and the goal sits at the crack's top.
    L = Level(2, 4)
    L.add("lf1", -0.56, -0.66, "ledge", 6)
    L.add("rf1", 0.58, -0.60, "ledge", -4)
    L.add("lh1", -0.17, 1.28, "pebble", -14)
    L.add("rh1", 0.17, 1.34, "jug", 12)
    L.add("lf2", -0.58, -0.28, "ledge", -10)
    L.add("rf2", 0.60, -0.22, "crimp", 8)
    L.add("lh2", -0.16, 1.70, "jug", 16)
    L.add("rh2", 0.18, 1.76, "pebble", -8)
    L.add("lf3", -0.54, 0.14, "crimp", 14)
    L.add("rf3", 0.56, 0.20, "ledge", -12)
    L.add("rh3", 0.16, 2.12, "jug", 10)
    L.add("goal", -0.18, 2.47, goal=True)
    L.add("wall_l", -1.02, 0.90, "pebble", 0)
    L.add("wall_r", 1.00, 1.10, "crimp", 20)
    L.route = [(LF, "lf1"), (RF, "rf1"), (LH, "lh1"), (RH, "rh1"), (LF, "lf2"), (RF, "rf2"), (LH, "lh2"),
               (RH, "rh2"), (LF, "lf3"), (RF, "rf3"), (RH, "rh3"), (LH, "goal")]
    L.alternates = {"right_first": [(RF, "rf1"), (LF, "lf1"), (RH, "rh1"), (LH, "lh1"), (RF, "rf2"), (LF, "lf2"),
                                    (RH, "rh2"), (LH, "lh2"), (RF, "rf3"), (LF, "lf3"), (RH, "rh3"), (LH, "goal")],
                    "hands_first": [(LH, "lh1"), (RH, "rh1"), (LF, "lf1"), (RF, "rf1"), (LF, "lf2"), (RF, "rf2"),
                                    (RH, "rh2"), (LH, "lh2"), (LF, "lf3"), (RF, "rf3"), (RH, "rh3"), (LH, "goal")]}
    return L


def fork_level():
    # A fork above the first holds: the line straight up the right is the friendly one and
    # ends in a corner from which the goal is out of reach; the way drifts up and left, row by
    # row, to the goal over the left.
    L = Level(4, 5)
    L.add("rf1", 0.34, -0.62, "ledge", -6)
    L.add("lf1", -0.34, -0.58, "crimp", 10)
    L.add("rh1", 0.58, 1.34, "jug", 12)
    L.add("lh1", -0.56, 1.32, "pebble", -10)
    L.add("rf2", 0.14, -0.24, "ledge", 10)
    L.add("lf2", -0.52, -0.18, "ledge", -8)
    L.add("rh2", 0.22, 1.76, "pebble", 0)
    L.add("lh2", -0.66, 1.80, "jug", 16)
    L.add("rf3", 0.00, 0.22, "crimp", -12)
    L.add("lf3", -0.62, 0.28, "ledge", 6)
    L.add("rh3", 0.02, 2.22, "jug", -16)
    L.add("lh3", -0.72, 2.26, "pebble", 8)
    L.add("rf4", -0.12, 0.62, "ledge", 0)
    L.add("lf4", -0.66, 0.66, "crimp", 14)
    L.add("goal", -0.42, 2.70, goal=True)
    L.add("trap_f1", 0.66, -0.24, "ledge", 0)
    L.add("trap_h1", 0.76, 1.80, "jug", 18)
    L.add("trap_f2", 0.62, 0.22, "crimp", 0)
    L.add("trap_h2", 0.72, 2.24, "pebble", 8)
    L.route = [(RF, "rf1"), (LF, "lf1"), (RH, "rh1"), (LH, "lh1"), (RF, "rf2"), (LF, "lf2"), (RH, "rh2"),
               (LH, "lh2"), (RF, "rf3"), (LF, "lf3"), (RH, "rh3"), (LH, "lh3"), (RF, "rf4"), (LF, "lf4"),
               (RH, "goal")]
    L.alternates = {"left_first": [(LF, "lf1"), (RF, "rf1"), (LH, "lh1"), (RH, "rh1"), (LF, "lf2"), (RF, "rf2"),
                                   (LH, "lh2"), (RH, "rh2"), (LF, "lf3"), (RF, "rf3"), (LH, "lh3"), (RH, "rh3"),
                                   (LF, "lf4"), (RF, "rf4"), (RH, "goal")],
                    # A foot tries the right line's first hold, then crosses back to the left way.
                    "back_from_the_fork": [(RF, "rf1"), (LF, "lf1"), (RH, "rh1"), (LH, "lh1"), (RF, "trap_f1"),
                                           (LF, "lf2"), (RH, "rh2"), (LH, "lh2"), (RF, "rf3"), (LF, "lf3"),
                                           (RH, "rh3"), (LH, "lh3"), (RF, "rf4"), (LF, "lf4"), (RH, "goal")]}
    # Up the right line to its end, then a grab at the goal from there: too far to reach.
    L.trap = [(RF, "rf1"), (LF, "lf1"), (RH, "rh1"), (LH, "lh1"), (RF, "trap_f1"), (LF, "rf2"),
              (RH, "trap_h1"), (LH, "rh2"), (RF, "trap_f2"), (LF, "rf3"), (RH, "trap_h2"), (RH, "goal")]
    return L


LEVELS = sorted([tutorial_level(), traverse_level(), spacing_level(), crack_level(), fork_level()], key=lambda L: L.n)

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
