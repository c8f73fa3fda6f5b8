// Glyph atlases from a TrueType font (DejaVu Sans), one per pixel size, CPU only. A glyph is
// rasterised the first time it is asked for, so a size that shows one word costs one word.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/texture.h"

struct stbtt_fontinfo;

namespace hh::render {

struct Glyph {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // quad relative to the pen on the baseline, y up, pixels
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // in the atlas, v up
  float advance = 0;
};

class FontAtlas {
 public:
  FontAtlas(const stbtt_fontinfo& font, int pixelSize);
  ~FontAtlas();
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;

  int pixelSize = 0;
  float ascent = 0, descent = 0, lineGap = 0;  // pixels; descent is negative
  // White, coverage in alpha. Replaced by a larger one when a new glyph does not fit; the
  // glyphs then move, and layouts made before (moves() tells) hold stale uvs.
  std::shared_ptr<Texture> texture;

  // Latin-1: 32..255; others draw as '?'. Rasterised into the atlas on first use.
  const Glyph& glyph(unsigned codepoint);
  float lineHeight() const { return ascent - descent + lineGap; }
  // How many times the atlas has grown, moving the glyphs it held.
  unsigned moves() const { return moves_; }

 private:
  struct Slot;
  // Places and rasterises the slot's glyph; false when the atlas is full.
  bool place(Slot& slot);
  // A larger texture, every glyph so far placed and rasterised again; false at the largest.
  bool grow();

  const stbtt_fontinfo& font_;
  float scale_ = 0;
  int oversample_ = 1;
  std::vector<Slot> slots_;      // by code point - 32
  std::vector<unsigned> order_;  // code points in the order they were first asked for
  int width_ = 0, height_ = 0;
  int penX_ = 0, shelfY_ = 0, shelfHeight_ = 0;  // the shelf being filled, from the bottom
  unsigned moves_ = 0;
};

class FontCache {
 public:
  // DejaVu Sans from the system fonts, or the file given; an empty cache draws no text.
  explicit FontCache(std::string fontFile = "");
  ~FontCache();
  bool available() const { return !ttf_.empty(); }
  const std::string& error() const { return error_; }
  // The atlas for a pixel size (clamped to 4..200), made on first use; nullptr without a font.
  FontAtlas* atlas(int pixelSize);
  // The sum of every atlas's moves(): a layout made before it changed may hold stale uvs.
  unsigned moves() const;

  static std::string defaultFontFile();

 private:
  std::vector<unsigned char> ttf_;
  std::unique_ptr<stbtt_fontinfo> info_;
  std::string error_;
  std::map<int, std::unique_ptr<FontAtlas>> atlases_;
};

// Splits UTF-8 into code points; malformed bytes become '?'.
std::vector<unsigned> decodeUtf8(const std::string& s);

}  // namespace hh::render
