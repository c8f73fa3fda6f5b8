/*
 * Holds a texture's pixels on the CPU until a renderer takes them. They live in pixels_ while the
 * texture is readable; apply can move them to applied_, after which reads and writes throw. A lazy
 * texture holds a fill function instead, which materialize runs on first need. Writes leave
 * version_ alone, so an edit counts as new only after apply.
 */
#include "engine/render/texture.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace hh {

namespace {
uint8_t toByte(float v) {
  // Clamped first, since casting an out-of-range float is undefined; adding 0.5 rounds, so 0.5
  // gives 128.
  return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}
}  // namespace

Texture::Texture(int w, int h)
    : width_(w), height_(h), pixels_(static_cast<size_t>(w) * h * 4, 255) {}

std::shared_ptr<Texture> Texture::create(int width, int height) {
  if (width < 1 || height < 1 || width > 8192 || height > 8192)
    throw std::invalid_argument("texture size " + std::to_string(width) + "x" +
                                std::to_string(height) + " is outside 1..8192");
  return std::shared_ptr<Texture>(new Texture(width, height));
}

std::shared_ptr<Texture> Texture::createLazy(int width, int height,
                                             std::function<void(std::vector<uint8_t>&)> fill) {
  auto t = create(width, height);
  t->pixels_.clear();
  t->pixels_.shrink_to_fit();
  t->fill_ = std::move(fill);
  t->mipmaps_ = true;
  // Counts as already applied, so no apply call is needed.
  ++t->version_;
  return t;
}

void Texture::materialize() const {
  if (!fill_) return;
  // Taken out before it runs, so it runs at most once.
  auto fill = std::move(fill_);
  fill_ = nullptr;
  pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 255);
  fill(pixels_);
}

const std::vector<uint8_t>& Texture::uploadPixels() const {
  materialize();
  return readable_ ? pixels_ : applied_;
}

void Texture::setPixel(int x, int y, Color c) {
  if (!readable_) throw std::logic_error("texture is no longer readable");
  materialize();
  // Writes outside are ignored, whereas getPixel clamps to the nearest edge pixel.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  p[0] = toByte(c.r), p[1] = toByte(c.g), p[2] = toByte(c.b), p[3] = toByte(c.a);
}

Color Texture::getPixel(int x, int y) const {
  if (!readable_) throw std::logic_error("texture is no longer readable");
  materialize();
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture::setPixels(const std::vector<uint8_t>& rgba) {
  if (!readable_) throw std::logic_error("texture is no longer readable");
  const size_t size = static_cast<size_t>(width_) * height_ * 4;
  if (rgba.size() != size)
    throw std::invalid_argument("expected " + std::to_string(size) + " bytes of pixels");
  // A fill left pending would later overwrite these pixels.
  fill_ = nullptr;
  pixels_ = rgba;
}

void Texture::setPixelBlock(int x, int y, int w, int h, const std::vector<uint8_t>& rgba) {
  if (!readable_) throw std::logic_error("texture is no longer readable");
  if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > width_ || y + h > height_ ||
      rgba.size() != static_cast<size_t>(w) * h * 4)
    throw std::invalid_argument("pixel block outside the texture or of the wrong size");
  // The block may cover only part of the texture, so a pending fill has to run first, or it would
  // erase the block later.
  materialize();
  for (int row = 0; row < h; ++row)
    std::copy_n(rgba.begin() + static_cast<ptrdiff_t>(row) * w * 4, static_cast<size_t>(w) * 4,
                pixels_.begin() + (static_cast<ptrdiff_t>(y + row) * width_ + x) * 4);
}

void Texture::apply(bool updateMipmaps, bool makeNoLongerReadable) {
  // Tested before readable_, which destroy also clears, so applying a destroyed texture does
  // nothing instead of throwing.
  if (destroyed_) return;
  if (!readable_) throw std::logic_error("texture is no longer readable");
  mipmaps_ = updateMipmaps;
  if (makeNoLongerReadable) {
    // Must precede the move, or a lazy texture would hand over an empty applied_.
    materialize();
    // Only the GPU needs them now; they go once uploaded.
    applied_ = std::move(pixels_);
    pixels_.clear();
    readable_ = false;
  }
  ++version_;
}

void Texture::uploaded() const {
  applied_.clear();
  applied_.shrink_to_fit();
}

void Texture::destroy() {
  destroyed_ = true;
  // Otherwise uploadPixels would run the fill and bring the pixels back.
  fill_ = nullptr;
  readable_ = false;
  pixels_.clear();
  pixels_.shrink_to_fit();
  applied_.clear();
  applied_.shrink_to_fit();
  gpuWatch_.forgetCopies();
}

}  // namespace hh
