// What a scene's components need is checked when the scene loads: a missing reference or
// companion component is an asset error naming the object and the field, and nothing of the
// scene starts; a complete scene plays.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/setting_toggle.h"
#include "engine/assets/loader.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/ui/graphic.h"
#include "support/game_world.h"
#include "support/run_binary.h"

namespace handhold {
namespace {

using ::testing::HasSubstr;

// A sound switch whose own components and label child are given.
std::string toggleScene(const std::string& ownComponents, const std::string& labelComponents) {
  return R"({"objects": [{"name": "Sound", "components": [)" + ownComponents +
         R"(], "children": [{"id": "l", "name": "Label", "components": [)" + labelComponents +
         "]}]}]}";
}

TEST(SceneChecks, AComponentMissingWhatItNeedsIsAnAssetErrorNamingObjectAndField) {
  struct Case {
    const char* what;
    std::string scene;
    std::string outcome;  // the error's words, or the label's text once four frames ran
  };
  const std::string toggle = R"({"type": "SettingToggle", "label": "l"})";
  const std::string text = R"({"type": "Text"})";
  const Case cases[] = {
      {"a switch without the click it listens to", toggleScene(toggle, text),
       "(SettingToggle on 'Sound'): needs the component EventTrigger on its object"},
      {"the click on a child is not on its object",
       R"({"objects": [{"name": "Sound", "components": [)" + toggle +
           R"(], "children": [{"id": "l", "name": "Label", "components": [{"type": "Text"},)"
           R"( {"type": "EventTrigger"}]}]}]})",
       "(SettingToggle on 'Sound'): needs the component EventTrigger on its object"},
      {"a switch with its click and label plays",
       toggleScene(R"({"type": "EventTrigger"}, )" + toggle, text), "Sound: on"},
      {"the click may come after the switch",
       toggleScene(toggle + R"(, {"type": "EventTrigger"})", text), "Sound: on"},
      {"a null label",
       toggleScene(R"({"type": "EventTrigger"}, {"type": "SettingToggle", "label": null})", text),
       "(SettingToggle on 'Sound').label: required, and null"},
      {"no label", toggleScene(R"({"type": "EventTrigger"}, {"type": "SettingToggle"})", text),
       "(SettingToggle on 'Sound').label: required, and missing"},
      {"a grip point without the body it moves",
       R"({"objects": [{"name": "Hand", "components": [{"type": "Grip"}]}]})",
       "(Grip on 'Hand'): needs the component RigidBody on its object"},
      {"a grip point with its body plays",
       R"({"objects": [{"name": "Hand", "components": [{"type": "RigidBody"}, {"type": "Grip"}]},)"
       R"( {"name": "Label", "components": [{"type": "Text", "text": "played"}]}]})",
       "played"},
      {"a wall builder without its wall",
       R"({"objects": [{"name": "Wall", "components": [{"type": "WallBuilder"}]}]})",
       "(WallBuilder on 'Wall'): needs the component RandomWall on its object"},
      {"a canvas adjuster without the scaler it adjusts",
       R"({"objects": [{"name": "Canvas", "components": [{"type": "CanvasAdjuster"}]}]})",
       "(CanvasAdjuster on 'Canvas'): needs the component CanvasScaler on its object"},
      {"a label without a text", toggleScene(R"({"type": "EventTrigger"}, )" + toggle, ""),
       "label: object 'Label' has no component of the referenced type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestFilesDirectory files("checks");
    hh::log::setEcho(false);
    hh::World world;
    test::useGameScenes(world);
    std::string outcome;
    try {
      hh::assets::instantiateAll(world, *hh::assets::parseTemplate(c.scene, "s.json"));
      for (int frame = 0; frame < 4; ++frame) world.frame(1.0f / 60, {});
      for (hh::Text* t : world.findAll<hh::Text>()) outcome = t->text();
    } catch (const hh::AssetError& e) {
      outcome = e.what();
      EXPECT_THAT(world.findAll<SettingToggle>(), ::testing::IsEmpty()) << "nothing of it stays";
    }
    EXPECT_THAT(outcome, HasSubstr(c.outcome));
    hh::log::setEcho(true);
  }
}

// The shipped assets with the title replaced by the given text.
std::filesystem::path assetsWithTitle(const test::TempDir& dir, const std::string& title) {
  const std::filesystem::path assets = dir / "assets";
  std::filesystem::copy(HANDHOLD_ASSET_DIR, assets, std::filesystem::copy_options::recursive);
  std::ofstream(assets / "scenes" / "Title.json") << title;
  return assets;
}

// The shipped title with its sound switch's click taken out.
std::string titleWithoutTheSwitchsClick() {
  std::ifstream in(std::string(HANDHOLD_ASSET_DIR) + "/scenes/Title.json");
  std::string title((std::istreambuf_iterator<char>(in)), {});
  const size_t toggle = title.find("\"SettingToggle\"");
  const size_t at = title.rfind("\"EventTrigger\"", toggle);
  if (toggle == std::string::npos || at == std::string::npos) return "";
  // The component object around the name, and the comma that follows it.
  const size_t open = title.rfind('{', at), close = title.find('}', at);
  title.erase(open, title.find_first_not_of(" \n,", close + 1) - open);
  return title;
}

// Pixels of the picture's middle third lighter than mid grey.
int lightPixelsInTheMiddle(const std::filesystem::path& png) {
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(png.string().c_str(), &w, &h, &n, 4);
  if (!data) return -1;
  int light = 0;
  for (int y = h / 3; y < 2 * h / 3; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = data + (static_cast<size_t>(y) * w + x) * 4;
      light += p[0] > 128 && p[1] > 128 && p[2] > 128;
    }
  stbi_image_free(data);
  return light;
}

// A scene that cannot load ends a headless run with exit 1 and says which object; a window shows
// the same words instead of an empty screen.
TEST(SceneChecks, ABrokenSceneEndsAHeadlessRunWithExitOneAndSaysSoInAWindow) {
  struct Case {
    const char* what;
    bool broken;  // the title without its switch's click, or a title with nothing in it
    bool window;
    int code;
    bool wordsShown;
  };
  const Case cases[] = {
      {"headless, broken", true, false, 1, false},
      {"in a window, broken: the words on screen", true, true, 0, true},
      {"in a window, an empty title: nothing on screen", false, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir("checks");
    const std::string title = c.broken ? titleWithoutTheSwitchsClick() : R"({"objects": []})";
    ASSERT_FALSE(title.empty());
    const std::filesystem::path assets = assetsWithTitle(dir, title);
    std::vector<std::string> args = {"--frames",      "3",          "--assets",
                                     assets.string(), "--data-dir", (dir / "data").string()};
    if (c.window)
      args.insert(args.end(), {"--screenshot", (dir / "shot.png").string()});
    else
      args.push_back("--headless");
    const test::CommandResult r =
        test::runBinary("handhold", args,
                        test::RunOptions().before("SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} "
                                                  "ASAN_OPTIONS=detect_leaks=0"));
    if (c.window && r.code != 0 && r.err.find("no window") != std::string::npos)
      GTEST_SKIP() << r.err;
    EXPECT_EQ(r.code, c.code) << r.err;
    if (c.broken) {
      EXPECT_THAT(r.err, HasSubstr("(SettingToggle on '"));
      EXPECT_THAT(r.err, HasSubstr("needs the component EventTrigger on its object"));
      EXPECT_THAT(r.last, HasSubstr("\"errors\":1"));
    }
    if (c.window) {
      const int light = lightPixelsInTheMiddle(dir / "shot.png");
      if (c.wordsShown)
        EXPECT_GT(light, 1000);
      else
        EXPECT_EQ(light, 0);
    }
  }
}

}  // namespace
}  // namespace handhold
