// On screens at least twice as tall as wide, a canvas scales by width alone, so that the
// layout made for 16:9 keeps its width on 18:9 and taller phones.
#pragma once

#include "engine/core/object.h"

namespace handhold {

class CanvasAdjuster : public hh::Component {
 public:
  void onCreate() override;
};

}  // namespace handhold
