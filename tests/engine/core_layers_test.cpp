#include <gtest/gtest.h>

#include "engine/core/layers.h"

namespace hh {
namespace {

// A game names its own layers; the engine knows none of them.
TEST(EngineLayers, OnlyTheBuiltInLayersHaveNames) {
  for (int layer = 0; layer < layers::kCount; ++layer) {
    const std::string& name = layers::layerToName(layer);
    bool builtIn =
        layer == layers::kDefault || layer == layers::kIgnoreRaycast || layer == layers::kUI;
    if (builtIn) {
      EXPECT_FALSE(name.empty()) << "layer " << layer;
    } else if (layer < 20) {  // tests of this binary may name the free layers from 20 up
      EXPECT_TRUE(name.empty()) << "layer " << layer << " is '" << name << "'";
    }
  }
  EXPECT_EQ(layers::nameToLayer("Player"), -1);
  EXPECT_EQ(layers::nameToLayer("Touch"), -1);
  EXPECT_EQ(layers::nameToLayer("Hold"), -1);
  EXPECT_EQ(layers::nameToLayer("Climber"), -1);
}

}  // namespace
}  // namespace hh
