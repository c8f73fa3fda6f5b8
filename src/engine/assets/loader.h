// Scene and template files (JSON) and resource paths.
//
// A file holds {"objects": [object, ...]}; an object is
//   {"id": "hand_l", "name": "LeftHand", "tag": "", "layer": "Player", "active": true,
//    "position": [x, y, z], "rotation": [ex, ey, ez] (degrees), "scale": [x, y, z],
//    "components": [{"type": "Grip", "position": 0, ...}], "children": [object, ...]}
// Every key but "name" may be left out; the component's own defaults then stand. Fields that
// point at objects or components hold the target object's "id" (or null). A template file
// holds exactly one root object. The resource path "LevelData/Lv003" is the file
// <asset root>/LevelData/Lv003.json.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/assets/registry.h"

namespace hh {

class World;

// A parsed file, ready to be copied into a world any number of times.
class Template {
 public:
  struct Impl;
  explicit Template(std::unique_ptr<Impl> impl);
  ~Template();
  const std::string& label() const;  // the file, for messages
  const Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

namespace assets {

// The folder that holds scenes/, LevelData/, ... (build default, or --assets / $HANDHOLD_ASSETS).
const std::string& root();
void setRoot(const std::string& dir);
std::string resourceFile(const std::string& resourcePath);

// No asset file comes near this; a bigger one is damaged (or a device) and is not read.
inline constexpr size_t kMaxAssetBytes = size_t{16} << 20;

// The whole file, read as every asset is: a regular file only (a FIFO, a device or a
// directory in its place fails at once), at most kMaxAssetBytes. AssetError naming the file.
std::string readAssetText(const std::string& file);
// AssetError when the asset folder is not there: a run without one would be all empty scenes.
void checkRoot();

// AssetError when the file is missing, not a regular file, too large or malformed.
std::shared_ptr<const Template> loadTemplate(const std::string& resourcePath);
// Parses text as a file named label (tests, tools); AssetError when malformed.
std::shared_ptr<const Template> parseTemplate(const std::string& text, const std::string& label);

// Builds a live copy of a one-root template at its own position and rotation; returns the root.
// On an error nothing of the copy stays live and AssetError is thrown.
SceneObject& instantiate(World& world, const Template& t);
// Builds every root object of a file into the world.
void instantiateAll(World& world, const Template& t);

// The scene builder the runtime installs: assets/scenes/<name>.json. A missing or malformed
// file, or a component without what it needs, is logged as an error and leaves the scene empty
// (nothing of it starts); returns that error, or an empty text.
std::string buildScene(World& world, const std::string& sceneName);

}  // namespace assets
}  // namespace hh
