// Runs one level of the grip-climbing mode: set-up, the per-physics-step touch loop, the load
// gauge, the win and the fall.
#pragma once

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/routine/routine.h"
#include "engine/ui/ui.h"
#include "grip_play/grip.h"
#include "grip_play/level_data.h"
#include "grip_play/tutorial.h"

namespace handhold {

class GameController1 : public hh::Component {
 public:
  // Set in the scene.
  hh::Ref<hh::Camera> mainCamera;
  hh::Ref<hh::RigidBody> playerCenterRB;
  hh::Ref<hh::RectTransform> finger;
  hh::Ref<hh::Image> fingerImg;
  hh::Ref<hh::SceneObject> heart;
  hh::Ref<hh::Animator> heartAnimator;
  hh::Ref<hh::Image> heartImage;
  hh::Ref<hh::Image> heartOutlineImage;
  hh::Ref<hh::SceneObject> clearEffect;
  hh::Ref<hh::SceneObject> uiSuccess;
  hh::Ref<hh::SceneObject> uiFail;
  hh::Ref<hh::EventTrigger> evTriggerNext;
  hh::Ref<hh::EventTrigger> evTriggerRetry;

  // Filled by the set-up and the play.
  hh::Ref<Tutorial> tutorial;
  hh::Ref<LevelData> levelData;
  std::vector<Grip*> gripList;
  bool isDead = false;
  bool isCleared = false;
  std::vector<float> forceValueLogs = std::vector<float>(20, 0.0f);

  static constexpr float rayLength = 20.0f;
  static constexpr size_t forceWindow = 20;
  static constexpr float pressedAlpha = 0.7058824f;
  static constexpr float releasedAlpha = 0.39215687f;
  static constexpr float cameraMoveSeconds = 0.5f;

  void onStart() override;
  hh::Routine mainLoop();
  float getCurrentForce();
  void gripOnJointBreak();
  void levelClear();
  void levelFail();
  void nextScene(const hh::PointerEventData& evData);
  hh::Routine moveCamera();

  // The grip being dragged, if any (tests, the report).
  Grip* heldGrip() const { return held_; }
  // "LevelData/Lv003", or the level object's name when the scene held its own level.
  const std::string& templateName() const { return templateName_; }
  void addReportFields(hh::ReportFields& fields) const override;

 private:
  Grip* held_ = nullptr;
  std::string templateName_;
};

}  // namespace handhold
