/*
 * Tells the component registry how scene files fill in UI components: each add names a component
 * type, and the calls after it tie a key in the file to a member or to a function that reads the
 * value. Plain data goes through field with a member pointer; values that need a component's own
 * set method, a range check or a lookup by name go through setter. The templates ahead of
 * registerUiComponents hold what several components share, so Image and Text accept the same
 * graphic keys.
 */
#include <optional>

#include "engine/assets/registry.h"
#include "engine/ui/ui.h"

namespace hh {

namespace {

// Compares the string exactly, case included, and writes out only on a match, so the caller's
// starting value stays when nothing fits. The failure message is built from the same table: for
// kTypes it reads expected one of "simple", "filled". The table's size is deduced, so a new entry
// needs no change here.
template <class E, size_t N>
void readName(const FieldReader& r, E& out, const std::pair<const char*, E> (&names)[N]) {
  std::string s = r.string();
  for (auto& [n, v] : names)
    if (s == n) {
      out = v;
      return;
    }
  std::string all;
  for (auto& [n, v] : names) all += std::string(all.empty() ? "" : ", ") + "\"" + n + "\"";
  r.fail("expected one of " + all);
}

// These words, like those in the two tables below, are part of the scene file format: renaming one
// makes files that use the old word fail.
const std::pair<const char*, Image::Type> kTypes[] = {{"simple", Image::Type::Simple},
                                                      {"filled", Image::Type::Filled}};
const std::pair<const char*, Image::FillMethod> kFills[] = {
    {"horizontal", Image::FillMethod::Horizontal},
    {"vertical", Image::FillMethod::Vertical},
    {"radial360", Image::FillMethod::Radial360}};
const std::pair<const char*, Text::Alignment> kAligns[] = {
    {"upperLeft", Text::Alignment::UpperLeft},       {"upperCenter", Text::Alignment::UpperCenter},
    {"upperRight", Text::Alignment::UpperRight},     {"middleLeft", Text::Alignment::MiddleLeft},
    {"middleCenter", Text::Alignment::MiddleCenter}, {"middleRight", Text::Alignment::MiddleRight},
    {"lowerLeft", Text::Alignment::LowerLeft},       {"lowerCenter", Text::Alignment::LowerCenter},
    {"lowerRight", Text::Alignment::LowerRight}};

// "enabled": false in a file leaves the component off from the start.
template <class T>
void enabledField(ComponentRegistry::Builder<T>& b) {
  b.setter("enabled", [](T& c, const FieldReader& r) { c.setEnabled(r.boolean()); });
}

// Takes the builder by reference so the caller can go on adding keys of its own to the same
// component.
template <class T>
void graphicFields(ComponentRegistry::Builder<T>& b) {
  enabledField(b);
  b.setter("color",
           [](T& g, const FieldReader& r) {
             Color c;
             readField(r, c);
             g.setColor(c);
           })
      .setter("raycastTarget", [](T& g, const FieldReader& r) { g.setRaycastTarget(r.boolean()); })
      .setter("material", [](T& g, const FieldReader& r) {
        std::shared_ptr<Material> m;
        readField(r, m);
        g.setMaterial(std::move(m));
      });
}

}  // namespace

void registerUiComponents() {
  ui::registerCanvasPainter();
  auto& reg = ComponentRegistry::instance();
  auto canvas = reg.add<Canvas>("Canvas");
  canvas.field("sortingOrder", &Canvas::sortingOrder);
  enabledField(canvas);
  reg.add<CanvasScaler>("CanvasScaler")
      .field("referenceResolution", &CanvasScaler::referenceResolution)
      .field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
  reg.add<GraphicRaycaster>("GraphicRaycaster");
  reg.add<RectTransform>("RectTransform")
      .field("anchorMin", &RectTransform::anchorMin)
      .field("anchorMax", &RectTransform::anchorMax)
      .field("pivot", &RectTransform::pivot)
      .field("anchoredPosition", &RectTransform::anchoredPosition)
      .field("sizeDelta", &RectTransform::sizeDelta)
      .setter("offsetMin",
              [](RectTransform& t, const FieldReader& r) {
                // Unlike the fields above, an offset is not applied here. The value is parked and
                // the flag records that the file gave it, so an offset of zero can be told from
                // one left out.
                readField(r, t.pendingOffsetMin_);
                t.fileOffsetMin_ = true;
              })
      .setter("offsetMax", [](RectTransform& t, const FieldReader& r) {
        readField(r, t.pendingOffsetMax_);
        t.fileOffsetMax_ = true;
      });

  auto image = reg.add<Image>("Image");
  graphicFields(image);
  image
      .setter("texture",
              [](Image& i, const FieldReader& r) {
                std::shared_ptr<Texture> t;
                readField(r, t);
                i.setTexture(std::move(t));
              })
      .setter("imageType",
              [](Image& i, const FieldReader& r) {
                Image::Type t{};
                readName(r, t, kTypes);
                i.setType(t);
              })
      .setter("fillMethod",
              [](Image& i, const FieldReader& r) {
                Image::FillMethod m{};
                readName(r, m, kFills);
                i.setFillMethod(m);
              })
      .setter("fillOrigin",
              [](Image& i, const FieldReader& r) {
                int o = 0;
                readField(r, o);
                // The limit is the same whatever fill method is set: 0 and 3 pass, -1 and 4 are
                // refused.
                if (o < 0 || o > 3) r.fail("expected 0 to 3");
                i.setFillOrigin(o);
              })
      .setter("fillClockwise",
              [](Image& i, const FieldReader& r) { i.setFillClockwise(r.boolean()); })
      .setter("fillAmount", [](Image& i, const FieldReader& r) {
        float f = 0;
        readField(r, f);
        i.setFillAmount(f);
      });

  auto text = reg.add<Text>("Text");
  graphicFields(text);
  text.setter("text", [](Text& t, const FieldReader& r) { t.setText(r.string()); })
      .setter("fontSize",
              [](Text& t, const FieldReader& r) {
                int s = 0;
                readField(r, s);
                t.setFontSize(s);
              })
      .setter("alignment", [](Text& t, const FieldReader& r) {
        Text::Alignment a{};
        readName(r, a, kAligns);
        t.setAlignment(a);
      });

  // Registered by name alone, like GraphicRaycaster: a file can add the component but no keys are
  // set up for it here. A trigger's entries hold callbacks, which code adds at run time.
  reg.add<EventTrigger>("EventTrigger");
  auto animator = reg.add<Animator>("Animator");
  enabledField(animator);
  animator.field("speed", &Animator::speed)
      .field("period", &Animator::period)
      .field("amplitude", &Animator::amplitude);
}

}  // namespace hh
