// The note on a screen wider than it is tall, asking for the phone to be turned upright. The
// climb and every card are laid out tall: a turned phone would show them at under half their
// size. The note covers every scene and takes every touch, and a climb under way pauses, as
// when the game loses focus, so turning back finds the pause card and not a fall.
#pragma once

#include "engine/core/object.h"

namespace hh {
class World;
struct Screen;
}  // namespace hh

namespace handhold {

class UprightNote : public hh::Component {
 public:
  static constexpr const char* kText = "Turn the phone upright";
  static constexpr const char* kDetail =
      "The climb is laid out tall. In a window, make it taller than it is wide.";

  // The note for the world, made once and kept across scene loads.
  static void addTo(hh::World& world);
  static bool wanted(const hh::Screen& screen);

  void onCreate() override;
  void onUpdate() override;
  void addTraceFields(hh::ReportFields& fields) const override;

 private:
  hh::SceneObject* panel_ = nullptr;
};

}  // namespace handhold
