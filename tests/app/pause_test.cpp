// The pause, through the real binary and its trace: what stands still while paused, and that
// play goes on afterwards as if no time had passed.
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

class PauseRun : public ::testing::Test {
 protected:
  PauseRun()
      : dir_(fs::temp_directory_path() /
             ("handhold-pause-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~PauseRun() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Plays the replay headless in a files directory of its own; the trace's lines.
  std::vector<Json> play(const std::string& name, const Json& replay,
                         std::vector<std::string> args) {
    std::ofstream(path(name + ".json")) << replay.dump();
    args.insert(args.end(), {"--headless", "--data-dir", path(name + "-data"), "--replay",
                             path(name + ".json"), "--trace", path(name + ".jsonl")});
    CommandResult r = runBinary("handhold", args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(field(r.last, "errors"), "0") << r.last;
    std::vector<Json> out;
    std::ifstream in(path(name + ".jsonl"));
    for (std::string line; std::getline(in, line);) out.push_back(Json::parse(line));
    return out;
  }

  static Json sample(double t, double x, double y, bool down) {
    return {{"t", t}, {"x", x}, {"y", y}, {"down", down}};
  }
  static const Json* button(const Json& line, const std::string& label) {
    for (const Json& b : line.at("buttons"))
      if (b.at("label") == label) return &b;
    return nullptr;
  }

 private:
  fs::path dir_;
};

// The right hand of level 2, pressed at 0.5 s and dragged up 60 px over half a second; at 1.2 s
// the finger is still down on it.
Json dragSamples() {
  Json s = Json::array();
  s.push_back({{"t", 0.0}, {"x", 270}, {"y", 100}, {"down", false}});
  for (int i = 0; i <= 30; ++i)
    s.push_back({{"t", 0.5 + i / 60.0}, {"x", 371}, {"y", 737 + 2 * i}, {"down", true}});
  return s;
}

TEST_F(PauseRun, FocusLostMidDragFreezesTheClimberAndTheGaugeAndResumeGoesOnAsIfNoTimeHadPassed) {
  // Unpaused: the finger lifts just after 1.2 s, after the physics step at 1.2 s and before
  // the next, as the paused run's does while it stands still.
  Json plain{{"samples", dragSamples()}};
  plain["samples"].push_back(sample(1.21, 371, 797, false));
  std::vector<Json> reference =
      play("plain", plain, {"--scene", "GripPlay", "--level", "2", "--frames", "240"});

  // Paused: the window loses focus at 1.2 s with the finger down; the finger lifts, and five
  // seconds later taps Resume.
  Json probe{{"samples", dragSamples()}, {"focusLost", {1.2}}};
  std::vector<Json> probed =
      play("probe", probe, {"--scene", "GripPlay", "--level", "2", "--frames", "90"});
  ASSERT_FALSE(probed.empty());
  const Json* resume = button(probed.back(), "Resume");
  ASSERT_NE(resume, nullptr) << probed.back().dump();
  const double rx = resume->at("screen")[0], ry = resume->at("screen")[1];
  Json paused = probe;
  paused["samples"].push_back(sample(1.5, 371, 797, false));
  paused["samples"].push_back(sample(6.2, rx, ry, true));
  paused["samples"].push_back(sample(6.25, rx, ry, false));
  std::vector<Json> run =
      play("paused", paused, {"--scene", "GripPlay", "--level", "2", "--frames", "560"});

  size_t first = 0, last = 0;  // the paused frames
  for (size_t i = 0; i < run.size(); ++i)
    if (run[i].at("paused") == true) {
      if (!first) first = i;
      last = i;
    }
  ASSERT_GT(first, 0u);
  const Json& before = run[first - 1];
  EXPECT_EQ(before.at("held"), "RH") << "paused in the middle of the drag";
  EXPECT_GE(last - first + 1, 5u * 60) << "paused for at least five seconds";
  for (size_t i = first; i <= last; ++i) {
    SCOPED_TRACE(run[i].at("frame").dump());
    EXPECT_EQ(run[i].at("t"), before.at("t"));
    EXPECT_EQ(run[i].at("gauge"), before.at("gauge"));
    EXPECT_EQ(run[i].at("grips"), before.at("grips"));
    EXPECT_EQ(run[i].at("outcome"), "playing");
    EXPECT_EQ(button(run[i], "Pause"), nullptr);
  }
  ASSERT_EQ(run[last + 1].at("paused"), false);

  // After Resume, each frame matches the unpaused run's frame of the same game time.
  size_t compared = 0;
  for (size_t i = last + 1; i < run.size(); ++i) {
    const Json* twin = nullptr;
    for (const Json& r : reference)
      if (r.at("t") == run[i].at("t")) twin = &r;
    if (!twin) continue;
    SCOPED_TRACE(run[i].at("t").dump());
    EXPECT_EQ(run[i].at("gauge"), twin->at("gauge"));
    EXPECT_EQ(run[i].at("grips"), twin->at("grips"));
    EXPECT_EQ(run[i].at("held"), twin->at("held"));
    EXPECT_EQ(run[i].at("outcome"), twin->at("outcome"));
    ++compared;
  }
  EXPECT_GE(compared, 60u);
}

TEST_F(PauseRun, FocusLostPausesTheJumpModeUntilResume) {
  Json replay{{"samples", {sample(0, 270, 100, false)}}, {"focusLost", {0.5}}};
  std::vector<Json> run = play("jump", replay, {"--scene", "JumpPlay", "--frames", "120"});
  ASSERT_EQ(run.size(), 120u);
  EXPECT_EQ(run[20].at("paused"), false);
  ASSERT_NE(button(run[20], "Pause"), nullptr);
  for (size_t i = 31; i < run.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(run[i].at("paused"), true);
    EXPECT_EQ(run[i].at("t"), run[30].at("t"));
    EXPECT_EQ(run[i].at("center_screen"), run[30].at("center_screen"));
    for (const char* label : {"Resume", "Restart", "Title"})
      EXPECT_NE(button(run[i], label), nullptr) << label;
  }
}

}  // namespace
}  // namespace handhold::test
