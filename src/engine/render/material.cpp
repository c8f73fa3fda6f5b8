/*
 * Turns JSON material files into shared Material objects and answers property lookups on them. A
 * load looks in one process-wide cache first, parses the file on a miss and stores the result, so
 * later loads of that name return the same object. Parsing is strict: an unknown key or a value of
 * the wrong kind throws AssetError naming the file and the key. An image shader has to be
 * registered before a file naming it is loaded, since the name is looked up during the parse.
 */
#include "engine/render/material.h"

#include <nlohmann/json.hpp>
#include <unordered_map>

#include "engine/assets/json_text.h"
#include "engine/assets/loader.h"
#include "engine/assets/registry.h"
#include "engine/render/image_shader.h"

namespace hh {

namespace {

// A function-local static is built on first use, so a load that runs during static initialisation
// still finds a constructed map.
std::unordered_map<std::string, std::shared_ptr<Material>>& cache() {
  static std::unordered_map<std::string, std::shared_ptr<Material>> c;
  return c;
}

float component(const nlohmann::json& a, size_t i, float fallback) {
  return i < a.size() && a[i].is_number() ? a[i].get<float>() : fallback;
}

std::shared_ptr<Material> parse(const std::string& name, const std::string& file) {
  // Returns the error instead of throwing it, so each call site reads as a plain throw.
  auto fail = [&](const std::string& where, const std::string& msg) -> AssetError {
    return AssetError(file + ": " + where + ": " + msg);
  };
  std::string error;
  nlohmann::json j = json_text::parse<nlohmann::json>(assets::readAssetText(file), error);
  if (j.is_discarded()) throw AssetError(file + ": " + error);
  if (!j.is_object()) throw fail("(file)", "expected an object");
  auto m = std::make_shared<Material>();
  m->name = name;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    const nlohmann::json& v = *it;
    if (k == "shader") {
      std::string s = v.is_string() ? v.get<std::string>() : "";
      // The built-in names are tested first, so an image shader registered as "lit" or "unlit"
      // cannot be chosen from a file.
      if (s == "lit")
        m->shader = Material::Shader::Lit;
      else if (s == "unlit")
        m->shader = Material::Shader::Unlit;
      else if (findImageShader(s)) {
        m->shader = Material::Shader::Image;
        m->imageShader = s;
      } else {
        throw fail(k, "expected \"lit\", \"unlit\" or a registered image shader's name");
      }
    } else if (k == "color" || k == "colorTop") {
      if (!v.is_array() || v.size() < 3 || v.size() > 4)
        throw fail(k, "expected [r, g, b] or [r, g, b, a]");
      for (auto& e : v)
        if (!e.is_number()) throw fail(k, "expected numbers");
      // After the checks above only alpha can be missing, so [0.2, 0.4, 0.6] becomes (0.2, 0.4,
      // 0.6, 1).
      Color c{component(v, 0, 1), component(v, 1, 1), component(v, 2, 1), component(v, 3, 1)};
      if (k == "color")
        m->color = c;
      else
        m->colorTop = c;
    } else if (k == "castShadows" || k == "receiveShadows") {
      if (!v.is_boolean()) throw fail(k, "expected true or false");
      (k == "castShadows" ? m->castShadows : m->receiveShadows) = v.get<bool>();
    } else if (k == "relief" || k == "reliefScale") {
      if (!v.is_number()) throw fail(k, "expected a number");
      float x = v.get<float>();
      // Both ends of the relief range are allowed, while a reliefScale of exactly 0 is refused.
      if (k == "relief" && (x < 0 || x > 1)) throw fail(k, "expected 0 to 1");
      if (k == "reliefScale" && x <= 0) throw fail(k, "expected a positive number");
      (k == "relief" ? m->relief : m->reliefScale) = x;
    } else if (k == "vectors" || k == "floats") {
      if (!v.is_object()) throw fail(k, "expected an object of named values");
      for (auto p = v.begin(); p != v.end(); ++p) {
        const nlohmann::json& e = *p;
        if (k == "floats") {
          if (!e.is_number()) throw fail(k + "." + p.key(), "expected a number");
          m->setFloat(p.key(), e.get<float>());
        } else {
          if (!e.is_array() || e.empty() || e.size() > 4)
            throw fail(k + "." + p.key(), "expected 1 to 4 numbers");
          for (auto& c : e)
            if (!c.is_number()) throw fail(k + "." + p.key(), "expected numbers");
          // Missing trailing components become 0, not 1 as a colour's alpha does: [150, 20] is
          // stored as (150, 20, 0, 0).
          m->setVector(p.key(), {component(e, 0, 0), component(e, 1, 0), component(e, 2, 0),
                                 component(e, 3, 0)});
        }
      }
    } else {
      throw fail(k, "unknown key");
    }
  }
  return m;
}

}  // namespace

std::shared_ptr<Material> Material::create(Shader s, Color c) {
  return std::make_shared<Material>(s, c);
}

// The shader name is stored without a lookup, unlike in a material file, so an unregistered name
// raises no error here.
std::shared_ptr<Material> Material::image(const std::string& shaderName, Color c) {
  auto m = std::make_shared<Material>(Shader::Image, c);
  m->imageShader = shaderName;
  return m;
}

std::shared_ptr<Material> Material::load(const std::string& name) {
  if (auto it = cache().find(name); it != cache().end()) return it->second;
  // The name goes straight into the path. Slashes may reach a subfolder, but ".." is refused
  // anywhere, even in "a..b".
  if (name.empty() || name.find("..") != std::string::npos)
    throw AssetError("bad material name '" + name + "'");
  auto m = parse(name, assets::root() + "/materials/" + name + ".json");
  // Reached only when the parse succeeded, so a bad file is read again on the next load instead of
  // leaving an entry behind.
  cache()[name] = m;
  return m;
}

// Materials already handed out live on with their holders. The next load of the same name builds a
// separate object, so old and new holders no longer share changes.
void Material::clearCache() {
  cache().clear();
}

// The copy has its own colours and properties but points at the same texture. It keeps the name
// without entering the cache.
std::shared_ptr<Material> Material::clone() const {
  return std::make_shared<Material>(*this);
}

Vec4 Material::getVector(const std::string& property) const {
  auto it = vectors_.find(property);
  return it == vectors_.end() ? Vec4{} : it->second;
}

float Material::getFloat(const std::string& property, float fallback) const {
  auto it = floats_.find(property);
  return it == floats_.end() ? fallback : it->second;
}

// Null empties the pointer. When the load throws, v has not been assigned yet and keeps its former
// value.
void readField(const FieldReader& r, std::shared_ptr<Material>& v) {
  if (r.isNull()) {
    v.reset();
    return;
  }
  std::string name = r.string();
  try {
    v = Material::load(name);
  } catch (const AssetError& e) {
    r.fail(e.what());
  }
}

}  // namespace hh
