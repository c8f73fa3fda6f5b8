#include "fade/fade.h"

#include "engine/core/world.h"
#include "engine/render/texture.h"
#include "engine/ui/ui.h"

namespace handhold {

Fade* Fade::createInstance(hh::World& world) {
  hh::SceneObject& o = world.createObject("~Fade");
  Fade& fade = o.addComponent<Fade>();
  fade.initComponents();
  o.keepAcrossLoads();
  return &fade;
}

void Fade::initComponents() {
  hh::Canvas& canvas = object().addComponent<hh::Canvas>();
  canvas.sortingOrder = 100;
  // The overlay takes every press beneath it, even while fully transparent.
  object().addComponent<hh::GraphicRaycaster>();

  hh::SceneObject& imageObject = world().createObject("~Fade_Image");
  imageObject.transform().setParent(&transform(), false);
  hh::Image& image = imageObject.addComponent<hh::Image>();
  fadeImage_ = &image;
  image.rectTransform().stretchToParent();

  fadeTexture_ = hh::Texture::create(1, 1);
  fadeTexture_->filter = hh::Texture::Filter::Point;
  fadeTexture_->setPixel(0, 0, {1, 1, 1, 1});
  fadeTexture_->apply(true, true);
  image.setTexture(fadeTexture_);
  showAlpha(0);
}

Fade* Fade::Out(hh::World& world) {
  Fade* f = createInstance(world);
  f->mode_ = Mode::FadeOut;
  f->startTime_ = 0;
  return f;
}

Fade* Fade::OutIn(hh::World& world) {
  Fade* f = Out(world);
  f->AddOnFadeOutComplete([](Fade* self) { self->In(); });
  return f;
}

Fade* Fade::LoadScene(hh::World& world, const std::string& sceneName) {
  return OutIn(world)->AddOnFadeOutComplete(
      [sceneName](Fade* self) { self->world().scenes().load(sceneName); });
}

Fade* Fade::LoadScene(hh::World& world, int sceneBuildIndex) {
  return OutIn(world)->AddOnFadeOutComplete(
      [sceneBuildIndex](Fade* self) { self->world().scenes().load(sceneBuildIndex); });
}

// The world's own fade objects are the count: one that ran its End step is destroyed, and a
// world that goes takes its fades with it, so no count outlives them.
int Fade::instanceCount(const hh::World& world) {
  return static_cast<int>(world.findAll<Fade>(true).size());
}

bool Fade::IsFading(const hh::World& world) {
  return instanceCount(world) > 0;
}

Fade* Fade::In() {
  startTime_ = 0;
  mode_ = Mode::FadeIn;
  return this;
}

Fade* Fade::SetFadeTime(float fadeTime) {
  fadeTime_ = fadeTime;
  return this;
}

Fade* Fade::SetColor(hh::Color color) {
  color_ = color;
  showAlpha(0);
  return this;
}

Fade* Fade::AddOnFadeOutComplete(Callback cb) {
  onFadeOutCompleteList_.push_back(std::move(cb));
  return this;
}

Fade* Fade::AddOnFadeInComplete(Callback cb) {
  onFadeInCompleteList_.push_back(std::move(cb));
  return this;
}

void Fade::showAlpha(float alpha) {
  fadeImage_->setColor({color_.r, color_.g, color_.b, alpha});
}

// A failing callback ends its list; the engine logs what escapes this frame step. The mode is
// already set, so the list does not run again.
void Fade::runCallbacks(const std::vector<Callback>& list) {
  // A callback added during the run waits until the phase completes again.
  std::vector<Callback> snapshot = list;
  for (auto& cb : snapshot) cb(this);
}

void Fade::onUpdate() {
  float now = static_cast<float>(world().time().realtimeSinceStartup());
  if (startTime_ == 0) {
    startTime_ = now;
    return;
  }
  float elapsed = now - startTime_;
  switch (mode_) {
    case Mode::FadeOut:
      if (elapsed >= fadeTime_) {
        showAlpha(1);
        mode_ = Mode::Sleep;
        runCallbacks(onFadeOutCompleteList_);
      } else {
        showAlpha(elapsed / fadeTime_);
      }
      break;
    case Mode::FadeIn:
      if (elapsed >= fadeTime_) {
        showAlpha(0);
        mode_ = Mode::End;
        runCallbacks(onFadeInCompleteList_);
      } else {
        showAlpha(1 - elapsed / fadeTime_);
      }
      break;
    case Mode::End:
      object().destroy();
      break;
    case Mode::Sleep:
    case Mode::Wait:
      break;
  }
}

void Fade::onDestroy() {
  if (fadeTexture_) fadeTexture_->destroy();
}

}  // namespace handhold
