// How the grip heart shows its band without colour alone: whole in green, cracked in amber,
// broken in two in red, and in red a ring around it pulses. The band's colours come from the
// gauge; these are the shapes, made once as run-time textures.
#pragma once

#include <memory>

#include "engine/core/object.h"

namespace hh {
class Image;
class Texture;
}  // namespace hh

namespace handhold {

class HeartLook : public hh::Component {
 public:
  // Adds the look to the heart's object: its fill and outline images take the band's shape.
  static HeartLook& attach(hh::SceneObject& heart, hh::Image& fill, hh::Image& outline);

  // band: 0 green, 1 amber, 2 red; seconds: game time, so the pulse stops with a pause.
  void show(int band, double seconds);

  // "whole", "cracked", "broken".
  static const char* markName(int band);
  // The heart's shape in a band, 128 pixels square (alpha is the coverage).
  static std::shared_ptr<hh::Texture> shape(int band);
  // Whether a point of [-1, 1]^2 (y up) is inside the band's shape.
  static bool inside(int band, float x, float y);

  hh::Image* pulse() const { return pulse_; }

 private:
  hh::Image* fill_ = nullptr;
  hh::Image* outline_ = nullptr;
  hh::Image* pulse_ = nullptr;
  int shown_ = -1;
};

}  // namespace handhold
