// Runs the jump mode: the slingshot aim, the camera that rises and sinks with the climber, and
// the watch on the playing band that hands over to the fall camera once the climber is dead.
#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/render/camera.h"
#include "engine/routine/routine.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "jump_play/player_controller.h"

namespace handhold {

class GameController : public hh::Component {
 public:
  // Set in the scene.
  hh::Ref<PlayerController> player;
  hh::Ref<hh::Camera> mainCamera;
  hh::Ref<hh::Camera> fallCamera;
  hh::Ref<hh::RectTransform> directionRT;
  hh::Ref<hh::Image> directionImage;
  hh::Ref<hh::SceneObject> bloodCircleTemplate;
  hh::Ref<hh::RectTransform> uiFinger;
  // The aim preview: each child of this rectangle is one dot of the path.
  hh::Ref<hh::RectTransform> previewRT;
  // Shown once a fall has come to rest; a tap reloads the scene.
  hh::Ref<hh::EventTrigger> tryAgainButton;

  // A full-power drag in density-independent units (CSS pixels, dp), so a full pull is the same
  // length under the finger on every screen; a drag of at most kDeadZone of it is no aim.
  static constexpr float kFullDragUnits = 150;
  static constexpr float kDeadZone = 0.1f;
  static constexpr float kMinStrength = 0.3f;
  static constexpr float kTallFieldOfView = 70;
  static constexpr float kCameraBelow = 4;
  static constexpr float kBandHalfWidth = 5;
  static constexpr float kRestSpeed = 0.1f;
  static constexpr hh::Vec3 kFallCameraOffset{0, 6, -3};
  // The preview's dots: one every kPreviewStepsPerDot physics steps, about 0.7 s in all.
  static constexpr int kPreviewStepsPerDot = 3;
  static constexpr int kPreviewDots = 12;
  // "Try again" comes this long after the climber left the band, or after it has lain slow
  // (below kLyingSpeed) at the foot of the wall for kLyingBeforeRetry.
  static constexpr float kRetryAfterFall = 0.6f;
  static constexpr float kLyingSpeed = 1.0f;
  static constexpr float kLyingBeforeRetry = 0.5f;

  // The main camera's vertical field of view for a screen: 70 on screens at least twice as
  // tall as wide (whole-number quotient), else the scene's value.
  static float fieldOfViewFor(int screenWidth, int screenHeight, float sceneValue);
  // A full-power drag in pixels at this density (pixels per unit).
  static float fullDragPixels(float density);

  // The first-run hint, shown until the first fling of the first run.
  static constexpr const char* kHintText = "Pull back and let go";
  static constexpr const char* kHintDoneKey = "JumpHintDone";

  void onStart() override;
  void onDestroy() override;
  // "camera": "main" or "fall", whichever camera's object is active (the fall one wins).
  void addReportFields(hh::ReportFields& fields) const override;
  // "camera", "center_screen" and every rock's "screen" through the active camera, the
  // preview's dots (world [x, y]) while an aim is open and where they are drawn
  // ("preview_screen": [x, y, diameter] in pixels), "height" and "best" in metres.
  void addTraceFields(hh::ReportFields& fields) const override;

  // The camera that draws now: the fall camera once its object is active, else the main one.
  hh::Camera& activeCamera() const;
  // The preview's path, world positions, for a fling from where the climber is now.
  void previewPath(float angle, float strength, std::vector<hh::Vec3>& out) const;
  const std::vector<hh::Vec3>& previewDots() const { return preview_; }
  bool tryAgainShown() const;
  // Metres above the start: the highest the climber has hung this climb, and the best ever.
  float height() const { return height_; }
  float best() const { return best_; }
  // The climber holds the highest rock: the climb is over.
  bool reachedTop() const { return topReached_; }
  int flings() const { return flings_; }
  // Stores the height when it beats the best: at a catch and when the run ends (a fall, the
  // top, leaving, the program's end), never for each rise while hanging: every save is a
  // durable write, flash wear on a phone. A run played for its own sake (Sandbox) keeps nothing.
  void keepBest();
  // The run is over: the top, a fall that offers "Try again", or leaving.
  bool runOver() const { return topReached_ || tryAgainShown() || leaving_; }
  // Shows another world's run instead of this one's (a watched climb): this climber hidden and
  // still, the camera and the height badge the watched run's.
  void spectate(const GameController& watched);

 private:
  hh::Routine directionLoop();
  hh::Routine cameraLoop();
  hh::Routine liveCheckLoop();
  hh::Routine retryLoop();
  hh::Routine heightLoop();
  void buildHud();
  void startOver();
  void showTop();
  void showPreview(float angle, float strength);
  void hidePreview();

  void followWatched();

  std::vector<hh::Vec3> preview_;
  const GameController* watched_ = nullptr;
  float startY_ = 0;
  float height_ = 0;
  float best_ = 0;
  int flings_ = 0;
  bool topReached_ = false;
  bool leaving_ = false;
  bool hanging_ = false;      // on a rock at the last frame: a catch is the change to true
  bool bestUnsaved_ = false;  // best_ is a height of this run not stored yet
  float topTime_ = 0;
  hh::SceneObject* topRock_ = nullptr;
  hh::Text* heightText_ = nullptr;
  hh::Text* fallText_ = nullptr;
  hh::SceneObject* fallBadge_ = nullptr;
  hh::SceneObject* hint_ = nullptr;
  hh::SceneObject* topPanel_ = nullptr;
  hh::Text* topTimeText_ = nullptr;
  hh::Text* topBestText_ = nullptr;
};

}  // namespace handhold
