// The climber's legs keep to their own sides: over every level's clear route, and while a foot
// is dragged across the body, each knee stays on its side of the pelvis's centre line and the
// left foot left of the right one, while a foot dragged outwards still swings its thigh wide.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "engine/physics/physics.h"
#include "grip_play/support/replay_plan.h"

namespace handhold::test {
namespace {

using P = Grip::Position;

std::vector<Move> route(int level) {
  std::ifstream in(HANDHOLD_ASSET_DIR "/../tools/grip_levels/routes.txt");
  std::vector<Move> moves;
  int n, limb;
  std::string hold;
  while (in >> n >> limb >> hold)
    if (n == level) moves.push_back(Move{static_cast<P>(limb), hold});
  return moves;
}

hh::RagdollJoint* jointOf(PlayHarness& h, const std::string& part) {
  hh::SceneObject* o = h.world().findObject(part);
  return o ? o->getComponent<hh::RagdollJoint>() : nullptr;
}

// Where the legs are, in the pelvis's frame (x to the climber's right, y up): the knees are
// the shins' hinge anchors, the feet their grip points.
struct Legs {
  hh::Vec3 kneeL, kneeR, footL, footR;
};

class LegWatch {
 public:
  explicit LegWatch(PlayHarness& h)
      : pelvis_(h.world().findObject("Pelvis")),
        shinL_(jointOf(h, "Shin.L")),
        shinR_(jointOf(h, "Shin.R")),
        footL_(h.grip(P::LeftFoot)),
        footR_(h.grip(P::RightFoot)) {}
  bool ready() const { return pelvis_ && shinL_ && shinR_ && footL_ && footR_; }
  Legs now() const {
    const hh::Transform& p = pelvis_->transform();
    return {p.inverseTransformPoint(shinL_->transform().transformPoint(shinL_->anchor)),
            p.inverseTransformPoint(shinR_->transform().transformPoint(shinR_->anchor)),
            p.inverseTransformPoint(footL_->transform().position()),
            p.inverseTransformPoint(footR_->transform().position())};
  }
  // The in-plane angle of a thigh from the pelvis's down direction, in degrees, positive
  // towards the body's centre line (so a thigh past the line reads above its hip's offset).
  float inwardDegrees(const hh::Vec3& knee, bool left) const {
    const float hipX = left ? -0.10f : 0.10f, hipY = -0.10f;
    float a = std::atan2(knee.x - hipX, hipY - knee.y) * 57.29578f;
    return left ? a : -a;
  }

 private:
  hh::SceneObject* pelvis_;
  hh::RagdollJoint* shinL_;
  hh::RagdollJoint* shinR_;
  Grip* footL_;
  Grip* footR_;
};

// The narrowest the legs came to crossing while the climber still hung.
struct Closest {
  float kneeGap = 1e9f;  // right knee's x less left knee's: above zero while they keep apart
  float feetGap = 1e9f;  // the same for the feet
  int frames = 0;
  void note(const Legs& l) {
    kneeGap = std::min(kneeGap, l.kneeR.x - l.kneeL.x);
    feetGap = std::min(feetGap, l.footR.x - l.footL.x);
    ++frames;
  }
};

class ClearRouteLegs : public ::testing::TestWithParam<int> {};

TEST_P(ClearRouteLegs, KneesStayOnTheirSidesAndTheFeetApart) {
  Plan plan{GetParam(), route(GetParam())};
  ASSERT_FALSE(plan.moves.empty());
  PlanRunner runner(plan);
  LegWatch watch(runner.harness());
  ASSERT_TRUE(watch.ready());
  Closest c;
  runner.onFrame = [&](PlayHarness& h) {
    if (!h.controller().isDead) c.note(watch.now());
  };
  PlanResult r = runner.run();
  EXPECT_TRUE(r.cleared);
  ASSERT_GT(c.frames, 300);
  EXPECT_GT(c.kneeGap, 0.0f) << "the knees crossed";
  EXPECT_GT(c.feetGap, 0.0f) << "the feet crossed";
}

INSTANTIATE_TEST_SUITE_P(Levels, ClearRouteLegs, ::testing::Values(1, 2, 3, 4, 5),
                         [](const auto& info) { return "Lv00" + std::to_string(info.param); });

// A foot dragged to a point on the far side of the body, or out wide on its own side, from
// the second level's starting holds. Across, the knees keep their order (the leg folds rather
// than its thigh swinging over the other); outwards, the thigh still swings far past its
// resting line, so the legs did not simply lose their reach.
struct SideDrag {
  const char* name;
  P limb;
  float x;  // target: world x from the pelvis, a little above the starting foot
  bool across;
};
void PrintTo(const SideDrag& d, std::ostream* os) { *os << d.name; }

class FootDraggedSideways : public ::testing::TestWithParam<SideDrag> {};

TEST_P(FootDraggedSideways, KneesKeepTheirOrderAndTheThighStillSwingsWide) {
  const SideDrag& d = GetParam();
  PlayHarness h(2);  // the first level's tutorial would refuse the foot
  h.idle(60);
  LegWatch watch(h);
  ASSERT_TRUE(watch.ready());
  const bool left = d.limb == P::LeftFoot;
  Grip* g = h.grip(d.limb);
  ASSERT_NE(g, nullptr);
  hh::Vec3 start = g->transform().position();
  const float pelvisX = h.world().findObject("Pelvis")->transform().position().x;
  hh::Vec2 from = h.screenOf(start);
  hh::Vec2 to = h.screenOf({pelvisX + d.x, start.y + 0.25f, start.z});
  Closest c;
  float mostOutward = 1e9f;
  auto note = [&] {
    if (h.controller().isDead) return;
    Legs l = watch.now();
    c.note(l);
    mostOutward = std::min(mostOutward, watch.inwardDegrees(left ? l.kneeL : l.kneeR, left));
  };
  for (int i = 0; i <= 60; ++i) {
    float t = static_cast<float>(i) / 60.0f;
    h.frameAt(from + (to - from) * (1 - (1 - t) * (1 - t)), true);
    note();
  }
  for (int i = 0; i < 40; ++i) {
    h.frameAt(to, true);
    note();
  }
  h.frameAt(to, false);
  ASSERT_GT(c.frames, 60) << "the climber fell before the drag was under way";
  if (d.across) {
    EXPECT_GT(c.kneeGap, 0.0f) << "the thigh swung over the other and the knees crossed";
  } else {
    EXPECT_LT(mostOutward, -30.0f) << "the thigh no longer swings wide outwards";
  }
}

INSTANTIATE_TEST_SUITE_P(Feet, FootDraggedSideways,
                         ::testing::Values(SideDrag{"LeftAcross", P::LeftFoot, 0.45f, true},
                                           SideDrag{"RightAcross", P::RightFoot, -0.45f, true},
                                           SideDrag{"LeftOut", P::LeftFoot, -1.0f, false},
                                           SideDrag{"RightOut", P::RightFoot, 1.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace handhold::test
