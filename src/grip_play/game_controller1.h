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
#include "grip_play/constants.h"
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
  // A thin bar drawn from a dragged limb to where the finger wants it, in the heart's colour,
  // while the limb lags well behind: what stops it shows on the screen. Optional.
  hh::Ref<hh::SceneObject> strainLine;
  // Shown at the top edge, under the goal, while the goal's flag is above the screen. Optional.
  hh::Ref<hh::RectTransform> goalMarker;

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
  static constexpr float releaseTravelSeconds = 1.0f;
  // The success panel's line on the clear that completes all five levels.
  static constexpr const char* allClearedText = "All five climbed!";
  // How fast a dragged limb may gain or lose speed, world units per second squared: a
  // kinematic limb that goes from rest to full speed in one step, or stops dead from it, slams
  // the climber's chain into its grips.
  static constexpr float dragAccel = 10.0f;
  // A grip breaks only once the heart has shown red this long within the last second: a
  // shorter spike, however far past the limit, never breaks one.
  static constexpr float breakWarnSeconds = 0.3f;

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
  hh::Vec2 grabOffsetAt(hh::Vec2 at);
  // The steps of one pass of the main loop, in order.
  // Sets the heart's band, beat and colour from this step's load.
  void showGauge();
  // The touch cursor follows the pointer, more opaque while pressed.
  void showCursor();
  // A press picks up the limb under it (a tutorial refuses all but its step's); true when a
  // limb still on its way, let go by the new press, lands on the goal.
  bool pickOnPress();
  Grip* limbUnder(hh::Vec2 at) const;
  // The held limb follows the finger, finishes its way after the finger lifts and is let go;
  // true when it lands on the goal.
  bool dragHeld();
  // Each hold looks held exactly while a limb is fixed to it or the dragged limb would catch
  // it: the bookkeeping of the hold rules leaves a hold a limb has left looking held.
  void showHeldHolds();
  bool looksHeld(const Block& b) const;
  // The strain line from the dragged limb to its target, shown while the limb lags more than
  // strainLineFrom behind.
  void showStrainLine();
  static constexpr float strainLineFrom = 0.12f;
  void showGoalMarker();
  // The flag's top above the goal hold, world units; the marker's place below the top edge and
  // beside the goal, pixels.
  static constexpr float goalFlagHeight = 0.9f;
  static constexpr float goalMarkerBelowTop = 60.0f;
  static constexpr float goalMarkerAside = 90.0f;
  // Lets the engine break a grip past its limits only once the heart has warned.
  void allowBreaks(bool allowed);
  // Moves the held limb toward its target at no more than dragSpeed; true once it is there.
  bool stepHeldTowardTarget();
  // After a tutorial step's limb is let go: on bare wall the step shows again; on a hold the
  // tutorial moves on, and ends after its last step.
  void endTutorialStep(bool onAHold);
  // The release: fixes the held limb to the hold under it or lets it hang. True on the goal.
  bool letGo();

  Grip* held_ = nullptr;
  uint32_t playerMask_ = 0;
  uint32_t wallMask_ = 0;
  hh::Vec2 grabOffset_{};
  hh::Vec2 target_{};
  float heldSpeed_ = 0;
  hh::Color bandColor_ = Constants::heartColor1;
  std::shared_ptr<hh::Material> strainMat_;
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
