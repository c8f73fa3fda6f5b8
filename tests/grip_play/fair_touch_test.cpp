// Fair touches, told from the frame trace of the real binary, headless: a press a little off a
// limb's centre with no drag never drops the climber; each shipped clear replay still wins with
// its drags three times quicker; and no fall comes without the heart showing red first. The
// cases are read from whatever level and replay files are on disk.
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

#include "engine/runtime/replay.h"
#include "support/temp_dir.h"

namespace handhold::test {
namespace {

namespace fs = std::filesystem;

// At 60 frames a second: 15 frames is a quarter second, 60 one second.
constexpr int kWarnFrames = 15;
constexpr int kWarnWindow = 60;

// A string field of a trace line ("outcome", "band", "held"), or "" when absent or null.
std::string stringField(const std::string& line, const std::string& key) {
  const std::string k = "\"" + key + "\":\"";
  size_t at = line.find(k);
  if (at == std::string::npos) return "";
  at += k.size();
  return line.substr(at, line.find('"', at) - at);
}

// A limb's [x, y] in a trace line's "grips".
bool limbOnScreen(const std::string& line, const std::string& limb, hh::Vec2& out) {
  size_t grips = line.find("\"grips\":{");
  if (grips == std::string::npos) return false;
  size_t at = line.find("\"" + limb + "\":[", grips);
  if (at == std::string::npos) return false;
  return std::sscanf(line.c_str() + at + limb.size() + 4, "%f,%f", &out.x, &out.y) == 2;
}

struct TraceRun {
  std::vector<std::string> frames;  // one trace line per frame
  std::string last;                 // the closing line
  int status = -1;
};

fs::path scratch(const std::string& name) {
  static const handhold::test::TempDir dir("fair");
  return dir / name;
}

TraceRun play(int level, const std::string& replay, int frames = 0) {
  const std::string tag = fs::path(replay.empty() ? "idle" : replay).stem().string() + "-" + std::to_string(level);
  const fs::path data = scratch("data-" + tag), trace = scratch("trace-" + tag + ".jsonl");
  fs::remove_all(data);
  std::string cmd = std::string(HANDHOLD_BINARY_DIR "/handhold --headless --scene GripPlay --level ") +
                    std::to_string(level) + " --data-dir " + data.string() + " --trace " + trace.string();
  if (!replay.empty()) cmd += " --replay " + replay;
  if (frames > 0) cmd += " --frames " + std::to_string(frames);
  cmd += " 2>/dev/null";
  TraceRun r;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) r.last = buf;
    r.status = pclose(p);
  }
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) r.frames.push_back(line);
  fs::remove_all(data);
  fs::remove(trace);
  return r;
}

// Every change to "fallen" comes after at least kWarnFrames of red in the kWarnWindow frames
// before it. Returns the frames of red before the first fall, or -1 without one.
int expectWarnedBeforeEveryFall(const TraceRun& r) {
  int firstMargin = -1;
  for (size_t i = 1; i < r.frames.size(); ++i) {
    if (stringField(r.frames[i], "outcome") != "fallen" || stringField(r.frames[i - 1], "outcome") == "fallen")
      continue;
    int red = 0;
    for (size_t j = i > kWarnWindow ? i - kWarnWindow : 0; j < i; ++j) red += stringField(r.frames[j], "band") == "red";
    EXPECT_GE(red, kWarnFrames) << "a fall at frame " << i << " with too little warning";
    if (firstMargin < 0) firstMargin = red;
  }
  return firstMargin;
}

std::vector<int> levelsOnDisk() {
  std::vector<int> out;
  for (const auto& e : fs::directory_iterator(HANDHOLD_ASSET_DIR "/LevelData")) {
    int n = 0;
    if (std::sscanf(e.path().filename().string().c_str(), "Lv%d.json", &n) == 1) out.push_back(n);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> clearReplaysOnDisk() {
  std::vector<std::string> out;
  const std::regex name("lv[0-9]{3}-clear\\.json");
  for (const auto& e : fs::directory_iterator(HANDHOLD_ASSET_DIR "/replays"))
    if (std::regex_match(e.path().filename().string(), name)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::string writeReplay(const hh::Replay& r, const std::string& name) {
  const fs::path p = scratch(name);
  r.save(p.string());
  return p.string();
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
      SCOPED_TRACE(std::string(limb) + " offset " + std::to_string(off.x) + "," + std::to_string(off.y));
      hh::Replay replay;
      replay.screen = std::make_pair(540, 1080);
      const hh::Vec2 at{std::round(centre.x + off.x), std::round(centre.y + off.y)};
      replay.samples = {{0.0, {270, 100}, false}, {1.0, at, true}, {1.5, at, false}, {3.5, at, false}};
      const TraceRun r = play(level, writeReplay(replay, "press.json"));
      fs::remove(scratch("press.json"));
      ASSERT_GE(r.frames.size(), 210u);
      bool picked = false;
      for (const std::string& f : r.frames) picked = picked || stringField(f, "held") == limb;
      EXPECT_TRUE(picked || tutorial) << "the press lands inside the limb's pick circle";
      pickedPresses += picked;
      EXPECT_EQ(stringField(r.frames[209], "outcome"), "playing") << "two seconds after the release";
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
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, HandYankedFirst, ::testing::ValuesIn(levelsOnDisk()),
                         [](const auto& info) { return "Lv" + std::to_string(info.param); });

INSTANTIATE_TEST_SUITE_P(Replays, QuickSwipes, ::testing::ValuesIn(clearReplaysOnDisk()), [](const auto& info) {
  return info.param.substr(0, 5);
});

// Stretched too far, the climber falls, and the heart has been red for a while before it.
TEST(StretchFall, TheHeartShowsRedLongEnoughBeforeTheFall) {
  const TraceRun r = play(1, HANDHOLD_ASSET_DIR "/replays/stretch-fall.json");
  ASSERT_FALSE(r.frames.empty());
  EXPECT_EQ(stringField(r.frames.back(), "outcome"), "fallen");
  const int margin = expectWarnedBeforeEveryFall(r);
  EXPECT_GE(margin, kWarnFrames);
  // The break margin: how long the heart had been red without a break when the climber fell.
  size_t fall = 0;
  while (fall < r.frames.size() && stringField(r.frames[fall], "outcome") != "fallen") ++fall;
  int redRun = 0;
  while (redRun < static_cast<int>(fall) && stringField(r.frames[fall - 1 - redRun], "band") == "red") ++redRun;
  RecordProperty("red_seconds_before_fall", std::to_string(redRun / 60.0));
  std::printf("red before the fall: %d of the last %d frames, %.2f s without a break\n", margin, kWarnWindow,
              redRun / 60.0);
}

}  // namespace
}  // namespace handhold::test
