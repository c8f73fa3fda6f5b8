#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "grip_play/support/grip_fixture.h"

namespace handhold::test {
namespace {

using P = Grip::Position;

class TutorialTest : public GripFixture {
 protected:
  // Holds under four grip points, target holds A, B, C, and a tutorial with the given steps.
  void build(std::vector<std::pair<P, std::string>> steps) {
    const hh::Vec3 at[] = {{-1, 1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, -1, 0}};
    for (int i = 0; i < 4; ++i) {
      hold("Init" + std::to_string(i), at[i], true);
      grips[i] = &grip(static_cast<P>(i), at[i]);
    }
    targets["A"] = &hold("A", {-2, 3, 0});
    targets["B"] = &hold("B", {2, -3, 0});
    targets["C"] = &hold("C", {2, 3, 0});
    centre = grips[0]->rb.get();

    hh::SceneObject& canvasObj = world.createObject("TutorialCanvas");
    canvas = &canvasObj.addComponent<hh::Canvas>();
    hh::SceneObject& maskObj = world.createObject("Mask");
    maskObj.transform().setParent(&canvasObj.transform(), false);
    mask = &maskObj.addComponent<hh::Image>();
    mask->setMaterial(hh::Material::image("circle_mask"));
    hh::SceneObject& fingerObj = world.createObject("Finger");
    fingerObj.transform().setParent(&canvasObj.transform(), false);
    finger = &fingerObj.addComponent<hh::Image>();
    finger->rectTransform().anchorMin = finger->rectTransform().anchorMax = {0, 0};

    tutorial = &world.createObject("Tutorial").attach(std::make_unique<Tutorial>());
    for (auto& [p, name] : steps) tutorial->positions.push_back({p, targets[name]});
    tutorial->maskImage = mask;
    tutorial->finger = finger;
    tutorial->tutorialCanvas = canvas;
    tutorial->object().createComponent(*tutorial);
  }
  hh::Vec3 fingerAt() const { return finger->rectTransform().position(); }
  hh::Vec3 projected(hh::Vec3 p) const {
    hh::Vec3 s = camera->worldToScreenPoint(p);
    return {s.x, s.y, 0};
  }

  Grip* grips[4]{};
  std::map<std::string, Block*> targets;
  hh::Canvas* canvas = nullptr;
  hh::Image* mask = nullptr;
  hh::Image* finger = nullptr;
  Tutorial* tutorial = nullptr;
};

// A hand step centres on the hand, a foot step on the foot's first child; the mask's centre
// counts y from the top of the screen.
TEST_F(TutorialTest, StepCentresOnTheHandOrOnTheFootsFirstChild) {
  world.screen() = {1080, 1920};
  struct Case {
    P limb;
    bool child;
  } cases[] = {{P::LeftHand, false}, {P::RightFoot, true}, {P::LeftFoot, true}};
  build({{P::LeftHand, "A"}, {P::RightFoot, "B"}, {P::LeftFoot, "C"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.limb));
    std::vector<Grip*> list(std::begin(grips), std::end(grips));
    tutorial->startTutorial(list);
    Grip* g = grips[static_cast<int>(c.limb)];
    EXPECT_EQ(tutorial->grip.get(), g) << "set before startTutorial returns";
    hh::Vec3 point = c.child ? g->transform().child(0)->position() : g->transform().position();
    hh::Vec3 centreOnScreen = projected(point);
    EXPECT_NEAR(fingerAt().x, centreOnScreen.x, 1e-3f);
    EXPECT_NEAR(fingerAt().y, centreOnScreen.y, 1e-3f);
    hh::Vec4 cc = mask->material()->getVector("_CircleCenter");
    EXPECT_FLOAT_EQ(cc.x, centreOnScreen.x);
    EXPECT_FLOAT_EQ(cc.y, 1920 - centreOnScreen.y);
    EXPECT_EQ(cc.z, 0);
    EXPECT_EQ(cc.w, 0);
    EXPECT_TRUE(canvas->enabled());
    tutorial->stopTutorial();
    EXPECT_FALSE(canvas->enabled());
  }
  EXPECT_TRUE(tutorial->isEnd);
}

// The finger glides for 1.5 s, fades for 0.3 s, pauses for 0.2 s: each cycle is 2.0 s and
// starts opaque white on the centre.
TEST_F(TutorialTest, EachCycleLastsTwoSecondsAndStartsOpaqueOnTheCentre) {
  build({{P::RightHand, "C"}});
  std::vector<Grip*> list(std::begin(grips), std::end(grips));
  tutorial->startTutorial(list);
  hh::Vec3 centreOnScreen = fingerAt();
  hh::Vec3 target = projected(targets["C"]->transform().position());
  EXPECT_EQ(finger->color(), (hh::Color{1, 1, 1, 1}));

  const float dt = 0.1f;
  std::vector<int> restarts;
  int atTarget = -1;
  float lastAlpha = 1;
  for (int frame = 1; frame <= 61; ++frame) {
    world.frame(dt);
    float a = finger->color().a;
    if (a == 1 && lastAlpha < 1) {
      restarts.push_back(frame);
      EXPECT_NEAR(fingerAt().x, centreOnScreen.x, 1e-3f);
      EXPECT_NEAR(fingerAt().y, centreOnScreen.y, 1e-3f);
    }
    if (atTarget < 0 && std::abs(fingerAt().x - target.x) < 1e-3f &&
        std::abs(fingerAt().y - target.y) < 1e-3f)
      atTarget = frame;
    lastAlpha = a;
  }
  // Frame boundaries fall on multiples of 0.1 s, give or take the rounding of 0.1.
  EXPECT_NEAR(atTarget, 15, 1);
  ASSERT_EQ(restarts.size(), 3u);
  EXPECT_NEAR(restarts[0], 20, 1);
  EXPECT_NEAR(restarts[1] - restarts[0], 20, 1);
  EXPECT_NEAR(restarts[2] - restarts[1], 20, 1);
}

// A rotation mid-step: from the next frame on, the mask sits on the limb and the finger glides
// to the hold as both project on the new screen, not where they were in portrait.
TEST_F(TutorialTest, AResizeMidStepMovesTheMarkerWithTheScreen) {
  world.screen() = {540, 1080};
  build({{P::RightHand, "C"}});
  std::vector<Grip*> list(std::begin(grips), std::end(grips));
  tutorial->startTutorial(list);
  const hh::Vec3 hand = grips[1]->transform().position();  // where the step found it
  world.frame(0.1f);
  const hh::Vec3 portrait = projected(hand);
  world.screen() = {1080, 540};
  world.frame(0.1f);
  const hh::Vec3 landscape = projected(hand);
  ASSERT_GT(std::abs(landscape.x - portrait.x) + std::abs(landscape.y - portrait.y), 10.0f);
  hh::Vec4 cc = mask->material()->getVector("_CircleCenter");
  EXPECT_NEAR(cc.x, landscape.x, 1e-3f);
  EXPECT_NEAR(cc.y, 540 - landscape.y, 1e-3f);
  for (int i = 0; i < 14; ++i) world.frame(0.1f);  // to the end of the 1.5 s glide
  hh::Vec3 target = projected(targets["C"]->transform().position());
  EXPECT_NEAR(fingerAt().x, target.x, 1e-2f);
  EXPECT_NEAR(fingerAt().y, target.y, 1e-2f);
}

TEST_F(TutorialTest, ASecondStartLeavesTheOlderRoutineRunningUnderTheHiddenCanvas) {
  build({{P::LeftHand, "A"}, {P::RightHand, "C"}});
  std::vector<Grip*> list(std::begin(grips), std::end(grips));
  tutorial->startTutorial(list);
  world.frame(0.1f);
  tutorial->startTutorial(list);  // same idx: a second routine for step 0
  tutorial->stopTutorial();
  EXPECT_FALSE(canvas->enabled());
  EXPECT_EQ(tutorial->idx, 1);
  hh::Vec3 before = fingerAt();
  world.frame(0.1f);
  world.frame(0.1f);
  EXPECT_NE(fingerAt().y, before.y) << "the first routine still moves the finger";
  tutorial->stopTutorial();  // no routine stored: only idx moves
  EXPECT_TRUE(tutorial->isEnd);
}

class TutorialPlayTest : public TutorialTest {
 protected:
  GameController1& start(std::vector<std::pair<P, std::string>> steps) {
    build(std::move(steps));
    GameController1& c = controller();
    this->steps(2, {0, 0}, false);
    return c;
  }
  void pick(P limb) { press(grips[static_cast<int>(limb)]->transform().position()); }
  void letGo(hh::Vec3 at) { release(at); }
};

TEST_F(TutorialPlayTest, OnlyTheStepsLimbCanBePickedAndEachPickAdvances) {
  GameController1& gc = start({{P::LeftHand, "A"}, {P::RightFoot, "B"}, {P::RightHand, "C"}});
  ASSERT_EQ(gc.tutorial.get(), tutorial);
  EXPECT_TRUE(canvas->enabled());

  pick(P::RightHand);
  EXPECT_EQ(gc.heldGrip(), nullptr) << "refused";
  EXPECT_TRUE(grips[1]->joint);
  EXPECT_TRUE(canvas->enabled());
  letGo({0, 0, 0});

  pick(P::LeftHand);
  EXPECT_EQ(gc.heldGrip(), grips[0]);
  EXPECT_FALSE(canvas->enabled());
  EXPECT_EQ(tutorial->idx, 1);
  const hh::Vec3 c = targets["C"]->transform().position();
  dragTo(c, 3);
  letGo(c);  // on a hold, if not the step's: the tutorial moves on
  EXPECT_FALSE(canvas->enabled());
  steps(24, screenOf(c), false);  // 0.48 s of the 0.5 s glide
  EXPECT_FALSE(canvas->enabled());
  steps(2, screenOf(c), false);
  EXPECT_TRUE(canvas->enabled());
  EXPECT_EQ(tutorial->grip.get(), grips[3]);

  pick(P::RightFoot);
  EXPECT_EQ(gc.heldGrip(), grips[3]);
  EXPECT_EQ(tutorial->idx, 2);
}

// A pick in the camera's glide still counts for the previous step's limb and skips a step.
TEST_F(TutorialPlayTest, APickDuringTheCameraGlideSkipsAStep) {
  GameController1& gc = start({{P::LeftHand, "A"}, {P::RightFoot, "B"}, {P::RightHand, "C"}});
  pick(P::LeftHand);
  const hh::Vec3 a = targets["A"]->transform().position();
  dragTo(a, 5);
  letGo(a);
  steps(5, screenOf(a), false);
  pick(P::LeftHand);  // the tutorial still holds the left hand's step
  EXPECT_EQ(gc.heldGrip(), grips[0]);
  EXPECT_EQ(tutorial->idx, 2);
  dragTo({-2.5f, 2, 0}, 30);  // the first glide ends meanwhile and shows step 2
  EXPECT_EQ(tutorial->grip.get(), grips[1]);
  EXPECT_TRUE(canvas->enabled());
}

TEST_F(TutorialPlayTest, AOneStepTutorialEndsWhenItsLimbLandsOnAHold) {
  GameController1& gc = start({{P::RightHand, "C"}});
  hh::Ref<Tutorial> alive(tutorial);
  pick(P::RightHand);
  EXPECT_TRUE(tutorial->isEnd);
  EXPECT_FALSE(canvas->enabled());
  const hh::Vec3 c = targets["C"]->transform().position();
  dragTo(c, 5);
  letGo(c);
  // The controller lets go of an ended tutorial and destroys it at the end of the frame.
  EXPECT_FALSE(gc.tutorial);
  EXPECT_FALSE(alive) << "destroyed";
  EXPECT_EQ(world.findFirst<Tutorial>(), nullptr);
  steps(40, {0, 0}, false);
  EXPECT_FALSE(canvas->enabled()) << "never shown again";
  pick(P::LeftHand);
  EXPECT_EQ(gc.heldGrip(), grips[0]) << "every limb is free now";
}

// A step whose limb lands on bare wall shows again once the camera rests, for the same limb,
// which can be picked again; the last step too.
TEST_F(TutorialPlayTest, AStepWhoseLimbLandsOnBareWallShowsAgain) {
  GameController1& gc = start({{P::LeftHand, "A"}, {P::RightHand, "C"}});
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const P limb = i == 0 ? P::LeftHand : P::RightHand;
    const hh::Vec3 bare = i == 0 ? hh::Vec3{-2.5f, -0.5f, 0} : hh::Vec3{2.5f, -0.5f, 0};
    pick(limb);
    ASSERT_EQ(gc.heldGrip(), grips[static_cast<int>(limb)]);
    dragTo(bare, 5);
    letGo(bare);
    steps(30, screenOf(bare), false);
    EXPECT_TRUE(canvas->enabled()) << "shown again";
    ASSERT_TRUE(gc.tutorial);
    EXPECT_EQ(tutorial->grip.get(), grips[static_cast<int>(limb)]);
    EXPECT_EQ(tutorial->idx, i);
    EXPECT_FALSE(tutorial->isEnd);
    pick(limb);
    EXPECT_EQ(gc.heldGrip(), grips[static_cast<int>(limb)]) << "picked again";
    const hh::Vec3 to = targets[i == 0 ? "A" : "C"]->transform().position();
    dragTo(to, 5);
    letGo(to);
    steps(30, screenOf(to), false);
  }
  EXPECT_FALSE(gc.tutorial) << "ended once the last step's limb took a hold";
}

// A quick thumb at every step: each step's limb tapped twice in a row, the second tap inside
// the camera's glide after the first. The limb stays on its hold, the step is not made, so it
// shows again for the same limb; the index never passes the last step and nothing is logged.
// Then the step's real move goes on to the next one.
TEST_F(TutorialPlayTest, DoubleTapsAtEveryStepNeitherSkipNorBreakIt) {
  const std::vector<std::pair<P, std::string>> steps = {
      {P::LeftHand, "A"}, {P::RightFoot, "B"}, {P::RightHand, "C"}};
  GameController1& gc = start(steps);
  hh::log::clear();
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    const P limb = steps[i].first;
    Grip* g = grips[static_cast<int>(limb)];
    for (int tap = 0; tap < 2; ++tap) {
      pick(limb);
      letGo(g->transform().position());
      this->steps(3, screenOf(g->transform().position()), false);
    }
    EXPECT_TRUE(g->joint) << "the taps leave it on its hold";
    EXPECT_LE(tutorial->idx, static_cast<int>(steps.size()));
    this->steps(30, {0, 0}, false);  // the glide ends
    ASSERT_TRUE(gc.tutorial);
    EXPECT_EQ(tutorial->idx, static_cast<int>(i)) << "the step shows again";
    EXPECT_TRUE(canvas->enabled());
    EXPECT_EQ(tutorial->grip.get(), g) << "the spotlight's limb is the step's";
    const hh::Vec3 to = targets[steps[i].second]->transform().position();
    pick(limb);
    dragTo(to, 5);
    letGo(to);
    this->steps(30, screenOf(to), false);
  }
  EXPECT_FALSE(gc.tutorial) << "ended after the last step";
  EXPECT_EQ(hh::log::errorCount(), 0);
  EXPECT_FALSE(gc.isDead);
}

// Picked again and again faster than the steps show, the index stops at the last step.
TEST_F(TutorialTest, StopsNeverCountPastTheLastStep) {
  build({{P::LeftHand, "A"}, {P::RightHand, "C"}});
  std::vector<Grip*> list(std::begin(grips), std::end(grips));
  tutorial->startTutorial(list);
  for (int i = 0; i < 4; ++i) tutorial->stopTutorial();
  EXPECT_EQ(tutorial->idx, 2);
  EXPECT_TRUE(tutorial->isEnd);
  hh::log::clear();
  tutorial->startTutorial(list);  // nothing past the last step to show
  world.frame(0.1f);
  EXPECT_FALSE(canvas->enabled());
  EXPECT_EQ(hh::log::errorCount(), 0);
  tutorial->repeatStep();
  EXPECT_EQ(tutorial->idx, 1);
  EXPECT_FALSE(tutorial->isEnd);
}

}  // namespace
}  // namespace handhold::test
