// Draws the canvases into a frame's draw list: images (plain, filled, masked) and text, in each
// canvas's drawing order, batched by texture and material. The renderer calls it through the
// painter hook (render::setCanvasPainter) that registerCanvasPainter sets.
#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/render/draw_list.h"
#include "engine/render/font.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/ui/ui.h"

namespace hh::ui {

namespace {

using render::decodeUtf8;
using render::DrawList;
using render::FontAtlas;
using render::FontCache;
using render::Glyph;
using render::UiBatch;

uint8_t byte(float v) {
  // Clamping first keeps the cast in range, and the added half rounds to nearest: 0.5 gives 128.
  return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Appends vertices and indices to the draw list. Call use before triangle or quad, since triangle
// adds its index count to the last batch.
class UiBuilder {
 public:
  UiBuilder(DrawList& out) : out_(out) {}

  // Starts or continues a batch for the texture and material.
  void use(const Texture* tex, const Material* mat) {
    // An unusable texture counts as none, so such a graphic can share a batch with untextured
    // ones.
    if (tex && (tex->destroyed() || tex->version() == 0)) tex = nullptr;
    if (!out_.uiBatches.empty()) {
      UiBatch& b = out_.uiBatches.back();
      // Only the last batch may be continued: joining an earlier one would change what draws over
      // what.
      if (b.texture == tex && b.material == mat) return;
    }
    out_.uiBatches.push_back({tex, mat, static_cast<uint32_t>(out_.uiIndices.size()), 0});
  }
  uint32_t vertex(Vec2 p, Vec2 uv, Color c) {
    out_.uiVertices.push_back({p.x, p.y, uv.x, uv.y, byte(c.r), byte(c.g), byte(c.b), byte(c.a)});
    return static_cast<uint32_t>(out_.uiVertices.size() - 1);
  }
  void triangle(uint32_t a, uint32_t b, uint32_t c) {
    out_.uiIndices.insert(out_.uiIndices.end(), {a, b, c});
    out_.uiBatches.back().indexCount += 3;
  }
  // A quad given by local corners and uvs (lower-left, upper-right) through the affine.
  void quad(const Affine2& m, Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1, Color c) {
    // The order is lower-left, upper-left, upper-right, lower-right; the two triangles share the
    // diagonal from a to d.
    uint32_t a = vertex(m.apply(p0), uv0, c), b = vertex(m.apply({p0.x, p1.y}), {uv0.x, uv1.y}, c),
             d = vertex(m.apply(p1), uv1, c), e = vertex(m.apply({p1.x, p0.y}), {uv1.x, uv0.y}, c);
    triangle(a, b, d);
    triangle(a, d, e);
  }

 private:
  DrawList& out_;
};

Color tint(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// The part of the square [-1, 1]^2 swept from the start angle by the fill, as a fan.
void radialFill(UiBuilder& ui, const Affine2& m, const Rect& r, const Image& img, Color c) {
  float fill = img.fillAmount();
  if (fill <= 0) return;
  // Degrees run anticlockwise from the right, hence the negative sign for a clockwise fill.
  static const float kStart[4] = {-90, 0, 90, 180};  // bottom, right, top, left
  float start = kStart[std::clamp(img.fillOrigin(), 0, 3)];
  float sign = img.fillClockwise() ? -1.0f : 1.0f;
  auto boundary = [](float deg) {
    float a = deg * kDegToRad, x = std::cos(a), y = std::sin(a);
    // Stretches the unit direction until its longer component is 1, which puts it on the square's
    // edge: 45 degrees gives (1, 1).
    float k = 1.0f / std::max(std::fabs(x), std::fabs(y));
    return Vec2{x * k, y * k};
  };
  std::vector<Vec2> pts{boundary(start)};
  float sweep = fill * 360.0f;
  // Corners lie at 45 + 90k degrees; add those the sweep passes.
  float rel0 = std::fmod(sign * (45 - start) + 720.0f, 90.0f);
  // Half a clockwise fill from the top starts at 90 and sweeps 180: rel takes 45 and 135, adding
  // the corners at 45 and -45 degrees. Without them the fan would cut straight across the corners.
  for (float rel = rel0; rel < sweep; rel += 90.0f) pts.push_back(boundary(start + sign * rel));
  pts.push_back(boundary(start + sign * sweep));
  auto local = [&](Vec2 n) {
    return Vec2{r.x + (n.x + 1) * 0.5f * r.width, r.y + (n.y + 1) * 0.5f * r.height};
  };
  auto uv = [](Vec2 n) { return Vec2{(n.x + 1) * 0.5f, (n.y + 1) * 0.5f}; };
  uint32_t centre = ui.vertex(m.apply(local({0, 0})), {0.5f, 0.5f}, c);
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    uint32_t a = ui.vertex(m.apply(local(pts[i])), uv(pts[i]), c);
    uint32_t b = ui.vertex(m.apply(local(pts[i + 1])), uv(pts[i + 1]), c);
    ui.triangle(centre, a, b);
  }
}

void drawImage(UiBuilder& ui, Image& img) {
  RectTransform& rt = img.rectTransform();
  Affine2 m = rt.localToScreen();
  Rect r = rt.localRect();
  const Material* mat = img.material().get();
  Color c = mat ? tint(img.color(), mat->color) : img.color();
  // Leaves before use, so an invisible image does not split a batch.
  if (c.a <= 0) return;
  const Texture* tex =
      img.texture() ? img.texture().get() : (mat && mat->texture ? mat->texture.get() : nullptr);
  // A material with another shader is not passed on; its colour is already in the tint and its
  // texture may already be chosen above.
  ui.use(tex, mat && mat->shader == Material::Shader::Image ? mat : nullptr);
  Vec2 p0 = r.min(), p1 = r.max();
  if (img.type() != Image::Type::Filled) {
    ui.quad(m, p0, p1, {0, 0}, {1, 1}, c);
    return;
  }
  float f = img.fillAmount();
  switch (img.fillMethod()) {
    case Image::FillMethod::Horizontal:
      if (f <= 0) return;
      // The uvs shrink with the quad, so the picture is revealed rather than squeezed: width 200
      // at fill 0.25 from the right draws the last 50 units with u from 0.75 to 1.
      if (img.fillOrigin() == 1)
        ui.quad(m, {p1.x - r.width * f, p0.y}, p1, {1 - f, 0}, {1, 1}, c);
      else
        ui.quad(m, p0, {p0.x + r.width * f, p1.y}, {0, 0}, {f, 1}, c);
      return;
    case Image::FillMethod::Vertical:
      if (f <= 0) return;
      if (img.fillOrigin() == 1)
        ui.quad(m, {p0.x, p1.y - r.height * f}, p1, {0, 1 - f}, {1, 1}, c);
      else
        ui.quad(m, p0, {p1.x, p0.y + r.height * f}, {0, 0}, {1, f}, c);
      return;
    case Image::FillMethod::Radial360:
      radialFill(ui, m, r, img, c);
      return;
  }
}

// The screen rectangle around a local one taken through the affine (rotated, its bounding box).
Rect screenBounds(const Affine2& m, const Rect& r) {
  // Starts inside out so that the first corner sets both limits.
  Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
  for (Vec2 p : {r.min(), r.max(), Vec2{r.x, r.y + r.height}, Vec2{r.x + r.width, r.y}}) {
    Vec2 q = m.apply(p);
    lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)},
    hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

void drawText(UiBuilder& ui, Text& text, FontCache& fonts) {
  if (text.text().empty() || text.color().a <= 0) return;
  RectTransform& rt = text.rectTransform();
  Canvas* canvas = rt.canvas();
  float s = canvas ? canvas->scaleFactor() : 1.0f;
  // The atlas is chosen by size on screen: font size 20 at factor 1.5 asks for 30 pixels. Layout
  // stays in canvas units, and the affine scales it up again.
  FontAtlas* atlas = fonts.atlas(static_cast<int>(std::lround(text.fontSize() * s)));
  if (!atlas) return;
  float k = text.fontSize() / static_cast<float>(atlas->pixelSize);  // atlas pixels to canvas units
  Rect r = rt.localRect();
  // Word wrap into lines of code points.
  std::vector<std::vector<unsigned>> lines(1);
  // Runs parallel to lines: each new line must push to both.
  std::vector<float> widths(1, 0);
  auto cps = decodeUtf8(text.text());
  size_t i = 0;
  while (i < cps.size()) {
    if (cps[i] == '\n') {
      lines.emplace_back(), widths.push_back(0), ++i;
      continue;
    }
    size_t j = i;
    float w = 0;
    while (j < cps.size() && cps[j] != '\n' && cps[j] != ' ')
      w += atlas->glyph(cps[j++]).advance * k;
    float space = atlas->glyph(' ').advance * k;
    float need = widths.back() > 0 ? widths.back() + space + w : w;
    // Wraps only when the line already has width, so a word wider than the rectangle stays whole
    // on its own line. With width 100, a line of 60, a space of 5 and a word of 50 need 115, so
    // the word starts a new line at 50. The small tolerance absorbs rounding when text fits
    // exactly.
    if (widths.back() > 0 && need > r.width + 0.01f) {
      lines.emplace_back(), widths.push_back(0);
      need = w;
    } else if (widths.back() > 0 || !lines.back().empty()) {
      // Spaces after a word were skipped, so a run of them comes back as one, and leading or
      // trailing spaces are not drawn.
      lines.back().push_back(' ');
    }
    lines.back().insert(lines.back().end(), cps.begin() + i, cps.begin() + j);
    widths.back() = need;
    i = j;
    while (i < cps.size() && cps[i] == ' ') ++i;
  }
  float lineH = atlas->lineHeight() * k;
  float total = lineH * lines.size();
  int a = static_cast<int>(text.alignment());
  // Alignments count in rows of three: 5 gives column 2 and row 1, right and middle.
  int col = a % 3, row = a / 3;  // row 0 upper, 1 middle, 2 lower
  // The top edge of the first line, with y upwards: a block of 40 centred in a height of 100
  // starts 70 above the bottom.
  float top = row == 0 ? r.y + r.height : row == 1 ? r.y + (r.height + total) * 0.5f : r.y + total;
  Affine2 m = rt.localToScreen();
  // Measuring has already asked the atlas for each glyph on these lines, before any of their quads
  // are made.
  ui.use(atlas->texture.get(), nullptr);
  Color c = text.color();
  // Begins inside out, so the lines alone decide the extent, even where they overflow the
  // rectangle.
  float left = r.x + r.width, right = r.x;
  for (size_t l = 0; l < lines.size(); ++l) {
    float x = col == 0   ? r.x
              : col == 1 ? r.x + (r.width - widths[l]) * 0.5f
                         : r.x + r.width - widths[l];
    left = std::min(left, x), right = std::max(right, x + widths[l]);
    // Glyph boxes are relative to the baseline, which lies one ascent below the line's top.
    float base = top - l * lineH - atlas->ascent * k;
    for (unsigned cp : lines[l]) {
      const Glyph& g = atlas->glyph(cp);
      // A glyph without width, such as a blank, adds no quad but still advances x.
      if (g.x1 > g.x0)
        ui.quad(m, {x + g.x0 * k, base + g.y0 * k}, {x + g.x1 * k, base + g.y1 * k}, {g.u0, g.v0},
                {g.u1, g.v1}, c);
      x += g.advance * k;
    }
  }
  // Stores the area the lines took in screen pixels, not the whole rectangle.
  text.setDrawnBox(screenBounds(m, {left, top - total, right - left, total}));
}

void paintCanvases(World& world, FontCache& fonts, DrawList& out) {
  // A lambda because the pass may run twice; each run gets a fresh builder on the same list.
  auto paint = [&] {
    UiBuilder ui(out);
    for (Canvas* canvas : canvasesInDrawOrder(world))
      for (Graphic* g : graphicsInDrawOrder(*canvas)) {
        if (auto* img = dynamic_cast<Image*>(g))
          drawImage(ui, *img);
        else if (auto* text = dynamic_cast<Text*>(g))
          drawText(ui, *text, fonts);
      }
  };
  // The list may already hold UI data, so a repaint cuts back to these sizes instead of clearing
  // it.
  const size_t vertices = out.uiVertices.size(), indices = out.uiIndices.size(),
               batches = out.uiBatches.size();
  const unsigned moves = fonts.moves();
  paint();
  if (fonts.moves() == moves) return;
  // Glyphs are rasterised as text first asks for them; an atlas that grew on the way moved the
  // glyphs earlier quads were given. Painted once more, every glyph is now in place.
  out.uiVertices.resize(vertices), out.uiIndices.resize(indices), out.uiBatches.resize(batches);
  paint();
}

}  // namespace

void registerCanvasPainter() {
  // Canvas::onCreate calls this for each canvas; repeated calls set the same function.
  render::setCanvasPainter(paintCanvases);
}

}  // namespace hh::ui
