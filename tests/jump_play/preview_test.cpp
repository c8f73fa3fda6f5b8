// The aim preview, the rocks' layout and the camera at the wall's foot, in the real jump scene run
// in-process: the dots follow the climber's real path closely, every rock above the start can be
// reached from a rock below it, and a climber lying at the foot of the wall stays on screen and is
// offered a way on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/assets/loader.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/ui.h"
#include "game_registry.h"
#include "jump_play/fling_preview.h"
#include "jump_play/game_controller.h"
#include "jump_play/player_controller.h"
#include "jump_play/rock.h"
#include "jump_play/support/jump_scene.h"
#include "support/pointer_feed.h"

namespace handhold {
namespace {

// The real scene, and its rocks by name.
class JumpScene : public test::JumpScene {
 public:
  hh::SceneObject* rock(const std::string& name) const {
    for (Rock* r : world.findAll<Rock>())
      if (r->object().name() == name) return &r->object();
    return nullptr;
  }

  // Moves the hanging climber, as it stands at the start, onto the top of another rock.
  void hangFrom(const std::string& name) {
    hh::SceneObject* to = rock(name);
    ASSERT_NE(to, nullptr) << name;
    hh::SceneObject* from = player->caughtRock() ? player->caughtRock() : rock("Rock0");
    ASSERT_NE(from, nullptr);
    const auto top = [](hh::SceneObject& r) {
      const hh::Vec3 size = r.getComponent<hh::BoxCollider>()->size();
      return r.transform().position() + hh::Vec3{0, size.y / 2, 0};
    };
    hh::Vec3 shift = top(*to) - top(*from);
    shift.z = 0;
    for (hh::RigidBody* b : player->bodies()) b->setPosition(b->position() + shift);
  }
};

// The angles (degrees from straight up, counter-clockwise) and strengths of the table.
constexpr float kAngles[] = {-60, -30, 0, 30, 60};
constexpr float kStrengths[] = {0.37f, 0.65f, 1.0f};
constexpr int kCompareSteps = 25;  // 0.5 s
constexpr float kPreviewTolerance = 0.4f;

TEST(FlingPreview, StaysWithinToleranceOfTheRealPathOverTheFirstHalfSecond) {
  float worst = 0;
  std::string table = "angle  strength  worst distance (units)\n";
  for (float angle : kAngles) {
    for (float strength : kStrengths) {
      SCOPED_TRACE("angle " + std::to_string(angle) + ", strength " + std::to_string(strength));
      JumpScene s;
      // No rocks: a catch would end the flight the preview shows.
      for (Rock* r : s.world.findAll<Rock>()) r->object().setActive(false);
      s.steps(60);  // hanging still
      std::vector<hh::Vec3> dots;
      // One dot per physics step, to compare with every step of the real flight.
      FlingPreview::path(FlingPreview::measure(*s.player), angle, strength, {0, -9.81f, 0},
                         s.world.time().fixedDeltaTime, 1, kCompareSteps, dots);
      ASSERT_EQ(dots.size(), size_t(kCompareSteps));
      s.player->jump(angle, strength);
      float far = 0;
      int caughtAt = -1;
      for (int i = 0; i < kCompareSteps; ++i) {
        s.steps(1);
        const hh::Vec3 c = s.player->getPosition();
        if (caughtAt < 0 && s.player->state() == PlayerController::State::Hanging) caughtAt = i;
        far = std::max(far, std::hypot(c.x - dots[i].x, c.y - dots[i].y));
      }
      EXPECT_EQ(caughtAt, -1) << "nothing caught it within the half second";
      // The fling went somewhere: a path that stayed put would match a preview that did too.
      EXPECT_GT(hh::distance(dots.back(), dots.front()), 0.5f);
      EXPECT_LE(far, kPreviewTolerance);
      worst = std::max(worst, far);
      char row[64];
      std::snprintf(row, sizeof row, "%5.0f  %8.2f  %.3f\n", angle, strength, far);
      table += row;
    }
  }
  std::printf("%sworst: %.3f\n", table.c_str(), worst);
}

TEST(FlingPreview, TheControllerShowsWhatTheJumpWillDo) {
  JumpScene s;
  s.steps(60);
  std::vector<hh::Vec3> fromController, direct;
  s.game->previewPath(-26, 0.9f, fromController);
  FlingPreview::path(FlingPreview::measure(*s.player), -26, 0.9f, {0, -9.81f, 0}, 0.02f,
                     GameController::kPreviewStepsPerDot, GameController::kPreviewDots, direct);
  ASSERT_EQ(fromController.size(), size_t(GameController::kPreviewDots));
  // About 0.7 s of flight.
  EXPECT_NEAR(GameController::kPreviewDots * GameController::kPreviewStepsPerDot * 0.02f, 0.7f,
              0.05f);
  for (size_t i = 0; i < direct.size(); ++i)
    EXPECT_LT(hh::distance(fromController[i], direct[i]), 1e-5f);
  // Thrown up and to the right (a negative angle turns the up vector clockwise).
  EXPECT_GT(fromController.back().x, s.player->getPosition().x + 1);
  EXPECT_GT(fromController.back().y, s.player->getPosition().y + 1);
}

// Every rock above the start is crossed by the preview's path of a fling within the power range
// from a rock below it, with the climber hanging from that rock as it hangs from the start rock.
TEST(RockLayout, EveryRockAboveTheStartCanBeReachedFromARockBelowIt) {
  JumpScene s;
  s.steps(60);
  const FlingPreview::Body hanging = FlingPreview::measure(*s.player);
  hh::SceneObject* startRock = s.rock("Rock0");
  ASSERT_NE(startRock, nullptr);
  const auto top = [](const hh::SceneObject& r) {
    return r.transform().position() +
           hh::Vec3{0, r.getComponent<hh::BoxCollider>()->size().y / 2, 0};
  };
  // Where the centre hangs from a rock's top.
  const hh::Vec3 below = hanging.center - top(*startRock);
  const auto inside = [](const hh::SceneObject& r, hh::Vec3 p) {
    const hh::Vec3 c = r.transform().position(), size = r.getComponent<hh::BoxCollider>()->size();
    return std::abs(p.x - c.x) < size.x / 2 && std::abs(p.y - c.y) < size.y / 2;
  };
  // The weakest fling an aim gives: just past the dead zone (a tenth of a full pull), from a
  // strength of 0.3 at none: 0.3 + 0.7 x 0.1.
  const float minStrength = 0.37f;
  int above = 0;
  for (Rock* target : s.world.findAll<Rock>()) {
    const hh::SceneObject& to = target->object();
    if (to.transform().position().y <= startRock->transform().position().y) continue;
    ++above;
    SCOPED_TRACE(to.name());
    std::string from;
    for (Rock* r : s.world.findAll<Rock>()) {
      if (r->transform().position().y >= to.transform().position().y || !from.empty()) continue;
      FlingPreview::Body b = hanging;
      b.center = top(r->object()) + below;
      for (float strength = minStrength; strength <= 1.0f && from.empty(); strength += 0.05f) {
        for (float angle = -88; angle <= 88 && from.empty(); angle += 2) {
          std::vector<hh::Vec3> path;
          FlingPreview::path(b, angle, strength, {0, -9.81f, 0}, 0.02f, 1, 36, path);
          for (const hh::Vec3& p : path)
            if (inside(to, p)) from = r->object().name();
        }
      }
    }
    EXPECT_FALSE(from.empty()) << "no rock below reaches it";
  }
  EXPECT_GE(above, 10);
}

// Let go without a throw (strength 0) and with the rocks taken away, the climber drops to the foot
// of the wall, alive: the follow camera keeps its centre on screen all the way down and while it
// lies there, and "Try again" shows once it has lain slow (under 1 unit a second) for half a
// second, not before.
TEST(WallFoot, AClimberLyingThereStaysOnScreenAndIsOfferedAWayOn) {
  JumpScene s;
  s.steps(30);
  for (Rock* r : s.world.findAll<Rock>()) r->object().setActive(false);
  s.player->jump(0, 0);
  int offScreen = 0, stillFrames = 0, shownAfter = -1;
  for (int frame = 0; frame < 600 && shownAfter < 0; ++frame) {
    s.steps(1);
    const hh::Vec3 c = s.game->activeCamera().worldToScreenPoint(s.player->getPosition());
    if (c.x < 0 || c.x > 540 || c.y < 0 || c.y > 1080 || c.z <= 0) ++offScreen;
    const hh::Vec3 v = s.player->getCenterRB()->velocity();
    const bool slow = std::hypot(v.x, v.y) < 1.0f;
    stillFrames = slow ? stillFrames + 1 : 0;
    if (s.game->tryAgainShown()) {
      shownAfter = frame;
      // Half a second at 50 frames a second, give or take the frame it was read in.
      EXPECT_GE(stillFrames, 24) << "offered only after lying slow";
      EXPECT_LE(stillFrames, 27) << "and at once then";
    }
  }
  EXPECT_EQ(offScreen, 0);
  EXPECT_GE(shownAfter, 0) << "Try again shows";
  EXPECT_NE(s.player->state(), PlayerController::State::Dead) << "inside the band nothing kills it";
  EXPECT_NE(s.player->state(), PlayerController::State::Hanging);
  EXPECT_LT(s.player->getPosition().y, -6) << "at the foot of the wall";
  EXPECT_TRUE(s.game->mainCamera->object().activeSelf());
}

}  // namespace
}  // namespace handhold
