// The pause of a play scene: a button in the top corner and a "Paused" panel with Resume,
// Restart and Title. While paused the world's time stands still (no physics step, no grip
// break, no scaled wait) and no sound plays; only Resume goes on. The game pauses by itself
// when the window loses focus or the app goes to the background.
#pragma once

#include "engine/core/object.h"

namespace hh {
class World;
class RectTransform;
}  // namespace hh

namespace handhold {

class PauseMenu : public hh::Component {
 public:
  void onCreate() override;
  void onUpdate() override;
  void onDestroy() override;
  void addTraceFields(hh::ReportFields& fields) const override;

  void pause();
  void resume();
  bool paused() const { return paused_; }
  // Back during play opens the panel; a second back goes to the title.
  void back();

  // The scene's pause menu, if it has one.
  static PauseMenu* of(hh::World& world);
  // Whether the world's play is paused.
  static bool isPaused(hh::World& world);

 private:
  hh::SceneObject* panel_ = nullptr;
  hh::SceneObject* button_ = nullptr;
  bool paused_ = false;
  bool leaving_ = false;
  float timeScale_ = 1;
};

}  // namespace handhold
