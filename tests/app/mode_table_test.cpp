// The mode table: what each mode brings (its scene, its layers, its options), and the layer
// names checked so two modes cannot pick the same layer unnoticed.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "engine/core/layers.h"
#include "game_registry.h"

namespace handhold {
namespace {

// The build list is the title followed by the modes in table order, so mode i sits at index i + 1.
// The size check is an ASSERT because the loop would otherwise read past the end of a short list.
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

// Registration must have run before the lookups, as it gives the layers their names. The set then
// catches two modes sharing a number: insert reports false in second when the number is already
// there.
TEST(ModeTable, RegistrationNamesEveryModesLayersAndNoTwoShareOne) {
  registerGameComponents();
  std::set<int> taken;
  for (const Mode& mode : modes())
    for (const ModeLayer& layer : mode.layers) {
      SCOPED_TRACE(mode.scene + " " + layer.name);
      EXPECT_EQ(hh::layers::nameToLayer(layer.name), layer.number);
      EXPECT_TRUE(taken.insert(layer.number).second) << "layer " << layer.number << " twice";
    }
  EXPECT_EQ(hh::layers::nameToLayer("Hold"), 10) << "the grip mode's own";
  EXPECT_EQ(hh::layers::nameToLayer("JumpRock"), 14) << "the jump mode's own";
}

// The combined list must hold as many options as the modes have between them, and --level must be
// among them.
TEST(ModeTable, TheOptionsAreTheModesOwn) {
  auto options = modeOptions();
  size_t expected = 0;
  for (const Mode& mode : modes()) expected += mode.options.size();
  ASSERT_EQ(options.size(), expected);
  bool level = false;
  for (const auto& o : options) level |= o.name == "--level";
  EXPECT_TRUE(level);
}

// Free layers, given back their empty names afterwards.
class ModeLayers : public ::testing::Test {
 protected:
  static constexpr int kFree = 28, kOther = 29;
  // Layer names are global, so a name left behind here would be seen by later tests.
  ~ModeLayers() override {
    hh::layers::setLayerName(kFree, "");
    hh::layers::setLayerName(kOther, "");
  }
  // Builds a two-mode table in which only the scene names and layers matter. With one argument the
  // second mode has no layers.
  static std::vector<Mode> table(std::vector<ModeLayer> first, std::vector<ModeLayer> second = {}) {
    return {Mode{"First", "One", {}, nullptr, std::move(first), {}},
            Mode{"Second", "Two", {}, nullptr, std::move(second), {}}};
  }
};

// The last call repeats layer 28 with the name it already has from the first call, which must be
// accepted; only a differing name or number is a clash.
TEST_F(ModeLayers, NamesFreeLayersAndTakesTheSameNameTwice) {
  nameModeLayers(table({{kFree, "ModeTestA"}}, {{kOther, "ModeTestB"}}));
  EXPECT_EQ(hh::layers::nameToLayer("ModeTestA"), kFree);
  EXPECT_EQ(hh::layers::nameToLayer("ModeTestB"), kOther);
  EXPECT_NO_THROW(nameModeLayers(table({{kFree, "ModeTestA"}}))) << "naming again is no clash";
}

// Each case gives the text its error message must contain. For a clash between the two modes that
// is "Second", the mode that comes later in the table.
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
    // A case may have named a layer before it threw. Clearing both names keeps that from causing
    // the clash the next case expects, or from hiding its absence.
    hh::layers::setLayerName(kFree, "");
    hh::layers::setLayerName(kOther, "");
    try {
      nameModeLayers(c.modes);
      ADD_FAILURE() << "no error";
    } catch (const std::logic_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.names), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace handhold
