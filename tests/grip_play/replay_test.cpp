// The replays under assets/replays are built from plans (which limb to which hold) by running
// the level in-process and aiming at where things are on screen. These tests rebuild each one,
// check its outcome and that the stored file is what the plan gives (set
// HANDHOLD_UPDATE_REPLAYS=1 to rewrite them after a level changes), then play the stored file
// through the real binary, headless, and read its closing line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "grip_play/support/replay_plan.h"
#include "support/replay_files.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace handhold::test {
namespace {

using P = Grip::Position;
namespace fs = std::filesystem;

std::vector<Move> route(int level) {
  std::ifstream in(HANDHOLD_ASSET_DIR "/../tools/grip_levels/routes.txt");
  std::vector<Move> moves;
  int n, limb;
  std::string hold;
  while (in >> n >> limb >> hold)
    if (n == level) moves.push_back(Move{static_cast<P>(limb), hold});
  return moves;
}

struct ReplayCase {
  std::string file;
  int level;
  std::function<Plan()> plan;
  std::string outcome;       // in the closing line
  std::string templateName;  // in the closing line
  int currentLevel, playLevel;
};

// A failing case names its file, not the bytes of the record.
void PrintTo(const ReplayCase& c, std::ostream* os) {
  *os << c.file;
}

std::vector<ReplayCase> cases() {
  std::vector<ReplayCase> out;
  // From a fresh store a win on N stores CurrentLevel 2 and PlayLevel N + 2, or 2 past 5.
  for (int n = 1; n <= 5; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "lv%03d-clear.json", n);
    char tmpl[32];
    std::snprintf(tmpl, sizeof tmpl, "LevelData/Lv%03d", n);
    out.push_back({name, n,
                   [n] {
                     return Plan{n, route(n)};
                   },
                   "cleared", tmpl, 2, n + 2 > 5 ? 2 : n + 2});
  }
  // The tutorial followed, after a press on a limb it refuses; then Next loads template 3.
  out.push_back({"lv001-tutorial.json", 1,
                 [] {
                   Plan p{1, route(1)};
                   Move refused{P::LeftHand, "lh1"};
                   refused.dragFrames = 20;
                   p.moves.insert(p.moves.begin(), refused);
                   p.pressNext = true;
                   p.tailFrames = 60;
                   return p;
                 },
                 "playing", "LevelData/Lv003", 2, 3});
  // The first step's foot dragged far out to the side: the load climbs through the middle
  // band and the top one to a break, and the climber falls.
  out.push_back({"stretch-fall.json", 1,
                 [] {
                   Move far{P::RightFoot, ""};
                   far.point = {2.4f, -0.3f, 0};
                   far.dragFrames = 240;  // slowly enough for the gauge to show each band
                   far.holdFrames = 40;
                   return Plan{1, {far}};
                 },
                 "fallen", "LevelData/Lv001", 1, 1});
  return out;
}

class ReplayFiles : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(ReplayFiles, PlanGivesTheStoredReplayAndItsOutcome) {
  const ReplayCase& c = GetParam();
  Plan plan = c.plan();
  PlanRunner runner(plan);
  PlanResult r = runner.run();
  if (c.outcome == "fallen") {
    EXPECT_TRUE(r.dead);
    EXPECT_FALSE(r.cleared);
  } else if (c.outcome == "cleared") {
    EXPECT_TRUE(r.cleared);
    EXPECT_FALSE(r.dead);
  } else {
    EXPECT_FALSE(r.cleared) << "Next has reloaded the scene";
    EXPECT_EQ(runner.harness().controller().templateName(), c.templateName);
  }
  const handhold::test::TempDir dir("replay");
  fs::path tmp = dir / "replay.json";
  r.replay.save(tmp.string());
  std::string built = readText(tmp.string());
  fs::remove(tmp);
  if (std::getenv("HANDHOLD_UPDATE_REPLAYS")) {
    fs::create_directories(fs::path(replayPath(c.file)).parent_path());
    std::ofstream(replayPath(c.file)) << built;
  }
  EXPECT_EQ(readText(replayPath(c.file)), built)
      << c.file << " is stale: rebuild with HANDHOLD_UPDATE_REPLAYS=1";
}

// Runs a shell command; its exit status and the last line it printed, without the newline.
struct CommandResult {
  int status = -1;
  std::string last;
};
CommandResult runCommand(const std::string& cmd) {
  CommandResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, p)) r.last = buf;
  r.status = pclose(p);
  while (!r.last.empty() && r.last.back() == '\n') r.last.pop_back();
  return r;
}

TEST_P(ReplayFiles, HeadlessBinaryPlaysTheStoredReplay) {
  const ReplayCase& c = GetParam();
  const handhold::test::TempDir data("e2e");
  std::string cmd =
      std::string(HANDHOLD_BINARY_DIR "/handhold --headless --scene GripPlay --level ") +
      std::to_string(c.level) + " --data-dir " + data.string() + " --replay " + replayPath(c.file) +
      " 2>/dev/null";
  auto [status, last] = runCommand(cmd);
  EXPECT_EQ(status, 0);
  SCOPED_TRACE(last);
  EXPECT_EQ(field(last, "scene"), "GripPlay");
  EXPECT_EQ(field(last, "errors"), "0");
  EXPECT_EQ(field(last, "outcome"), c.outcome);
  EXPECT_EQ(field(last, "template"), c.templateName);
  EXPECT_EQ(field(last, "CurrentLevel"), std::to_string(c.currentLevel));
  EXPECT_EQ(field(last, "PlayLevel"), std::to_string(c.playLevel));
}

// A damaged "PlayLevel" key file at start: the game logs it, plays the first template, and
// the closing line still comes, naming the key it could not read; the run, having logged an
// error, exits with 1.
TEST(DamagedSave, HeadlessRunPlaysTheFirstLevelAndSaysTheKeyIsUnreadable) {
  const handhold::test::TempDir data("damaged");
  const std::string tool =
      std::string(HANDHOLD_BINARY_DIR "/handhold-save --data-dir ") + data.string();
  ASSERT_EQ(std::system((tool + " set PlayLevel int32 4").c_str()), 0);
  const std::string keyFile = runCommand(tool + " path PlayLevel").last;
  ASSERT_TRUE(fs::exists(keyFile)) << keyFile;
  std::ofstream(keyFile, std::ios::binary | std::ios::trunc) << "\x03not a key file at all";

  std::string cmd = std::string(HANDHOLD_BINARY_DIR
                                "/handhold --headless --scene GripPlay --frames 30 --data-dir ") +
                    data.string() + " 2>/dev/null";
  auto [status, last] = runCommand(cmd);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  SCOPED_TRACE(last);
  EXPECT_EQ(field(last, "template"), "LevelData/Lv001");
  EXPECT_EQ(field(last, "PlayLevel"), "unreadable");
  EXPECT_NE(field(last, "errors"), "0") << "the damaged file is logged";
}

INSTANTIATE_TEST_SUITE_P(Levels, ReplayFiles, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return replayTestName(info.param.file); });

}  // namespace
}  // namespace handhold::test
