// The renderer's GPU programs: the shader sources, their building, and the uniform locations
// each program is drawn with. Internal to the render layer (gl_renderer.cpp).
#pragma once

#include <GLES3/gl3.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/image_shader.h"

namespace hh::render::gl {

extern const char* const kMeshVs;
extern const char* const kMeshFs;
extern const char* const kDepthVs;
extern const char* const kDepthFs;
extern const char* const kUiVs;
extern const char* const kUiFs;
extern const char* const kCopyVs;
extern const char* const kCopyFs;
extern const char* const kResolveVs;
extern const char* const kResolveFs;

// Compiles and links one program; throws with the driver's log, naming the stage that failed.
GLuint buildProgram(const char* vertex, const char* fragment);

// A program's uniform values as last set, so a frame sets only what changed: the values stay
// in the program between draws and frames. One cache per program object.
class Uniforms {
 public:
  void set1i(GLint at, int v);
  void set1f(GLint at, float v);
  void set2f(GLint at, float x, float y);
  void set3f(GLint at, float x, float y, float z);
  void set4f(GLint at, float x, float y, float z, float w);
  void setMatrix(GLint at, const float* m);

 private:
  // True when the value at the location differs from the last one set (and remembers it).
  bool changed(GLint at, const float* v, int n);
  std::vector<std::pair<GLint, std::vector<float>>> values_;
};

struct MeshProgram {
  GLuint id = 0;
  Uniforms uniforms;
  GLint viewProj, lightViewProj, shadowOffset, color, colorTop, tex, lit, lightDir, lightColor,
      ambient, receive, shadowMap, shadowTexel, shadowStrength, relief, reliefScale;
};
struct UiProgram {
  GLuint id = 0;
  Uniforms uniforms;
  GLint screen = -1, tex = -1;
  // An image shader's material properties and where they go.
  std::vector<std::pair<std::string, GLint>> floats, vectors;
  const ImageShader* source = nullptr;
};

}  // namespace hh::render::gl
