// The jump mode's replays under assets/replays are single flings written from a plan (where the
// finger goes down, where it lets go, how fast). These tests check that each stored file is what
// its plan gives (set HANDHOLD_UPDATE_REPLAYS=1 to rewrite them), then play it through the real
// binary, headless, with --seed 1, and read the closing line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "engine/runtime/replay.h"

namespace handhold::test {
namespace {

namespace fs = std::filesystem;

struct Fling {
  hh::Vec2 from, to;  // screen pixels, bottom-left origin
  int moveFrames = 12;
  int holdFrames = 6;     // still, at `to`, before letting go
  double settle = 1.0;    // seconds of nothing before the press, so the climber hangs still
  double after = 4.0;     // seconds of nothing recorded after the release
};

struct Center {
  float x = 0, y = 0, z = 0;
};

struct ReplayCase {
  std::string file;
  Fling fling;
  std::string climber;  // in the closing line
  std::string camera;   // in the closing line
  std::function<void(const Center& start, const Center& end)> check;
};

void PrintTo(const ReplayCase& c, std::ostream* os) { *os << c.file; }

// Samples sit half a frame into each 1/60 s frame, so no frame boundary falls on one.
hh::Replay build(const Fling& f) {
  constexpr double kFrame = 1.0 / 60;
  hh::Replay r;
  r.screen = std::make_pair(540, 1080);
  r.samples.push_back({0, f.from, false});
  double t = f.settle + kFrame / 2;
  for (int i = 0; i <= f.moveFrames; ++i, t += kFrame) {
    const float a = static_cast<float>(i) / static_cast<float>(f.moveFrames);
    r.samples.push_back({t, f.from + (f.to - f.from) * a, true});
  }
  t += f.holdFrames * kFrame;
  r.samples.push_back({t, f.to, false});
  r.samples.push_back({t + f.after, f.to, false});
  return r;
}

std::vector<ReplayCase> cases() {
  return {
      // Pulled straight down by a full 300 pixels: thrown straight up, past the start rock, and
      // caught by a rock above.
      {"jump-catch.json", Fling{{270, 640}, {270, 340}}, "hanging", "main",
       [](const Center& start, const Center& end) {
         EXPECT_GT(end.y, start.y + 1) << "caught higher than it started";
         EXPECT_LE(std::abs(end.x), 5);
       }},
      // Pulled 300 pixels to the right: thrown to the left, out of the band, and followed down
      // by the fall camera.
      {"jump-fall.json", Fling{{200, 640}, {500, 640}}, "dead", "fall",
       [](const Center&, const Center& end) {
         EXPECT_LT(end.x, -5) << "left the band on the left";
         EXPECT_LT(end.y, 1) << "lying on the ground";
       }},
  };
}

std::string replayPath(const std::string& file) { return std::string(HANDHOLD_ASSET_DIR) + "/replays/" + file; }

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string field(const std::string& line, const std::string& key) {
  const std::string k = "\"" + key + "\":";
  size_t at = line.find(k);
  if (at == std::string::npos) return "";
  at += k.size();
  size_t end;
  if (line[at] == '"')
    end = line.find('"', at + 1) + 1;
  else if (line[at] == '[')
    end = line.find(']', at) + 1;
  else
    end = line.find_first_of(",}", at);
  std::string v = line.substr(at, end - at);
  if (!v.empty() && (v.front() == '"' || v.front() == '[')) v = v.substr(1, v.size() - 2);
  return v;
}

Center center(const std::string& line) {
  Center c;
  const std::string v = field(line, "center");
  EXPECT_EQ(std::sscanf(v.c_str(), "%f,%f,%f", &c.x, &c.y, &c.z), 3) << line;
  return c;
}

// Runs the binary headless in the jump scene and returns its closing line.
std::string runHeadless(const std::string& args, const std::string& tag) {
  const fs::path data = fs::temp_directory_path() / ("handhold-jump-e2e-" + std::to_string(::getpid()) + "-" + tag);
  fs::remove_all(data);
  const std::string cmd = std::string(HANDHOLD_BINARY_DIR "/handhold --headless --scene JumpPlay --seed 1 --data-dir ") +
                          data.string() + " " + args + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  EXPECT_NE(p, nullptr);
  if (!p) return "";
  std::string last;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, p)) last = buf;
  EXPECT_EQ(pclose(p), 0) << cmd;
  fs::remove_all(data);
  return last;
}

class JumpReplays : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(JumpReplays, PlanGivesTheStoredReplay) {
  const ReplayCase& c = GetParam();
  const fs::path tmp = fs::temp_directory_path() / ("handhold-jump-replay-" + std::to_string(::getpid()) + ".json");
  build(c.fling).save(tmp.string());
  const std::string built = readText(tmp.string());
  fs::remove(tmp);
  ASSERT_FALSE(built.empty());
  if (std::getenv("HANDHOLD_UPDATE_REPLAYS")) std::ofstream(replayPath(c.file)) << built;
  EXPECT_EQ(readText(replayPath(c.file)), built) << c.file << " is stale: rebuild with HANDHOLD_UPDATE_REPLAYS=1";
}

TEST_P(JumpReplays, HeadlessBinaryPlaysTheStoredReplay) {
  const ReplayCase& c = GetParam();
  // Where the climber hangs when the scene starts, before anyone touches the screen.
  const std::string first = runHeadless("--frames 1", c.file + "-start");
  SCOPED_TRACE("start: " + first);
  EXPECT_EQ(field(first, "climber"), "hanging") << "the scene starts with the climber on its start rock";
  EXPECT_EQ(field(first, "camera"), "main");
  const Center start = center(first);

  const std::string last = runHeadless("--replay " + replayPath(c.file), c.file);
  SCOPED_TRACE("end: " + last);
  EXPECT_EQ(field(last, "scene"), "JumpPlay");
  EXPECT_EQ(field(last, "errors"), "0");
  EXPECT_EQ(field(last, "climber"), c.climber);
  EXPECT_EQ(field(last, "camera"), c.camera);
  c.check(start, center(last));
}

INSTANTIATE_TEST_SUITE_P(Flings, JumpReplays, ::testing::ValuesIn(cases()), [](const auto& info) {
  std::string n = info.param.file.substr(0, info.param.file.find('.'));
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

}  // namespace
}  // namespace handhold::test
