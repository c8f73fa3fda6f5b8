// A full-screen colour overlay that fades out and in on the real-time clock, and changes
// scenes behind the cover. Each Out, OutIn or LoadScene makes a fade object of its own; it
// survives scene loads and destroys itself once it has faded back in.
//
//   Fade::LoadScene(world, buildIndex);                 // out 0.3 s, load, in 0.3 s
//   Fade::Out(world)->SetFadeTime(1)->SetColor({1, 1, 1, 1});
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace hh {
class Image;
class Texture;
class World;
}  // namespace hh

namespace handhold {

class Fade : public hh::Component {
 public:
  enum class Mode { FadeIn = 0, FadeOut = 1, Sleep = 2, Wait = 3, End = 4 };
  using Callback = std::function<void(Fade*)>;

  static Fade* Out(hh::World& world);
  static Fade* OutIn(hh::World& world);
  static Fade* LoadScene(hh::World& world, const std::string& sceneName);
  static Fade* LoadScene(hh::World& world, int sceneBuildIndex);
  // Whether any fade object of the world exists that has not yet reached its End step.
  static bool IsFading(const hh::World& world);

  Fade* In();
  Fade* SetFadeTime(float fadeTime);
  Fade* SetColor(hh::Color color);
  Fade* AddOnFadeOutComplete(Callback onFadeOutComplete);
  Fade* AddOnFadeInComplete(Callback onFadeInComplete);

  // For tests and the inspector.
  Mode mode() const { return mode_; }
  hh::Image* image() const { return fadeImage_; }
  static int instanceCount(const hh::World& world);

  void onUpdate() override;
  void onDestroy() override;

 private:
  static Fade* createInstance(hh::World& world);
  void initComponents();
  void runCallbacks(const std::vector<Callback>& list);
  void showAlpha(float alpha);

  hh::Image* fadeImage_ = nullptr;
  float fadeTime_ = 0.3f;
  hh::Color color_{0, 0, 0, 1};
  float startTime_ = 0;
  Mode mode_ = Mode::Wait;
  std::vector<Callback> onFadeOutCompleteList_;
  std::vector<Callback> onFadeInCompleteList_;
  std::shared_ptr<hh::Texture> fadeTexture_;
};

}  // namespace handhold
