#include <cmath>
#include <unordered_map>

#include "engine/assets/loader.h"
#include "engine/assets/registry.h"
#include "engine/render/texture.h"
#include "stb_image.h"

namespace hh {

namespace {

std::shared_ptr<Texture> builtin(const std::string& name) {
  if (name == "white") {
    auto t = Texture::create(1, 1);
    t->apply(false, false);
    return t;
  }
  if (name == "circle")
    return coverageTexture(128, [](float x, float y) { return x * x + y * y <= 0.98f; });
  if (name == "ring")
    return coverageTexture(128, [](float x, float y) {
      float r = x * x + y * y;
      return r <= 0.98f && r >= 0.6f;
    });
  if (name == "heart")
    return coverageTexture(128, [](float x, float y) {
      // (x^2 + y^2 - 1)^3 - x^2 y^3 <= 0, fitted into the square.
      x *= 1.2f, y = y * 1.25f + 0.15f;
      float a = x * x + y * y - 1;
      return a * a * a - x * x * y * y * y <= 0;
    });
  if (name == "arrow")
    return coverageTexture(128, [](float x, float y) {
      // Points up: a shaft from the bottom and a head over the top 40%.
      if (y < 0.2f) return std::fabs(x) <= 0.22f && y >= -0.98f;
      return y <= 0.98f && std::fabs(x) <= (0.98f - y) / 0.78f * 0.9f;
    });
  return nullptr;
}

// Sides as a texture takes them, and an area whose decoded pixels (16 MiB) a phone can hold
// beside the rest of the game.
constexpr int kMaxSide = 8192;
constexpr long long kMaxPixels = 2048LL * 2048;

// From the header alone, before any pixel is decoded: a small file may claim a huge image.
void checkImageSize(const std::string& png, const std::string& file) {
  int w = 0, h = 0, n = 0;
  if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(png.data()),
                             static_cast<int>(png.size()), &w, &h, &n))
    throw AssetError(file + ": not an image (" + stbi_failure_reason() + ")");
  if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide || static_cast<long long>(w) * h > kMaxPixels)
    throw AssetError(file + ": image of " + std::to_string(w) + "x" + std::to_string(h) +
                     " pixels; a texture is at most " + std::to_string(kMaxSide) + " a side and " +
                     std::to_string(kMaxPixels) + " pixels in all");
}

std::unordered_map<std::string, std::shared_ptr<Texture>>& cache() {
  static std::unordered_map<std::string, std::shared_ptr<Texture>> c;
  return c;
}

}  // namespace

std::shared_ptr<Texture> Texture::load(const std::string& name) {
  if (auto it = cache().find(name); it != cache().end() && !it->second->destroyed())
    return it->second;
  std::shared_ptr<Texture> t = builtin(name);
  if (!t) {
    if (name.empty() || name.find("..") != std::string::npos)
      throw AssetError("bad texture name '" + name + "'");
    std::string file = assets::root() + "/textures/" + name + ".png";
    const std::string png = assets::readAssetText(file);
    checkImageSize(png, file);
    int w = 0, h = 0, n = 0;
    stbi_set_flip_vertically_on_load(1);  // our rows run bottom first; the flag is global
    unsigned char* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()),
                                                static_cast<int>(png.size()), &w, &h, &n, 4);
    stbi_set_flip_vertically_on_load(0);
    if (!data)
      throw AssetError(file + ": no texture named '" + name + "' (" + stbi_failure_reason() + ")");
    t = Texture::create(w, h);
    t->setPixels(std::vector<uint8_t>(data, data + static_cast<size_t>(w) * h * 4));
    stbi_image_free(data);
    t->apply(true, false);
  }
  cache()[name] = t;
  return t;
}

void readField(const FieldReader& r, std::shared_ptr<Texture>& v) {
  if (r.isNull()) {
    v.reset();
    return;
  }
  std::string name = r.string();
  try {
    v = Texture::load(name);
  } catch (const AssetError& e) {
    r.fail(e.what());
  }
}

}  // namespace hh
