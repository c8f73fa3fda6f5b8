#include "engine/core/layers.h"

#include <array>

namespace hh::layers {
namespace {
std::array<std::string, kCount>& names() {
  static std::array<std::string, kCount> n = [] {
    std::array<std::string, kCount> a;
    a[kDefault] = "Default";
    a[kIgnoreRaycast] = "Ignore Raycast";
    a[kUI] = "UI";
    return a;
  }();
  return n;
}
}  // namespace

int nameToLayer(const std::string& name) {
  if (name.empty()) return -1;
  for (int i = 0; i < kCount; ++i)
    if (names()[i] == name) return i;
  return -1;
}

const std::string& layerToName(int layer) {
  static const std::string none;
  return layer >= 0 && layer < kCount ? names()[layer] : none;
}

bool setLayerName(int layer, const std::string& name) {
  if (layer < 0 || layer >= kCount) return false;
  names()[layer] = name;
  return true;
}

}  // namespace hh::layers
