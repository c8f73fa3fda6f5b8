"""The grip play's climber: its parts, their masses and joints, and its scene object.

It starts from the layout of tests/engine/support/climber.cpp (the tests' tested hanging
climber) and departs from it where play needs: the head rides on the chest, the knees start a
little bent, the masses are reweighted towards the limbs, and the solid parts sit on a layer of
their own. The grip parts add a larger pick trigger on the "Player" layer and move their solid
sphere to a child, so that a hold's trigger reaches the Grip through one collider only.
"""
import math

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
