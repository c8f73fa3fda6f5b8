// The tutorial's spotlight: a UI image shader that darkens the screen except a soft circle.
#pragma once

namespace handhold {

// Registers the shader as "circle_mask" (the name the tutorial's material file uses).
// Material properties: _CircleCenter.xy, the circle's centre in screen pixels with y from the
// TOP of the screen, as the tutorial passes it; _Radius, the clear radius in pixels (140);
// _Softness, the width of the soft edge in pixels (40).
void registerTutorialMask();

}  // namespace handhold
