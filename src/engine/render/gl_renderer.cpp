#include "engine/render/gl_renderer.h"

#include <GLES3/gl3.h>

#include <cstddef>
#include <stdexcept>

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace hh::render {

namespace {

// GPU objects outlive neither their context: each remembers the context's generation, and a
// stale one is not deleted (its context took it along).
unsigned gGeneration = 0;

struct GpuTexture final : GpuResource {
  GLuint id = 0;
  unsigned generation = gGeneration;
  ~GpuTexture() override {
    if (generation == gGeneration && id) glDeleteTextures(1, &id);
  }
};

struct GpuMesh final : GpuResource {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  unsigned generation = gGeneration;
  ~GpuMesh() override {
    if (generation != gGeneration) return;
    if (vao) glDeleteVertexArrays(1, &vao);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (ibo) glDeleteBuffers(1, &ibo);
  }
};

const char* kMeshVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec3 aNormal0;
layout(location = 8) in vec3 aNormal1;
layout(location = 9) in vec3 aNormal2;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec2 vUv;
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  // Normalised here in high precision: the cofactor normal matrix of a large scale overflows
  // a medium-precision varying.
  vNormal = normalize(mat3(aNormal0, aNormal1, aNormal2) * aNormal);
  vUv = aUv;
  gl_Position = uViewProj * model * vec4(aPos, 1.0);
}
)";

const char* kMeshFs = R"(#version 300 es
precision mediump float;
in vec3 vNormal;
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform bool uLit;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 fragColor;
void main() {
  vec4 base = uColor * texture(uTex, vUv);
  if (uLit) {
    float diffuse = max(dot(normalize(vNormal), -uLightDir), 0.0);
    base.rgb *= uAmbient + uLightColor * diffuse;
  }
  fragColor = base;
}
)";

const char* kUiVs = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kUiFs = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTex, vUv); }
)";

// _CircleCenter is in pixels with y from the top of the screen, as the tutorial passes it.
const char* kMaskFs = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform vec2 uScreen;
uniform vec2 uCenter;
uniform float uRadius;
uniform float uSoftness;
out vec4 fragColor;
void main() {
  vec2 fromTop = vec2(gl_FragCoord.x, uScreen.y - gl_FragCoord.y);
  float d = distance(fromTop, uCenter);
  float dark = smoothstep(uRadius - uSoftness, uRadius, d);
  vec4 c = vColor * texture(uTex, vUv);
  fragColor = vec4(c.rgb, c.a * dark);
}
)";

GLuint compile(GLenum type, const char* src) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    glDeleteShader(s);
    throw std::runtime_error(std::string("shader does not compile: ") + log);
  }
  return s;
}

GLuint link(const char* vs, const char* fs) {
  GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    glDeleteProgram(p);
    throw std::runtime_error(std::string("shader does not link: ") + log);
  }
  return p;
}

struct MeshProgram {
  GLuint id = 0;
  GLint viewProj, color, tex, lit, lightDir, lightColor, ambient;
};
struct UiProgram {
  GLuint id = 0;
  GLint screen, tex, center = -1, radius = -1, softness = -1;
};

}  // namespace

struct GlRenderer::Impl {
  MeshProgram mesh;
  UiProgram ui, mask;
  GLuint white = 0;
  GLuint instanceVbo = 0, uiVao = 0, uiVbo = 0, uiIbo = 0;
  size_t instanceCapacity = 0, uiVertexCapacity = 0, uiIndexCapacity = 0;

  GLuint texture(const Texture* t) {
    if (!t || t->destroyed() || t->version() == 0) return white;  // never applied: white
    auto* tex = const_cast<Texture*>(t);
    auto* gpu = dynamic_cast<GpuTexture*>(tex->gpu.get());
    if (gpu && gpu->generation != gGeneration) gpu = nullptr;
    if (!gpu) {
      auto g = std::make_unique<GpuTexture>();
      glGenTextures(1, &g->id);
      gpu = g.get();
      tex->gpu = std::move(g);
      tex->gpuVersion = 0;
    }
    if (tex->gpuVersion != tex->version()) {
      const auto& px = tex->uploadPixels();
      glBindTexture(GL_TEXTURE_2D, gpu->id);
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
      tex->gpuVersion = tex->version();
      tex->uploaded();
    }
    return gpu->id;
  }

  GpuMesh* meshBuffers(const Mesh* m) {
    auto* mesh = const_cast<Mesh*>(m);
    auto* gpu = dynamic_cast<GpuMesh*>(mesh->gpu.get());
    if (gpu && gpu->generation != gGeneration) gpu = nullptr;
    if (gpu && mesh->gpuVersion == mesh->version()) return gpu;
    mesh->gpu.reset();
    auto g = std::make_unique<GpuMesh>();
    gpu = g.get();
    mesh->gpu = std::move(g);
    mesh->gpuVersion = mesh->version();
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
    glGenVertexArrays(1, &gpu->vao);
    glBindVertexArray(gpu->vao);
    glGenBuffers(1, &gpu->vbo);
    glBindBuffer(GL_ARRAY_BUFFER, gpu->vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(24));
    glGenBuffers(1, &gpu->ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu->ibo);
    std::vector<GLuint> idx(m->triangles().begin(), m->triangles().end());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(GLuint)),
                 idx.data(), GL_STATIC_DRAW);
    gpu->indexCount = static_cast<GLsizei>(idx.size());
    for (GLuint a = 3; a <= 9; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    return gpu;
  }

  // Instances of one batch start at a byte offset of the shared instance buffer.
  void pointInstances(size_t first) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const size_t stride = sizeof(Instance);
    size_t base = first * stride;
    for (GLuint c = 0; c < 4; ++c)
      glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(base + offsetof(Instance, model) + c * 16));
    for (GLuint c = 0; c < 3; ++c)
      glVertexAttribPointer(7 + c, 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(base + offsetof(Instance, normal) + c * 12));
  }
};

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {
  ++gGeneration;
  Impl& r = *impl_;
  r.mesh.id = link(kMeshVs, kMeshFs);
  r.mesh.viewProj = glGetUniformLocation(r.mesh.id, "uViewProj");
  r.mesh.color = glGetUniformLocation(r.mesh.id, "uColor");
  r.mesh.tex = glGetUniformLocation(r.mesh.id, "uTex");
  r.mesh.lit = glGetUniformLocation(r.mesh.id, "uLit");
  r.mesh.lightDir = glGetUniformLocation(r.mesh.id, "uLightDir");
  r.mesh.lightColor = glGetUniformLocation(r.mesh.id, "uLightColor");
  r.mesh.ambient = glGetUniformLocation(r.mesh.id, "uAmbient");
  for (auto [prog, fs] : {std::pair{&r.ui, kUiFs}, std::pair{&r.mask, kMaskFs}}) {
    prog->id = link(kUiVs, fs);
    prog->screen = glGetUniformLocation(prog->id, "uScreen");
    prog->tex = glGetUniformLocation(prog->id, "uTex");
    prog->center = glGetUniformLocation(prog->id, "uCenter");
    prog->radius = glGetUniformLocation(prog->id, "uRadius");
    prog->softness = glGetUniformLocation(prog->id, "uSoftness");
  }
  glGenTextures(1, &r.white);
  glBindTexture(GL_TEXTURE_2D, r.white);
  const unsigned char px[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glGenBuffers(1, &r.instanceVbo);
  glGenVertexArrays(1, &r.uiVao);
  glBindVertexArray(r.uiVao);
  glGenBuffers(1, &r.uiVbo);
  glGenBuffers(1, &r.uiIbo);
  glBindBuffer(GL_ARRAY_BUFFER, r.uiVbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, r.uiIbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                        reinterpret_cast<void*>(offsetof(UiVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                        reinterpret_cast<void*>(offsetof(UiVertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                        reinterpret_cast<void*>(offsetof(UiVertex, r)));
  glBindVertexArray(0);
  if (GLenum e = glGetError(); e != GL_NO_ERROR)
    throw std::runtime_error("GL error " + std::to_string(e) + " while setting up the renderer");
}

GlRenderer::~GlRenderer() {
  Impl& r = *impl_;
  glDeleteProgram(r.mesh.id);
  glDeleteProgram(r.ui.id);
  glDeleteProgram(r.mask.id);
  glDeleteTextures(1, &r.white);
  glDeleteBuffers(1, &r.instanceVbo);
  glDeleteBuffers(1, &r.uiVbo);
  glDeleteBuffers(1, &r.uiIbo);
  glDeleteVertexArrays(1, &r.uiVao);
  // Whatever textures and meshes still hold goes with the context.
  ++gGeneration;
}

int GlRenderer::draw(const DrawList& list, int width, int height) {
  Impl& r = *impl_;
  int calls = 0;
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  if (!list.instances.empty()) {
    glBindBuffer(GL_ARRAY_BUFFER, r.instanceVbo);
    size_t bytes = list.instances.size() * sizeof(Instance);
    if (bytes > r.instanceCapacity) r.instanceCapacity = bytes * 2;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(r.instanceCapacity), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), list.instances.data());
  }
  glUseProgram(r.mesh.id);
  glUniform1i(r.mesh.tex, 0);
  glActiveTexture(GL_TEXTURE0);
  glUniform3f(r.mesh.lightDir, list.lightDirection.x, list.lightDirection.y, list.lightDirection.z);
  glUniform3f(r.mesh.lightColor, list.lightColor.r, list.lightColor.g, list.lightColor.b);
  glUniform3f(r.mesh.ambient, list.ambient.r, list.ambient.g, list.ambient.b);
  for (const CameraPass& pass : list.passes) {
    if (pass.clear == Camera::Clear::SolidColor) {
      glDepthMask(GL_TRUE);
      glClearColor(pass.background.r, pass.background.g, pass.background.b, pass.background.a);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (pass.clear == Camera::Clear::DepthOnly) {
      glDepthMask(GL_TRUE);
      glClear(GL_DEPTH_BUFFER_BIT);
    }
    Mat4 vp = pass.projection * pass.view;
    glUniformMatrix4fv(r.mesh.viewProj, 1, GL_FALSE, vp.m);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Our view mirrors z, so front faces, clockwise in the world, stay clockwise on screen.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    for (uint32_t b = pass.firstBatch; b < pass.firstBatch + pass.batchCount; ++b) {
      const MeshBatch& batch = list.batches[b];
      const Material& mat = *batch.material;
      if (batch.transparent) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
      } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
      }
      GpuMesh* gm = r.meshBuffers(batch.mesh);
      glBindTexture(GL_TEXTURE_2D, r.texture(mat.texture.get()));
      glUniform4f(r.mesh.color, mat.color.r, mat.color.g, mat.color.b, mat.color.a);
      glUniform1i(r.mesh.lit, mat.shader == Material::Shader::Lit ? 1 : 0);
      glBindVertexArray(gm->vao);
      r.pointInstances(batch.firstInstance);
      glDrawElementsInstanced(GL_TRIANGLES, gm->indexCount, GL_UNSIGNED_INT, nullptr,
                              static_cast<GLsizei>(batch.instanceCount));
      ++calls;
    }
  }
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);

  if (!list.uiBatches.empty()) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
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
    for (const UiBatch& b : list.uiBatches) {
      const UiProgram* prog = b.material ? &r.mask : &r.ui;
      if (prog != current) {
        glUseProgram(prog->id);
        glUniform2f(prog->screen, static_cast<float>(width), static_cast<float>(height));
        glUniform1i(prog->tex, 0);
        current = prog;
      }
      if (b.material) {
        Vec4 c = b.material->getVector("_CircleCenter");
        glUniform2f(prog->center, c.x, c.y);
        glUniform1f(prog->radius, b.material->getFloat("_Radius", 140));
        glUniform1f(prog->softness, b.material->getFloat("_Softness", 40));
      }
      glBindTexture(GL_TEXTURE_2D, r.texture(b.texture));
      glDrawElements(
          GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
          reinterpret_cast<void*>(static_cast<uintptr_t>(b.firstIndex) * sizeof(uint32_t)));
      ++calls;
    }
    glBindVertexArray(0);
  }
  return calls;
}

void GlRenderer::readPixels(int width, int height, std::vector<unsigned char>& out) {
  out.resize(static_cast<size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
}

}  // namespace hh::render
