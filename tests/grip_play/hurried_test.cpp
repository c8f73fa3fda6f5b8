// Hurried moves of a player's own, on every level: each limb in turn swiped to the nearest
// free hold above it, quick swipes let go at once, short pauses, hands first or feet first,
// starting in the level's first frame or a little later. The moves are aimed in-process at
// where the limbs and holds are, then the recorded touches are played by the real binary with
// a trace: every fall a break causes comes after the breaking cue has shown for 0.3 s; falls
// from a dead end, where nothing broke, are counted apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "grip_play/support/hurried_table.h"
#include "grip_play/support/play_harness.h"
#include "grip_play/support/trace_run.h"

namespace handhold::test {
namespace {

std::string describe(const Hurry& h) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "swipe %.2f s, pause %.2f s, %s first, first press at %.2f s",
                h.swipeSeconds, h.pauseSeconds, h.handsFirst ? "hands" : "feet", h.startSeconds);
  return buf;
}

// Swipes of 0.08, 0.15 and 0.3 s; pauses of 0.15, 0.4 and 1 s; hands or feet first; the first
// press in the level's first frame or 0.5 to 2.5 s in.
std::vector<Hurry> hurries(bool handsFirst) {
  std::vector<Hurry> out;
  int i = 0;
  for (float swipe : {0.08f, 0.15f, 0.3f})
    for (float pause : {0.15f, 0.4f, 1.0f})
      for (bool late : {false, true})
        out.push_back({.swipeSeconds = swipe,
                       .pauseSeconds = pause,
                       .handsFirst = handsFirst,
                       .startSeconds = late ? 0.5f + 0.5f * (i++ % 5) : 0.0f,
                       .rounds = 2});
  return out;
}

struct TableCase {
  int level;
  bool handsFirst;
};

class HurriedMoves : public ::testing::TestWithParam<TableCase> {};

TEST_P(HurriedMoves, EveryBreakComesAfterThreeTenthsOfASecondOfTheCue) {
  const TableCase& tc = GetParam();
  int breaks = 0, deadEnds = 0, picked = 0;
  std::vector<int> cues;
  for (const Hurry& hurry : hurries(tc.handsFirst)) {
    SCOPED_TRACE(describe(hurry));
    const hh::Replay replay = HurriedPlayer(tc.level, hurry).play();
    const std::string file = writeReplay(replay, "hurried.json");
    const TraceRun r = play(tc.level, file);
    fs::remove(file);
    ASSERT_FALSE(r.frames.empty()) << r.last;
    bool held = false;
    for (const std::string& f : r.frames) held = held || !stringField(f, "held").empty();
    picked += held;
    for (const Fall& f : expectWarnedBeforeEveryFall(r)) {
      if (f.broke) cues.push_back(f.cueFrames);
      breaks += f.broke;
      deadEnds += !f.broke;
    }
  }
  EXPECT_GE(picked, 6) << "the swipes pick limbs";
  std::sort(cues.begin(), cues.end());
  const int least = cues.empty() ? -1 : cues.front();
  const int median = cues.empty() ? -1 : cues[cues.size() / 2];
  std::printf(
      "level %d, %s first: %d breaks and %d dead ends in %zu runs, cue before a break least %d "
      "median %d frames\n",
      tc.level, tc.handsFirst ? "hands" : "feet", breaks, deadEnds, hurries(tc.handsFirst).size(),
      least, median);
  RecordProperty("breaks", breaks);
  RecordProperty("dead_ends", deadEnds);
  RecordProperty("least_cue_frames", least);
}

std::vector<TableCase> tableCases() {
  std::vector<TableCase> out;
  for (int level : levelsOnDisk())
    for (bool handsFirst : {true, false}) out.push_back({level, handsFirst});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Levels, HurriedMoves, ::testing::ValuesIn(tableCases()),
                         [](const auto& info) {
                           return "Lv" + std::to_string(info.param.level) +
                                  (info.param.handsFirst ? "_hands_first" : "_feet_first");
                         });

}  // namespace
}  // namespace handhold::test
