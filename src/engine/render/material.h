// Materials: a colour, an optional texture, a shading model and named properties.
//
// A material file assets/materials/NAME.json holds
//   {"shader": "lit" | "unlit" | a registered image shader's name, "color": [r, g, b, a],
//    "colorTop": [r, g, b, a], "castShadows": true, "receiveShadows": true,
//    "relief": 0.5, "reliefScale": 3,
//    "vectors": {"_Center": [x, y, z, w]}, "floats": {"_Radius": 150}}
// where every key may be left out. Loading by name hands out one shared material per name, so
// a change to it shows on everything that uses it (clone() for a private copy).
//
// An image shader (engine/render/image_shader.h) is the game's own, for UI images; it reads
// the named vector and float properties as uniforms of the same names.
//
// "colorTop" shades a mesh from `color` at the bottom of its uv square to colorTop at the top
// (a sky, a far hill). Opaque lit and unlit meshes cast shadows and lit ones receive them when
// the scene's light has shadows on; the two flags opt a material out. "relief" (0 to 1) gives a
// lit surface a rough, mottled look in world space, "reliefScale" bumps per unit, so a wall or
// the ground reads as a surface however it is scaled.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace hh {

class FieldReader;

class Material {
 public:
  enum class Shader { Lit, Unlit, Image };

  Material() = default;
  explicit Material(Shader s, Color c = {}) : shader(s), color(c) {}
  static std::shared_ptr<Material> create(Shader s = Shader::Lit, Color c = {});
  // A material drawn with the image shader registered under the name.
  static std::shared_ptr<Material> image(const std::string& shaderName, Color c = {1, 1, 1, 1});
  // Cached by name; throws AssetError naming the file and the key when it is missing or bad.
  static std::shared_ptr<Material> load(const std::string& name);
  // Drops the cache (tests that edit material files).
  static void clearCache();
  std::shared_ptr<Material> clone() const;

  std::string name;
  Shader shader = Shader::Lit;
  std::string imageShader;  // with Shader::Image: the registered shader's name
  Color color{1, 1, 1, 1};
  std::shared_ptr<Texture> texture;  // none: white
  std::optional<Color> colorTop;     // none: a flat colour
  bool castShadows = true;
  bool receiveShadows = true;
  float relief = 0;
  float reliefScale = 3;

  void setVector(const std::string& property, Vec4 v) { vectors_[property] = v; }
  // (0, 0, 0, 0) when not set.
  Vec4 getVector(const std::string& property) const;
  bool hasVector(const std::string& property) const { return vectors_.count(property) != 0; }
  void setFloat(const std::string& property, float v) { floats_[property] = v; }
  float getFloat(const std::string& property, float fallback = 0) const;

  bool transparent() const { return color.a < 0.999f || shader == Shader::Image; }

 private:
  std::map<std::string, Vec4> vectors_;
  std::map<std::string, float> floats_;
};

// A material's name in a scene file (the file assets/materials/NAME.json), or null.
void readField(const FieldReader& r, std::shared_ptr<Material>& v);

}  // namespace hh
