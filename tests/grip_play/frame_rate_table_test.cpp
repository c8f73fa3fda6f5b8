// The same touches give the same climb at any frame rate, in hurried play too: a seeded table of
// hurried runs on every level, each recorded once and played at 60 frames a second, at frame
// deltas of 1/30 and 1/10 s, and at a seeded mix of deltas between 1/60 and 1/8 s. Every run's
// outcome, the holds each limb took and let go in turn, and the step of its outcome (within one
// physics step) agree with the 60 frames a second run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/platform/log.h"
#include "grip_play/support/hurried_table.h"

namespace handhold::test {
namespace {

// The table's size per level; both limb orders by turns.
constexpr int kRunsPerLevel = 12;

std::vector<Pace> tablePaces() {
  std::vector<Pace> out{{"1/30 s", {1.0f / 30}}, {"1/10 s", {0.1f}}};
  Pace mixed{"mixed 1/60 to 1/8 s", {}};
  uint32_t state = 2027;
  for (int i = 0; i < 101; ++i) {
    state = state * 1664525u + 1013904223u;
    const float share = static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    mixed.deltas.push_back(1.0f / 60 + share * (0.125f - 1.0f / 60));
  }
  out.push_back(mixed);
  return out;
}

class HurriedFrameRate : public ::testing::TestWithParam<int> {
 protected:
  HurriedFrameRate() { hh::log::setEcho(false); }
  ~HurriedFrameRate() override { hh::log::setEcho(true); }
};

TEST_P(HurriedFrameRate, EveryRunEndsAlikeAtEveryPace) {
  const int level = GetParam();
  const Pace sixty{"1/60 s", {1.0f / 60}};
  int agreeing = 0, compared = 0, cleared = 0, fell = 0;
  const std::vector<Hurry> table =
      hurriedTable(kHurriedSeed + static_cast<uint32_t>(level), kRunsPerLevel);
  for (size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "run " << i);
    const hh::Replay replay = HurriedPlayer(level, table[i]).play();
    const StepFigures reference = playHurried(level, replay, sixty);
    cleared += reference.outcome == "cleared";
    fell += reference.outcome == "fallen";
    for (const Pace& pace : tablePaces()) {
      SCOPED_TRACE(pace.name);
      const StepFigures f = playHurried(level, replay, pace);
      ++compared;
      const bool same = f.outcome == reference.outcome && f.holds == reference.holds &&
                        std::llabs(f.outcomeStep - reference.outcomeStep) <= 1;
      agreeing += same;
      EXPECT_EQ(f.outcome, reference.outcome);
      EXPECT_EQ(f.holds, reference.holds);
      EXPECT_LE(std::llabs(f.outcomeStep - reference.outcomeStep), 1)
          << "steps " << f.outcomeStep << " and " << reference.outcomeStep;
    }
  }
  std::printf(
      "level %d: %d of %d runs at other paces agree with 60 frames a second; at 60: %d "
      "cleared, %d fell of %d\n",
      level, agreeing, compared, cleared, fell, kRunsPerLevel);
  RecordProperty("agreeing", agreeing);
  RecordProperty("compared", compared);
}

INSTANTIATE_TEST_SUITE_P(Levels, HurriedFrameRate, ::testing::Values(1, 2, 3, 4, 5),
                         [](const auto& info) { return "Lv" + std::to_string(info.param); });

}  // namespace
}  // namespace handhold::test
