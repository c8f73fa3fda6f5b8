// Run-time textures: RGBA8 pixels kept on the CPU, uploaded to the GPU when next drawn.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace hh {

class FieldReader;

// What a renderer watches to know that a texture or mesh it keeps a GPU copy of still lives:
// the copy goes once it does not (or once it forgets its copies). A copy of the texture or mesh
// is one of its own, watched apart.
class GpuWatch {
 public:
  GpuWatch() = default;
  GpuWatch(const GpuWatch&) : GpuWatch() {}
  GpuWatch& operator=(const GpuWatch&) { return *this; }
  std::weak_ptr<const void> watch() const { return token_; }
  // Every copy made so far goes.
  void forgetCopies() { token_ = std::make_shared<const char>(); }

 private:
  std::shared_ptr<const char> token_ = std::make_shared<const char>();
};

class Texture {
 public:
  enum class Filter { Bilinear, Point };

  // Opaque white until set; throws std::invalid_argument for a size outside 1..8192.
  static std::shared_ptr<Texture> create(int width, int height);
  // Applied, its pixels made by fill (given width*height*4 bytes of white) on their first use:
  // read, written, or uploaded. A run that never draws (headless) never pays for them.
  static std::shared_ptr<Texture> createLazy(int width, int height,
                                             std::function<void(std::vector<uint8_t>&)> fill);
  // Shared and cached by name: a built-in shape ("white", "circle", "ring", "heart", "arrow";
  // white on transparent, to be tinted) or the file assets/textures/NAME.png. Throws AssetError
  // when there is neither.
  static std::shared_ptr<Texture> load(const std::string& name);

  int width() const { return width_; }
  int height() const { return height_; }
  Filter filter = Filter::Bilinear;

  // x from the left, y from the bottom. Throws std::logic_error once the readable copy is gone.
  void setPixel(int x, int y, Color c);
  Color getPixel(int x, int y) const;
  void setPixels(const std::vector<uint8_t>& rgba);  // width*height*4 bytes, bottom row first
  // A block of w*h*4 bytes with its lower-left corner at (x, y), bottom row first; throws
  // std::invalid_argument for a block that does not lie inside the texture.
  void setPixelBlock(int x, int y, int w, int h, const std::vector<uint8_t>& rgba);
  // Hands the pixels to the GPU at the next draw. With makeNoLongerReadable the CPU copy is
  // dropped once uploaded, and set/getPixel throw from now on.
  void apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);
  bool isReadable() const { return readable_; }

  // Frees the pixels and the GPU copy; a destroyed texture draws as white.
  void destroy();
  bool destroyed() const { return destroyed_; }

  // ---- for the renderer ----
  // Bumped by apply(); the GPU copy is refreshed when it differs from the uploaded one.
  uint64_t version() const { return version_; }
  bool wantsMipmaps() const { return mipmaps_; }
  // The pixels to upload (empty after destroy, or once uploaded when no longer readable).
  const std::vector<uint8_t>& uploadPixels() const;
  void uploaded() const;  // the renderer took uploadPixels()
  const GpuWatch& gpuWatch() const { return gpuWatch_; }

 private:
  Texture(int w, int h);
  // Runs a pending fill (see createLazy).
  void materialize() const;
  int width_, height_;
  // Mutable: a lazy texture makes them on the first read.
  mutable std::vector<uint8_t> pixels_;
  mutable std::function<void(std::vector<uint8_t>&)> fill_;
  // Mutable: handed to the GPU, then dropped.
  mutable std::vector<uint8_t> applied_;
  uint64_t version_ = 0;
  GpuWatch gpuWatch_;
  bool readable_ = true, mipmaps_ = false, destroyed_ = false;
};

// White, with the coverage of a shape in alpha: inside(x, y) on [-1, 1]^2 (y up) sampled 4x4 per
// pixel, made when first drawn or read.
template <typename Inside>
std::shared_ptr<Texture> coverageTexture(int size, Inside inside) {
  return Texture::createLazy(size, size, [size, inside](std::vector<uint8_t>& px) {
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx)
            hits +=
                inside((x + (sx + 0.5f) / 4) / size * 2 - 1, (y + (sy + 0.5f) / 4) / size * 2 - 1);
        px[(static_cast<size_t>(y) * size + x) * 4 + 3] = static_cast<uint8_t>(hits * 255 / 16);
      }
  });
}

// A texture's name in a scene file (see Texture::load), or null.
void readField(const FieldReader& r, std::shared_ptr<Texture>& v);

}  // namespace hh
