"""The five level templates: holds and their shapes, the goal's flag, the starting holds, the
tutorial, and each level's design with the route its shipped replay climbs and other orders
that also win."""
from climber import grip_pos, r4
from ui import canvas, image, rect, stretch, text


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
            # Inside the safe area and clear of the level badge under it (its top at 135).
            {"name": "SafeArea", "layer": "UI", "components": [stretch(), {"type": "SafeArea"}], "children": [
                {"id": "tut_hint", "name": "Hint", "layer": "UI",
                 "components": [rect((0.5, 0), None, (0, 290), (1000, 200)), text(hints[0], 58, (1, 1, 1, 0.97))]}]},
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
    # A ladder, the hands wide and the feet close: each pair of limbs steps up a row in turn,
    # the hands' second row a stretch from the feet's first, and a hand takes the goal once
    # the feet stand on their third.
    L = Level(5, 3)
    L.add("lf_a", -0.30, -0.62, "ledge", 10)
    L.add("rf_a", 0.36, -0.58, "ledge", -10)
    L.add("lh_a", -0.62, 1.38, "pebble", 12)
    L.add("rh_a", 0.62, 1.38, "jug", -6)
    L.add("lf_b", -0.36, -0.22, "crimp", 4)
    L.add("rf_b", 0.30, -0.18, "ledge", 12)
    L.add("lh_b", -0.62, 1.84, "jug", -16)
    L.add("rh_b", 0.60, 1.80, "pebble", 0)
    L.add("lf_c", -0.30, 0.20, "crimp", -20)
    L.add("rf_c", 0.38, 0.24, "ledge", 6)
    L.add("goal", 0.10, 2.12, goal=True)
    L.add("odd_r", 1.10, 0.70, "crimp", -8)
    L.add("odd_l", -1.12, 0.50, "pebble", 0)
    L.route = [(LF, "lf_a"), (RF, "rf_a"), (LH, "lh_a"), (RH, "rh_a"), (LF, "lf_b"), (RF, "rf_b"),
               (LH, "lh_b"), (RH, "rh_b"), (LF, "lf_c"), (RF, "rf_c"), (LH, "goal")]
    L.alternates = {"right_first": [(RF, "rf_a"), (LF, "lf_a"), (RH, "rh_a"), (LH, "lh_a"), (RF, "rf_b"),
                                    (LF, "lf_b"), (RH, "rh_b"), (LH, "lh_b"), (RF, "rf_c"), (LF, "lf_c"),
                                    (RH, "goal")]}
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
    L.add("lh2", -0.16, 1.64, "jug", 16)
    L.add("rh2", 0.18, 1.72, "pebble", -8)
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
    # row, to the goal over the left. The feet start wide and the right hand in the middle, so
    # its first reach up is a long one.
    L = Level(4, 5)
    L.add("rf1", 0.60, -0.64, "ledge", -6)
    L.add("lf1", -0.60, -0.60, "crimp", 10)
    L.add("rh1", 0.14, 1.36, "jug", 12)
    L.add("lh1", -0.56, 1.32, "pebble", -10)
    L.add("rf2", 0.14, -0.24, "ledge", 10)
    L.add("lf2", -0.52, -0.18, "ledge", -8)
    L.add("rh2", 0.10, 1.80, "pebble", 0)
    L.add("lh2", -0.40, 1.74, "jug", 16)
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
