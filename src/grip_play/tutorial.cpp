#include "grip_play/tutorial.h"

#include <algorithm>

#include "easing/simple_easing.h"
#include "engine/assets/registry.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"

namespace handhold {

// Both members are mandatory, so the struct's LeftHand default never stands in for a missing
// position. fail must not return, as the next line dereferences the result.
void readField(const hh::FieldReader& r, Tutorial::TutorialData& v) {
  auto pos = r.member("position");
  if (!pos) r.fail("a tutorial step needs a \"position\"");
  hh::readField(*pos, v.position);
  auto blk = r.member("block");
  if (!blk) r.fail("a tutorial step needs a \"block\"");
  hh::readField(*blk, v.block);
}

void Tutorial::startTutorial(const std::vector<Grip*>& gripList) {
  // Every step must name a hold and a limb the level has, or its hint would point at nothing.
  if (positions.empty()) throw hh::AssetError("tutorial '" + object().name() + "': no steps");
  for (size_t i = 0; i < positions.size(); ++i) {
    const std::string step = "tutorial '" + object().name() + "' step " + std::to_string(i);
    if (!positions[i].block) throw hh::AssetError(step + ": no block");
    bool found = false;
    for (Grip* g : gripList) found = found || g->position == positions[i].position;
    if (!found)
      throw hh::AssetError(step + ": the level has no grip point at position " +
                           std::to_string(static_cast<int>(positions[i].position)));
  }
  // Past its last step there is nothing to show (a pick after the end, before the controller
  // let the tutorial go).
  if (isEnd) return;
  tutorialCanvas->setEnabled(true);
  stepRoutine = startRoutine(showTutorial(idx, gripList));
}

void Tutorial::stopTutorial() {
  tutorialCanvas->setEnabled(false);
  if (stepRoutine) {
    stepRoutine.stop();
    stepRoutine = hh::RoutineHandle();
  }
  // A quick second pick can come before the next step shows: it never counts past the last.
  const int steps = static_cast<int>(positions.size());
  idx = std::min(idx + 1, steps);
  if (idx == steps) isEnd = true;
}

void Tutorial::repeatStep() {
  if (idx == 0) return;
  idx -= 1;
  isEnd = false;
}

// gripList is taken by value because the coroutine outlives the call that starts it; a reference
// could dangle after the first co_await.
hh::Routine Tutorial::showTutorial(int stepIdx, std::vector<Grip*> gripList) {
  const TutorialData step = positions.at(static_cast<size_t>(stepIdx));
  Grip* target = nullptr;
  for (Grip* g : gripList)
    if (g->position == step.position) {
      target = g;
      break;
    }
  grip = target;
  if (hintText && static_cast<size_t>(stepIdx) < hints.size())
    hintText->setText(hints[static_cast<size_t>(stepIdx)]);
  bool foot =
      step.position == Grip::Position::LeftFoot || step.position == Grip::Position::RightFoot;
  hh::Vec3 point = foot ? target->transform().child(0)->position() : target->transform().position();

  const hh::Vec3 goal = step.block->transform().position();
  hh::RectTransform& fingerRT = finger->rectTransform();
  // Projected anew every frame, so a rotation or resize mid-step moves the marker and the mask
  // with the screen.
  auto place = [&](float v) {
    hh::Camera* cam = hh::Camera::main(world());
    hh::Vec3 c = cam->worldToScreenPoint(point);
    hh::Vec3 t = cam->worldToScreenPoint(goal);
    float screenHeight = static_cast<float>(world().screen().height);
    // The shader measures y from the top, the projection from the bottom: on a 2000-pixel screen,
    // 500 becomes 1500. The finger keeps the unflipped y.
    maskImage->material()->setVector("_CircleCenter", hh::Vec4{c.x, screenHeight - c.y, 0, 0});
    fingerRT.setPosition(hh::lerpClamped(hh::Vec3{c.x, c.y, 0}, hh::Vec3{t.x, t.y, 0}, v));
  };
  place(0);

  for (;;) {
    // The fade below ends at alpha 0, so each round must make the finger opaque again. A round
    // lasts 1.5 + 0.3 + 0.2 = 2 seconds.
    finger->setColor(hh::Color{1, 1, 1, 1});
    co_await SimpleEasing::WaitForEasing(place, glideSeconds, SimpleEasing::QuadOut, false);
    co_await SimpleEasing::WaitForEasing(
        [&](float v) {
          place(1);
          hh::Color col = finger->color();
          col.a = 1 - v;
          finger->setColor(col);
        },
        fadeSeconds, SimpleEasing::QuadOut, false);
    co_await hh::Seconds{pauseSeconds};
  }
}

}  // namespace handhold
