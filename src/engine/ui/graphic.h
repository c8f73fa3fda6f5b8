// UI graphics: images and text, drawn in hierarchy order within their canvas.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/ui/rect_transform.h"

namespace hh {

class Canvas;
class RectTransform;

class Graphic : public Component {
 public:
  Color color() const { return color_; }
  void setColor(Color c) { color_ = c; }
  // Whether the pointer can hit it (an invisible graphic still can).
  bool raycastTarget() const { return raycastTarget_; }
  void setRaycastTarget(bool on) { raycastTarget_ = on; }
  // An optional material: its shader and properties draw the graphic (the colour still tints).
  const std::shared_ptr<Material>& material() const { return material_; }
  void setMaterial(std::shared_ptr<Material> m) { material_ = std::move(m); }

  // The object's RectTransform, added when the object has none.
  RectTransform& rectTransform();
  Canvas* canvas() const;

  void onCreate() override;

 private:
  Color color_{1, 1, 1, 1};
  bool raycastTarget_ = true;
  std::shared_ptr<Material> material_;
};

class Image : public Graphic {
 public:
  enum class Type { Simple, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial360 };
  // Where the fill starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
  // Radial360: 0 bottom, 1 right, 2 top, 3 left.
  using FillOrigin = int;

  // none: plain white, tinted by the colour
  const std::shared_ptr<Texture>& texture() const { return texture_; }
  void setTexture(std::shared_ptr<Texture> t) { texture_ = std::move(t); }

  Type type() const { return type_; }
  void setType(Type t) { type_ = t; }
  FillMethod fillMethod() const { return fillMethod_; }
  void setFillMethod(FillMethod m) { fillMethod_ = m; }
  FillOrigin fillOrigin() const { return fillOrigin_; }
  void setFillOrigin(FillOrigin o) { fillOrigin_ = o; }
  bool fillClockwise() const { return fillClockwise_; }
  void setFillClockwise(bool on) { fillClockwise_ = on; }
  // 0..1, clamped; shows only with Type::Filled.
  float fillAmount() const { return fillAmount_; }
  void setFillAmount(float f) { fillAmount_ = f < 0 ? 0 : (f > 1 ? 1 : f); }

 private:
  std::shared_ptr<Texture> texture_;
  Type type_ = Type::Simple;
  FillMethod fillMethod_ = FillMethod::Radial360;
  FillOrigin fillOrigin_ = 0;
  bool fillClockwise_ = true;
  float fillAmount_ = 1;
};

// One font (DejaVu Sans), word-wrapped to the rectangle's width, placed by the alignment.
class Text : public Graphic {
 public:
  enum class Alignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
  };

  const std::string& text() const { return text_; }
  void setText(std::string s) { text_ = std::move(s); }
  int fontSize() const { return fontSize_; }  // canvas units
  void setFontSize(int s) { fontSize_ = s < 1 ? 1 : s; }
  Alignment alignment() const { return alignment_; }
  void setAlignment(Alignment a) { alignment_ = a; }
  // The box its lines took when last drawn, in screen pixels (none before the first drawing):
  // what a layout check compares, since the lines may be narrower or taller than the rectangle.
  const std::optional<Rect>& drawnBox() const { return drawnBox_; }
  void setDrawnBox(Rect box) { drawnBox_ = box; }

 private:
  std::string text_;
  int fontSize_ = 14;
  Alignment alignment_ = Alignment::UpperLeft;
  std::optional<Rect> drawnBox_;
};

}  // namespace hh
