"""Builders of the scene's UI objects: rectangles, images, texts, canvases, buttons, panels."""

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
            "components": [stretch(), {"type": "SafeArea"}, {"type": "PanelReveal", "card": card, "delay": 1.0, "slideSeconds": 0.45, "hides": "level_badge"}],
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
