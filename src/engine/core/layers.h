// 32 named layers. Objects carry a layer number; the physics' collision matrix and ray masks
// work on layer bits. The engine names only its built-in layers below; a game names its own.
#pragma once

#include <cstdint>
#include <string>

namespace hh::layers {

constexpr int kCount = 32;
constexpr int kDefault = 0;
constexpr int kIgnoreRaycast = 2;
constexpr int kUI = 5;

// The layer number of a name, or -1 when no layer has that name.
int nameToLayer(const std::string& name);
const std::string& layerToName(int layer);
// Names a free layer (tests, tools); returns false when the number is out of range.
bool setLayerName(int layer, const std::string& name);
inline uint32_t bit(int layer) {
  return layer >= 0 && layer < kCount ? 1u << layer : 0u;
}

}  // namespace hh::layers
