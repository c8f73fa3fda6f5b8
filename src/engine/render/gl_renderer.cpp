// Replays a DrawList on the current ES 3.0 context (what it keeps: gl_renderer_impl.h; its
// uploads: gl_resources.cpp).
//
//   GlRenderer::GlRenderer   builds the programs, picks the antialiasing way asked for
//   drawShadowMap            the light's depth pass
//   drawMeshPass             one camera's batches, state changed only between batches that differ
//   GlRenderer::frameAt      the setting of frames of a size
//   GlRenderer::draw         the frame: instances, camera passes, the copy, the canvases
//   GlRenderer::readPixels   the frame as the window shows it
#include "engine/render/gl_renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <stdexcept>

#include "engine/platform/log.h"
#include "engine/render/gl_renderer_impl.h"
#include "engine/render/image_shader.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace hh::render {

namespace {

// Whether the context draws into and samples multisampled textures of `samples` samples.
bool sampledTargets(int samples) {
#ifdef HANDHOLD_GL_SAMPLED_TARGETS
  GLint major = 0, minor = 0, most = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // An ES 3.0 context leaves here, before the sample query below: 3.0 does not know that query,
  // and the error it recorded would make the constructor's closing glGetError check throw.
  if (major < 3 || (major == 3 && minor < 1)) return false;
  glGetIntegerv(GL_MAX_COLOR_TEXTURE_SAMPLES, &most);
  // With 4 samples asked, a context offering 4 or more passes and one offering 1 does not. A
  // request for 0 or 1 fails whatever the context offers, as there is nothing to average.
  return samples >= 2 && most >= samples;
#else
  (void)samples;
  return false;
#endif
}

}  // namespace

GlRenderer::GlRenderer(Antialias antialias) : impl_(std::make_unique<Impl>()) {
  Impl& r = *impl_;
  r.mesh.id = buildProgram(kMeshVs, kMeshFs, kMeshInputs);
  // A uniform the linked program does not use comes back as -1, and GL ignores values set at -1,
  // so a shader may drop one without a change here.
  auto at = [&](const char* name) { return glGetUniformLocation(r.mesh.id, name); };
  r.mesh.viewProj = at("uViewProj");
  r.mesh.lightViewProj = at("uLightViewProj");
  r.mesh.shadowOffset = at("uShadowOffset");
  r.mesh.color = at("uColor");
  r.mesh.colorTop = at("uColorTop");
  r.mesh.tex = at("uTex");
  r.mesh.lit = at("uLit");
  r.mesh.lightDir = at("uLightDir");
  r.mesh.lightColor = at("uLightColor");
  r.mesh.ambient = at("uAmbient");
  r.mesh.receive = at("uReceive");
  r.mesh.shadowMap = at("uShadowMap");
  r.mesh.shadowTexel = at("uShadowTexel");
  r.mesh.shadowStrength = at("uShadowStrength");
  r.mesh.relief = at("uRelief");
  r.mesh.reliefScale = at("uReliefScale");
  r.shadow.create();
  glGenVertexArrays(1, &r.copyVao);
  // GL_SAMPLES describes the framebuffer bound at this moment, so the count is the window's only
  // while framebuffer 0 is bound.
  glGetIntegerv(GL_SAMPLES, &r.contextSamples);
  GLint most = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &most);
  // At most 4 samples are taken for our own target: a context allowing 16 gives 4, one allowing 2
  // gives 2.
  r.frame.samples = std::min(4, static_cast<int>(most));
  if (antialias == Antialias::Auto && r.contextSamples >= 2) {
    r.asked = Antialias::Auto;
    r.readback.format = windowColorFormat();
  } else if (antialias == Antialias::Off) {
    r.asked = Antialias::Off;
  } else {
    // The `||` binds tighter than the `?`, so Filter, or fewer than 2 samples, gives Filter and
    // the rest OwnTarget. Auto on a context without multisampling also arrives here: with 4
    // samples available it becomes OwnTarget.
    r.asked = antialias == Antialias::Filter || r.frame.samples < 2 ? Antialias::Filter
                                                                    : Antialias::OwnTarget;
    if (r.asked == Antialias::Filter) r.frame.samples = 0;
    r.frame.sampledTexture = r.asked == Antialias::OwnTarget && sampledTargets(r.frame.samples);
    try {
      r.buildCopy();
    } catch (const std::exception& e) {
      // Only the sampled-texture way gets a second try. When that way was not chosen there is
      // nothing left to fall back to, and the failure leaves the constructor.
      if (!r.frame.sampledTexture) throw;
      log::debug(std::string("multisampled textures will not resolve here: ") + e.what());
      r.frame.sampledTexture = false;  // the renderbuffer and its blit instead
      r.buildCopy();
    }
  }
  r.ownSamples = r.frame.samples;
  r.ui.id = buildProgram(kUiVs, kUiFs, kUiInputs);
  r.ui.screen = glGetUniformLocation(r.ui.id, "uScreen");
  r.ui.tex = glGetUniformLocation(r.ui.id, "uTex");
  glGenTextures(1, &r.white);
  glBindTexture(GL_TEXTURE_2D, r.white);
  const unsigned char px[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
  // The default minifying filter expects mipmaps. With level 0 alone the texture would be
  // incomplete and sample as black instead of white.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glGenBuffers(1, &r.instanceVbo);
  glGenVertexArrays(1, &r.uiVao);
  glBindVertexArray(r.uiVao);
  glGenBuffers(1, &r.uiVbo);
  glGenBuffers(1, &r.uiIbo);
  glBindBuffer(GL_ARRAY_BUFFER, r.uiVbo);
  // The index buffer binding is part of the vertex array's state, so uiVao remembers it and draw
  // need not bind uiIbo again. The array buffer binding is not; each attribute pointer below
  // captures uiVbo as it is set.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, r.uiIbo);
  glEnableVertexAttribArray(ui_slot::kPosition);
  glVertexAttribPointer(ui_slot::kPosition, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                        reinterpret_cast<void*>(offsetof(UiVertex, x)));
  glEnableVertexAttribArray(ui_slot::kUv);
  glVertexAttribPointer(ui_slot::kUv, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                        reinterpret_cast<void*>(offsetof(UiVertex, u)));
  glEnableVertexAttribArray(ui_slot::kColor);
  // Normalised, so the shader sees bytes as 0 to 1: 255 arrives as 1.0 and 51 as 0.2.
  glVertexAttribPointer(ui_slot::kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                        reinterpret_cast<void*>(offsetof(UiVertex, r)));
  glBindVertexArray(0);
  // The window's buffers cleared now, and not waited for: a software rasteriser's threads then
  // touch their fresh memory while the scene loads, instead of in the first frame (~20 ms of
  // page faults they contend on, with Mesa's on many cores).
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glFlush();
  // Errors stay recorded until read, so this one check covers the calls above, and also reports an
  // error left unread from before the constructor.
  if (GLenum e = glGetError(); e != GL_NO_ERROR)
    throw std::runtime_error("GL error " + std::to_string(e) + " while setting up the renderer");
}

// The context must still be current: these calls need it, and so do the destructors of the texture
// and mesh copies that the two clears run.
GlRenderer::~GlRenderer() {
  Impl& r = *impl_;
  r.textures.clear();
  r.meshes.clear();
  glDeleteProgram(r.mesh.id);
  glDeleteProgram(r.ui.id);
  for (auto& [name, prog] : r.imagePrograms)
    if (prog) glDeleteProgram(prog->id);
  if (r.depthProgram) glDeleteProgram(r.depthProgram);
  r.shadow.destroy();
  r.frame.destroy();
  r.readback.destroy();
  if (r.copyProgram) glDeleteProgram(r.copyProgram);
  if (r.resolveProgram) glDeleteProgram(r.resolveProgram);
  glDeleteVertexArrays(1, &r.copyVao);
  glDeleteTextures(1, &r.white);
  glDeleteBuffers(1, &r.instanceVbo);
  glDeleteBuffers(1, &r.uiVbo);
  glDeleteBuffers(1, &r.uiIbo);
  glDeleteVertexArrays(1, &r.uiVao);
}

namespace {

// The light's depth from everything that casts, for one pass; leaves the map on unit 1.
void drawShadowMap(GlRenderer::Impl& r, const DrawList& list, const CameraPass& pass, GLuint target,
                   int width, int height) {
  if (r.shadow.size != kShadowMapSize) r.shadow.allocate(kShadowMapSize);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);  // not sampled while it is drawn into
  glActiveTexture(GL_TEXTURE0);
  glBindFramebuffer(GL_FRAMEBUFFER, r.shadow.fbo);
  glViewport(0, 0, kShadowMapSize, kShadowMapSize);
  // Depth clears obey the depth mask. An earlier pass that ended on a transparent batch left it
  // off, and the clear below would then do nothing.
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);  // thin flags and open meshes cast from both sides
  // Pushed back by its slope, so lit faces clear their own depth.
  glEnable(GL_POLYGON_OFFSET_FILL);
  // The push is 2 times the triangle's depth slope plus 4 of the smallest depth steps: a slope of
  // 0.001 per texel moves it by 0.002 and those 4 steps.
  glPolygonOffset(2.0f, 4.0f);
  glUseProgram(r.depthProgram);
  r.depthUniforms.setMatrix(r.depthViewProj, pass.lightViewProj.m);
  for (const MeshBatch& batch : list.shadowBatches) {
    GpuMesh* gm = r.meshBuffers(batch.mesh);
    // ES 3.0 has no draw call that starts at a given instance, so the start is built into the
    // vertex array's attribute offsets. The same mesh at another first instance needs another
    // array.
    glBindVertexArray(r.vertexArray(*gm, batch.firstInstance));
    glDrawElementsInstanced(GL_TRIANGLES, gm->indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(batch.instanceCount));
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  // The mesh pass that follows draws straight on, so the camera's framebuffer and viewport have to
  // be back in place here, and texture unit 0 active again.
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, width, height);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, r.shadow.texture);
  glActiveTexture(GL_TEXTURE0);
}

// Draws one camera's range of batches into the framebuffer draw or drawShadowMap left bound. The
// light and sampler uniforms must already be set by draw. A pass with neither clear below keeps
// the colour and depth of the passes before it.
void drawMeshPass(GlRenderer::Impl& r, const DrawList& list, const CameraPass& pass,
                  bool shadowed) {
  if (pass.clear == Camera::Clear::SolidColor) {
    glDepthMask(GL_TRUE);
    glClearColor(pass.background.r, pass.background.g, pass.background.b, pass.background.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else if (pass.clear == Camera::Clear::DepthOnly) {
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  glUseProgram(r.mesh.id);
  Uniforms& u = r.mesh.uniforms;
  Mat4 vp = pass.projection * pass.view;
  u.setMatrix(r.mesh.viewProj, vp.m);
  u.setMatrix(r.mesh.lightViewProj, pass.lightViewProj.m);
  // Two different texels: the offset is 1.5 times the pass's own shadowTexel (0.02 gives 0.03),
  // while the next line's is one texel as a fraction of the map's width, for stepping in texture
  // coordinates.
  u.set1f(r.mesh.shadowOffset, pass.shadowTexel * 1.5f);
  u.set1f(r.mesh.shadowTexel, 1.0f / kShadowMapSize);
  // Set anew for each pass, because the shadow pass turns culling off and the last frame's
  // canvases turned off both culling and the depth test.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Our view mirrors z, so front faces, clockwise in the world, stay clockwise on screen.
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);
  // State changes only between batches that differ.
  int blending = -1;
  GLuint boundTexture = 0;
  bool textureKnown = false;
  for (uint32_t b = pass.firstBatch; b < pass.firstBatch + pass.batchCount; ++b) {
    const MeshBatch& batch = list.batches[b];
    const Material& mat = *batch.material;
    if (blending != (batch.transparent ? 1 : 0)) {
      blending = batch.transparent ? 1 : 0;
      if (batch.transparent) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Transparent surfaces are still tested against depth but do not write it, so one drawn
        // later behind them is not cut away.
        glDepthMask(GL_FALSE);
      } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
      }
    }
    GpuMesh* gm = r.meshBuffers(batch.mesh);
    GLuint texture = r.texture(mat.texture.get());
    if (!textureKnown || texture != boundTexture) {
      glBindTexture(GL_TEXTURE_2D, texture);
      boundTexture = texture;
      textureKnown = true;
    }
    Color top = mat.colorTop.value_or(mat.color);
    u.set4f(r.mesh.color, mat.color.r, mat.color.g, mat.color.b, mat.color.a);
    u.set4f(r.mesh.colorTop, top.r, top.g, top.b, top.a);
    bool lit = mat.shader == Material::Shader::Lit;
    u.set1i(r.mesh.lit, lit ? 1 : 0);
    // Off whenever this pass drew no map, since unit 1 may then hold the depth of another pass.
    // Transparent batches take no shadow even in a shadowed pass.
    u.set1i(r.mesh.receive, shadowed && lit && mat.receiveShadows && !batch.transparent);
    u.set1f(r.mesh.relief, lit ? mat.relief : 0.0f);
    u.set1f(r.mesh.reliefScale, mat.reliefScale);
    glBindVertexArray(r.vertexArray(*gm, batch.firstInstance));
    glDrawElementsInstanced(GL_TRIANGLES, gm->indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(batch.instanceCount));
  }
}

}  // namespace

// The reference is to the renderer's own setting, so a later call with another size changes what
// an earlier caller still holds. Asking for 0 by 0 first matches the default setting and returns
// it with no target made.
const FrameSetting& GlRenderer::frameAt(int width, int height) {
  Impl& r = *impl_;
  if (r.setting.width != width || r.setting.height != height)
    r.setting = r.settingAt(width, height);
  return r.setting;
}

int GlRenderer::draw(const DrawList& list, const FrameSetting& frame) {
  Impl& r = *impl_;
  // Checked before any GL call: a copy of an 800 by 600 setting kept past a frameAt for 1024 by
  // 768 would draw into a target of the wrong size.
  if (frame.width != r.setting.width || frame.height != r.setting.height ||
      frame.way != r.setting.way)
    throw std::logic_error("a frame is drawn with the setting frameAt gave last");
  // The copies are keyed by address, and a new mesh or texture can land on a freed one's address,
  // so stale entries go before the frame looks any up.
  r.dropCopiesOfTheGone();
  const int width = frame.width, height = frame.height;
  const bool offWindow = frame.way == Antialias::OwnTarget || frame.way == Antialias::Filter;
  GLuint target = offWindow ? r.frame.fbo : 0;
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, width, height);
  // Clears ignore the viewport but obey the scissor, so this lets them, here and in each pass,
  // cover the whole target.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  if (!list.instances.empty()) {
    glBindBuffer(GL_ARRAY_BUFFER, r.instanceVbo);
    size_t bytes = list.instances.size() * sizeof(Instance);
    // Grows to twice the need and never shrinks: 1000 bytes make it 2000, 1500 keep that, 2400
    // make it 4800. Handing over null storage each frame lets the driver give fresh memory rather
    // than wait for draws still reading the old.
    if (bytes > r.instanceCapacity) r.instanceCapacity = bytes * 2;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(r.instanceCapacity), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), list.instances.data());
  }
  glUseProgram(r.mesh.id);
  Uniforms& u = r.mesh.uniforms;
  u.set1i(r.mesh.tex, 0);
  u.set1i(r.mesh.shadowMap, 1);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, r.shadow.texture);
  glActiveTexture(GL_TEXTURE0);
  u.set3f(r.mesh.lightDir, list.lightDirection.x, list.lightDirection.y, list.lightDirection.z);
  u.set3f(r.mesh.lightColor, list.lightColor.r, list.lightColor.g, list.lightColor.b);
  u.set3f(r.mesh.ambient, list.ambient.r, list.ambient.g, list.ambient.b);
  u.set1f(r.mesh.shadowStrength, list.shadowStrength);
  for (const CameraPass& pass : list.passes) {
    // depthReady is asked only when a pass wants shadows, so a scene without them never builds the
    // depth program. There is one map for all passes, so each draws it just before its own meshes.
    const bool shadowed = pass.shadowed && r.depthReady();
    if (shadowed) drawShadowMap(r, list, pass, target, width, height);
    drawMeshPass(r, list, pass, shadowed);
  }
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  // Smoothing finds edges by contrast, so it would soften text too: the UI goes on after it,
  // straight into the window.
  if (target && frame.way == Antialias::Filter) {
    r.copyIntoWindow(frame);
    // Zero also keeps the copy at the end from running again. Nothing binds the window for the
    // canvases below, so they rely on copyIntoWindow leaving it bound. OwnTarget skips this, and
    // its canvases are resolved along with the scene.
    target = 0;
  }

  if (!list.uiBatches.empty()) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha is added at full weight so an opaque frame stays opaque: 0.5 over 1 gives 0.5 + 1 *
    // 0.5 = 1, where the colour's factors would give 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Bound before the index upload below, which goes to whichever index buffer the bound vertex
    // array holds.
    glBindVertexArray(r.uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, r.uiVbo);
    size_t vb = list.uiVertices.size() * sizeof(UiVertex),
           ib = list.uiIndices.size() * sizeof(uint32_t);
    if (vb > r.uiVertexCapacity) r.uiVertexCapacity = vb * 2;
    if (ib > r.uiIndexCapacity) r.uiIndexCapacity = ib * 2;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(r.uiVertexCapacity), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vb), list.uiVertices.data());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(r.uiIndexCapacity), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ib), list.uiIndices.data());
    const UiProgram* current = nullptr;
    GLuint uiTexture = ~0u;
    for (const UiBatch& b : list.uiBatches) {
      UiProgram* prog = b.material ? r.imageProgram(b.material->imageShader) : nullptr;
      if (!prog) prog = &r.ui;
      // Programs keep their uniforms: only changed values are set.
      Uniforms& pu = prog->uniforms;
      if (prog != current) {
        glUseProgram(prog->id);
        pu.set2f(prog->screen, static_cast<float>(width), static_cast<float>(height));
        pu.set1i(prog->tex, 0);
        current = prog;
      }
      // The plain program has no source, so a batch without a material, which runs on it, never
      // reaches the material reads. They sit outside the program switch because neighbouring
      // batches can share a program but not a material.
      if (prog->source) {
        for (const auto& [name, at] : prog->floats)
          pu.set1f(at, b.material->getFloat(name, prog->source->floats.at(name)));
        for (const auto& [name, at] : prog->vectors) {
          Vec4 v = b.material->getVector(name);
          pu.set4f(at, v.x, v.y, v.z, v.w);
        }
      }
      GLuint texture = r.texture(b.texture);
      if (texture != uiTexture) {
        glBindTexture(GL_TEXTURE_2D, texture);
        uiTexture = texture;
      }
      // With an index buffer bound the last argument is a byte offset: a first index of 6 becomes
      // 24.
      glDrawElements(
          GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
          reinterpret_cast<void*>(static_cast<uintptr_t>(b.firstIndex) * sizeof(uint32_t)));
    }
    glBindVertexArray(0);
  }
  int calls = list.drawCalls();
  if (target) r.copyIntoWindow(frame);
  // One copy is made in either off-window way: Filter's before the canvases, OwnTarget's just
  // above.
  if (offWindow) ++calls;  // the copy
  return calls;
}

bool asksContextSamples(Antialias antialias) {
#if defined(__EMSCRIPTEN__) || defined(__ANDROID__)
  return antialias == Antialias::Auto;
#else
  (void)antialias;
  return false;
#endif
}

// Reads the window's back buffer, so call it after draw and before the buffers are swapped, when
// its contents stop being defined.
void GlRenderer::readPixels(const FrameSetting& frame, std::vector<unsigned char>& out) {
  Impl& r = *impl_;
  const int width = frame.width, height = frame.height;
  out.resize(static_cast<size_t>(width) * height * 4);
  // A multisampled window cannot be read directly, so under Auto it is resolved first and the read
  // takes the framebuffer resolveWindow leaves bound. The other ways never call it and read the
  // window itself.
  if (frame.way != Antialias::Auto || !r.readback.resolveWindow(width, height))
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace hh::render
