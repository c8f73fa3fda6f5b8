// Glyph atlases, headless. In this file:
//   packWholeRange, expectSameGlyph    stb's whole-range packer, as the atlases once were baked
//   FontAtlas.GlyphsMatch*             glyphs rasterised on first use, growth included
//   FontAtlas.ASizeHolds*              an atlas holds what was asked of it, not the whole range
//   CanvasText.*                       a frame that grows an atlas draws every glyph from it
#include <gtest/gtest.h>
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/draw_list.h"
#include "engine/render/font.h"
#include "engine/ui/ui.h"

namespace hh {
namespace {

using render::FontAtlas;
using render::FontCache;
using render::Glyph;

std::vector<unsigned char> fontBytes() {
  std::ifstream in(FontCache::defaultFontFile(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// All 224 glyphs of a size packed at once, the way the atlases were made before glyphs were
// rasterised on demand: what the text looked like then.
struct WholeRange {
  int side = 128;
  std::vector<unsigned char> bitmap;  // top row first
  std::vector<stbtt_packedchar> packed = std::vector<stbtt_packedchar>(224);
};
WholeRange packWholeRange(const std::vector<unsigned char>& ttf, int size) {
  WholeRange r;
  for (;; r.side *= 2) {
    r.bitmap.assign(static_cast<size_t>(r.side) * r.side, 0);
    stbtt_pack_context pc;
    stbtt_PackBegin(&pc, r.bitmap.data(), r.side, r.side, 0, 1, nullptr);
    stbtt_PackSetOversampling(&pc, size < 40 ? 2 : 1, 1);
    const int ok =
        stbtt_PackFontRange(&pc, ttf.data(), 0, static_cast<float>(size), 32, 224, r.packed.data());
    stbtt_PackEnd(&pc);
    if (ok) return r;
  }
}

// The atlas's glyph has the old one's quad, advance and coverage texel for texel, white, with
// an empty texel all round so bilinear sampling at its edge takes nothing of a neighbour.
void expectSameGlyph(FontAtlas& atlas, const WholeRange& ref, unsigned cp, unsigned refCp) {
  SCOPED_TRACE(::testing::Message() << "code point " << cp);
  const Glyph g = atlas.glyph(cp);
  const int i = static_cast<int>(refCp) - 32;
  stbtt_aligned_quad q;
  float pen = 0, baseline = 0;
  stbtt_GetPackedQuad(ref.packed.data(), ref.side, ref.side, i, &pen, &baseline, &q, 0);
  EXPECT_FLOAT_EQ(g.advance, pen);
  EXPECT_FLOAT_EQ(g.x0, q.x0);
  EXPECT_FLOAT_EQ(g.x1, q.x1);
  EXPECT_FLOAT_EQ(g.y0, -q.y1);
  EXPECT_FLOAT_EQ(g.y1, -q.y0);

  const Texture& tex = *atlas.texture;
  const stbtt_packedchar& p = ref.packed[i];
  const int w = p.x1 - p.x0, h = p.y1 - p.y0;
  const int x0 = static_cast<int>(std::lround(g.u0 * tex.width()));
  const int y0 = static_cast<int>(std::lround(g.v0 * tex.height()));
  ASSERT_EQ(std::lround(g.u1 * tex.width()) - x0, w);
  ASSERT_EQ(std::lround(g.v1 * tex.height()) - y0, h);
  if (w == 0 || h == 0) return;
  int differing = 0, onTheRing = 0, tinted = 0;
  for (int y = -1; y <= h; ++y)
    for (int x = -1; x <= w; ++x) {
      const Color c = tex.getPixel(x0 + x, y0 + y);
      tinted += c.r < 1 || c.g < 1 || c.b < 1;
      const int alpha = static_cast<int>(std::lround(c.a * 255));
      if (x < 0 || y < 0 || x == w || y == h) {
        onTheRing += alpha != 0;
        continue;
      }
      // Our rows run bottom first, stb's top first.
      differing += alpha != ref.bitmap[static_cast<size_t>(p.y0 + h - 1 - y) * ref.side + p.x0 + x];
    }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(onTheRing, 0);
  EXPECT_EQ(tinted, 0);
}

TEST(FontAtlas, GlyphsMatchTheWholeRangePackerOnEitherSideOfTheOversampling) {
  FontCache fonts;
  if (!fonts.available()) GTEST_SKIP() << fonts.error();
  const std::vector<unsigned char> ttf = fontBytes();
  std::string every;
  for (int cp = 32; cp < 127; ++cp) every += static_cast<char>(cp);
  struct Case {
    int size;
    std::string text;
  };
  // 39 is sampled twice across, 40 once; 200, every glyph, fills the atlas past its first size.
  const Case cases[] = {{12, "Ag W?"},
                        {39, "Level 3 cleared"},
                        {40, "Level 3 cleared"},
                        {100, "handhold"},
                        {200, every}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.size << " px");
    FontAtlas& atlas = *fonts.atlas(k.size);
    const WholeRange ref = packWholeRange(ttf, k.size);
    for (char c : k.text) expectSameGlyph(atlas, ref, static_cast<unsigned char>(c), c);
    // The Latin-1 half, a code point the font lacks (drawn as its missing-glyph box), and ones
    // outside the range (drawn as '?').
    for (unsigned cp : {0xE9u, 0xDFu, 0x7Fu, 0x90u}) expectSameGlyph(atlas, ref, cp, cp);
    for (unsigned cp : {31u, 0x2022u}) expectSameGlyph(atlas, ref, cp, '?');
    if (k.size == 200) {
      EXPECT_GT(atlas.moves(), 0u) << "every glyph at 200 px needs a larger atlas";
      // Those placed before the atlas grew were moved: each still shows its own coverage.
      for (char c : k.text) expectSameGlyph(atlas, ref, static_cast<unsigned char>(c), c);
    }
  }
}

TEST(FontAtlas, ASizeHoldsTheGlyphsAskedForNotTheWholeRange) {
  FontCache fonts;
  if (!fonts.available()) GTEST_SKIP() << fonts.error();
  FontAtlas& title = *fonts.atlas(100);
  for (char c : std::string("handhold")) title.glyph(static_cast<unsigned char>(c));
  const WholeRange ref = packWholeRange(fontBytes(), 100);
  const long area = static_cast<long>(title.texture->width()) * title.texture->height();
  EXPECT_LE(area * 8, static_cast<long>(ref.side) * ref.side)
      << title.texture->width() << "x" << title.texture->height() << " against " << ref.side;
  EXPECT_EQ(title.moves(), 0u);
}

// The ellipsis of "Setting up today's climb…" is the font's own glyph, not the '?' that stands
// in for a code point past Latin-1; U+2027 beside it still is.
TEST(FontAtlas, TheEllipsisHasItsOwnGlyph) {
  FontCache fonts;
  if (!fonts.available()) GTEST_SKIP() << fonts.error();
  FontAtlas& atlas = *fonts.atlas(60);
  const Glyph question = atlas.glyph('?');
  const Glyph ellipsis = atlas.glyph(0x2026);
  const Glyph past = atlas.glyph(0x2027);
  EXPECT_NE(ellipsis.advance, question.advance);
  EXPECT_EQ(past.advance, question.advance);
  EXPECT_GT(ellipsis.advance, atlas.glyph('.').advance * 2);
}

// Two texts of one size on a canvas: the first is laid out while the atlas is small, the second
// asks for so many glyphs that it grows, moving those the first one's quads point at.
TEST(CanvasText, AFrameThatGrowsAnAtlasDrawsTheSameAsTheNextFrame) {
  FontCache fonts;
  if (!fonts.available()) GTEST_SKIP() << fonts.error();
  registerUiComponents();
  World world;
  world.screen() = {1080, 1920};
  SceneObject& canvas = world.createObject("Canvas");
  canvas.addComponent<Canvas>();
  std::string every;
  for (int cp = 33; cp < 127; ++cp) every += static_cast<char>(cp);
  for (const std::string& words : {std::string("Best jump"), every}) {
    SceneObject& o = world.createObject("Text");
    o.transform().setParent(&canvas.transform(), false);
    Text& t = o.addComponent<Text>();
    t.setText(words);
    t.setFontSize(120);
    t.rectTransform().sizeDelta = {1000, 900};
  }
  world.frame(1.0f / 60);

  render::DrawList first, second;
  render::buildDrawList(world, fonts, first);
  ASSERT_GT(fonts.moves(), 0u) << "the case needs an atlas that grows during the frame";
  const unsigned moves = fonts.moves();
  render::buildDrawList(world, fonts, second);
  EXPECT_EQ(fonts.moves(), moves);
  ASSERT_EQ(first.uiVertices.size(), second.uiVertices.size());
  ASSERT_EQ(first.uiBatches.size(), second.uiBatches.size());
  int stale = 0;
  for (size_t i = 0; i < first.uiVertices.size(); ++i)
    stale += first.uiVertices[i].u != second.uiVertices[i].u ||
             first.uiVertices[i].v != second.uiVertices[i].v;
  EXPECT_EQ(stale, 0) << "of " << first.uiVertices.size() << " vertices";
  for (size_t i = 0; i < first.uiBatches.size(); ++i)
    EXPECT_EQ(first.uiBatches[i].texture, second.uiBatches[i].texture) << "batch " << i;
}

}  // namespace
}  // namespace hh
