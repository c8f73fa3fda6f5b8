// Runs one level of the grip-climbing mode: set-up, the per-physics-step touch loop, the load
// gauge, the win and the fall.
#pragma once

#include <array>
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

class HeartLook;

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
  // Top speed of a dragged limb, world units per second: a swipe pulls the body no harder
  // than a slow drag does.
  static constexpr float dragSpeed = 2.5f;
  // As the load (this step's sample) rises from easeFrom to holdFrom the limb slows to a stop,
  // and there it waits until the heart has shown red for warnSeconds within the last second;
  // only then does it creep on at strainedDragSpeed, so no pull breaks a grip unannounced.
  static constexpr float easeFrom = 0.3f;
  static constexpr float holdFrom = 0.55f;
  static constexpr float warnSeconds = 0.35f;
  static constexpr float strainedDragSpeed = 0.25f;
  // How many of the latest load samples the limb's speed goes by on fewer than three holds,
  // and the share of the speed left to it there.
  static constexpr int throttleSamples = 10;
  static constexpr float sparseSpeedShare = 0.3f;
  // The held limb's top speed at a load sample, after `redSeconds` of red in the last second.
  static float dragSpeedAt(float load, float redSeconds);
  // After the finger lifts, a limb still on its way finishes it, for at most this long.
  static constexpr float releaseTravelSeconds = 0.5f;
  // The success panel's line on the clear that completes all five levels.
  static constexpr const char* allClearedText = "All five climbed!";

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
  // Per frame: outcome, gauge and band, the held limb, limbs and holds on screen.
  void addTraceFields(hh::ReportFields& fields) const override;
  // The gauge's band as last shown: 0 green, 1 amber, 2 red.
  int band() const { return band_; }
  static const char* limbName(Grip::Position p);

 private:
  // The held limb's offset from the wall point under the finger at the press, so the limb
  // does not jump to the finger on the first drag step; also sets the target to the limb.
  hh::Vec2 grabOffsetAt(const hh::PhysicsWorld& physics, hh::Vec2 at, uint32_t wallMask);
  // Moves the held limb toward its target at no more than dragSpeed; true once it is there.
  bool stepHeldTowardTarget();
  // The release: fixes the held limb to the hold under it or lets it hang. True on the goal.
  bool letGo();

  Grip* held_ = nullptr;
  hh::Vec2 grabOffset_{};
  hh::Vec2 target_{};
  // The finger has lifted and the held limb finishes its way alone.
  bool releasing_ = false;
  float releaseTime_ = 0;
  float gauge_ = 0;
  int band_ = 0;
  // The band of each of the last second's steps: red ones, and where the next one goes.
  std::array<bool, 50> redSteps_{};
  size_t redAt_ = 0;
  int redCount_ = 0;
  std::vector<Block*> holds_;
  std::string templateName_;
  HeartLook* look_ = nullptr;
};

}  // namespace handhold
