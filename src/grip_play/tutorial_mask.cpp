/*
 * Registers an image shader that cuts a soft hole by scaling the image's alpha with distance from
 * a centre.
 */
#include "grip_play/tutorial_mask.h"

#include "engine/render/image_shader.h"

namespace handhold {

void registerTutorialMask() {
  hh::ImageShader mask;
  mask.fragment = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform vec2 uScreen;
uniform vec4 _CircleCenter;
uniform float _Radius;
uniform float _Softness;
out vec4 fragColor;
void main() {
  vec2 fromTop = vec2(gl_FragCoord.x, uScreen.y - gl_FragCoord.y);
  float dark = smoothstep(_Radius - _Softness, _Radius, distance(fromTop, _CircleCenter.xy));
  vec4 c = vColor * texture(uTex, vUv);
  fragColor = vec4(c.rgb, c.a * dark);
}
)";
  // Alpha is 0 within 140 - 40 = 100 pixels, half at 120 and full from 140. Keep _Softness above
  // 0: smoothstep is undefined for equal edges.
  mask.floats = {{"_Radius", 140.0f}, {"_Softness", 40.0f}};
  mask.vectors = {"_CircleCenter"};
  hh::registerImageShader("circle_mask", std::move(mask));
}

}  // namespace handhold
