// Fair touches, told from the frame trace of the real binary, headless, on whatever level and
// replay files are on disk. In this file:
//   FairTouchCases    the levels and clear replays are there
//   PressAlone        a press a little off a limb's centre, with no drag, never drops the climber
//   QuickSwipes       each clear replay still wins with its drags three times quicker
//   HandYankedFirst   a hand flung up before any foot moves: any fall comes after the red heart
//   TutorialRetry     a tutorial's foot set on bare wall is asked for again and picked again
//   GoalInSight       at the start the goal's flag is on screen, or an arrow points at it
//   HoldLook          only holds a limb is on look held
//   StretchFall       stretched too far, the heart is red long enough before the fall
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "grip_play/support/trace_run.h"

namespace handhold::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> clearReplaysOnDisk() {
  std::vector<std::string> out;
  const std::regex name("lv[0-9]{3}-clear\\.json");
  for (const auto& e : fs::directory_iterator(HANDHOLD_ASSET_DIR "/replays"))
    if (std::regex_match(e.path().filename().string(), name))
      out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(FairTouchCases, LevelsAndReplaysAreOnDisk) {
  EXPECT_GE(levelsOnDisk().size(), 5u);
  EXPECT_GE(clearReplaysOnDisk().size(), 5u);
}

class PressAlone : public ::testing::TestWithParam<int> {};

bool levelHasTutorial(int level) {
  char name[64];
  std::snprintf(name, sizeof name, HANDHOLD_ASSET_DIR "/LevelData/Lv%03d.json", level);
  std::ifstream in(name);
  std::stringstream text;
  text << in.rdbuf();
  return std::regex_search(text.str(), std::regex("\"type\"\\s*:\\s*\"Tutorial\""));
}

// A press 22 px above, below, left and right of each limb's centre, held half a second and
// let go without a drag: the press picks the limb (a tutorial refuses all but its step's), and
// two seconds on the climber still hangs.
TEST_P(PressAlone, OffCentrePressHeldAndReleasedLeavesTheClimberPlaying) {
  const int level = GetParam();
  const bool tutorial = levelHasTutorial(level);
  int pickedPresses = 0;
  const TraceRun start = play(level, "", 60);
  ASSERT_EQ(start.frames.size(), 60u);
  const hh::Vec2 offsets[] = {{0, 22}, {0, -22}, {-22, 0}, {22, 0}};
  for (const char* limb : {"LH", "RH", "LF", "RF"}) {
    hh::Vec2 centre;
    ASSERT_TRUE(limbOnScreen(start.frames.back(), limb, centre)) << limb;
    for (hh::Vec2 off : offsets) {
      SCOPED_TRACE(std::string(limb) + " offset " + std::to_string(off.x) + "," +
                   std::to_string(off.y));
      hh::Replay replay;
      replay.screen = std::make_pair(540, 1080);
      const hh::Vec2 at{std::round(centre.x + off.x), std::round(centre.y + off.y)};
      replay.samples = {
          {0.0, {270, 100}, false}, {1.0, at, true}, {1.5, at, false}, {3.5, at, false}};
      const TraceRun r = play(level, writeReplay(replay, "press.json"));
      fs::remove(scratch("press.json"));
      ASSERT_GE(r.frames.size(), 210u);
      bool picked = false;
      for (const std::string& f : r.frames) picked = picked || stringField(f, "held") == limb;
      EXPECT_TRUE(picked || tutorial) << "the press lands inside the limb's pick circle";
      pickedPresses += picked;
      EXPECT_EQ(stringField(r.frames[209], "outcome"), "playing")
          << "two seconds after the release";
      bool fell = false;
      for (const std::string& f : r.frames) fell = fell || stringField(f, "outcome") == "fallen";
      EXPECT_FALSE(fell);
      expectWarnedBeforeEveryFall(r);
    }
  }
  EXPECT_GE(pickedPresses, 4) << "at least the limb a tutorial asks for is picked";
}

INSTANTIATE_TEST_SUITE_P(Levels, PressAlone, ::testing::ValuesIn(levelsOnDisk()),
                         [](const auto& info) { return "Lv" + std::to_string(info.param); });

// Each drag, from its press to its last move, three times quicker; the finger then rests on
// where the drag ended until the original release.
hh::Replay quickened(const hh::Replay& r, int& drags) {
  hh::Replay out = r;
  drags = 0;
  for (size_t i = 0; i < out.samples.size(); ++i) {
    if (!out.samples[i].down || (i > 0 && out.samples[i - 1].down)) continue;
    const double pressedAt = r.samples[i].t;
    size_t j = i + 1;
    for (; j < out.samples.size() && out.samples[j].down; ++j)
      out.samples[j].t = pressedAt + (r.samples[j].t - pressedAt) / 3;
    if (j > i + 1) ++drags;
    // The last moving sample now holds until the release at its own time.
    i = j;
  }
  return out;
}

class QuickSwipes : public ::testing::TestWithParam<std::string> {};

TEST_P(QuickSwipes, ClearReplayWithDragsThreeTimesQuickerStillClears) {
  const std::string& file = GetParam();
  int level = 0;
  ASSERT_EQ(std::sscanf(file.c_str(), "lv%d-clear.json", &level), 1);
  const hh::Replay original = hh::Replay::load(std::string(HANDHOLD_ASSET_DIR "/replays/") + file);
  int drags = 0;
  const hh::Replay quick = quickened(original, drags);
  ASSERT_GE(drags, 1) << "the replay drags";
  ASSERT_EQ(quick.samples.size(), original.samples.size());
  ASSERT_EQ(quick.duration(), original.duration()) << "releases keep their times";

  const TraceRun r = play(level, writeReplay(quick, file));
  fs::remove(scratch(file));
  SCOPED_TRACE(r.last);
  ASSERT_FALSE(r.frames.empty());
  EXPECT_EQ(stringField(r.frames.back(), "outcome"), "cleared");
  expectWarnedBeforeEveryFall(r);
}

// The wrong order, in a hurry: a hand pressed 15 px off its centre and flung 255 px straight up
// in a 0.15 s swipe before any foot has moved, then held there. Whether or not a grip gives, the
// heart has shown red first.
class HandYankedFirst : public ::testing::TestWithParam<int> {};

TEST_P(HandYankedFirst, AnyFallComesAfterTheRedHeart) {
  const int level = GetParam();
  const bool tutorial = levelHasTutorial(level);  // it refuses all but its step's limb
  const TraceRun start = play(level, "", 60);
  ASSERT_EQ(start.frames.size(), 60u);
  for (const char* limb : {"LH", "RH"}) {
    SCOPED_TRACE(limb);
    hh::Vec2 centre;
    ASSERT_TRUE(limbOnScreen(start.frames.back(), limb, centre));
    const hh::Vec2 from{std::round(centre.x + 15), std::round(centre.y + 8)};
    hh::Replay replay;
    replay.screen = std::make_pair(540, 1080);
    replay.samples = {{0.0, {270, 100}, false}};
    for (int i = 0; i <= 9; ++i)
      replay.samples.push_back({1.0 + i / 60.0, from + hh::Vec2{0, 255.0f * i / 9}, true});
    const hh::Vec2 to = from + hh::Vec2{0, 255};
    replay.samples.push_back({3.15, to, true});
    replay.samples.push_back({3.17, to, false});
    replay.samples.push_back({6.0, to, false});
    const TraceRun r = play(level, writeReplay(replay, "yank.json"));
    fs::remove(scratch("yank.json"));
    ASSERT_GE(r.frames.size(), 300u);
    bool picked = false;
    for (const std::string& f : r.frames) picked = picked || stringField(f, "held") == limb;
    EXPECT_TRUE(picked || tutorial) << "the press lands inside the hand's pick circle";
    expectWarnedBeforeEveryFall(r);
    // Held back by the strain, the hand shows the line to the finger while the heart is red.
    bool strainedRed = false;
    for (const std::string& f : r.frames)
      strainedRed = strainedRed || (f.find("\"strain\":true") != std::string::npos &&
                                    stringField(f, "band") == "red");
    EXPECT_TRUE(strainedRed || !picked);
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, HandYankedFirst, ::testing::ValuesIn(levelsOnDisk()),
                         [](const auto& info) { return "Lv" + std::to_string(info.param); });

// Level 1's first tutorial step, its foot dropped on bare wall beside and below where it hung:
// the step shows again for the same foot, which a second press picks up.
TEST(TutorialRetry, AStepWhoseFootLandsOnBareWallShowsAgainAndItsFootIsPickedAgain) {
  const TraceRun start = play(1, "", 60);
  ASSERT_EQ(start.frames.size(), 60u);
  const std::string limb = stringField(start.frames.back(), "tutorial");
  ASSERT_TRUE(limb == "LF" || limb == "RF") << "feet first";
  hh::Vec2 foot;
  ASSERT_TRUE(limbOnScreen(start.frames.back(), limb, foot));
  const hh::Vec2 from{std::round(foot.x), std::round(foot.y)};
  const hh::Vec2 bare = from + hh::Vec2{limb == "RF" ? 100.0f : -100.0f, -40};
  hh::Replay replay;
  replay.screen = std::make_pair(540, 1080);
  replay.samples = {{0.0, {270, 100}, false}, {1.0, from, true}};
  for (int i = 1; i <= 18; ++i)
    replay.samples.push_back({1.0 + i / 60.0, from + (bare - from) * (i / 18.0f), true});
  replay.samples.push_back({1.6, bare, false});
  replay.samples.push_back({3.5, bare, false});
  const TraceRun r = play(1, writeReplay(replay, "retry.json"));
  fs::remove(scratch("retry.json"));
  ASSERT_GE(r.frames.size(), 200u);
  // Frame 60 is the press at 1.0 s, 96 the release; the camera rests half a second later.
  EXPECT_EQ(stringField(r.frames[90], "held"), limb);
  EXPECT_EQ(stringField(r.frames[90], "tutorial"), "");
  EXPECT_EQ(stringField(r.frames[200], "tutorial"), limb) << "shown again";
  EXPECT_EQ(stringField(r.frames[200], "outcome"), "playing");

  // Then the same foot pressed again where it hangs now.
  hh::Vec2 hanging;
  ASSERT_TRUE(limbOnScreen(r.frames[200], limb, hanging));
  replay.samples.pop_back();
  const hh::Vec2 again{std::round(hanging.x), std::round(hanging.y)};
  replay.samples.push_back({3.4, again, false});
  replay.samples.push_back({3.5, again, true});
  replay.samples.push_back({3.8, again, true});
  replay.samples.push_back({4.5, again, true});
  const TraceRun r2 = play(1, writeReplay(replay, "retry2.json"));
  fs::remove(scratch("retry2.json"));
  ASSERT_GE(r2.frames.size(), 260u);
  EXPECT_EQ(stringField(r2.frames[250], "held"), limb) << "picked up again";
}

// The goal hold's screen [x, y] in a trace line.
bool goalOnScreen(const std::string& line, hh::Vec2& out) {
  const std::regex goal(
      "\\{\"name\":\"[^\"]+\",\"screen\":\\[([-0-9.e]+),([-0-9.e]+)\\],\"goal\":true");
  std::smatch m;
  if (!std::regex_search(line, m, goal)) return false;
  out = {std::stof(m[1]), std::stof(m[2])};
  return true;
}

// At the start of every level the player sees where the goal is: its flag (about 170 px above
// the hold at the start's zoom) is on the 1080 px screen, or an arrow at the top edge points up
// at it.
class GoalInSight : public ::testing::TestWithParam<int> {};

TEST_P(GoalInSight, TheGoalsFlagIsOnScreenOrAnArrowPointsAtIt) {
  const TraceRun r = play(GetParam(), "", 10);
  ASSERT_EQ(r.frames.size(), 10u);
  hh::Vec2 goal;
  ASSERT_TRUE(goalOnScreen(r.frames.back(), goal));
  const bool marker = r.frames.back().find("\"goalMarker\":true") != std::string::npos;
  SCOPED_TRACE("goal hold at " + std::to_string(goal.y));
  if (goal.y + 170 < 1080) {
    EXPECT_FALSE(marker) << "the flag is in sight";
  }
  if (goal.y + 175 > 1080) {
    EXPECT_TRUE(marker) << "the flag is off the top";
  }
  EXPECT_LT(goal.y, 1080.0f) << "the goal hold itself is in sight";
}

INSTANTIATE_TEST_SUITE_P(Levels, GoalInSight, ::testing::ValuesIn(levelsOnDisk()),
                         [](const auto& info) { return "Lv" + std::to_string(info.param); });

// The holds of a trace line that show held, by name.
std::vector<std::string> heldHolds(const std::string& line) {
  std::vector<std::string> out;
  const std::regex hold("\\{\"name\":\"([^\"]+)\"[^}]*\"held\":true\\}");
  for (std::sregex_iterator it(line.begin(), line.end(), hold), end; it != end; ++it)
    out.push_back((*it)[1]);
  return out;
}

// A hold looks held exactly while a limb is fixed to it or the dragged limb would catch it:
// never more than the four limbs' worth at once, and by the win every starting hold a limb
// has left looks bare again.
class HoldLook : public ::testing::TestWithParam<std::string> {};

TEST_P(HoldLook, OnlyHoldsALimbIsOnLookHeld) {
  const std::string& file = GetParam();
  int level = 0;
  ASSERT_EQ(std::sscanf(file.c_str(), "lv%d-clear.json", &level), 1);
  const TraceRun r = play(level, std::string(HANDHOLD_ASSET_DIR "/replays/") + file);
  ASSERT_FALSE(r.frames.empty());
  ASSERT_EQ(heldHolds(r.frames.front()).size(), 4u) << "the four starting holds";
  for (size_t i = 0; i < r.frames.size(); ++i)
    EXPECT_LE(heldHolds(r.frames[i]).size(), 4u) << "frame " << i;
  const std::vector<std::string> last = heldHolds(r.frames.back());
  EXPECT_EQ(stringField(r.frames.back(), "outcome"), "cleared");
  EXPECT_NE(std::find(last.begin(), last.end(), "goal"), last.end()) << "the hand on the goal";
  for (const std::string& h : last)
    EXPECT_NE(h.rfind("start_", 0), 0u) << h << ": every limb has moved on";
}

INSTANTIATE_TEST_SUITE_P(Replays, HoldLook, ::testing::ValuesIn(clearReplaysOnDisk()),
                         [](const auto& info) { return info.param.substr(0, 5); });

INSTANTIATE_TEST_SUITE_P(Replays, QuickSwipes, ::testing::ValuesIn(clearReplaysOnDisk()),
                         [](const auto& info) { return info.param.substr(0, 5); });

// Stretched too far, the climber falls from a break, after the breaking cue has shown for 0.3 s.
TEST(StretchFall, TheBreakingCueShowsLongEnoughBeforeTheFall) {
  const TraceRun r = play(1, HANDHOLD_ASSET_DIR "/replays/stretch-fall.json");
  ASSERT_FALSE(r.frames.empty());
  EXPECT_EQ(stringField(r.frames.back(), "outcome"), "fallen");
  const std::vector<Fall> falls = expectWarnedBeforeEveryFall(r);
  ASSERT_EQ(falls.size(), 1u);
  EXPECT_TRUE(falls[0].broke);
  RecordProperty("cue_frames_before_fall", falls[0].cueFrames);
  std::printf("breaking cue before the fall: %d frames\n", falls[0].cueFrames);
}

}  // namespace
}  // namespace handhold::test
