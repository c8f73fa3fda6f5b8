// 32 layers. Objects carry a layer number; the physics' collision matrix and ray masks work on
// layer bits. Each world names its own layers: the engine's built-in ones from the start, the
// game's before its scenes load (scene files name layers).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace hh {

namespace layers {

constexpr int kCount = 32;
constexpr int kDefault = 0;
constexpr int kIgnoreRaycast = 2;
constexpr int kUI = 5;

inline uint32_t bit(int layer) {
  return layer >= 0 && layer < kCount ? 1u << layer : 0u;
}

}  // namespace layers

struct NamedLayer {
  int number;
  std::string name;
};

// One world's layer names.
class LayerNames {
 public:
  // The engine's built-in layers named, the others without a name.
  LayerNames();

  // The layer number of a name, or -1 when no layer has that name.
  int layerOf(const std::string& name) const;
  // Empty for a layer without a name or a number out of range.
  const std::string& nameOf(int layer) const;
  // A number out of range, no name, a number that has another name or a name already on
  // another number is a std::logic_error: two parts of the game picked one layer. Naming a layer
  // again as it is named is no clash.
  void name(const NamedLayer& layer);

 private:
  std::array<std::string, layers::kCount> names_;
};

}  // namespace hh
