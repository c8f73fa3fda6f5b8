// The lines of the grip play's parts, each met from just below and just above: the release's
// travel time, the samples the sparse-hold speed goes by, the strain line's length, and where
// the goal marker stands under the top edge. Expected values are numbers.
#include <gtest/gtest.h>

#include "grip_play/goal_marker.h"
#include "grip_play/limb_drag.h"
#include "grip_play/load_gauge.h"
#include "grip_play/strain_line.h"
#include "grip_play/support/grip_fixture.h"

namespace handhold::test {
namespace {

using P = Grip::Position;

class PartLines : public GripFixture {
 protected:
  Grip& limb() {
    if (!limb_) {
      limb_ = &grip(P::LeftHand, {0, 0, 0});
      limb_->rb->setKinematic(true);
      steps(1, {0, 0}, false);
    }
    return *limb_;
  }
  Grip* limb_ = nullptr;
};

// After the finger lifts, a limb still on its way (held back to a crawl by its load) is let go
// in the 51st step counted from the lift's own: 50 steps, a second, on its way and no more.
TEST_F(PartLines, ALiftedLimbFinishesItsWayForOneSecond) {
  struct Case {
    int steps;
    bool letGo;
  } cases[] = {{50, false}, {51, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    LoadGauge gauge(0.02f);
    for (int i = 0; i < 20; ++i) gauge.add(0.54f);  // a crawl: 0.1 a second
    LimbDrag drag(0.02f);
    drag.pick(limb(), {}, nullptr);
    drag.aimAt({100, 0});
    drag.lift();
    bool due = false;
    for (int i = 0; i < c.steps; ++i) due = drag.dueToLetGo(drag.step(gauge, 4, false));
    EXPECT_EQ(due, c.letGo);
  }
}

// On fewer than three holds the speed goes by the highest of the latest 10 samples: a sample
// at the stop (0.55 and over) 10 back still holds the limb, one 11 back no longer does.
TEST_F(PartLines, TheSparseSpeedGoesByTheLatestTenSamples) {
  struct Case {
    int highBack;  // how many samples back the high one is
    float moved;   // in the first step: 10 per second squared from rest, 0.2 * 0.02
  } cases[] = {{10, 0.0f}, {11, 0.004f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.highBack);
    LoadGauge gauge(0.02f);
    for (int i = 20; i >= 1; --i) gauge.add(i == c.highBack ? 0.9f : 0.0f);
    LimbDrag drag(0.02f);
    Grip& g = limb();
    const float before = g.rb->position().x;
    drag.pick(g, {}, nullptr);
    drag.aimAt({before + 1, g.rb->position().y});
    drag.step(gauge, 2, false);
    EXPECT_NEAR(g.rb->position().x - before, c.moved, 1e-6f);
  }
}

// The strain line shows while the limb lags more than 0.12 behind its target.
TEST_F(PartLines, TheStrainLineShowsPastATwelfthOfAUnit) {
  struct Case {
    float gap;
    bool shows;
  } cases[] = {{0.1194f, false}, {0.1206f, true}};
  hh::SceneObject& line = world.createObject("StrainLine");
  StrainLine strain;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap);
    const hh::Vec3 at{1, 2, 0};
    strain.show(line, &at, {1 + c.gap, 2}, {1, 0, 0, 1});
    EXPECT_EQ(line.activeSelf(), c.shows);
  }
  strain.show(line, nullptr, {5, 5}, {1, 0, 0, 1});
  EXPECT_FALSE(line.activeSelf()) << "no dragged limb, no line";
}

// The marker shows while the flag's top is above the screen, 60 px under the top edge and 90
// px beside the goal toward the middle, never nearer a side than 60 px.
TEST_F(PartLines, TheGoalMarkerStandsUnderTheTopEdgeBesideTheGoal) {
  hh::SceneObject& canvas = world.createObject("Canvas");
  canvas.addComponent<hh::Canvas>();
  hh::SceneObject& arrow = world.createObject("GoalMarker");
  arrow.transform().setParent(&canvas.transform(), false);
  hh::RectTransform& marker = arrow.addComponent<hh::Image>().rectTransform();
  Block& goal = hold("Goal", {0, 0, 0}, false, true);
  std::vector<Block*> holds{&goal};
  struct Case {
    hh::Vec3 goalAt;
    bool shows;
    float x, y;  // where it stands while shown
  } cases[] = {
      {{0, 0, 0}, false, 0, 0},               // the flag on screen
      {{-1, 6.6f, 0}, true, 266.469f, 1020},  // above, left of the middle: to its right
      {{2, 6.6f, 0}, true, 367.061f, 1020},   // above, right of it: to its left
      {{-4, 6.6f, 0}, true, 60, 1020},        // far left: kept 60 px from the side
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.goalAt.x << ", " << c.goalAt.y);
    goal.transform().setPosition(c.goalAt);
    const bool shown = GoalMarker::show(marker, holds, *camera, 540, 1080);
    EXPECT_EQ(shown, c.shows);
    EXPECT_EQ(arrow.activeSelf(), c.shows);
    if (!c.shows) continue;
    EXPECT_NEAR(marker.position().x, c.x, 0.01f);
    EXPECT_FLOAT_EQ(marker.position().y, c.y);
  }
}

}  // namespace
}  // namespace handhold::test
