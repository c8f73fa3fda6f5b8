// What the jump mode gives a player to aim for, through the real binary and its trace: the
// height and the best one kept across runs, "Try again" soon after a fall with a tap anywhere
// starting over, and the first-run hint.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/run_binary.h"

namespace handhold::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

class JumpGoal : public ::testing::Test {
 protected:
  JumpGoal()
      : dir_(fs::temp_directory_path() /
             ("handhold-jump-goal-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~JumpGoal() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  static std::string asset(const std::string& replay) {
    return std::string(HANDHOLD_ASSET_DIR) + "/replays/" + replay;
  }

  // A headless run on the one files directory of this test; the trace's lines.
  std::vector<Json> run(const std::string& replay, int frames = -1) {
    std::vector<std::string> args{"--headless", "--scene",    "JumpPlay", "--seed",       "1",
                                  "--data-dir", path("data"), "--trace",  path("t.jsonl")};
    if (!replay.empty()) args.insert(args.end(), {"--replay", replay});
    if (frames >= 0) args.insert(args.end(), {"--frames", std::to_string(frames)});
    CommandResult r = runBinary("handhold", args);
    EXPECT_EQ(r.code, 0) << r.err;
    std::vector<Json> out;
    std::ifstream in(path("t.jsonl"));
    for (std::string line; std::getline(in, line);) out.push_back(Json::parse(line));
    return out;
  }
  static bool hasButton(const Json& frame, const std::string& label) {
    for (const Json& b : frame.at("buttons"))
      if (b.at("label") == label) return true;
    return false;
  }

 private:
  fs::path dir_;
};

TEST_F(JumpGoal, TheBestHeightSurvivesARestartAndIsNeverLowered) {
  std::vector<Json> high = run(asset("jump-catch.json"));
  ASSERT_FALSE(high.empty());
  EXPECT_EQ(high.front().at("height"), 0);
  EXPECT_EQ(high.front().at("best"), 0) << "nothing stored yet";
  const float caught = high.back().at("height");
  EXPECT_GT(caught, 1) << "caught a rock above the start";
  EXPECT_EQ(high.back().at("best").get<float>(), caught);

  // A smaller hop in a later run: its own height, the best left as it was.
  std::vector<Json> low = run(asset("jump-timid.json"));
  ASSERT_FALSE(low.empty());
  EXPECT_EQ(low.front().at("best").get<float>(), caught) << "read back at the start";
  EXPECT_LT(low.back().at("height").get<float>(), caught);
  EXPECT_EQ(low.back().at("best").get<float>(), caught);

  std::vector<Json> again = run("", 2);
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(again.back().at("best").get<float>(), caught);
}

TEST_F(JumpGoal, TryAgainShowsWithinASecondOfTheFallAndATapAnywhereStartsOver) {
  Json replay;
  std::ifstream(asset("jump-fall.json")) >> replay;
  Json& samples = replay["samples"];
  const double end = samples.back().at("t");
  // A tap on the wall, far from the button, once it shows.
  samples.push_back({{"t", end + 0.5}, {"x", 100}, {"y", 900}, {"down", true}});
  samples.push_back({{"t", end + 0.55}, {"x", 100}, {"y", 900}, {"down", false}});
  std::ofstream(path("fall-tap.json")) << replay.dump();
  std::vector<Json> trace = run(path("fall-tap.json"));
  ASSERT_FALSE(trace.empty());

  long dead = -1, offered = -1;
  for (size_t i = 0; i < trace.size(); ++i) {
    if (dead < 0 && trace[i].at("climber") == "dead") dead = static_cast<long>(i);
    if (offered < 0 && hasButton(trace[i], "Try again")) offered = static_cast<long>(i);
  }
  ASSERT_GE(dead, 0);
  ASSERT_GE(offered, 0);
  // 0.6 s after the climber left the band: not at half a second, by 0.7 s.
  EXPECT_GT(offered - dead, 30);
  EXPECT_LE(offered - dead, 42);
  EXPECT_FALSE(hasButton(trace[offered - 1], "Try again"));

  // The tap faded the scene out and in: the climber hangs on its start rock again.
  const Json& last = trace.back();
  EXPECT_EQ(last.at("climber"), "hanging");
  EXPECT_FALSE(hasButton(last, "Try again"));
  EXPECT_EQ(last.at("height"), 0);
  EXPECT_NEAR(last.at("center")[0].get<float>(), trace.front().at("center")[0].get<float>(), 0.3f);
}

TEST_F(JumpGoal, TheHintShowsOnTheFirstRunUntilTheFirstFling) {
  std::vector<Json> first = run(asset("jump-catch.json"));
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.front().at("hint"), true);
  EXPECT_EQ(first.back().at("hint"), false) << "gone once flung";
  std::vector<Json> second = run("", 2);
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(second.front().at("hint"), false) << "a later run has no hint";
}

}  // namespace
}  // namespace handhold::test
