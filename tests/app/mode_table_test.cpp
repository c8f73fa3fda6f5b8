// The mode table: what each mode brings (its scene, its layers, its options), and the layer
// names checked so two modes cannot pick the same layer unnoticed.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "engine/core/layers.h"
#include "engine/core/world.h"
#include "game_registry.h"

namespace handhold {
namespace {

// The size is asserted before the loop because `list[i + 1]` would read past the end of a shorter
// list. Entry 0 is the title, so the mode at index i sits at build index i + 1, and the two lists
// must keep the same order.
TEST(ModeTable, EveryModeHasItsSceneInTheBuildListAfterTheTitle) {
  const auto& list = buildList();
  ASSERT_EQ(list.size(), modes().size() + 1);
  EXPECT_EQ(list.front(), "Title");
  for (size_t i = 0; i < modes().size(); ++i) {
    EXPECT_EQ(list[i + 1], modes()[i].scene);
    EXPECT_FALSE(modes()[i].titleLabel.empty()) << modes()[i].scene;
    EXPECT_NE(modes()[i].registerComponents, nullptr) << modes()[i].scene;
  }
}

// `bare` never goes through `setUpWorld`, so its -1 for "Hold" shows that the names belong to one
// world and not to the whole process.
TEST(ModeTable, AWorldSetUpForTheGameNamesEveryModesLayersAndNoTwoShareOne) {
  hh::World world, bare;
  setUpWorld(world);
  std::set<int> taken;
  for (const Mode& mode : modes())
    for (const hh::NamedLayer& layer : mode.layers) {
      SCOPED_TRACE(mode.scene + " " + layer.name);
      EXPECT_EQ(world.layers().layerOf(layer.name), layer.number);
      // `insert` reports false when the number is already in the set, which catches a layer shared
      // between modes as well as one listed twice in a single mode.
      EXPECT_TRUE(taken.insert(layer.number).second) << "layer " << layer.number << " twice";
    }
  EXPECT_EQ(world.layers().layerOf("Hold"), 10) << "the grip mode's own";
  EXPECT_EQ(world.layers().layerOf("JumpRock"), 14) << "the jump mode's own";
  EXPECT_EQ(bare.layers().layerOf("Hold"), -1) << "a world not set up has only the engine's";
}

// The sum over the modes catches an option added or dropped on the way; `--level` is the one
// looked up by name.
TEST(ModeTable, TheOptionsAreTheModesOwn) {
  auto options = modeOptions();
  size_t expected = 0;
  for (const Mode& mode : modes()) expected += mode.options.size();
  ASSERT_EQ(options.size(), expected);
  bool level = false;
  for (const auto& o : options) level |= o.name == "--level";
  EXPECT_TRUE(level);
}

// Free layers, in a world of the test's own.
class ModeLayers : public ::testing::Test {
 protected:
  static constexpr int kFree = 28, kOther = 29;
  static std::vector<Mode> table(std::vector<hh::NamedLayer> first,
                                 std::vector<hh::NamedLayer> second = {}) {
    // Without a second list the second mode has no layers, so a case about one mode can use the
    // same table.
    return {Mode{"First", "One", {}, nullptr, std::move(first), {}},
            Mode{"Second", "Two", {}, nullptr, std::move(second), {}}};
  }
};

// The second call repeats the pair 28 and "ModeTestA" on the same world. Only a differing pair is
// a clash, so setting a world up again must stay possible.
TEST_F(ModeLayers, NamesFreeLayersAndTakesTheSameNameTwice) {
  hh::World world;
  nameModeLayers(world, table({{kFree, "ModeTestA"}}, {{kOther, "ModeTestB"}}));
  EXPECT_EQ(world.layers().layerOf("ModeTestA"), kFree);
  EXPECT_EQ(world.layers().layerOf("ModeTestB"), kOther);
  EXPECT_NO_THROW(nameModeLayers(world, table({{kFree, "ModeTestA"}})))
      << "naming again is no clash";
}

// When two modes clash, the error has to name the later one, "Second", since the first had already
// taken its layer by then. For an engine layer it has to contain that layer's own name, and for a
// number out of range the number.
TEST_F(ModeLayers, AClashIsALogicErrorNamingTheModeAndTheLayer) {
  struct Case {
    const char* what;
    std::vector<Mode> modes;
    const char* names;
  } cases[] = {
      {"two modes, one number", table({{kFree, "ModeTestA"}}, {{kFree, "ModeTestB"}}), "Second"},
      {"one name, two numbers", table({{kFree, "ModeTestA"}}, {{kOther, "ModeTestA"}}), "Second"},
      {"an engine layer", table({{hh::layers::kUI, "ModeTestA"}}), "UI"},
      {"no such layer", table({{hh::layers::kCount, "ModeTestA"}}), "32"},
      {"no name", table({{kFree, ""}}), "First"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new world for each case keeps the names left by one case from causing the clash expected
    // in the next.
    hh::World world;
    try {
      nameModeLayers(world, c.modes);
      ADD_FAILURE() << "no error";
    } catch (const std::logic_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.names), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace handhold
