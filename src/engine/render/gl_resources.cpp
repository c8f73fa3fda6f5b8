// Building and uploading what the renderer keeps (gl_renderer_impl.h). In this file:
//   imageProgram     a registered image shader's program, built on first use
//   copyOf           the renderer's copy of a texture or mesh, made afresh for a new owner
//   texture          a texture's GPU copy, uploaded again when its pixels changed
//   meshBuffers      a mesh's vertex and index buffers
//   dropCopiesOfTheGone   the copies whose owners went, freed
//   vertexArray      the vertex array of a mesh drawn from one place in the instance buffer
//   depthReady       the light's depth program
//   buildCopy, settingAt, targetAt, copyIntoWindow   the frame's way and its copy into the window
#include <GLES3/gl3.h>

#include <cstddef>
#include <stdexcept>

#include "engine/platform/log.h"
#include "engine/render/gl_renderer_impl.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace hh::render {

namespace {

// The copy kept for the owner: a fresh one when there is none, or when the one there was made
// for an owner gone since (another may live at its address now) or for an older version.
template <class Copy, class Owner>
Copy& copyOf(std::unordered_map<const Owner*, Copy>& copies, const Owner* owner, bool& fresh) {
  auto it = copies.find(owner);
  fresh =
      it == copies.end() || it->second.owner.expired() || it->second.version != owner->version();
  if (fresh) {
    if (it != copies.end()) copies.erase(it);
    it = copies.try_emplace(owner).first;
    it->second.owner = owner->gpuWatch().watch();
  }
  return it->second;
}

template <class Copy, class Owner>
void dropGone(std::unordered_map<const Owner*, Copy>& copies) {
  std::erase_if(copies, [](const auto& entry) { return entry.second.owner.expired(); });
}

}  // namespace

// The program of a registered image shader, built on first use; null when none is
// registered under the name or it did not build (logged once).
UiProgram* GlRenderer::Impl::imageProgram(const std::string& name) {
  if (imageShadersBuilt != imageShaderVersion()) {  // a registration since: build afresh
    for (auto& [n, prog] : imagePrograms)
      if (prog) glDeleteProgram(prog->id);
    imagePrograms.clear();
    imageShadersBuilt = imageShaderVersion();
  }
  auto it = imagePrograms.find(name);
  if (it != imagePrograms.end()) return it->second.get();
  std::unique_ptr<UiProgram> prog;
  if (const ImageShader* source = findImageShader(name)) {
    try {
      prog = std::make_unique<UiProgram>();
      prog->id = buildProgram(kUiVs, source->fragment.c_str(), kUiInputs);
      prog->source = source;
      prog->screen = glGetUniformLocation(prog->id, "uScreen");
      prog->tex = glGetUniformLocation(prog->id, "uTex");
      for (const auto& [property, fallback] : source->floats)
        prog->floats.emplace_back(property, glGetUniformLocation(prog->id, property.c_str()));
      for (const std::string& property : source->vectors)
        prog->vectors.emplace_back(property, glGetUniformLocation(prog->id, property.c_str()));
    } catch (const std::exception& e) {
      log::error("image shader \"" + name + "\": " + e.what());
      prog.reset();
    }
  }
  return imagePrograms.emplace(name, std::move(prog)).first->second.get();
}

GLuint GlRenderer::Impl::texture(const Texture* tex) {
  if (!tex || tex->destroyed() || tex->version() == 0) return white;  // never applied: white
  bool fresh = false;
  GpuTexture& gpu = copyOf(textures, tex, fresh);
  if (!fresh) return gpu.id;
  glGenTextures(1, &gpu.id);
  gpu.version = tex->version();
  const auto& px = tex->uploadPixels();
  glBindTexture(GL_TEXTURE_2D, gpu.id);
  if (px.size() == static_cast<size_t>(tex->width()) * tex->height() * 4) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex->width(), tex->height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, px.data());
    bool mips = tex->wantsMipmaps() && tex->width() > 1;
    if (mips) glGenerateMipmap(GL_TEXTURE_2D);
    bool point = tex->filter == Texture::Filter::Point;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    point ? GL_NEAREST : (mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  tex->uploaded();
  return gpu.id;
}

GpuMesh* GlRenderer::Impl::meshBuffers(const Mesh* m) {
  bool fresh = false;
  GpuMesh* gpu = &copyOf(meshes, m, fresh);
  if (!fresh) return gpu;
  gpu->version = m->version();
  const auto& v = m->vertices();
  const auto& n = m->normals();
  const auto& uv = m->uv();
  std::vector<float> data;
  data.reserve(v.size() * 8);
  for (size_t i = 0; i < v.size(); ++i) {
    Vec3 nn = i < n.size() ? n[i] : Vec3{0, 0, -1};
    Vec2 t = i < uv.size() ? uv[i] : Vec2{};
    data.insert(data.end(), {v[i].x, v[i].y, v[i].z, nn.x, nn.y, nn.z, t.x, t.y});
  }
  glBindVertexArray(0);
  glGenBuffers(1, &gpu->vbo);
  glBindBuffer(GL_ARRAY_BUFFER, gpu->vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
               GL_STATIC_DRAW);
  glGenBuffers(1, &gpu->ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu->ibo);
  std::vector<GLuint> idx(m->triangles().begin(), m->triangles().end());
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(GLuint)),
               idx.data(), GL_STATIC_DRAW);
  gpu->indexCount = static_cast<GLsizei>(idx.size());
  return gpu;
}

void GlRenderer::Impl::dropCopiesOfTheGone() {
  dropGone(textures);
  dropGone(meshes);
}

// The vertex array that draws the mesh with instances from the given one on; made on first
// use, the oldest dropped past a few.
GLuint GlRenderer::Impl::vertexArray(GpuMesh& gm, size_t firstInstance) {
  for (auto& [first, vao] : gm.vaos)
    if (first == firstInstance) return vao;
  if (gm.vaos.size() >= GpuMesh::kMaxVaos) {
    glDeleteVertexArrays(1, &gm.vaos.front().second);
    gm.vaos.erase(gm.vaos.begin());
  }
  GLuint vao = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, gm.vbo);
  // Each vertex: position, normal, uv, as meshBuffers packs them.
  constexpr GLsizei kVertexBytes = 8 * sizeof(float);
  auto vertexInput = [](GLuint slot, GLint size, size_t offset) {
    glEnableVertexAttribArray(slot);
    glVertexAttribPointer(slot, size, GL_FLOAT, GL_FALSE, kVertexBytes,
                          reinterpret_cast<void*>(offset));
  };
  vertexInput(mesh_slot::kPosition, 3, 0);
  vertexInput(mesh_slot::kNormal, 3, 3 * sizeof(float));
  vertexInput(mesh_slot::kUv, 2, 6 * sizeof(float));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gm.ibo);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  const size_t stride = sizeof(Instance), base = firstInstance * stride;
  auto instanceInput = [&](GLuint slot, GLint size, size_t offset) {
    glEnableVertexAttribArray(slot);
    glVertexAttribPointer(slot, size, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + offset));
    glVertexAttribDivisor(slot, 1);
  };
  for (GLuint c = 0; c < mesh_slot::kModelColumns; ++c)
    instanceInput(mesh_slot::kModel + c, 4, offsetof(Instance, model) + c * 4 * sizeof(float));
  for (GLuint c = 0; c < mesh_slot::kNormalColumns; ++c)
    instanceInput(mesh_slot::kNormalMatrix + c, 3,
                  offsetof(Instance, normal) + c * 3 * sizeof(float));
  gm.vaos.emplace_back(firstInstance, vao);
  return vao;
}

// The light's depth program, built for the first shadow; false (logged once) when it does
// not build, and the scene draws without shadows.
bool GlRenderer::Impl::depthReady() {
  if (depthProgram || depthFailed) return depthProgram != 0;
  try {
    depthProgram = buildProgram(kDepthVs, kDepthFs, kMeshInputs);
    depthViewProj = glGetUniformLocation(depthProgram, "uLightViewProj");
  } catch (const std::exception& e) {
    log::error(std::string("shadows will not show: ") + e.what());
    depthFailed = true;
  }
  return depthProgram != 0;
}

// The program that takes the off-window frame into the window: the resolve pass for a
// multisampled texture, else the copy. Throws when it does not build.
void GlRenderer::Impl::buildCopy() {
  if (frame.sampledTexture && !resolveProgram) {
    resolveProgram = buildProgram(kResolveVs, kResolveFs);
    glUseProgram(resolveProgram);
    glUniform1i(glGetUniformLocation(resolveProgram, "uFrame"), 0);
    resolveSamples = glGetUniformLocation(resolveProgram, "uSamples");
  }
  if (!frame.sampledTexture && !copyProgram) {
    copyProgram = buildProgram(kCopyVs, kCopyFs);
    glUseProgram(copyProgram);
    glUniform1i(glGetUniformLocation(copyProgram, "uFrame"), 0);
    copyTexel = glGetUniformLocation(copyProgram, "uTexel");
    copySmooth = glGetUniformLocation(copyProgram, "uSmooth");
  }
}

// The frame drawn off the window, into it: resolved, and smoothed when drawn without
// multisampling.
FrameSetting GlRenderer::Impl::settingAt(int width, int height) {
  FrameSetting s{width, height, asked, 0};
  if (s.way == Antialias::OwnTarget && !targetAt(ownSamples, width, height))
    s.way = Antialias::Filter;  // no multisampled target at this size: smooth the frame instead
  if (s.way == Antialias::Filter && !targetAt(0, width, height)) s.way = Antialias::Off;
  if (s.way == Antialias::OwnTarget || s.way == Antialias::Filter) {
    try {
      buildCopy();  // a way fallen back from the one asked for may copy differently
    } catch (const std::exception& e) {
      log::error(std::string("frames will not be smoothed: ") + e.what());
      s.way = Antialias::Off;
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  s.samples = s.way == Antialias::Auto        ? contextSamples
              : s.way == Antialias::OwnTarget ? frame.samples
                                              : 0;
  return s;
}

bool GlRenderer::Impl::targetAt(int samples, int width, int height) {
  if (frame.samples != samples) {
    frame.destroy();
    frame.samples = samples;
  }
  return frame.bind(width, height);
}

void GlRenderer::Impl::copyIntoWindow(const FrameSetting& f) {
  const int width = f.width, height = f.height;
  frame.resolve();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glActiveTexture(GL_TEXTURE0);
#ifdef HANDHOLD_GL_SAMPLED_TARGETS
  if (frame.sampledTexture) {
    glUseProgram(resolveProgram);
    resolveUniforms.set1i(resolveSamples, frame.samples);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, frame.msColor);
    glBindVertexArray(copyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);  // not sampled while the next frame draws in
    return;
  }
#endif
  glUseProgram(copyProgram);
  copyUniforms.set2f(copyTexel, 1.0f / width, 1.0f / height);
  copyUniforms.set1i(copySmooth, f.way == Antialias::Filter);
  glBindTexture(GL_TEXTURE_2D, frame.texture);
  glBindVertexArray(copyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
}

}  // namespace hh::render
