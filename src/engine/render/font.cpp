// Glyphs rasterised on first use into a shelf-packed atlas per pixel size. In this file:
//   FontAtlas            metrics of the size; the atlas starts one shelf high
//   FontAtlas::glyph     a code point's glyph, placed and rasterised the first time
//   FontAtlas::place     a shelf slot, the bitmap as stb's packer would make it
//   FontAtlas::grow      a larger texture, the glyphs so far placed in it afresh
//   FontCache            the font file and its atlases
//   decodeUtf8           UTF-8 to code points
#include "engine/render/font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/platform/app_identity.h"
#include "engine/platform/files.h"
#include "stb_truetype.h"

namespace hh::render {

namespace {
constexpr int kFirst = 32, kCount = 224;  // Latin-1 printable range and above
constexpr int kLargest = 4096;            // an atlas side, as large as phones take
constexpr int kPad = 1;                   // empty texels round each glyph, for bilinear edges

// The slot a code point is kept in: its own in Latin-1; the ellipsis in the C1 control code
// 0x85 (where Windows-1252 has it too), which no text draws; anything else in '?''s.
constexpr unsigned kEllipsis = 0x2026, kEllipsisSlot = 0x85;
unsigned slotOf(unsigned cp) {
  if (cp == kEllipsis) return kEllipsisSlot;
  return cp < kFirst || cp >= kFirst + kCount ? '?' : cp;
}

int powerOfTwoAtLeast(int n) {
  int p = 1;
  while (p < n) p *= 2;
  return p;
}

// White everywhere, so bilinear samples at a glyph's edge keep its colour; clear alpha.
std::shared_ptr<Texture> emptyAtlas(int width, int height) {
  std::vector<uint8_t> px(static_cast<size_t>(width) * height * 4, 255);
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 0;
  auto t = Texture::create(width, height);
  t->setPixels(px);
  t->apply(false, false);
  return t;
}
}  // namespace

struct FontAtlas::Slot {
  Glyph glyph;
  int glyphIndex = -1;  // -1: not looked up yet
  int alias = -1;       // a code point the font lacks draws as the first one it lacked
  bool placed = false;
  int x = 0, y = 0, w = 0, h = 0;  // texels, bottom-left corner, y up
  int boxX0 = 0, boxY0 = 0;        // the bitmap box's corner, oversampled pixels, y down
};

FontAtlas::FontAtlas(const stbtt_fontinfo& font, int size)
    : pixelSize(size), font_(font), slots_(kCount) {
  scale_ = stbtt_ScaleForPixelHeight(&font_, static_cast<float>(size));
  // Small sizes are sampled twice across, as the whole-range packer of old did.
  oversample_ = size < 40 ? 2 : 1;
  int asc, desc, gap;
  stbtt_GetFontVMetrics(&font_, &asc, &desc, &gap);
  ascent = asc * scale_, descent = desc * scale_, lineGap = gap * scale_;
  // Room for a shelf of about eight glyphs; it doubles when full.
  const int cell = static_cast<int>(std::ceil(size * 1.25f)) + 2 * kPad;
  width_ = std::min(kLargest, powerOfTwoAtLeast(8 * cell * oversample_));
  height_ = std::min(kLargest, powerOfTwoAtLeast(cell));
  texture = emptyAtlas(width_, height_);
}

FontAtlas::~FontAtlas() = default;

const Glyph& FontAtlas::glyph(unsigned cp) {
  const unsigned at = slotOf(cp);
  if (at == '?') cp = '?';
  Slot& slot = slots_[at - kFirst];
  if (slot.glyphIndex < 0) {
    slot.glyphIndex = stbtt_FindGlyphIndex(&font_, static_cast<int>(cp));
    if (slot.glyphIndex == 0) {
      for (unsigned other : order_)
        if (slots_[other - kFirst].glyphIndex == 0 && slots_[other - kFirst].alias < 0) {
          slot.alias = static_cast<int>(other - kFirst);
          break;
        }
    }
    if (slot.alias < 0) {
      int advance, lsb;
      stbtt_GetGlyphHMetrics(&font_, slot.glyphIndex, &advance, &lsb);
      slot.glyph.advance = scale_ * advance;
      order_.push_back(at);
      while (!place(slot))
        if (!grow()) break;  // drawn as nothing, with its advance: past any Latin-1 need
    }
  }
  return slot.alias >= 0 ? slots_[slot.alias].glyph : slot.glyph;
}

bool FontAtlas::place(Slot& slot) {
  int x0, y0, x1, y1;
  stbtt_GetGlyphBitmapBox(&font_, slot.glyphIndex, scale_ * oversample_, scale_, &x0, &y0, &x1,
                          &y1);
  // The size stb's packer gives a glyph: the box, widened by the oversampling filter.
  slot.w = x1 - x0 + oversample_ - 1;
  slot.h = y1 - y0;
  slot.boxX0 = x0, slot.boxY0 = y0;
  if (penX_ + kPad + slot.w + kPad > width_) {  // on to a new shelf
    shelfY_ += shelfHeight_;
    penX_ = 0, shelfHeight_ = 0;
  }
  if (kPad + slot.w + kPad > width_ || shelfY_ + kPad + slot.h + kPad > height_) return false;
  slot.x = penX_ + kPad, slot.y = shelfY_ + kPad;
  penX_ += kPad + slot.w;
  shelfHeight_ = std::max(shelfHeight_, kPad + slot.h);
  slot.placed = true;

  Glyph& g = slot.glyph;
  const float sub = -(oversample_ - 1) / (2.0f * oversample_);  // the filter's phase, undone
  // stb's quads run y down from the baseline; ours y up.
  g.x0 = static_cast<float>(x0) / oversample_ + sub;
  g.x1 = static_cast<float>(x0 + slot.w) / oversample_ + sub;
  g.y0 = -static_cast<float>(y0 + slot.h), g.y1 = -static_cast<float>(y0);
  g.u0 = static_cast<float>(slot.x) / width_, g.u1 = static_cast<float>(slot.x + slot.w) / width_;
  g.v0 = static_cast<float>(slot.y) / height_, g.v1 = static_cast<float>(slot.y + slot.h) / height_;
  if (slot.w <= 0 || slot.h <= 0) return true;

  std::vector<unsigned char> bitmap(static_cast<size_t>(slot.w) * slot.h, 0);
  float subX, subY;
  stbtt_MakeGlyphBitmapSubpixelPrefilter(&font_, bitmap.data(), slot.w, slot.h, slot.w,
                                         scale_ * oversample_, scale_, 0, 0, oversample_, 1, &subX,
                                         &subY, slot.glyphIndex);
  // Our textures run bottom row first; stb's bitmaps top first.
  std::vector<uint8_t> rgba(bitmap.size() * 4, 255);
  for (int row = 0; row < slot.h; ++row)
    for (int col = 0; col < slot.w; ++col)
      rgba[(static_cast<size_t>(slot.h - 1 - row) * slot.w + col) * 4 + 3] =
          bitmap[static_cast<size_t>(row) * slot.w + col];
  texture->setPixelBlock(slot.x, slot.y, slot.w, slot.h, rgba);
  texture->apply(false, false);
  return true;
}

bool FontAtlas::grow() {
  if (width_ >= kLargest && height_ >= kLargest) return false;
  if (height_ < width_ || width_ >= kLargest)
    height_ *= 2;
  else
    width_ *= 2;
  texture = emptyAtlas(width_, height_);
  penX_ = shelfY_ = shelfHeight_ = 0;
  ++moves_;
  // Everything placed so far goes in again; the glyph that did not fit is last in the order.
  for (unsigned cp : order_) {
    Slot& s = slots_[cp - kFirst];
    if (!s.placed) continue;
    s.placed = false;
    if (!place(s)) return false;  // cannot happen: a larger atlas holds what a smaller one did
  }
  return true;
}

std::string FontCache::defaultFontFile() {
  if (const char* env = app::setting("FONT")) return env;
  return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

FontCache::FontCache(std::string fontFile) {
  if (fontFile.empty()) fontFile = defaultFontFile();
  // No font is near this size (DejaVu Sans is 0.7 MB); the cap only bounds a wrong path.
  constexpr size_t kMaxFontBytes = 64u << 20;
  try {
    const std::vector<uint8_t> bytes = files::readFile(fontFile, kMaxFontBytes);
    ttf_.assign(bytes.begin(), bytes.end());
  } catch (const files::FileError&) {
    error_ = "no font at " + fontFile;
    return;
  }
  info_ = std::make_unique<stbtt_fontinfo>();
  if (stbtt_InitFont(info_.get(), ttf_.data(), stbtt_GetFontOffsetForIndex(ttf_.data(), 0)) == 0) {
    error_ = fontFile + " is not a TrueType font";
    ttf_.clear();
    info_.reset();
  }
}

FontCache::~FontCache() = default;

FontAtlas* FontCache::atlas(int pixelSize) {
  if (ttf_.empty()) return nullptr;
  pixelSize = std::clamp(pixelSize, 4, 200);
  std::unique_ptr<FontAtlas>& a = atlases_[pixelSize];
  if (!a) a = std::make_unique<FontAtlas>(*info_, pixelSize);
  return a.get();
}

unsigned FontCache::moves() const {
  unsigned n = 0;
  for (const auto& [size, a] : atlases_) n += a->moves();
  return n;
}

std::vector<unsigned> decodeUtf8(const std::string& s) {
  std::vector<unsigned> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + extra >= s.size()) {
      out.push_back('?');
      ++i;
      continue;
    }
    unsigned cp = extra == 0 ? c : c & (0x3F >> extra);
    bool bad = false;
    for (int k = 1; k <= extra; ++k) {
      unsigned char n = static_cast<unsigned char>(s[i + k]);
      if ((n >> 6) != 2) bad = true;
      cp = (cp << 6) | (n & 0x3F);
    }
    if (bad) {
      out.push_back('?');
      ++i;
      continue;
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

}  // namespace hh::render
