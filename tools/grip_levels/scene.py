"""The grip-climbing play scene: camera, light, wall, ground, climber, HUD and panels."""
from climber import climber, visual
from levels import CLIMBER_REST_Y, WALL_FACE
from ui import canvas, image, panel, rect, stretch, text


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
        # Over the tutorial's dimming (3), so the level label reads at full contrast under it.
        canvas("HudCanvas", 4, [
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
            {"id": "level_badge", "name": "LevelBadge", "layer": "UI",
             "components": [rect((1, 0), None, (-40, 80), (330, 110), (1, 0.5)), image((0.05, 0.07, 0.12, 0.7))],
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
        # In the safe area, as the card is, so it stays on the card's top edge over a notch.
        canvas("BannerCanvas", 11, [
          {"name": "SafeArea", "layer": "UI", "components": [stretch(), {"type": "SafeArea"}], "children": [
            {"id": "clear_banner", "name": "Banner", "layer": "UI", "scale": [0, 0, 1],
             "components": [rect((0.5, 0), None, (0, 655), (640, 130)), image((1, 0.78, 0.15, 1))],
             "children": [{"name": "Label", "layer": "UI", "components": [stretch(), text("CLEAR!", 96, (0.35, 0.15, 0.02, 1))]}]},
          ]},
        ]),
        canvas("PanelCanvas", 10, [
            panel("ui_success", "Nice climb!", "You reached the top.", (0.18, 0.65, 0.4, 1), "btn_next", "Next"),
            panel("ui_fail", "You fell!", "That stretch was too far.", (0.88, 0.36, 0.25, 1), "btn_retry", "Retry"),
        ]),
        # Builds its own button and panel.
        {"name": "Pause", "components": [{"type": "PauseMenu"}]},
    ]
    return {"objects": objects}
