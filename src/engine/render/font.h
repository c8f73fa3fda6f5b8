// Glyph atlases baked from a TrueType font (DejaVu Sans), one per pixel size, CPU only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/texture.h"

namespace hh::render {

struct Glyph {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // quad relative to the pen on the baseline, y up, pixels
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // in the atlas, v up
  float advance = 0;
};

struct FontAtlas {
  int pixelSize = 0;
  float ascent = 0, descent = 0, lineGap = 0;  // pixels; descent is negative
  std::shared_ptr<Texture> texture;            // white, coverage in alpha
  // Latin-1: index = code point - 32, for 32..255; others draw as '?'.
  std::vector<Glyph> glyphs;
  const Glyph& glyph(unsigned codepoint) const;
  float lineHeight() const { return ascent - descent + lineGap; }
};

class FontCache {
 public:
  // DejaVu Sans from the system fonts, or the file given; an empty cache draws no text.
  explicit FontCache(std::string fontFile = "");
  ~FontCache();
  bool available() const { return !ttf_.empty(); }
  const std::string& error() const { return error_; }
  // The atlas for a pixel size (clamped to 4..200), baked on first use; nullptr without a font.
  const FontAtlas* atlas(int pixelSize);

  static std::string defaultFontFile();

 private:
  std::vector<unsigned char> ttf_;
  std::string error_;
  std::map<int, std::unique_ptr<FontAtlas>> atlases_;
};

// Splits UTF-8 into code points; malformed bytes become '?'.
std::vector<unsigned> decodeUtf8(const std::string& s);

}  // namespace hh::render
