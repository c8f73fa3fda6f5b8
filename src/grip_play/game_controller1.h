// Runs one level of the grip-climbing mode: set-up, the per-physics-step touch loop and the
// break rule after each step, the win and the fall. Each concern is a part of its own: the load
// gauge, the break rule, the breaking cue, the drag, the camera glide, the tutorial's coupling,
// the strain line, the goal marker and the trace.
#pragma once

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/routine/routine.h"
#include "engine/ui/ui.h"
#include "grip_play/break_rule.h"
#include "grip_play/breaking_cue.h"
#include "grip_play/camera_glide.h"
#include "grip_play/cursor.h"
#include "grip_play/grip.h"
#include "grip_play/level_data.h"
#include "grip_play/limb_drag.h"
#include "grip_play/load_gauge.h"
#include "grip_play/strain_line.h"
#include "grip_play/touch_rays.h"
#include "grip_play/tutorial.h"
#include "grip_play/tutorial_coupling.h"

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
  // The strain line's bar (StrainLine). Optional.
  hh::Ref<hh::SceneObject> strainLine;
  // The arrow at the top edge toward a goal above the screen (GoalMarker). Optional.
  hh::Ref<hh::RectTransform> goalMarker;

  // Filled by the set-up and the play.
  hh::Ref<Tutorial> tutorial;
  hh::Ref<LevelData> levelData;
  std::vector<Grip*> gripList;
  bool isDead = false;
  bool isCleared = false;
  // The window of joint-load samples (LoadGauge), made for the world's physics step at start.
  LoadGauge forceValueLogs{0.02f};

  static constexpr float rayLength = TouchRays::kLength;  // world units, both touch rays

  void onStart() override;
  hh::Routine mainLoop();
  float getCurrentForce();
  void gripOnJointBreak();
  void levelClear();
  void levelFail();
  void nextScene(const hh::PointerEventData& evData);
  hh::Routine moveCamera();

  // The grip being dragged, if any (tests, the report).
  Grip* heldGrip() const { return drag_.held(); }
  // "LevelData/Lv003", or the level object's name when the scene held its own level.
  const std::string& templateName() const { return templateName_; }
  void addReportFields(hh::ReportFields& fields) const override;
  void addTraceFields(hh::ReportFields& fields) const override;
  // The gauge's band as last shown: 0 green, 1 amber, 2 red.
  int band() const { return forceValueLogs.band(); }
  // Whether the breaking cue shows.
  bool breaking() const { return cue_.showing(); }

 private:
  // After each physics step, for the whole level, won or not: which grips break (BreakRule).
  hh::Routine judgeGrips();
  // A fall: the climber drops, the failure panel shows unless the level is won. gripBroke:
  // a break caused it (a dead end breaks nothing).
  void fall(bool gripBroke);
  hh::Routine hideHeartNextFrame();
  // The steps of one pass of the main loop, in order.
  void showGauge();
  // The heart's colour, beat and shape of a band (0 green, 1 amber, 2 red).
  void showBand(int band);
  // A press picks up the limb under it (a tutorial refuses all but its step's); true when a
  // limb still on its way, let go by the new press, lands on the goal.
  bool pickOnPress();
  Grip* limbUnder(hh::Vec2 at) const;
  // The held limb follows the finger, finishes its way after the finger lifts and is let go;
  // true when it lands on the goal.
  bool dragHeld();
  TouchRays touch() const;
  // The holds' held look (hold_look.h), and the blink of the breaking cue over it.
  void showHeldHolds();
  void showMarks();
  // The held limb's offset from the wall point under the finger at the press.
  hh::Vec2 grabOffsetAt(const Grip& g, hh::Vec2 at) const;
  // The release: fixes the held limb to the hold under it or lets it hang. True on the goal.
  bool letGo();
  int fixedLimbs() const;
  double stepClock() const { return CameraGlide::stepClock(world().time()); }

  LimbDrag drag_{0.02f};
  BreakRule breakRule_{0.02f};
  BreakingCue cue_;
  CameraGlide glide_;
  Cursor cursor_;
  bool glideStarted_ = false;
  TutorialCoupling tutorialCoupling_;
  StrainLine strain_;
  float gauge_ = 0;
  hh::Color bandColor_{};
  std::vector<Block*> holds_;
  std::string templateName_;
  HeartLook* look_ = nullptr;
};

}  // namespace handhold
