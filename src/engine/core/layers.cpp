/*
 * Keeps a fixed table from layer number to name, where an empty string marks a slot nobody has
 * named. Lookups scan it or index it, and naming checks for clashes both ways before it writes.
 */
#include "engine/core/layers.h"

#include <stdexcept>

namespace hh {

LayerNames::LayerNames() {
  names_[layers::kDefault] = "Default";
  names_[layers::kIgnoreRaycast] = "Ignore Raycast";
  names_[layers::kUI] = "UI";
}

int LayerNames::layerOf(const std::string& name) const {
  // Unnamed slots hold empty strings, so without this an empty name would match slot 1.
  if (name.empty()) return -1;
  for (int i = 0; i < layers::kCount; ++i)
    if (names_[i] == name) return i;
  return -1;
}

const std::string& LayerNames::nameOf(int layer) const {
  static const std::string none;
  return layer >= 0 && layer < layers::kCount ? names_[layer] : none;
}

void LayerNames::name(const NamedLayer& layer) {
  const std::string what = "layer " + std::to_string(layer.number) + " '" + layer.name + "'";
  if (layer.number < 0 || layer.number >= layers::kCount || layer.name.empty())
    throw std::logic_error(what + ": no such layer");
  const std::string& now = names_[layer.number];
  // All checks come before the write, so a throw leaves the table unchanged.
  if (!now.empty() && now != layer.name) throw std::logic_error(what + ", but it is '" + now + "'");
  const int named = layerOf(layer.name);
  if (named >= 0 && named != layer.number)
    throw std::logic_error(what + ", but layer " + std::to_string(named) + " has that name");
  names_[layer.number] = layer.name;
}

}  // namespace hh
