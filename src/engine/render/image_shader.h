// Fragment shaders a game adds for its UI images (a spotlight mask, an overlay), so the engine
// names none of them. A material file's "shader" names one once it is registered.
//
// The source is a whole GLSL ES 3.00 fragment shader. It receives `in vec2 vUv`, `in vec4
// vColor` (the image's colour times the material's), `uniform sampler2D uTex`, `uniform vec2
// uScreen` (the screen in pixels) and writes `out vec4 fragColor`. Each material property it
// reads is a uniform of the property's own name: `uniform float NAME` for the float ones,
// `uniform vec4 NAME` for the vector ones. Images drawn with it blend as transparent.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace hh {

struct ImageShader {
  std::string fragment;
  std::map<std::string, float> floats;  // float properties read, each with its value when unset
  std::vector<std::string> vectors;     // vector properties read, (0, 0, 0, 0) when unset
};

// Adds a shader under a name, or replaces the one of that name.
void registerImageShader(const std::string& name, ImageShader shader);
// The shader registered under the name, or null.
const ImageShader* findImageShader(const std::string& name);
// Bumped by every registration, so a renderer knows to rebuild what it built before.
unsigned imageShaderVersion();

}  // namespace hh
