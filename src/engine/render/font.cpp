#include "engine/render/font.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "stb_rect_pack.h"
#include "stb_truetype.h"

namespace hh::render {

namespace {
constexpr int kFirst = 32, kCount = 224;  // Latin-1 printable range and above
}

const Glyph& FontAtlas::glyph(unsigned cp) const {
  if (cp < 32 || cp > 255) cp = '?';
  return glyphs[cp - kFirst];
}

std::string FontCache::defaultFontFile() {
  if (const char* env = std::getenv("HANDHOLD_FONT")) return env;
  return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

FontCache::FontCache(std::string fontFile) {
  if (fontFile.empty()) fontFile = defaultFontFile();
  std::ifstream in(fontFile, std::ios::binary);
  if (!in) {
    error_ = "no font at " + fontFile;
    return;
  }
  ttf_.assign(std::istreambuf_iterator<char>(in), {});
  stbtt_fontinfo info;
  if (stbtt_InitFont(&info, ttf_.data(), stbtt_GetFontOffsetForIndex(ttf_.data(), 0)) == 0) {
    error_ = fontFile + " is not a TrueType font";
    ttf_.clear();
  }
}

FontCache::~FontCache() = default;

const FontAtlas* FontCache::atlas(int pixelSize) {
  if (ttf_.empty()) return nullptr;
  pixelSize = std::clamp(pixelSize, 4, 200);
  if (auto it = atlases_.find(pixelSize); it != atlases_.end()) return it->second.get();

  stbtt_fontinfo info;
  stbtt_InitFont(&info, ttf_.data(), stbtt_GetFontOffsetForIndex(ttf_.data(), 0));
  std::vector<stbtt_packedchar> packed(kCount);
  std::vector<unsigned char> bitmap;
  int side = 128;
  // Grow the atlas until the whole range fits.
  for (;; side *= 2) {
    bitmap.assign(static_cast<size_t>(side) * side, 0);
    stbtt_pack_context pc;
    if (!stbtt_PackBegin(&pc, bitmap.data(), side, side, 0, 1, nullptr)) return nullptr;
    stbtt_PackSetOversampling(&pc, pixelSize < 40 ? 2 : 1, 1);
    int ok = stbtt_PackFontRange(&pc, ttf_.data(), 0, static_cast<float>(pixelSize), kFirst, kCount,
                                 packed.data());
    stbtt_PackEnd(&pc);
    if (ok) break;
    if (side >= 4096) return nullptr;
  }

  auto a = std::make_unique<FontAtlas>();
  a->pixelSize = pixelSize;
  float scale = stbtt_ScaleForPixelHeight(&info, static_cast<float>(pixelSize));
  int asc, desc, gap;
  stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
  a->ascent = asc * scale, a->descent = desc * scale, a->lineGap = gap * scale;
  // Our textures run bottom row first; stb's bitmap runs top first.
  std::vector<uint8_t> rgba(static_cast<size_t>(side) * side * 4, 255);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      rgba[(static_cast<size_t>(side - 1 - y) * side + x) * 4 + 3] =
          bitmap[static_cast<size_t>(y) * side + x];
  a->texture = Texture::create(side, side);
  a->texture->setPixels(rgba);
  a->texture->apply(false, false);
  a->glyphs.resize(kCount);
  for (int i = 0; i < kCount; ++i) {
    stbtt_aligned_quad q;
    float px = 0, py = 0;
    stbtt_GetPackedQuad(packed.data(), side, side, i, &px, &py, &q, 0);
    Glyph& g = a->glyphs[i];
    // stb's quads are y down from the baseline.
    g.x0 = q.x0, g.x1 = q.x1, g.y0 = -q.y1, g.y1 = -q.y0;
    g.u0 = q.s0, g.u1 = q.s1, g.v0 = 1 - q.t1, g.v1 = 1 - q.t0;
    g.advance = px;
  }
  const FontAtlas* out = a.get();
  atlases_[pixelSize] = std::move(a);
  return out;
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
