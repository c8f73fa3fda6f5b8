// The player's word that progress was lost: a write of the store failed (a full or read-only
// folder), the game plays on, and the notice shows once a run, over whatever scene is up.
#pragma once

#include <exception>

#include "engine/core/object.h"

namespace hh {
class Text;
class World;
}  // namespace hh

namespace handhold {

class SaveNotice : public hh::Component {
 public:
  static constexpr const char* text = "Progress could not be saved";
  static constexpr double secondsShown = 4;

  // Logs the failed write of key and shows the notice, the first time in the world only.
  static void saveFailed(hh::World& world, const char* key, const std::exception& error);
  // Failed writes so far in the world.
  static int failures(const hh::World& world);

  void onUpdate() override;
  void addTraceFields(hh::ReportFields& fields) const override;

 private:
  static SaveNotice& of(hh::World& world);
  void show();

  int failures_ = 0;
  double shownAt_ = -1;
  hh::SceneObject* panel_ = nullptr;
};

}  // namespace handhold
