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

  // A full-power drag, in pixels; a drag of at most kDeadZone of it is no aim.
  static constexpr float kFullDrag = 300;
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
  // How long a climber that is neither hanging nor dead must lie still before it may try again.
  static constexpr float kRestBeforeRetry = 1;

  // The main camera's vertical field of view for a screen: 70 on screens at least twice as
  // tall as wide (whole-number quotient), else the scene's value.
  static float fieldOfViewFor(int screenWidth, int screenHeight, float sceneValue);

  void onStart() override;
  // "camera": "main" or "fall", whichever camera's object is active (the fall one wins).
  void addReportFields(hh::ReportFields& fields) const override;
  // "camera", "center_screen" and every rock's "screen" through the active camera, and the
  // preview's dots (world [x, y]) while an aim is open.
  void addTraceFields(hh::ReportFields& fields) const override;

  // The camera that draws now: the fall camera once its object is active, else the main one.
  hh::Camera& activeCamera() const;
  // The preview's path, world positions, for a fling from where the climber is now.
  void previewPath(float angle, float strength, std::vector<hh::Vec3>& out) const;
  const std::vector<hh::Vec3>& previewDots() const { return preview_; }
  bool tryAgainShown() const;

 private:
  hh::Routine directionLoop();
  hh::Routine cameraLoop();
  hh::Routine liveCheckLoop();
  hh::Routine retryLoop();
  void showPreview(float angle, float strength);
  void hidePreview();
  bool pressOnButton(hh::Vec2 at) const;

  std::vector<hh::Vec3> preview_;
  bool fallFollowed_ = false;
};

}  // namespace handhold
