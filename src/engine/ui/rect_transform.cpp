/*
 * Works out where a UI rectangle lies on the screen. layout() is the centre of it: it climbs to
 * the parent rectangle or canvas, applies anchors, offsets and pivot, then adds the Transform's
 * rotation and scale. The position, corner and hit-test queries read its result, and nothing is
 * cached, so a change to a field or an ancestor shows in the next query at the cost of another
 * climb.
 */
#include "engine/ui/rect_transform.h"

#include <cmath>

#include "engine/core/world.h"
#include "engine/ui/canvas.h"

namespace hh {

// This map runs first: a shift by (1, 0) followed by a scaling by 2 has a translation of (2, 0).
Affine2 Affine2::then(const Affine2& o) const {
  return {o.a * a + o.c * b, o.b * a + o.d * b,          o.a * c + o.c * d,
          o.b * c + o.d * d, o.a * tx + o.c * ty + o.tx, o.b * tx + o.d * ty + o.ty};
}

bool Affine2::invert(Affine2& out) const {
  float det = a * d - b * c;
  // The determinant is near zero when the rectangle has collapsed to a line or a point, for
  // instance by a zero scale or a turn edge-on.
  if (std::fabs(det) < 1e-9f) return false;
  float i = 1.0f / det;
  out.a = d * i, out.b = -b * i, out.c = -c * i, out.d = a * i;
  // Undoes the shift through the inverted axes written just above, so out must be a different
  // object from this one.
  out.tx = -(out.a * tx + out.c * ty);
  out.ty = -(out.b * tx + out.d * ty);
  return true;
}

namespace {

Vec2 screenSize(const Component& c) {
  const Screen& s = c.world().screen();
  return {static_cast<float>(s.width), static_cast<float>(s.height)};
}

Affine2 scaling(float s) {
  return {s, 0, 0, s, 0, 0};
}

}  // namespace

Vec2 RectTransform::offsetMin() const {
  return {anchoredPosition.x - sizeDelta.x * pivot.x, anchoredPosition.y - sizeDelta.y * pivot.y};
}

Vec2 RectTransform::offsetMax() const {
  return {anchoredPosition.x + sizeDelta.x * (1 - pivot.x),
          anchoredPosition.y + sizeDelta.y * (1 - pivot.y)};
}

// The pivot's share of the change goes into the position so that the opposite edge stays. With
// size 100, pivot 0.5 and position 0, moving the minimum from -50 to -30 gives size 80 and
// position 10, and the maximum remains 50.
void RectTransform::setOffsetMin(Vec2 v) {
  Vec2 d = v - offsetMin();
  sizeDelta = sizeDelta - d;
  anchoredPosition = anchoredPosition + Vec2{d.x * (1 - pivot.x), d.y * (1 - pivot.y)};
}

void RectTransform::setOffsetMax(Vec2 v) {
  Vec2 d = v - offsetMax();
  sizeDelta = sizeDelta + d;
  anchoredPosition = anchoredPosition + Vec2{d.x * pivot.x, d.y * pivot.y};
}

void RectTransform::stretchToParent() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  setOffsetMin({0, 0});
  setOffsetMax({0, 0});
}

void RectTransform::onCreate() {
  if (fileOffsetMin_) setOffsetMin(pendingOffsetMin_);
  if (fileOffsetMax_) setOffsetMax(pendingOffsetMax_);
  fileOffsetMin_ = fileOffsetMax_ = false;
}

Canvas* RectTransform::canvas() const {
  for (Transform* t = &transform(); t; t = t->parent())
    if (Canvas* c = t->object().getComponent<Canvas>()) return c;
  return nullptr;
}

RectTransform* RectTransform::parentRect() const {
  for (Transform* t = transform().parent(); t; t = t->parent()) {
    // The rectangle is tested before the canvas, so a canvas object that has a RectTransform is
    // returned as the parent. Null tells layout() to use the canvas size, or the screen when there
    // is no canvas.
    if (auto* r = t->object().getComponent<RectTransform>()) return r;
    // A root canvas without a RectTransform still bounds its children.
    if (auto* c = t->object().getComponent<Canvas>(); c && c->isRootCanvas()) return nullptr;
  }
  return nullptr;
}

RectTransform::Layout RectTransform::layout() const {
  Layout out;
  Canvas* own = object().getComponent<Canvas>();
  if (own && own->isRootCanvas()) {
    // A root canvas covers the screen whatever its own fields say.
    float s = own->scaleFactor();
    Vec2 size = own->size();
    out.local = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    out.parentToScreen = scaling(s);
    // The pivot's place measured from the screen's lower-left corner; it cancels the offset in
    // local, so the rectangle starts at pixel (0, 0).
    out.anchorRef = {pivot.x * size.x, pivot.y * size.y};
    Affine2 toParent{1, 0, 0, 1, out.anchorRef.x, out.anchorRef.y};
    out.toScreen = toParent.then(out.parentToScreen);
    return out;
  }
  Rect parent;
  if (RectTransform* p = parentRect()) {
    Layout pl = p->layout();
    parent = pl.local;
    out.parentToScreen = pl.toScreen;
  } else if (Canvas* c = canvas()) {
    Vec2 size = c->rootCanvas()->size();
    parent = {0, 0, size.x, size.y};
    out.parentToScreen = scaling(c->scaleFactor());
  } else {
    // Without a canvas, units are pixels and parentToScreen stays the identity.
    Vec2 size = screenSize(*this);
    parent = {0, 0, size.x, size.y};
  }
  Vec2 aMin{parent.x + anchorMin.x * parent.width, parent.y + anchorMin.y * parent.height};
  Vec2 aMax{parent.x + anchorMax.x * parent.width, parent.y + anchorMax.y * parent.height};
  // With both anchors at one point the size is sizeDelta itself; anchors 0 to 1 across a parent
  // 800 wide with a sizeDelta of -20 give 780.
  Vec2 size = aMax - aMin + sizeDelta;
  out.anchorRef = {aMin.x + (aMax.x - aMin.x) * pivot.x, aMin.y + (aMax.y - aMin.y) * pivot.y};
  Vec2 pivotPos = out.anchorRef + anchoredPosition;
  out.local = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
  // Orthographic view of the rotated, scaled rectangle: only the axes' screen-plane parts count.
  Quat q = transform().localRotation();
  Vec3 s = transform().localScale();
  // The images of the local axes; their z is dropped below, so a turn of 60 degrees about y halves
  // the width on screen.
  Vec3 ax = q * Vec3{s.x, 0, 0}, ay = q * Vec3{0, s.y, 0};
  Affine2 toParent{ax.x, ax.y, ay.x, ay.y, pivotPos.x, pivotPos.y};
  out.toScreen = toParent.then(out.parentToScreen);
  return out;
}

Vec3 RectTransform::position() const {
  Vec2 p = layout().toScreen.apply({0, 0});
  return {p.x, p.y, 0};
}

void RectTransform::setPosition(Vec3 screenPixels) {
  Layout l = layout();
  Affine2 inv;
  // A parent flattened to a line or point cannot be inverted, and the position is then left as it
  // was.
  if (!l.parentToScreen.invert(inv)) return;
  Vec2 q = inv.apply({screenPixels.x, screenPixels.y});
  // The reverse of the pivotPos step in layout(), done in the parent's units.
  anchoredPosition = q - l.anchorRef;
}

Vec3 RectTransform::eulerAngles() const {
  return transform().eulerAngles();
}
void RectTransform::setEulerAngles(Vec3 degrees) {
  transform().setEulerAngles(degrees);
}

Rect RectTransform::localRect() const {
  return layout().local;
}

Rect RectTransform::rect() const {
  Rect r = layout().local;
  Canvas* c = canvas();
  float s = c ? c->scaleFactor() : 1.0f;
  return {r.x * s, r.y * s, r.width * s, r.height * s};
}

std::array<Vec2, 4> RectTransform::screenCorners() const {
  Layout l = layout();
  Rect r = l.local;
  return {l.toScreen.apply({r.x, r.y}), l.toScreen.apply({r.x, r.y + r.height}),
          l.toScreen.apply({r.x + r.width, r.y + r.height}),
          l.toScreen.apply({r.x + r.width, r.y})};
}

Affine2 RectTransform::localToScreen() const {
  return layout().toScreen;
}

bool RectTransform::containsScreenPoint(Vec2 p) const {
  Layout l = layout();
  Affine2 inv;
  if (!l.toScreen.invert(inv)) return false;
  // Taking the point back into local space allows a plain range test even for a rotated rectangle.
  // Points on the edges count as inside, while a collapsed rectangle contains none.
  Vec2 q = inv.apply(p);
  const Rect& r = l.local;
  return q.x >= r.x && q.x <= r.x + r.width && q.y >= r.y && q.y <= r.y + r.height;
}

}  // namespace hh
