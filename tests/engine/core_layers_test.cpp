/*
 * Checks how layer numbers and names map to each other, both ways, in a LayerNames made alone and
 * in the one reached through a World. A fresh table knows just the engine's own names and name()
 * adds more. The look-ups answer a miss with -1 or an empty name, while name() throws on a clash
 * and must leave the table as it was.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/core/layers.h"
#include "engine/core/world.h"

namespace hh {
namespace {

// A game names its own layers; the engine knows none of them.
TEST(EngineLayers, OnlyTheBuiltInLayersHaveNames) {
  const LayerNames names;
  for (int layer = 0; layer < layers::kCount; ++layer) {
    const std::string& name = names.nameOf(layer);
    bool builtIn =
        layer == layers::kDefault || layer == layers::kIgnoreRaycast || layer == layers::kUI;
    // Fails both ways: layers 0, 2 and 5 must have a name, and every other number below kCount
    // must have none.
    EXPECT_EQ(name.empty(), !builtIn) << "layer " << layer << " is '" << name << "'";
  }
  EXPECT_EQ(names.layerOf("Default"), 0);
  EXPECT_EQ(names.layerOf("Ignore Raycast"), 2);
  EXPECT_EQ(names.layerOf("UI"), 5);
  EXPECT_EQ(names.layerOf("Player"), -1);
  EXPECT_EQ(names.layerOf(""), -1) << "an unnamed layer is not found by the empty name";
  EXPECT_EQ(names.nameOf(-1), "");
  EXPECT_EQ(names.nameOf(32), "");
}

TEST(EngineLayers, EachWorldHasItsOwnNames) {
  World named, other;
  named.layers().name({21, "LayerTestName"});
  EXPECT_EQ(named.layers().layerOf("LayerTestName"), 21);
  EXPECT_EQ(named.layers().nameOf(21), "LayerTestName");
  EXPECT_EQ(other.layers().layerOf("LayerTestName"), -1);
  EXPECT_EQ(other.layers().nameOf(21), "");
}

TEST(EngineLayers, NamingAgainAsNamedIsNoClashAndEveryClashIsALogicError) {
  LayerNames names;
  names.name({21, "A"});
  EXPECT_NO_THROW(names.name({21, "A"}));
  struct Case {
    NamedLayer layer;
    const char* says;
  } cases[] = {
      {{21, "B"}, "but it is 'A'"},     // a named number
      {{22, "A"}, "but layer 21 has"},  // a taken name
      {{5, "B"}, "but it is 'UI'"},     // the engine's own
      {{-1, "B"}, "no such layer"},     // below the range
      {{32, "B"}, "no such layer"},     // above it
      {{22, ""}, "no such layer"},      // no name
  };
  // The cases share one table in which 21 is already 'A', so a refused name that was stored after
  // all would show up in the checks after the loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.layer.number) + " '" + c.layer.name + "'");
    try {
      names.name(c.layer);
      ADD_FAILURE() << "no error";
    } catch (const std::logic_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(names.layerOf("B"), -1) << "a refused name is not given";
  EXPECT_EQ(names.nameOf(31), "");
  // This also needs 'B' to be still free: had a case above stored it under another number, it
  // would be a taken name here.
  EXPECT_NO_THROW(names.name({31, "B"})) << "the last layer is in range";
  EXPECT_NO_THROW(names.name({0, "Default"}));
}

}  // namespace
}  // namespace hh
