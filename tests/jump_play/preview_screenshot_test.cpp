// The aim as the player sees it, drawn through the real window (SDL's offscreen driver): at a
// quarter, half and full pull the preview's dots show over the arrow, not under it.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/run_binary.h"

namespace handhold::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

struct Pixels {
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
  // Top-left rows in the file; the game's y runs up from the bottom.
  const unsigned char* at(int x, int yUp) const {
    return &rgba[(static_cast<size_t>(h - 1 - yUp) * w + x) * 4];
  }
};

// The share of the dot's disc drawn in a dot's own colours: its white core or its dark ring.
float dotShare(const Pixels& img, float cx, float cy, float diameter) {
  const float r = diameter / 2 * 0.85f;
  int inside = 0, own = 0;
  for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r); ++y)
    for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x) {
      if (x < 0 || y < 0 || x >= img.w || y >= img.h) continue;
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r) continue;
      ++inside;
      const unsigned char* p = img.at(x, y);
      const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
      own += (lo >= 225 || hi <= 90) ? 1 : 0;
    }
  return inside ? static_cast<float>(own) / inside : 0;
}

class PreviewOnScreen : public ::testing::TestWithParam<float> {};

TEST_P(PreviewOnScreen, EveryDotShowsOverTheArrow) {
  const float power = GetParam();
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  const fs::path dir =
      fs::temp_directory_path() / ("handhold-preview-shot-" + std::to_string(::getpid()) + "-" +
                                   std::to_string(static_cast<int>(power * 100)));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Pressed below the hanging climber and pulled straight down: the dots go up through the
  // arrow. A full pull is 150 pixels at this screen's density of 1.
  Json samples = Json::array();
  samples.push_back({{"t", 0.0}, {"x", 270}, {"y", 560}, {"down", false}});
  for (int i = 0; i <= 12; ++i)
    samples.push_back(
        {{"t", 1.0 + i / 60.0}, {"x", 270}, {"y", 560 - power * 150 * i / 12}, {"down", true}});
  std::ofstream((dir / "aim.json").string())
      << Json{{"screen", {540, 1080}}, {"samples", samples}}.dump();
  CommandResult r = runBinary(
      "handhold",
      {"--scene", "JumpPlay", "--seed", "1", "--fixed-delta", "--frames", "90", "--data-dir",
       (dir / "data").string(), "--replay", (dir / "aim.json").string(), "--trace",
       (dir / "t.jsonl").string(), "--screenshot", (dir / "shot.png").string()},
      RunOptions().before("ASAN_OPTIONS=detect_leaks=0"));
  if (r.code != 0 && r.err.find("no window") != std::string::npos) GTEST_SKIP() << r.err;
  ASSERT_EQ(r.code, 0) << r.err;
  std::string last;
  {
    std::ifstream in(dir / "t.jsonl");
    for (std::string line; std::getline(in, line);) last = line;
  }
  const Json frame = Json::parse(last);
  const Json& dots = frame.at("preview_screen");
  ASSERT_GE(dots.size(), 12u) << "the aim is open and every dot shows";
  Pixels img;
  int n = 0;
  unsigned char* data = stbi_load((dir / "shot.png").string().c_str(), &img.w, &img.h, &n, 4);
  ASSERT_NE(data, nullptr);
  img.rgba.assign(data, data + static_cast<size_t>(img.w) * img.h * 4);
  stbi_image_free(data);
  int checked = 0;
  for (size_t i = 0; i < dots.size(); ++i) {
    const float x = dots[i][0], y = dots[i][1], d = dots[i][2];
    if (x < 0 || y < 0 || x >= img.w || y >= img.h) continue;
    SCOPED_TRACE("dot " + std::to_string(i));
    EXPECT_GT(dotShare(img, x, y, d), 0.6f) << "at " << x << ", " << y;
    ++checked;
  }
  EXPECT_GE(checked, 8);
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Powers, PreviewOnScreen, ::testing::Values(0.25f, 0.5f, 1.0f),
                         [](const auto& info) {
                           return "Power" + std::to_string(static_cast<int>(info.param * 100));
                         });

}  // namespace
}  // namespace handhold::test
