// Three stars side by side, the earned ones gold and the rest grey: a clear's stars on the
// success panel and the Levels screen.
#pragma once

#include <array>

#include "app/ui_build.h"

namespace hh {
class Image;
class SceneObject;
}  // namespace hh

namespace handhold {

class StarRow {
 public:
  // Three stars across the box, each as tall as it.
  static StarRow make(hh::SceneObject& parent, const ui_build::Box& box);
  // 1 to 3 earned; 0 hides the row.
  void show(int stars);
  int shown() const { return shown_; }

 private:
  std::array<hh::Image*, 3> stars_{};
  int shown_ = 0;
};

}  // namespace handhold
