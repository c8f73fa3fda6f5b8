// Every shipped clear, played as the game plays it, gives a climb whose link fits in 2,000
// characters, decodes to the same touches, and played again from the link clears on the same
// step as the run that made it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/climb_link.h"
#include "app/scene_loader.h"
#include "engine/platform/log.h"
#include "grip_play/climb_recorder.h"
#include "grip_play/climb_run.h"
#include "grip_play/game_controller1.h"
#include "store/data_serializer.h"
#include "support/game_world.h"
#include "support/replay_pace.h"

namespace handhold::test {
namespace {

class ShippedClearLink : public ::testing::TestWithParam<int> {
 protected:
  // Log echo is off from construction to destruction, and the destructor turns it on whatever it
  // was before.
  ShippedClearLink() : files_("climb-link") { hh::log::setEcho(false); }
  ~ShippedClearLink() override { hh::log::setEcho(true); }
  TestFilesDirectory files_;
};

// The touches are compared before the replay, so a failure shows whether the link lost data or the
// same data played differently.
TEST_P(ShippedClearLink, RoundTripsAndClearsOnTheSameStep) {
  const int level = GetParam();
  char file[32];
  std::snprintf(file, sizeof file, "lv%03d-clear.json", level);
  hh::World world;
  useGameScenes(world);
  // Stored before the scene loads, so the chosen level is already in place when GripPlay starts.
  DataSerializer::SetData(SceneLoader::DataKey::PlayLevel, int32_t{level}, true);
  world.loadSceneNow("GripPlay");
  playAtPace(world, shippedReplay(file), paces().front());
  ClimbRecorder* clock = world.findFirst<ClimbRecorder>();
  ASSERT_NE(clock, nullptr);
  // Fatal, because the next line dereferences the optional: a replay that never clears ends the
  // test here.
  ASSERT_TRUE(clock->clearSteps().has_value());
  const long live = *clock->clearSteps();

  const Climb climb = clock->climb(level);
  const std::string code = ClimbLink::encode(climb);
  std::printf("level %d: %zu characters, %zu touches, clear on step %ld\n", level, code.size(),
              climb.replay.samples.size(), live);
  // Not fatal: a link over the limit is still decoded and compared below.
  EXPECT_LE(code.size(), 2000u);

  const ClimbLink::Decoded back = ClimbLink::decode("https://example.test/play/#climb=" + code);
  ASSERT_TRUE(back.climb.has_value()) << back.message();
  EXPECT_EQ(back.climb->level, level);
  EXPECT_EQ(back.climb->mode, Climb::Mode::Grip);
  // Fatal on a mismatch, since the loop indexes both lists by the first one's length.
  ASSERT_EQ(back.climb->replay.samples.size(), climb.replay.samples.size());
  for (size_t i = 0; i < climb.replay.samples.size(); ++i) {
    const hh::PointerSample &a = climb.replay.samples[i], &b = back.climb->replay.samples[i];
    // Times must match to a billionth, while a position may shift by up to 0.05 on each axis.
    EXPECT_NEAR(a.t, b.t, 1e-9) << i;
    EXPECT_NEAR(a.position.x, b.position.x, 0.05f) << i;
    EXPECT_NEAR(a.position.y, b.position.y, 0.05f) << i;
    EXPECT_EQ(a.down, b.down) << i;
  }
  // Compared as an optional, so a decoded climb that never clears fails the check instead of being
  // dereferenced. The step must match exactly; one off is a failure.
  EXPECT_EQ(ClimbRun::clearTime(*back.climb), std::optional<long>(live));
}

// Range leaves out its end, so this runs levels 1 to 5, named lv1 to lv5; a sixth level needs
// Range(1, 7).
INSTANTIATE_TEST_SUITE_P(Levels, ShippedClearLink, ::testing::Range(1, 6),
                         [](const auto& info) { return "lv" + std::to_string(info.param); });

}  // namespace
}  // namespace handhold::test
