// What grip play sounds like: an effect at each moment of a pick-up, a release, a creak as the
// heart's band rises, a break that also vibrates, the fall and the win.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/sounds.h"
#include "grip_play/support/grip_fixture.h"
#include "support/game_world.h"

namespace handhold::test {
namespace {

using P = Grip::Position;

// Each test starts with the left hand on H1 and the right on H2, two units apart, with H3 one unit
// above the left hand and the goal one unit above the right.
class GripSoundsTest : public GripFixture {
 protected:
  void SetUp() override {
    hold("H1", {-1, 0, 0}, true);
    hold("H2", {1, 0, 0}, true);
    h3 = &hold("H3", {-1, 1, 0});
    goal = &hold("Goal", {1, 1, 0}, false, true);
    left = &grip(P::LeftHand, {-1, 0, 0});
    right = &grip(P::RightHand, {1, 0, 0});
    centre = left->rb.get();
    gc = &controller();
    steps(5, {0, 0}, false);
  }
  // What played since the last call.
  std::vector<std::string> heard() {
    // The names are copied out before the list is emptied, so a sound is reported once. Vibrations
    // are not touched here and pile up until a test clears them.
    std::vector<std::string> out = sounds.names();
    sounds.played.clear();
    return out;
  }
  // Only the effects of play, not the heart's creaks.
  std::vector<std::string> effects() {
    std::vector<std::string> out;
    // Going through heard() uses up the creaks too: a later heard() cannot find those dropped
    // here.
    for (std::string& s : heard())
      if (s != "creak") out.push_back(s);
    return out;
  }
  void move(Grip* g, hh::Vec3 to) {
    // The press must land on the limb's present position to pick it up, so this works wherever an
    // earlier move left it.
    press(g->rb->position());
    dragTo(to, 5);
    release(to);
    steps(30, screenOf(to), false);
  }

  SoundRecorder sounds;
  Block *h3, *goal;
  Grip *left, *right;
  GameController1* gc;
};

using Heard = std::vector<std::string>;

TEST_F(GripSoundsTest, PickUpReleaseOnAHoldOverNothingThenABreakAndTheFall) {
  EXPECT_EQ(effects(), Heard{}) << "hanging still is quiet";
  // Done by hand rather than with move(), so that the pick-up is heard before the release adds its
  // own sound.
  press(left->rb->position());
  EXPECT_EQ(effects(), Heard{"pick_up"});
  dragTo(h3->transform().position(), 5);
  release(h3->transform().position());
  steps(30, screenOf(h3->transform().position()), false);
  EXPECT_EQ(effects(), Heard{"release_on_hold"});
  move(left, {-2.5f, -2.5f, 0});
  EXPECT_EQ(effects(), Heard({"pick_up", "release_over_nothing"}));
  press({0, -3, 0});  // nothing there
  release({0, -3, 0});
  EXPECT_EQ(effects(), Heard{});
  EXPECT_TRUE(sounds.vibrations.empty());

  right->joint->setBreakForce(1);
  // At 0.02 s a step this is 0.28 s over the limit: creaks at about 0, 0.1 and 0.2 s, and the
  // joint still holds. The next step reaches 0.3 s and breaks it.
  steps(14, {0, 0}, false);
  EXPECT_EQ(heard(), Heard(3, "creak")) << "the breaking cue creaks every 0.1 s";
  EXPECT_EQ(sounds.vibrations.size(), 3u) << "and buzzes with each creak";
  // Without this the cue's three buzzes would be counted with the break's one.
  sounds.vibrations.clear();
  steps(1, {0, 0}, false);
  ASSERT_TRUE(gc->isDead);
  EXPECT_EQ(effects(), Heard({"grip_break", "fall"}));
  EXPECT_EQ(sounds.vibrations.size(), 1u) << "the break vibrates";
  steps(30, {0, 0}, false);
  EXPECT_EQ(effects(), Heard{}) << "once";
}

TEST_F(GripSoundsTest, WithVibrationOffTheBreakSoundsButDoesNotBuzz) {
  TestFilesDirectory files("grip-vibration");  // the setting is stored
  Sounds::setVibrationOn(world, false);
  right->joint->setBreakForce(1);
  // The 14 steps of cue and the breaking step in one go.
  steps(15, {0, 0}, false);
  ASSERT_TRUE(gc->isDead);
  EXPECT_EQ(effects(), Heard({"grip_break", "fall"}));
  EXPECT_TRUE(sounds.vibrations.empty()) << "neither the break nor the cue";
}

TEST_F(GripSoundsTest, TheWinSoundsOnceAfterTheReleaseOnTheGoal) {
  move(right, goal->transform().position());
  ASSERT_TRUE(gc->isCleared);
  EXPECT_EQ(effects(), Heard({"pick_up", "release_on_hold", "win"}));
  EXPECT_TRUE(sounds.vibrations.empty());
}

TEST_F(GripSoundsTest, TheHeartCreaksAsItsBandRises) {
  // Drops whatever set-up played, so the creak below can only come from the band's rise.
  heard();
  loadGauge(*gc, 0.5f);  // red at the next step
  steps(1, {0, 0}, false);
  EXPECT_EQ(gc->band(), 2);
  EXPECT_EQ(heard(), Heard{"creak"});
  steps(1, {0, 0}, false);
  EXPECT_EQ(heard(), Heard{}) << "staying red is silent";
}

}  // namespace
}  // namespace handhold::test
