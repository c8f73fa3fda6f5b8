/*
 * Runs the fade overlay through its life on a clock the tests set by hand, checking alpha, mode,
 * callbacks and scene loads frame by frame. The first frame after a way is asked for only arms the
 * clock; later frames set alpha from the time passed since then. Going out ends in Sleep, or
 * straight in FadeIn for OutIn and LoadScene; coming in ends in End, and the frame after that
 * removes the overlay. So a test calls at() once to arm, again to pass the fade time, and once
 * more where the overlay must be gone.
 */
#include "fade/fade.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/ui/ui.h"

namespace handhold {
namespace {

using ::testing::ElementsAre;
using Mode = Fade::Mode;

// Frames on a real-time clock the test sets: each frame reads `clock`.
class FadeTest : public ::testing::Test {
 protected:
  // Loads A and then clears the record, so `loads` holds only what a fade asked for. The instance
  // count is taken here as the baseline that checks on this world compare against.
  FadeTest() {
    hh::log::setEcho(false);
    hh::log::clear();
    world.time().realtimeSource = [this] { return clock; };
    world.screen() = {540, 1080};
    world.scenes().setBuildList({"A", "B"});
    world.scenes().builder = [this](hh::World&, const std::string& name) { loads.push_back(name); };
    world.loadSceneNow("A");
    loads.clear();
    countBefore = Fade::instanceCount(world);
  }
  ~FadeTest() override { hh::log::setEcho(true); }

  // One frame at real time t.
  void at(double t) {
    clock = t;
    // The frame's own delta stays 1/60 whatever t is, so a ramp that follows t shows that the fade
    // reads the real-time clock.
    world.frame(1.0f / 60);
  }
  float alpha(Fade* f) const { return f->image()->color().a; }

  double clock = 10.0;
  std::vector<std::string> loads;
  int countBefore = 0;
  // Members are destroyed in reverse order, so the world goes first, while `clock` and `loads`,
  // which its lambdas reach through `this`, still exist.
  hh::World world;
};

TEST_F(FadeTest, OverlayIsATransparentStretchedImageOnTopOfEveryCanvas) {
  Fade* f = Fade::Out(world);
  hh::SceneObject& o = f->object();
  EXPECT_EQ(o.name(), "~Fade");
  EXPECT_TRUE(o.keptAcrossLoads());
  ASSERT_NE(o.getComponent<hh::Canvas>(), nullptr);
  EXPECT_EQ(o.getComponent<hh::Canvas>()->sortingOrder, 100);
  EXPECT_NE(o.getComponent<hh::GraphicRaycaster>(), nullptr);
  hh::Image* img = f->image();
  EXPECT_EQ(img->object().name(), "~Fade_Image");
  EXPECT_EQ(img->object().transform().parent(), &o.transform());
  EXPECT_EQ(img->color(), (hh::Color{0, 0, 0, 0}));
  ASSERT_TRUE(img->texture());
  EXPECT_EQ(img->texture()->width(), 1);
  EXPECT_FALSE(img->texture()->isReadable());
  hh::Rect r = img->rectTransform().rect();
  EXPECT_EQ(r.width, world.screen().width);
  EXPECT_EQ(r.height, world.screen().height);
  EXPECT_EQ(Fade::instanceCount(world), countBefore + 1);
  // It blocks presses over the whole screen while it exists.
  EXPECT_EQ(hh::ui::raycast(world, {5, 5}), img);
  // In() comes before the way out has had a frame: 10.0 arms, 10.5 is past the 0.3 s and reaches
  // End, and 10.6 removes the overlay.
  f->In();
  at(10.0);
  at(10.5);
  at(10.6);
  EXPECT_EQ(Fade::instanceCount(world), countBefore);
}

TEST_F(FadeTest, LoadSceneRunsArmRampLoadArmRampEndFrameByFrame) {
  Fade* f = Fade::LoadScene(world, 1);
  EXPECT_TRUE(Fade::IsFading(world));
  at(10.0);  // arms the clock; the image stays as it was
  EXPECT_EQ(alpha(f), 0);
  EXPECT_EQ(f->mode(), Mode::FadeOut);
  at(10.15);
  EXPECT_NEAR(alpha(f), 0.5f, 1e-5);
  at(10.3);  // at the fade time: opaque, the switch to fading in, then the load request
  EXPECT_EQ(alpha(f), 1);
  EXPECT_EQ(f->mode(), Mode::FadeIn);
  EXPECT_THAT(loads, ElementsAre("B"));
  EXPECT_EQ(world.scenes().activeName(), "B");
  ASSERT_EQ(world.findAll<Fade>().size(), 1u) << "the fade survives the load";
  at(11.0);  // arms again
  // The 0.7 s since the load do not count: the ramp starts at the arming frame, so a slow load
  // cannot eat into the fade in.
  EXPECT_EQ(alpha(f), 1);
  at(11.075);
  // 0.075 / 0.3 is a quarter of the way in, which leaves 1 - 0.25 = 0.75.
  EXPECT_NEAR(alpha(f), 0.75f, 1e-5);
  at(11.3);
  EXPECT_EQ(alpha(f), 0);
  EXPECT_EQ(f->mode(), Mode::End);
  EXPECT_TRUE(Fade::IsFading(world)) << "until the End step";
  at(11.4);
  EXPECT_FALSE(Fade::IsFading(world));
  EXPECT_EQ(Fade::instanceCount(world), countBefore);
  EXPECT_TRUE(world.findAll<Fade>().empty());
  EXPECT_EQ(world.findObject("~Fade_Image"), nullptr);
}

// Each way takes 0.3 s: just short of it the overlay is still on its way, just past it that
// way is done.
TEST_F(FadeTest, EachWayTakesThreeTenthsOfASecond) {
  struct Case {
    double elapsed;
    float alphaOut, alphaIn;
    Mode afterOut, afterIn;
  } cases[] = {
      {0.2985, 0.995f, 0.005f, Mode::FadeOut, Mode::FadeIn},
      {0.3015, 1.0f, 0.0f, Mode::Sleep, Mode::End},
  };
  // 0.2985 / 0.3 = 0.995 is the alpha going out and leaves 0.005 coming in; 0.3015 is over the
  // full time, so alpha stops at 1 or 0 and the mode moves on.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elapsed);
    Fade* f = Fade::Out(world);
    at(10.0);  // arms the clock
    at(10.0 + c.elapsed);
    EXPECT_NEAR(alpha(f), c.alphaOut, 1e-4f);
    EXPECT_EQ(f->mode(), c.afterOut);
    // In the first case the mode is still FadeOut here, so In() cuts the way out short; in the
    // second it wakes the fade from Sleep.
    f->In();
    at(20.0);
    at(20.0 + c.elapsed);
    EXPECT_NEAR(alpha(f), c.alphaIn, 1e-4f);
    EXPECT_EQ(f->mode(), c.afterIn);
  }
}

TEST_F(FadeTest, OutAloneSleepsOpaqueUntilIn) {
  Fade* f = Fade::Out(world);
  at(10.0);
  at(10.5);
  EXPECT_EQ(f->mode(), Mode::Sleep);
  for (int i = 0; i < 5; ++i) at(12.0 + i);
  EXPECT_EQ(alpha(f), 1);
  EXPECT_TRUE(Fade::IsFading(world));
  f->In();
  at(30.0);
  at(30.31);
  EXPECT_EQ(f->mode(), Mode::End);
  at(30.4);
  EXPECT_EQ(Fade::instanceCount(world), countBefore);
}

TEST_F(FadeTest, ChainedTimeAndColourInTheCreatingFrameGiveAOneSecondFadeToWhite) {
  // Each setter returns the fade, and both run before the clock is armed, so the whole ramp uses
  // them. The alpha of 1 passed to SetColor is not shown: the image starts at 0.
  Fade* f = Fade::Out(world)->SetFadeTime(1)->SetColor({1, 1, 1, 1});
  EXPECT_EQ(f->image()->color(), (hh::Color{1, 1, 1, 0}));
  at(5.0);
  at(5.5);
  EXPECT_EQ(f->image()->color().r, 1);
  EXPECT_NEAR(f->image()->color().a, 0.5f, 1e-6);
  at(5.99);
  EXPECT_EQ(f->mode(), Mode::FadeOut);
  // Exactly one second counts as done, so the end of the ramp is inclusive.
  at(6.0);
  EXPECT_EQ(f->mode(), Mode::Sleep);
}

TEST_F(FadeTest, SetColorShowsAlphaZeroAtOnceAndStaysTransparentInSleep) {
  Fade* f = Fade::Out(world);
  at(10.0);
  at(10.1);
  // The ramp stood at 0.1 / 0.3, about 0.33. SetColor overwrites that with 0 until the next ramp
  // frame works alpha out afresh from the clock.
  f->SetColor({0, 0, 1, 1});
  EXPECT_EQ(alpha(f), 0);
  at(10.2);  // the ramp's alpha is back the next frame
  EXPECT_NEAR(alpha(f), 0.2f / 0.3f, 1e-5);
  at(10.3);
  // The fade is in Sleep by now, where no ramp frame writes alpha again.
  f->SetColor({1, 0, 0, 1});
  at(20.0);
  EXPECT_EQ(f->image()->color(), (hh::Color{1, 0, 0, 0}));
}

TEST_F(FadeTest, InDuringAFadeOutRestartsTheClock) {
  Fade* f = Fade::Out(world);
  at(10.0);
  at(10.1);
  float partial = alpha(f);
  f->In();
  at(10.2);  // arming frame keeps the partial alpha
  EXPECT_EQ(alpha(f), partial);
  // Coming in starts from 1 and not from the partial 0.33: 0.01 s after arming, alpha is 1 - 0.01
  // / 0.3, about 0.967.
  at(10.21);  // then jumps to almost opaque and clears
  EXPECT_GT(alpha(f), 0.9f);
  at(10.5);
  EXPECT_EQ(f->mode(), Mode::End);
}

TEST_F(FadeTest, CallbacksRunInOrderAndLateOnesWaitForTheNextCompletion) {
  std::vector<std::string> calls;
  Fade* f = Fade::Out(world);
  f->AddOnFadeOutComplete([&](Fade* self) {
    calls.push_back("out1");
    // Added while the out list is running, so it is not part of this completion. The way out
    // completes just once here, so "late" never shows up in `calls`.
    self->AddOnFadeOutComplete([&](Fade*) { calls.push_back("late"); });
  });
  f->AddOnFadeOutComplete([&](Fade* self) {
    EXPECT_EQ(self, f);
    calls.push_back("out2");
  });
  f->AddOnFadeInComplete([&](Fade*) { calls.push_back("in"); });
  at(10.0);
  at(10.3);
  EXPECT_THAT(calls, ElementsAre("out1", "out2"));
  f->In();
  at(20.0);
  at(20.31);
  EXPECT_THAT(calls, ElementsAre("out1", "out2", "in"));
  at(20.4);
}

TEST_F(FadeTest, AFailingCallbackEndsItsListAndIsLogged) {
  std::vector<std::string> calls;
  Fade* f = Fade::OutIn(world);
  // The exception does not leave the frame: it is logged once, the callback behind it is skipped,
  // and the fade still goes on to End.
  f->AddOnFadeOutComplete([](Fade*) { throw std::runtime_error("callback broke"); });
  f->AddOnFadeOutComplete([&](Fade*) { calls.push_back("after"); });
  at(10.0);
  at(10.3);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(f->mode(), Mode::FadeIn) << "the switch to fading in came first";
  EXPECT_EQ(hh::log::errorCount(), 1);
  at(10.4);
  at(10.8);
  EXPECT_EQ(f->mode(), Mode::End);
  EXPECT_TRUE(calls.empty()) << "the list does not run again";
}

TEST_F(FadeTest, TwoLoadScenesMakeTwoOverlaysAndTwoLoads) {
  Fade* a = Fade::LoadScene(world, "B");
  Fade* b = Fade::LoadScene(world, "A");
  EXPECT_NE(a, b);
  EXPECT_EQ(Fade::instanceCount(world), countBefore + 2);
  at(10.0);
  // Both fades pass 0.3 s in this frame and both ask for a scene, but just one scene is built;
  // each overlay then fades in and goes.
  at(10.3);
  EXPECT_THAT(loads, ElementsAre("A"))
      << "both requests in one frame: the later one wins the frame";
  EXPECT_EQ(world.findAll<Fade>().size(), 2u);
  at(20.0);
  at(20.31);
  at(20.4);
  EXPECT_EQ(Fade::instanceCount(world), countBefore);
}

TEST_F(FadeTest, ZeroFadeTimeCompletesOnTheFirstTimedFrame) {
  Fade* f = Fade::OutIn(world)->SetFadeTime(0);
  at(10.0);
  // The arming frame is spent even at zero fade time, so each way still takes two frames.
  at(10.0001);
  EXPECT_EQ(f->mode(), Mode::FadeIn);
  EXPECT_EQ(alpha(f), 1);
  at(10.1);
  at(10.1001);
  EXPECT_EQ(f->mode(), Mode::End);
}

// Each world has its own fades: one world's overlay does not make another fade, and a world that
// goes with a fade still running leaves no count behind for the next world.
TEST_F(FadeTest, AFadeBelongsToItsOwnWorldAndGoesWithIt) {
  hh::World other;
  other.scenes().setBuildList({"A", "B"});
  std::vector<std::string> otherLoads;
  other.scenes().builder = [&](hh::World&, const std::string& name) { otherLoads.push_back(name); };
  {
    // Destroyed at the end of this block with its fade still running.
    hh::World doomed;
    Fade::Out(doomed);
    EXPECT_TRUE(Fade::IsFading(doomed));
  }
  Fade::LoadScene(other, "B");
  EXPECT_FALSE(Fade::IsFading(world));
  EXPECT_EQ(Fade::instanceCount(other), 1);
  other.time().realtimeSource = [this] { return clock; };
  for (double t : {10.0, 10.35}) {
    // The fade was made before `other` was given this clock, which does not matter: its start time
    // is taken in the first frame, at 10.0, and 10.35 is past the 0.3 s.
    clock = t;
    other.frame(1.0f / 60);
  }
  EXPECT_THAT(otherLoads, ElementsAre("B")) << "the load goes to the fade's own world";
  EXPECT_TRUE(loads.empty());
}

}  // namespace
}  // namespace handhold
