/*
 * Plays the jump mode's controller frame by frame in a small built world, with scripted finger
 * positions, and reads back the jump, the arrow, the cameras and the climber's state. A drag
 * passes through the controller's aim to the player, whose recorded calls give the angle and
 * strength asked for, while the body's velocity shows the push that came of it. The later tests
 * place the climber's body by hand, in or out of the band, and set its speed to drive the boundary
 * watch, the fall camera and the try-again offer. The fixture's tests build the controller first,
 * and those that touch the screen run a frame with the finger up before the first press.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "jump_fixture.h"

namespace handhold::test {
namespace {

using hh::Vec2;
using hh::Vec3;

// ---- the field of view ---------------------------------------------------------------------

TEST(FieldOfView, OnlyScreensAtLeastTwiceAsTallAsWideInWholeNumbersGet70) {
  // The wanted value is either 70 or the 60 passed in as the scene's own. 1000 x 3500 divides to
  // 3, so the rule is a quotient of two or more, not exactly two.
  struct Case {
    int width, height;
    float want;
  } cases[] = {
      {1080, 2160, 70},  // quotient 2
      {1080, 1920, 60},  // quotient 1: the scene's value stays
      {1080, 2159, 60},  // 1.999 drops to 1
      {540, 1080, 70},  {1000, 3500, 70}, {1080, 1080, 60}, {1920, 1080, 60},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GameController::fieldOfViewFor(c.width, c.height, 60), c.want)
        << c.width << "x" << c.height;
}

class ControllerTest : public JumpWorld {};

TEST_F(ControllerTest, TheSceneStartSetsTheMainCamerasFieldOfViewFromTheScreen) {
  for (auto [w, h, want] : {std::tuple{1080, 2160, 70.0f}, {1080, 1920, 60.0f}}) {
    // A new world for each size: the value is set as the scene starts, so the screen size has to
    // be in place before the first frame.
    hh::World fresh;
    fresh.screen() = {w, h};
    fresh.addSystem(std::make_unique<hh::PhysicsWorld>());
    auto& cam = fresh.createObject("Camera").addComponent<hh::Camera>();
    cam.fieldOfView = 60;
    auto& climber = fresh.createObject("Climber");
    auto& c = climber.addComponent<hh::RigidBody>();
    c.setUseGravity(false);
    auto& pc = climber.addComponent<PlayerController>();
    // One body serves as centre and both hands, and below one camera and one rect fill several
    // references too, since the test reads nothing but the field of view.
    pc.centerRB = pc.rightHandRB = pc.leftHandRB = &c;
    auto& gc = fresh.createObject("GC").addComponent<GameController>();
    gc.player = &pc;
    gc.mainCamera = gc.fallCamera = &cam;
    auto& rt = fresh.createObject("RT").addComponent<hh::RectTransform>();
    gc.directionRT = gc.uiFinger = &rt;
    gc.directionImage = &rt.object().addComponent<hh::Image>();
    fresh.frame(1.0f / 60);
    EXPECT_EQ(cam.fieldOfView, want) << w << "x" << h;
  }
}

// ---- the aim ---------------------------------------------------------------------------------

struct Drag {
  const char* name;
  Vec2 delta;  // pixels, end minus start
  bool jumps;
  // Counted counterclockwise from straight up. The values equal the drag's own atan2 in degrees
  // plus 90, so they run from -90 to 270: a drag to the left gives 180 + 90 = 270, one down and
  // left gives -126.87 + 90 = -36.87.
  float angle;  // degrees, when it jumps
  // The drag's share of a full 150 pixel pull, capped at 1. It fills the arrow as it is, but is
  // mapped to 0.3 to 1 for the jump's strength.
  float power;
  Vec3 direction;  // of the jump
};

// GoogleTest finds this by argument lookup and shows the case's name in a failure instead of the
// struct's raw bytes.
void PrintTo(const Drag& d, std::ostream* os) {
  *os << d.name;
}

class AimTest : public JumpWorld, public ::testing::WithParamInterface<Drag> {};

TEST_P(AimTest, ADragAimsOppositeItselfAndItsLengthSetsTheStrength) {
  const Drag& d = GetParam();
  makeController();
  frame({}, false);
  const Vec2 start{270, 700};
  // Taken before the drag, because the jump sets the climber moving and the arrow is checked
  // against the place it had at the press.
  const Vec3 climberOnScreen = mainCamera->worldToScreenPoint(center->position());
  drag(start, start + d.delta);

  ASSERT_EQ(player->calls.size(), d.jumps ? 1u : 0u);
  if (d.jumps) {
    // The weakest jump still has 0.3 of the force. A 100 pixel drag has power 2/3 and so strength
    // 0.3 + 0.4667 = 0.7667.
    const float strength = 0.3f + 0.7f * d.power;
    EXPECT_NEAR(player->calls[0].angle, d.angle, 1e-3f);
    EXPECT_NEAR(player->calls[0].strength, strength, 1e-5f);
    EXPECT_NEAR(directionImage->fillAmount(), d.power, 1e-5f);
    // The rotation reads back between 0 and 360, while the recorded angle may be negative: -36.87
    // is expected here as 323.13.
    EXPECT_NEAR(directionRT->eulerAngles().z, std::fmod(d.angle + 360, 360.0f), 1e-2f);
    EXPECT_FALSE(directionRT->object().activeSelf()) << "the arrow goes at the jump";
    EXPECT_FALSE(uiFinger->object().activeSelf());
    // The impulse, read before any physics step: along -drag, 50 x strength over the mass.
    const Vec3 v = center->velocity();
    EXPECT_NEAR(v.x, d.direction.x * 50 * strength / kCenterMass, 1e-3f);
    EXPECT_NEAR(v.y, d.direction.y * 50 * strength / kCenterMass, 1e-3f);
  } else {
    // A drag too short to aim leaves the arrow empty and unturned, and letting go neither jumps
    // nor closes the aim.
    EXPECT_EQ(directionImage->fillAmount(), 0);
    EXPECT_NEAR(directionRT->eulerAngles().z, 0, 1e-4f);
    EXPECT_TRUE(directionRT->object().activeSelf()) << "the aim stays open";
    EXPECT_TRUE(uiFinger->object().activeSelf());
    EXPECT_EQ(center->velocity(), Vec3{});
  }
  // The arrow sits where the climber was at the press; the marker where the finger is.
  EXPECT_NEAR(directionRT->position().x, climberOnScreen.x, 0.01f);
  EXPECT_NEAR(directionRT->position().y, climberOnScreen.y, 0.01f);
  EXPECT_NEAR(uiFinger->position().x, start.x + d.delta.x, 0.01f);
  EXPECT_NEAR(uiFinger->position().y, start.y + d.delta.y, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Drags, AimTest,
    ::testing::Values(
        Drag{"Down", {0, -100}, true, 0, 2.0f / 3, {0, 1, 0}},
        Drag{"Right", {75, 0}, true, 90, 0.5f, {-1, 0, 0}},
        Drag{"Left", {-75, 0}, true, 270, 0.5f, {1, 0, 0}},
        Drag{"UpRight", {60, 80}, true, 143.130102f, 100.0f / 150, {-0.6f, -0.8f, 0}},
        Drag{"DownLeft", {-60, -80}, true, -36.869898f, 100.0f / 150, {0.6f, 0.8f, 0}},
        Drag{"FifteenPixels", {0, -15}, false, 0, 0, {}},
        Drag{"UnderFifteen", {10, -10}, false, 0, 0, {}},
        Drag{"Sixteen", {0, -16}, true, 0, 16.0f / 150, {0, 1, 0}},
        Drag{"OneHundredFifty", {0, -150}, true, 0, 1, {0, 1, 0}},
        Drag{"TwoHundredTwentyFive", {-135, -180}, true, -36.869898f, 1, {0.6f, 0.8f, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControllerTest, ATapOpensAnAimThatALaterDragFromTheTapsPointCompletes) {
  makeController();
  frame({}, false);
  const Vec2 tap{300, 500};
  frame(tap, true);
  frame(tap, false);
  idle(10);
  EXPECT_TRUE(player->calls.empty());
  EXPECT_TRUE(directionRT->object().activeSelf());
  EXPECT_TRUE(uiFinger->object().activeSelf());

  // The next press is measured from the tap, not from where it lands.
  frame({300, 490}, true);
  EXPECT_EQ(directionImage->fillAmount(), 0) << "within 15 pixels of the tap: no aim yet";
  frame({300, 425}, true);
  // 75 of 150 pixels from the tap at y 500. Measured from where this press landed, at 490, it
  // would be 65 pixels and 0.433.
  EXPECT_NEAR(directionImage->fillAmount(), 0.5f, 1e-5f);
  // Only 5 pixels from the tap: an aim already drawn is cleared again, so releasing here would not
  // jump.
  frame({300, 495}, true);
  EXPECT_EQ(directionImage->fillAmount(), 0) << "back inside the dead zone";
  EXPECT_NEAR(directionRT->eulerAngles().z, 0, 1e-4f);
  frame({300, 425}, true);
  frame({300, 425}, false);
  ASSERT_EQ(player->calls.size(), 1u);
  EXPECT_NEAR(player->calls[0].angle, 0, 1e-4f);
  EXPECT_NEAR(player->calls[0].strength, 0.3f + 0.7f * 0.5f, 1e-5f);

  // Idle again: a new press starts a new aim from its own point.
  frame({100, 100}, true);
  frame({100, 200}, true);
  frame({100, 200}, false);
  ASSERT_EQ(player->calls.size(), 2u);
  EXPECT_NEAR(player->calls[1].angle, 180, 1e-4f) << "measured from (100, 100), not from the tap";
  EXPECT_NEAR(player->calls[1].strength, 0.3f + 0.7f * 100 / 150, 1e-5f);
}

TEST_F(ControllerTest, TheArrowStaysWhereTheClimberWasAtThePress) {
  makeController();
  frame({}, false);
  const Vec3 atPress = mainCamera->worldToScreenPoint(center->position());
  frame({270, 600}, true);
  // Moved while the finger is down. The main camera follows in height but not sideways, so the
  // step in x is what would give away an arrow that tracked the climber.
  center->setPosition(center->position() + Vec3{1, 1, 0});
  frame({270, 500}, true);
  frame({270, 400}, true);
  EXPECT_NEAR(directionRT->position().x, atPress.x, 0.01f);
  EXPECT_NEAR(directionRT->position().y, atPress.y, 0.01f);
}

// ---- the camera --------------------------------------------------------------------------------

TEST_F(ControllerTest, TheMainCameraKeepsFourUnitsBelowTheClimberAndItsOwnXAndZ) {
  makeController();
  // This x and z differ from the climber's 1 and -0.5, so an axis copied from the climber would
  // show. The height is overwritten within one frame, with no easing: 2 gives -2, 7.5 gives 3.5.
  mainCamera->transform().setPosition({0.5f, 0, -15});
  for (float y : {2.0f, 7.5f, -3.0f}) {
    center->setPosition({1, y, -0.5f});
    frame({}, false);
    const Vec3 p = mainCamera->transform().position();
    EXPECT_FLOAT_EQ(p.y, y - 4);
    EXPECT_FLOAT_EQ(p.x, 0.5f);
    EXPECT_FLOAT_EQ(p.z, -15);
  }
}

// ---- the boundary watch
// --------------------------------------------------------------------------

TEST_F(ControllerTest, TheClimberIsAliveAnywhereInTheBandBoundsIncluded) {
  makeController();
  frame({}, false);
  // 5 and -5 themselves still belong to the band; LeavingTheBand starts a thousandth beyond them.
  for (float x : {5.0f, -5.0f, 0.0f, 4.999f}) {
    center->setPosition({x, 2, -0.5f});
    frame({}, false);
    frame({}, false);
    EXPECT_NE(player->state(), PlayerController::State::Dead) << x;
    EXPECT_TRUE(mainCamera->object().activeSelf()) << x;
    EXPECT_FALSE(fallCamera->object().activeSelf()) << x;
  }
}

class LeavingTheBand : public JumpWorld, public ::testing::WithParamInterface<float> {};

// Returns the value as the report writes it, quotation marks included, or an empty string when
// there is no such field.
std::string reportedCamera(const GameController& c) {
  hh::ReportFields f;
  c.addReportFields(f);
  for (auto& [k, v] : f.fields())
    if (k == "camera") return v;
  return "";
}

TEST_P(LeavingTheBand, KillsTheClimberAndSwitchesToTheFallCamera) {
  makeController();
  frame({}, false);
  EXPECT_EQ(reportedCamera(*controller), "\"main\"");
  const Vec3 fallStart = fallCamera->transform().position();
  center->setPosition({GetParam(), 2, -0.5f});
  frame({}, false);
  EXPECT_EQ(reportedCamera(*controller), "\"fall\"");
  EXPECT_EQ(player->state(), PlayerController::State::Dead);
  // Death also empties the player's list of running depth routines.
  EXPECT_TRUE(player->fixedZPosRoutineList.empty());
  EXPECT_FALSE(mainCamera->object().activeSelf());
  EXPECT_TRUE(fallCamera->object().activeSelf());
  // Already at rest when it left: the fall camera is switched on but never moved.
  frame({}, false);
  EXPECT_EQ(fallCamera->transform().position(), fallStart);
}

INSTANTIATE_TEST_SUITE_P(Beyond, LeavingTheBand, ::testing::Values(5.001f, -5.001f, 8.0f));

TEST_F(ControllerTest, TheFallCameraFollowsAboveAndInFrontUntilTheBodySlowsBelowATenth) {
  makeController();
  frame({}, false);
  center->setPosition({5.5f, 10, -0.5f});
  // About 3.16 units a second, well over the tenth at which the watch ends, so the camera keeps
  // following through the loop.
  center->setVelocity({1, -3, 0});
  for (int i = 0; i < 5; ++i) {
    frame({}, false);
    const Vec3 want = center->position() + Vec3{0, 6, -3};
    const Vec3 got = fallCamera->transform().position();
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
  }
  center->setVelocity({0.099f, 0, 0});
  frame({}, false);
  const Vec3 last = fallCamera->transform().position();
  center->setVelocity({0, -5, 0});  // the watch has ended: a later fall is not followed
  for (int i = 0; i < 5; ++i) frame({}, false);
  EXPECT_EQ(fallCamera->transform().position(), last);
  // The body did go on falling from 10, so the camera's stillness is not just that of a body at
  // rest.
  EXPECT_LT(center->position().y, 9.5f);
}

// The fall camera's watch ends once the body is slower than a tenth of a unit a second: just
// under, it stops following; just over, it follows on.
struct WatchCase {
  const char* name;
  float speed;
  bool ends;
};
void PrintTo(const WatchCase& c, std::ostream* os) {
  *os << c.name;
}
class FallWatch : public JumpWorld, public ::testing::WithParamInterface<WatchCase> {};
TEST_P(FallWatch, EndsOnlyUnderATenthOfAUnitASecond) {
  makeController();
  frame({}, false);
  center->setPosition({5.5f, 10, -0.5f});  // out of the band: dead, the fall camera on
  center->setVelocity({1, -3, 0});
  // Leaves the band while still fast. A body at rest here would end the watch at once, as in
  // LeavingTheBand, and the speed under test would never be judged.
  frame({}, false);
  center->setVelocity({GetParam().speed, 0, 0});
  frame({}, false);
  const Vec3 watched = fallCamera->transform().position();
  center->setVelocity({0, -5, 0});
  for (int i = 0; i < 5; ++i) frame({}, false);
  // Checks both ways: the slow case needs the camera unmoved, the other needs it to have moved
  // with the new fall.
  EXPECT_EQ(fallCamera->transform().position() == watched, GetParam().ends);
}
INSTANTIATE_TEST_SUITE_P(Speeds, FallWatch,
                         ::testing::Values(WatchCase{"under", 0.0995f, true},
                                           WatchCase{"over", 0.1005f, false}));

// "Try again" comes once the climber, flying or fallen but not dead, has lain slower than one
// unit a second (in the wall's plane) for half a second; at 1 ms frames, just before and just
// after it, and never when just over the speed.
struct LyingCase {
  const char* name;
  Vec3 velocity;
  int frames;  // of 1 ms
  bool shown;
};
void PrintTo(const LyingCase& c, std::ostream* os) {
  *os << c.name;
}
class LyingStill : public JumpWorld, public ::testing::WithParamInterface<LyingCase> {};
TEST_P(LyingStill, OffersTryAgainAfterHalfASecondUnderOneUnitASecond) {
  const LyingCase& c = GetParam();
  makeController();
  controller->tryAgainButton = &world.createObject("TryAgain").addComponent<hh::EventTrigger>();
  frame({}, false);
  // Called on the player directly with zero strength, which puts it in flight without an aim or a
  // push.
  player->jump(0, 0);  // flying, with nothing to push it
  for (int i = 0; i < c.frames; ++i) {
    // Set again before every frame, so that whatever physics does to the speed cannot build up and
    // carry a case across the line.
    center->setVelocity(c.velocity);
    world.frame(0.001f);
  }
  EXPECT_EQ(controller->tryAgainShown(), c.shown);
}
// 497 and 503 frames stand three either side of the half second. In the fast case both components
// are under 1 but the length is not, so it is the length that counts; a speed of 3 straight into
// the depth is ignored.
INSTANTIATE_TEST_SUITE_P(
    Lying, LyingStill,
    ::testing::Values(LyingCase{"still_497ms", {}, 497, false},
                      LyingCase{"still_503ms", {}, 503, true},
                      LyingCase{"slow_0_995", {0.995f, 0, 0}, 600, true},
                      LyingCase{"fast_1_005", {0.6f, 0.804f, 0}, 600, false},  // 1.0032 in plane
                      LyingCase{"in_depth_only", {0, 0, 3}, 600, true}));

// A full pull is 150 density-independent units: 150 pixels at density 1, 450 on a 3x phone.
TEST_F(ControllerTest, FullPowerIsTheSameFingerLengthAtEveryDensity) {
  struct Case {
    float density;
    float pixels;  // straight down
    float power;
  };
  // The dead zone scales with density as well: at 2x, 30 pixels are 15 units and do not jump,
  // while 31 do, with power 31/300. A power of 0 marks the case with no jump.
  const Case cases[] = {{1, 149, 149.0f / 150}, {1, 151, 1}, {2, 299, 299.0f / 300}, {2, 301, 1},
                        {3, 449, 449.0f / 450}, {3, 451, 1}, {3, 150, 1.0f / 3},     {2, 30, 0},
                        {2, 31, 31.0f / 300}};
  makeController();
  frame({}, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.density) + "x, " + std::to_string(c.pixels) + " px");
    // Changed between drags on one running controller, so the density has to be read as the aim is
    // made, not kept from the start.
    world.screen().density = c.density;
    player->calls.clear();
    drag({270, 900}, {270, 900 - c.pixels});
    if (c.power == 0) {
      EXPECT_TRUE(player->calls.empty());
    } else {
      ASSERT_EQ(player->calls.size(), 1u);
      EXPECT_NEAR(player->calls[0].strength, 0.3f + 0.7f * c.power, 1e-5f);
    }
  }
}

// Death switches the cameras but does not close the input: the drag still reaches the player, and
// the upward speed shows that the body is really pushed.
TEST_F(ControllerTest, AfterDeathADragStillJumps) {
  makeController();
  frame({}, false);
  center->setPosition({-6, 2, -0.5f});
  frame({}, false);
  ASSERT_EQ(player->state(), PlayerController::State::Dead);
  drag({270, 700}, {270, 500});
  ASSERT_EQ(player->calls.size(), 1u);
  EXPECT_GT(center->velocity().y, 0);
}

}  // namespace
}  // namespace handhold::test
