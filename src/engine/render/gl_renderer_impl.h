// What the GL renderer keeps between frames: its programs, targets and buffers, the frame's
// setting, and the GPU copies of textures and meshes. Internal to the render layer:
// gl_renderer.cpp draws with it, gl_resources.cpp builds and uploads what it holds.
#pragma once

#include <GLES3/gl3.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/render/gl_programs.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/gl_targets.h"
#include "engine/render/texture.h"

namespace hh {
class Mesh;
}  // namespace hh

namespace hh::render {

using namespace gl;  // programs, shader sources and targets

// The renderer's copy of a texture or a mesh, freed with the renderer (its context still
// current) or the first frame after its owner went: `owner` watches the owner's GpuWatch.
struct GpuCopy {
  GpuCopy() = default;
  GpuCopy(const GpuCopy&) = delete;
  GpuCopy& operator=(const GpuCopy&) = delete;
  std::weak_ptr<const void> owner;
  uint64_t version = 0;  // the owner's, as uploaded
};

struct GpuTexture final : GpuCopy {
  GLuint id = 0;
  ~GpuTexture() {
    if (id) glDeleteTextures(1, &id);
  }
};

// A mesh's buffers, and a vertex array per place in the instance buffer it was drawn from: a
// scene's batches keep their places frame to frame, so a batch binds one vertex array instead
// of pointing seven instance attributes anew.
struct GpuMesh final : GpuCopy {
  static constexpr size_t kMaxVaos = 8;
  GLuint vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  std::vector<std::pair<size_t, GLuint>> vaos;  // first instance, vertex array; oldest first
  ~GpuMesh() {
    for (auto& [first, vao] : vaos) glDeleteVertexArrays(1, &vao);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (ibo) glDeleteBuffers(1, &ibo);
  }
};

struct GlRenderer::Impl {
  MeshProgram mesh;
  UiProgram ui;
  // Image shaders built on first use; null where one did not build (drawn plain instead).
  std::map<std::string, std::unique_ptr<UiProgram>> imagePrograms;
  unsigned imageShadersBuilt = 0;
  GLuint depthProgram = 0;  // built for the first shadow; none when it did not build
  bool depthFailed = false;
  GLint depthViewProj = -1;
  Uniforms depthUniforms, copyUniforms, resolveUniforms;
  ShadowMap shadow;
  Antialias asked = Antialias::Off;  // Auto: the context multisamples
  int contextSamples = 0, ownSamples = 0;
  FrameSetting setting;  // the frames' now, chosen by frameAt
  FrameTarget frame;
  ReadbackTarget readback;
  GLuint copyProgram = 0, copyVao = 0;  // either is built for the way that copies
  GLint copyTexel = -1, copySmooth = -1;
  GLuint resolveProgram = 0;
  GLint resolveSamples = -1;
  GLuint white = 0;
  GLuint instanceVbo = 0, uiVao = 0, uiVbo = 0, uiIbo = 0;
  size_t instanceCapacity = 0, uiVertexCapacity = 0, uiIndexCapacity = 0;
  std::unordered_map<const Texture*, GpuTexture> textures;
  std::unordered_map<const Mesh*, GpuMesh> meshes;

  // The program of a registered image shader, built on first use; null when none is
  // registered under the name or it did not build (logged once).
  UiProgram* imageProgram(const std::string& name);
  GLuint texture(const Texture* t);
  GpuMesh* meshBuffers(const Mesh* m);
  // The copies whose owners are gone, freed.
  void dropCopiesOfTheGone();
  // The vertex array that draws the mesh with instances from the given one on; made on first
  // use, the oldest dropped past a few.
  GLuint vertexArray(GpuMesh& gm, size_t firstInstance);
  // The light's depth program, built for the first shadow; false (logged once) when it does
  // not build, and the scene draws without shadows.
  bool depthReady();
  // The program that takes the off-window frame into the window: the resolve pass for a
  // multisampled texture, else the copy. Throws when it does not build.
  void buildCopy();
  // The setting of frames of this size (see GlRenderer::frameAt), the target made for it.
  FrameSetting settingAt(int width, int height);
  // The frame's target with this many samples at this size; false when it cannot be made.
  bool targetAt(int samples, int width, int height);
  // The frame drawn off the window, into it: resolved, and smoothed when drawn without
  // multisampling.
  void copyIntoWindow(const FrameSetting& f);
};

}  // namespace hh::render
