// The renderer's GPU programs: the shader sources, their building, and the uniform locations
// each program is drawn with. Internal to the render layer (gl_renderer.cpp).
#pragma once

#include <GLES3/gl3.h>

#include <array>
#include <span>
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

// The one table of where each vertex input sits: the programs are linked with their inputs at
// these slots, and the attribute set-up points the buffers at the same slots.
struct VertexInput {
  const char* name;  // as the vertex shader declares it
  GLuint slot;
};
// A mesh vertex's position, normal and uv; an instance's model matrix (four columns) and normal
// matrix (three), one step per instance.
namespace mesh_slot {
inline constexpr GLuint kPosition = 0, kNormal = 1, kUv = 2, kModel = 3, kNormalMatrix = 7;
inline constexpr GLuint kModelColumns = 4, kNormalColumns = 3;
}  // namespace mesh_slot
inline constexpr VertexInput kMeshInputs[] = {
    {"aPos", mesh_slot::kPosition},
    {"aNormal", mesh_slot::kNormal},
    {"aUv", mesh_slot::kUv},
    {"aModel0", mesh_slot::kModel},
    {"aModel1", mesh_slot::kModel + 1},
    {"aModel2", mesh_slot::kModel + 2},
    {"aModel3", mesh_slot::kModel + 3},
    {"aNormal0", mesh_slot::kNormalMatrix},
    {"aNormal1", mesh_slot::kNormalMatrix + 1},
    {"aNormal2", mesh_slot::kNormalMatrix + 2},
};
// A canvas vertex's screen position, uv and colour.
namespace ui_slot {
inline constexpr GLuint kPosition = 0, kUv = 1, kColor = 2;
}  // namespace ui_slot
inline constexpr VertexInput kUiInputs[] = {
    {"aPos", ui_slot::kPosition}, {"aUv", ui_slot::kUv}, {"aColor", ui_slot::kColor}};

// Compiles and links one program with its inputs at their slots; throws with the driver's log,
// naming the stage that failed.
GLuint buildProgram(const char* vertex, const char* fragment,
                    std::span<const VertexInput> inputs = {});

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
