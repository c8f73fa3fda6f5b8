/*
 * Builds a row of three star images over one shared star-shaped texture and tints each by whether
 * it is earned. make() creates the objects and leaves the row hidden until show() gets a count
 * above 0.
 */
#include "app/star_row.h"

#include <memory>

#include "engine/maths/maths.h"
#include "engine/render/texture.h"
#include "engine/ui/ui.h"

namespace handhold {

namespace {

constexpr hh::Color kEarned{0.96f, 0.7f, 0.12f, 1};
constexpr hh::Color kNotEarned{0.75f, 0.76f, 0.8f, 1};

// A five-pointed star, point up, in [-1, 1] squared: even-odd over its ten corners.
bool insideStar(float x, float y) {
  constexpr float kPi = 3.14159265f;
  float cx[10], cy[10];
  for (int i = 0; i < 10; ++i) {
    // Even corners are the points and odd ones the notches between them.
    const float r = i % 2 ? 0.42f : 0.97f;
    const float a = kPi / 2 + static_cast<float>(i) * kPi / 5;
    cx[i] = r * hh::maths::cos(a);
    // The shift centres the star: its height runs from about -0.78 to 0.97 before it and from
    // -0.83 to 0.92 after.
    cy[i] = r * hh::maths::sin(a) - 0.05f;
  }
  bool in = false;
  for (int i = 0, j = 9; i < 10; j = i++)
    if ((cy[i] > y) != (cy[j] > y) && x < (cx[j] - cx[i]) * (y - cy[i]) / (cy[j] - cy[i]) + cx[i])
      in = !in;
  return in;
}

const std::shared_ptr<hh::Texture>& starTexture() {
  // Made on the first call and shared by every row.
  static const std::shared_ptr<hh::Texture> t = hh::coverageTexture(96, insideStar);
  return t;
}

}  // namespace

StarRow StarRow::make(hh::SceneObject& parent, const ui_build::Box& box) {
  StarRow row;
  const float side = box.size.y;
  hh::SceneObject& holder = ui_build::rect(parent, "Stars", box).object();
  for (int i = 0; i < 3; ++i) {
    // Centres lie at -1.1, 0 and 1.1 sides. Passing a colour makes rect() add the Image fetched
    // below.
    hh::RectTransform& rt = ui_build::rect(
        holder, "Star" + std::to_string(i + 1),
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {(static_cast<float>(i) - 1) * side * 1.1f, 0}, {side, side}},
        &kNotEarned);
    row.stars_[i] = rt.object().getComponent<hh::Image>();
    row.stars_[i]->setTexture(starTexture());
  }
  row.show(0);
  return row;
}

void StarRow::show(int stars) {
  shown_ = stars;
  for (int i = 0; i < 3; ++i) {
    stars_[i]->object().setActive(stars > 0);
    stars_[i]->setColor(i < stars ? kEarned : kNotEarned);
  }
}

}  // namespace handhold
