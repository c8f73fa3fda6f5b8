// Every screen shape on the desktop build, drawn through SDL's offscreen window (the trace's text
// boxes come from drawing): the title, the level choice, level 1 with its tutorial and the
// pause card on portrait phones, a tablet and notch insets, each held to the rule the browser
// test holds the page to (tests/web/layout_rule.js): what is in view stays inside the safe area,
// no two buttons and no two texts overlap, and a text overlaps no button but the one it labels,
// inside which it fits. Turned to landscape, only the note asking to turn the phone is in view.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace handhold::test {
namespace {

using Json = nlohmann::json;

struct Box {
  double left, bottom, right, top;
};
constexpr double kSlack = 0.5;  // pixels: the layout's float sums, not a visible overlap

bool overlap(const Box& a, const Box& b) {
  return std::min(a.right, b.right) - std::max(a.left, b.left) > kSlack &&
         std::min(a.top, b.top) - std::max(a.bottom, b.bottom) > kSlack;
}
bool inside(const Box& in, const Box& out) {
  return in.left >= out.left - kSlack && in.bottom >= out.bottom - kSlack &&
         in.right <= out.right + kSlack && in.top <= out.top + kSlack;
}
bool holdsCentre(const Box& b, const Box& of) {
  const double x = (of.left + of.right) / 2, y = (of.bottom + of.top) / 2;
  return x >= b.left && x <= b.right && y >= b.bottom && y <= b.top;
}

struct Item {
  std::string words;
  Box box;
};
// What the trace line has in view: the entries of `key` no later canvas covers.
std::vector<Item> inView(const Json& line, const char* key, const char* wordsKey) {
  std::vector<Item> out;
  for (const Json& e : line.at(key)) {
    if (e.value("covered", false)) continue;
    const Json& r = e.at("rect");
    out.push_back({e.at(wordsKey).get<std::string>(), {r[0], r[1], r[2], r[3]}});
  }
  return out;
}

std::vector<std::string> layoutFaults(const Json& line, const Box& safe) {
  std::vector<std::string> faults;
  const std::vector<Item> buttons = inView(line, "buttons", "label");
  const std::vector<Item> texts = inView(line, "texts", "text");
  for (const auto* group : {&buttons, &texts})
    for (const Item& i : *group)
      if (!inside(i.box, safe)) faults.push_back("\"" + i.words + "\" leaves the safe area");
  for (const auto* group : {&buttons, &texts})
    for (size_t i = 0; i < group->size(); ++i)
      for (size_t j = i + 1; j < group->size(); ++j)
        if (overlap((*group)[i].box, (*group)[j].box))
          faults.push_back("\"" + (*group)[i].words + "\" overlaps \"" + (*group)[j].words + "\"");
  for (const Item& t : texts) {
    const Item* own = nullptr;
    for (const Item& b : buttons)
      if (!own && holdsCentre(b.box, t.box)) own = &b;
    if (own && !inside(t.box, own->box))
      faults.push_back("\"" + t.words + "\" runs out of its button");
    for (const Item& b : buttons)
      if (&b != own && overlap(t.box, b.box))
        faults.push_back("\"" + t.words + "\" overlaps \"" + b.words + "\"");
  }
  return faults;
}

TEST(LayoutRule, ATableOfSmallScreens) {
  const Box safe{0, 0, 100, 200};
  auto button = [](const char* label, Box b, bool covered = false) {
    return Json{
        {"label", label}, {"rect", {b.left, b.bottom, b.right, b.top}}, {"covered", covered}};
  };
  auto words = [](const char* text, Box b) {
    return Json{{"text", text}, {"rect", {b.left, b.bottom, b.right, b.top}}};
  };
  struct Case {
    const char* what;
    Json buttons, texts;
    size_t faults;
  } cases[] = {
      {"a label inside its button",
       {button("A", {10, 10, 90, 40})},
       {words("A", {20, 15, 80, 35})},
       0},
      {"buttons sharing an edge",
       {button("A", {10, 10, 90, 40}), button("B", {10, 40, 90, 70})},
       Json::array(),
       0},
      {"buttons a pixel over each other",
       {button("A", {10, 10, 90, 41}), button("B", {10, 40, 90, 70})},
       Json::array(),
       1},
      {"a text over another button",
       {button("A", {10, 10, 90, 40})},
       {words("x", {20, 35, 80, 60})},
       1},
      {"a label running out of its button",
       {button("A", {10, 10, 90, 40})},
       {words("A", {5, 15, 80, 35})},
       1},
      {"a text half a pixel out", Json::array(), {words("x", {0, 0, 100.4, 20})}, 0},
      {"a text a pixel out", Json::array(), {words("x", {0, 0, 101, 20})}, 1},
      {"what a panel covers",
       {button("A", {10, 10, 90, 40}), button("B", {10, 10, 90, 40}, true)},
       Json::array(),
       0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(layoutFaults({{"buttons", c.buttons}, {"texts", c.texts}}, safe).size(), c.faults)
        << c.what;
}

struct Shape {
  const char* name;
  int width, height;
  int left = 0, top = 0, right = 0, bottom = 0;
};
// A few of the browser test's shapes: a software GPU draws every frame here.
const Shape kShapes[] = {
    {"360x640", 360, 640},
    {"390x844notch", 390, 844, 0, 47, 0, 34},
    {"768x1024insets", 768, 1024, 0, 24, 0, 20},
    {"844x390notch", 844, 390, 47, 0, 47, 21},
};

class ScreenShapes : public ::testing::TestWithParam<Shape> {
 protected:
  // The last trace line of a windowed run of the scene, with a tap at the centre of each
  // labelled button in turn (found in a run before), 0.4 s apart.
  Json lastLine(const std::vector<std::string>& scene, const std::vector<std::string>& taps) {
    Json samples = Json::array();
    double t = 0.4;  // past the scene's fade-in
    for (const std::string& label : taps) {
      const Json at = buttonCentre(lastLine(scene, {}), label);
      samples.push_back({{"t", t}, {"x", at[0]}, {"y", at[1]}, {"down", true}});
      samples.push_back({{"t", t + 0.1}, {"x", at[0]}, {"y", at[1]}, {"down", false}});
      t += 0.4;
    }
    std::ofstream(dir_.path() / "taps.json") << Json{{"samples", samples}}.dump();
    const Shape& s = GetParam();
    std::vector<std::string> args = scene;
    args.insert(
        args.end(),
        {"--screen", std::to_string(s.width) + "x" + std::to_string(s.height), "--insets",
         std::to_string(s.left) + "," + std::to_string(s.top) + "," + std::to_string(s.right) +
             "," + std::to_string(s.bottom),
         "--fixed-delta", "--frames", std::to_string(static_cast<int>(t * 60) + 24), "--data-dir",
         (dir_.path() / "data").string(), "--trace", (dir_.path() / "t.jsonl").string()});
    if (!taps.empty()) args.insert(args.end(), {"--replay", (dir_.path() / "taps.json").string()});
    const CommandResult r =
        runBinary("handhold", args,
                  RunOptions().before(
                      "SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} ASAN_OPTIONS=detect_leaks=0"));
    if (r.code != 0 && r.err.find("no window") != std::string::npos) return nullptr;
    EXPECT_EQ(r.code, 0) << r.err;
    std::ifstream in(dir_.path() / "t.jsonl");
    std::string line, last;
    while (std::getline(in, line)) last = line;
    return last.empty() ? Json(nullptr) : Json::parse(last);
  }
  static Json buttonCentre(const Json& line, const std::string& label) {
    if (line.is_object())
      for (const Json& b : line.at("buttons"))
        if (b.at("label") == label) return b.at("screen");
    ADD_FAILURE() << "no button \"" << label << "\"";
    return Json::array({0, 0});
  }
  static Box safeArea() {
    const Shape& s = GetParam();
    return {double(s.left), double(s.bottom), double(s.width - s.right), double(s.height - s.top)};
  }

 private:
  TempDir dir_{"shapes"};
};

TEST_P(ScreenShapes, EveryScreenFollowsTheLayoutRule) {
  const Shape& shape = GetParam();
  const bool turned = shape.width > shape.height;
  struct Screen {
    const char* name;
    std::vector<std::string> scene, taps;
    const char* shows;  // a text in view once it is up
  } screens[] = {
      {"the title", {"--scene", "Title"}, {}, "Levels"},
      {"the level choice", {"--scene", "Title"}, {"Levels"}, "Choose a level"},
      {"level 1 with its tutorial", {"--scene", "GripPlay", "--level", "1"}, {}, "Level 1"},
      {"the pause card", {"--scene", "GripPlay", "--level", "1"}, {"Pause"}, "Paused"},
  };
  for (const Screen& screen : screens) {
    SCOPED_TRACE(screen.name);
    // Turned, the note covers every button, so nothing can be tapped through to a panel.
    if (turned && !screen.taps.empty()) continue;
    const Json line = lastLine(screen.scene, screen.taps);
    if (line.is_null()) GTEST_SKIP() << "no window here";
    const std::vector<Item> texts = inView(line, "texts", "text");
    const std::string wanted = turned ? "Turn the phone upright" : screen.shows;
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const Item& t) {
      return t.words == wanted;
    })) << line.dump();
    if (turned) {
      EXPECT_TRUE(inView(line, "buttons", "label").empty()) << line.dump();
    }
    for (const std::string& fault : layoutFaults(line, safeArea())) ADD_FAILURE() << fault;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScreenShapes, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace handhold::test
