#include "engine/render/gl_renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <stdexcept>

#include "engine/platform/log.h"
#include "engine/render/image_shader.h"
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
uniform mat4 uLightViewProj;
uniform float uShadowOffset;
out vec3 vNormal;
out vec2 vUv;
out vec3 vWorld;
out vec3 vShadow;
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  // Normalised here in high precision: the cofactor normal matrix of a large scale overflows
  // a medium-precision varying.
  vNormal = normalize(mat3(aNormal0, aNormal1, aNormal2) * aNormal);
  vUv = aUv;
  vec4 world = model * vec4(aPos, 1.0);
  vWorld = world.xyz;
  // Looked up a little off the surface, so a surface does not shadow itself.
  vec4 light = uLightViewProj * vec4(world.xyz + vNormal * uShadowOffset, 1.0);
  vShadow = light.xyz * 0.5 + 0.5;
  gl_Position = uViewProj * world;
}
)";

const char* kMeshFs = R"(#version 300 es
precision mediump float;
precision highp sampler2DShadow;
in vec3 vNormal;
in vec2 vUv;
in highp vec3 vWorld;
in highp vec3 vShadow;
uniform vec4 uColor;
uniform vec4 uColorTop;
uniform sampler2D uTex;
uniform bool uLit;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform bool uReceive;
uniform sampler2DShadow uShadowMap;
uniform highp float uShadowTexel;
uniform float uShadowStrength;
uniform float uRelief;
uniform highp float uReliefScale;
out vec4 fragColor;

highp float hash(highp vec2 p) {
  highp vec3 q = fract(vec3(p.xyx) * 0.1031);
  q += dot(q, q.yzx + 33.33);
  return fract((q.x + q.y) * q.z);
}

highp float noise(highp vec2 p) {
  highp vec2 i = floor(p), f = fract(p);
  highp vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(hash(i), hash(i + vec2(1, 0)), u.x),
             mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), u.x), u.y);
}

// Three octaves, each turned against the last, so no grid of the lattice shows through.
highp float height(highp vec2 p) {
  const highp mat2 turn = mat2(0.8, 0.6, -0.6, 0.8);
  highp vec2 q = turn * p * 2.3 + 17.0, r = turn * q * 2.1 + 5.0;
  return noise(p) * 0.55 + noise(q) * 0.3 + noise(r) * 0.15;
}

// Rough stone or plaster in world space, on the plane the surface faces most: bends the
// normal along the bumps and mottles the colour.
vec3 relieve(vec3 n, inout vec3 albedo) {
  vec3 a = abs(n);
  highp vec2 p;
  vec3 along, across;
  if (a.z >= a.x && a.z >= a.y) {
    p = vWorld.xy, along = vec3(1, 0, 0), across = vec3(0, 1, 0);
  } else if (a.y >= a.x) {
    p = vWorld.xz, along = vec3(1, 0, 0), across = vec3(0, 0, 1);
  } else {
    p = vWorld.zy, along = vec3(0, 0, 1), across = vec3(0, 1, 0);
  }
  p *= uReliefScale;
  highp float h = height(p), e = 0.15;
  highp float dx = (height(p + vec2(e, 0)) - h) / e, dy = (height(p + vec2(0, e)) - h) / e;
  albedo *= 1.0 + uRelief * (h - 0.5) * 0.7;
  return normalize(n - uRelief * 0.6 * (float(dx) * along + float(dy) * across));
}

// Share of the direct light that reaches the point, 3x3 filtered compares for a soft edge.
float lightReaching() {
  if (!uReceive || any(lessThan(vShadow, vec3(0))) || any(greaterThan(vShadow, vec3(1))))
    return 1.0;
  float sum = 0.0;
  for (int y = -1; y <= 1; ++y)
    for (int x = -1; x <= 1; ++x)
      sum += texture(uShadowMap, vec3(vShadow.xy + vec2(x, y) * 1.5 * uShadowTexel, vShadow.z));
  return 1.0 - uShadowStrength * (1.0 - sum / 9.0);
}

void main() {
  vec4 base = mix(uColor, uColorTop, clamp(vUv.y, 0.0, 1.0)) * texture(uTex, vUv);
  if (uLit) {
    vec3 n = normalize(vNormal);
    if (uRelief > 0.0) n = relieve(n, base.rgb);
    float diffuse = max(dot(n, -uLightDir), 0.0);
    base.rgb *= uAmbient + uLightColor * diffuse * lightReaching();
  }
  fragColor = base;
}
)";

const char* kDepthVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
uniform mat4 uLightViewProj;
void main() {
  gl_Position = uLightViewProj * mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPos, 1.0);
}
)";

const char* kDepthFs = R"(#version 300 es
precision mediump float;
void main() {}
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

// One triangle over the whole screen, no vertex data.
const char* kCopyVs = R"(#version 300 es
out vec2 vUv;
void main() {
  vec2 p = vec2(float((gl_VertexID & 1) << 2), float((gl_VertexID & 2) << 1));
  vUv = p * 0.5;
  gl_Position = vec4(p - 1.0, 0.0, 1.0);
}
)";

// The finished frame into the window. Smoothing, for a frame drawn without multisampling,
// blurs only across an edge the local contrast finds, along the edge's direction (the
// well-known fast approximate scheme), so flat colour and text stay sharp.
const char* kCopyFs = R"(#version 300 es
precision mediump float;
in highp vec2 vUv;
uniform sampler2D uFrame;
uniform highp vec2 uTexel;
uniform bool uSmooth;
out vec4 fragColor;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
vec3 at(highp vec2 uv) { return texture(uFrame, uv).rgb; }
void main() {
  vec3 m = at(vUv);
  if (!uSmooth) {
    fragColor = vec4(m, 1.0);
    return;
  }
  float lm = luma(m);
  float nw = luma(at(vUv + vec2(-1.0, 1.0) * uTexel)), ne = luma(at(vUv + vec2(1.0, 1.0) * uTexel));
  float sw = luma(at(vUv + vec2(-1.0, -1.0) * uTexel)), se = luma(at(vUv + vec2(1.0, -1.0) * uTexel));
  float lo = min(lm, min(min(nw, ne), min(sw, se))), hi = max(lm, max(max(nw, ne), max(sw, se)));
  if (hi - lo < max(0.04, hi * 0.125)) {
    fragColor = vec4(m, 1.0);
    return;
  }
  vec2 dir = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
  float reduce = max((nw + ne + sw + se) * 0.03125, 1.0 / 128.0);
  dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), -8.0, 8.0);
  highp vec2 d = dir * uTexel;
  vec3 a = 0.5 * (at(vUv - d / 6.0) + at(vUv + d / 6.0));
  vec3 b = 0.5 * a + 0.25 * (at(vUv - d * 0.5) + at(vUv + d * 0.5));
  float lb = luma(b);
  fragColor = vec4(lb < lo || lb > hi ? a : b, 1.0);
}
)";

// Compiles and links one program; throws with the driver's log, naming the stage that failed.
GLuint buildProgram(const char* vertex, const char* fragment) {
  GLuint program = glCreateProgram();
  char log[1024] = {};
  for (auto [type, source] : {std::pair{GL_VERTEX_SHADER, vertex}, {GL_FRAGMENT_SHADER, fragment}}) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    glAttachShader(program, shader);
    glDeleteShader(shader);  // goes with the program
    if (!ok) {
      glDeleteProgram(program);
      throw std::runtime_error(std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                               " shader does not compile: " + log);
    }
  }
  glLinkProgram(program);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    glDeleteProgram(program);
    throw std::runtime_error(std::string("shaders do not link: ") + log);
  }
  return program;
}

struct MeshProgram {
  GLuint id = 0;
  GLint viewProj, lightViewProj, shadowOffset, color, colorTop, tex, lit, lightDir, lightColor,
      ambient, receive, shadowMap, shadowTexel, shadowStrength, relief, reliefScale;
};
struct UiProgram {
  GLuint id = 0;
  GLint screen = -1, tex = -1;
  // An image shader's material properties and where they go.
  std::vector<std::pair<std::string, GLint>> floats, vectors;
  const ImageShader* source = nullptr;
};

// The light's depth map; a 1x1 stand-in until a scene asks for shadows, so the shadow sampler
// always has a depth texture to point at (WebGL checks that on every draw).
struct ShadowMap {
  GLuint texture = 0, fbo = 0;
  int size = 0;

  void create() {
    glGenTextures(1, &texture);
    allocate(1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  void allocate(int s) {
    size = s;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, s, s, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_SHORT, nullptr);
  }
  void destroy() {
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &texture);
  }
};

// Where a frame is drawn when the window's own framebuffer will not do: multisampled colour
// resolved into a texture, or the texture itself for the smoothing pass; either way the
// texture is then copied into the window. RGBA8 throughout, so no resolve depends on the
// window's format.
struct FrameTarget {
  GLuint fbo = 0, msColor = 0, depth = 0;  // drawn into
  GLuint resolveFbo = 0, texture = 0;      // read by the copy into the window
  int samples = 0, width = 0, height = 0;

  // Drawing goes to the target from here; false when it cannot be made at this size.
  bool bind(int w, int h) {
    if (w != width || h != height) {
      destroy();
      glGenTextures(1, &texture);
      glBindTexture(GL_TEXTURE_2D, texture);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glGenFramebuffers(1, &resolveFbo);
      glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
      bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
      glGenRenderbuffers(1, &depth);
      glBindRenderbuffer(GL_RENDERBUFFER, depth);
      if (samples >= 2) {
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &msColor);
        glBindRenderbuffer(GL_RENDERBUFFER, msColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
      } else {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        fbo = resolveFbo;
      }
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
      ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      if (!ok) {
        destroy();
        return false;
      }
      width = w, height = h;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    return true;
  }
  // The multisamples averaged into the texture.
  void resolve() {
    if (fbo == resolveFbo) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  void destroy() {
    if (fbo && fbo != resolveFbo) glDeleteFramebuffers(1, &fbo);
    if (resolveFbo) glDeleteFramebuffers(1, &resolveFbo);
    if (msColor) glDeleteRenderbuffers(1, &msColor);
    if (depth) glDeleteRenderbuffers(1, &depth);
    if (texture) glDeleteTextures(1, &texture);
    fbo = msColor = depth = resolveFbo = texture = 0;
    width = height = 0;
  }
};

// A single-sample copy of a multisampled window, for reading the frame back: reading the
// window itself gives one sample per pixel on some drivers (Mesa), not what the player sees.
struct ReadbackTarget {
  GLuint fbo = 0, color = 0;
  GLenum format = 0;  // the window's, as a resolve needs; 0: read the window as it is
  int width = 0, height = 0;

  // Binds the copy for reading; false when it cannot be made.
  bool resolveWindow(int w, int h) {
    if (!format) return false;
    if (w != width || h != height) {
      if (!fbo) {
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &color);
      }
      glBindRenderbuffer(GL_RENDERBUFFER, color);
      glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
      glBindFramebuffer(GL_FRAMEBUFFER, fbo);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
      bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      if (!ok) {
        format = 0;
        return false;
      }
      width = w, height = h;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (glGetError() != GL_NO_ERROR) {
      format = 0;  // the driver would not resolve into it: plain reads from now on
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      return false;
    }
    return true;
  }
  void destroy() {
    if (!fbo) return;
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &color);
  }
};

// The window's colour format as a renderbuffer format, 0 for one a resolve could not match.
GLenum windowColorFormat() {
  GLint r = 0, g = 0, b = 0, a = 0;
  glGetIntegerv(GL_RED_BITS, &r);
  glGetIntegerv(GL_GREEN_BITS, &g);
  glGetIntegerv(GL_BLUE_BITS, &b);
  glGetIntegerv(GL_ALPHA_BITS, &a);
  if (r == 8 && g == 8 && b == 8) return a == 8 ? GL_RGBA8 : a == 0 ? GL_RGB8 : 0;
  if (r == 5 && g == 6 && b == 5 && a == 0) return GL_RGB565;
  return 0;
}

}  // namespace

struct GlRenderer::Impl {
  MeshProgram mesh;
  UiProgram ui;
  // Image shaders built on first use; null where one did not build (drawn plain instead).
  std::map<std::string, std::unique_ptr<UiProgram>> imagePrograms;
  unsigned imageShadersBuilt = 0;
  GLuint depthProgram = 0;
  GLint depthViewProj = -1;
  ShadowMap shadow;
  Antialias way = Antialias::Off;  // Auto: the context multisamples
  int contextSamples = 0;
  FrameTarget frame;
  ReadbackTarget readback;
  GLuint copyProgram = 0, copyVao = 0;
  GLint copyTexel = -1, copySmooth = -1;
  GLuint white = 0;
  GLuint instanceVbo = 0, uiVao = 0, uiVbo = 0, uiIbo = 0;
  size_t instanceCapacity = 0, uiVertexCapacity = 0, uiIndexCapacity = 0;

  // The program of a registered image shader, built on first use; null when none is
  // registered under the name or it did not build (logged once).
  const UiProgram* imageProgram(const std::string& name) {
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
        prog->id = buildProgram(kUiVs, source->fragment.c_str());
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

  // The frame drawn off the window, into it: resolved, and smoothed when drawn without
  // multisampling.
  void copyIntoWindow(int width, int height) {
    frame.resolve();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(copyProgram);
    glUniform2f(copyTexel, 1.0f / width, 1.0f / height);
    glUniform1i(copySmooth, way == Antialias::Filter);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, frame.texture);
    glBindVertexArray(copyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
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

GlRenderer::GlRenderer(Antialias antialias) : impl_(std::make_unique<Impl>()) {
  ++gGeneration;
  Impl& r = *impl_;
  r.mesh.id = buildProgram(kMeshVs, kMeshFs);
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
  r.depthProgram = buildProgram(kDepthVs, kDepthFs);
  r.depthViewProj = glGetUniformLocation(r.depthProgram, "uLightViewProj");
  r.shadow.create();
  r.copyProgram = buildProgram(kCopyVs, kCopyFs);
  glUseProgram(r.copyProgram);
  glUniform1i(glGetUniformLocation(r.copyProgram, "uFrame"), 0);
  r.copyTexel = glGetUniformLocation(r.copyProgram, "uTexel");
  r.copySmooth = glGetUniformLocation(r.copyProgram, "uSmooth");
  glGenVertexArrays(1, &r.copyVao);
  glGetIntegerv(GL_SAMPLES, &r.contextSamples);
  GLint most = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &most);
  r.frame.samples = std::min(4, static_cast<int>(most));
  if (antialias == Antialias::Auto && r.contextSamples >= 2) {
    r.way = Antialias::Auto;
    r.readback.format = windowColorFormat();
  } else if (antialias == Antialias::Off) {
    r.way = Antialias::Off;
  } else {
    r.way = antialias == Antialias::Filter || r.frame.samples < 2 ? Antialias::Filter
                                                                   : Antialias::OwnTarget;
    if (r.way == Antialias::Filter) r.frame.samples = 0;
  }
  r.ui.id = buildProgram(kUiVs, kUiFs);
  r.ui.screen = glGetUniformLocation(r.ui.id, "uScreen");
  r.ui.tex = glGetUniformLocation(r.ui.id, "uTex");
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
  for (auto& [name, prog] : r.imagePrograms)
    if (prog) glDeleteProgram(prog->id);
  glDeleteProgram(r.depthProgram);
  r.shadow.destroy();
  r.frame.destroy();
  r.readback.destroy();
  glDeleteProgram(r.copyProgram);
  glDeleteVertexArrays(1, &r.copyVao);
  glDeleteTextures(1, &r.white);
  glDeleteBuffers(1, &r.instanceVbo);
  glDeleteBuffers(1, &r.uiVbo);
  glDeleteBuffers(1, &r.uiIbo);
  glDeleteVertexArrays(1, &r.uiVao);
  // Whatever textures and meshes still hold goes with the context.
  ++gGeneration;
}

namespace {

// The light's depth from everything that casts, for one pass; leaves the map on unit 1.
void drawShadowMap(GlRenderer::Impl& r, const DrawList& list, const CameraPass& pass,
                   GLuint target, int width, int height) {
  if (r.shadow.size != kShadowMapSize) r.shadow.allocate(kShadowMapSize);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);  // not sampled while it is drawn into
  glActiveTexture(GL_TEXTURE0);
  glBindFramebuffer(GL_FRAMEBUFFER, r.shadow.fbo);
  glViewport(0, 0, kShadowMapSize, kShadowMapSize);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);  // thin flags and open meshes cast from both sides
  // Pushed back by its slope, so lit faces clear their own depth.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 4.0f);
  glUseProgram(r.depthProgram);
  glUniformMatrix4fv(r.depthViewProj, 1, GL_FALSE, pass.lightViewProj.m);
  for (const MeshBatch& batch : list.shadowBatches) {
    GpuMesh* gm = r.meshBuffers(batch.mesh);
    glBindVertexArray(gm->vao);
    r.pointInstances(batch.firstInstance);
    glDrawElementsInstanced(GL_TRIANGLES, gm->indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(batch.instanceCount));
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, width, height);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, r.shadow.texture);
  glActiveTexture(GL_TEXTURE0);
}

void drawMeshPass(GlRenderer::Impl& r, const DrawList& list, const CameraPass& pass) {
  if (pass.clear == Camera::Clear::SolidColor) {
    glDepthMask(GL_TRUE);
    glClearColor(pass.background.r, pass.background.g, pass.background.b, pass.background.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else if (pass.clear == Camera::Clear::DepthOnly) {
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  glUseProgram(r.mesh.id);
  Mat4 vp = pass.projection * pass.view;
  glUniformMatrix4fv(r.mesh.viewProj, 1, GL_FALSE, vp.m);
  glUniformMatrix4fv(r.mesh.lightViewProj, 1, GL_FALSE, pass.lightViewProj.m);
  glUniform1f(r.mesh.shadowOffset, pass.shadowTexel * 1.5f);
  glUniform1f(r.mesh.shadowTexel, 1.0f / kShadowMapSize);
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
    Color top = mat.colorTop.value_or(mat.color);
    glUniform4f(r.mesh.color, mat.color.r, mat.color.g, mat.color.b, mat.color.a);
    glUniform4f(r.mesh.colorTop, top.r, top.g, top.b, top.a);
    bool lit = mat.shader == Material::Shader::Lit;
    glUniform1i(r.mesh.lit, lit ? 1 : 0);
    glUniform1i(r.mesh.receive, pass.shadowed && lit && mat.receiveShadows && !batch.transparent);
    glUniform1f(r.mesh.relief, lit ? mat.relief : 0.0f);
    glUniform1f(r.mesh.reliefScale, mat.reliefScale);
    glBindVertexArray(gm->vao);
    r.pointInstances(batch.firstInstance);
    glDrawElementsInstanced(GL_TRIANGLES, gm->indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(batch.instanceCount));
  }
}

}  // namespace

int GlRenderer::draw(const DrawList& list, int width, int height) {
  Impl& r = *impl_;
  GLuint target = 0;
  if (r.way == Antialias::OwnTarget && !r.frame.bind(width, height)) {
    r.way = Antialias::Filter;  // no multisampled target at this size: smooth the frame instead
    r.frame.samples = 0;
  }
  if (r.way == Antialias::Filter && !r.frame.bind(width, height)) r.way = Antialias::Off;
  if (r.way == Antialias::OwnTarget || r.way == Antialias::Filter) target = r.frame.fbo;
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
  glUniform1i(r.mesh.shadowMap, 1);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, r.shadow.texture);
  glActiveTexture(GL_TEXTURE0);
  glUniform3f(r.mesh.lightDir, list.lightDirection.x, list.lightDirection.y, list.lightDirection.z);
  glUniform3f(r.mesh.lightColor, list.lightColor.r, list.lightColor.g, list.lightColor.b);
  glUniform3f(r.mesh.ambient, list.ambient.r, list.ambient.g, list.ambient.b);
  glUniform1f(r.mesh.shadowStrength, list.shadowStrength);
  for (const CameraPass& pass : list.passes) {
    if (pass.shadowed) drawShadowMap(r, list, pass, target, width, height);
    drawMeshPass(r, list, pass);
  }
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  // Smoothing finds edges by contrast, so it would soften text too: the UI goes on after it,
  // straight into the window.
  if (target && r.way == Antialias::Filter) {
    r.copyIntoWindow(width, height);
    target = 0;
  }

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
      const UiProgram* prog = b.material ? r.imageProgram(b.material->imageShader) : nullptr;
      if (!prog) prog = &r.ui;
      if (prog != current) {
        glUseProgram(prog->id);
        glUniform2f(prog->screen, static_cast<float>(width), static_cast<float>(height));
        glUniform1i(prog->tex, 0);
        current = prog;
      }
      if (prog->source) {
        for (const auto& [name, at] : prog->floats)
          glUniform1f(at, b.material->getFloat(name, prog->source->floats.at(name)));
        for (const auto& [name, at] : prog->vectors) {
          Vec4 v = b.material->getVector(name);
          glUniform4f(at, v.x, v.y, v.z, v.w);
        }
      }
      glBindTexture(GL_TEXTURE_2D, r.texture(b.texture));
      glDrawElements(
          GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
          reinterpret_cast<void*>(static_cast<uintptr_t>(b.firstIndex) * sizeof(uint32_t)));
    }
    glBindVertexArray(0);
  }
  int calls = list.drawCalls();
  if (target) r.copyIntoWindow(width, height);
  if (r.way == Antialias::OwnTarget || r.way == Antialias::Filter) ++calls;  // the copy
  return calls;
}

int GlRenderer::samples() const {
  const Impl& r = *impl_;
  return r.way == Antialias::Auto        ? r.contextSamples
         : r.way == Antialias::OwnTarget ? r.frame.samples
                                         : 0;
}

Antialias GlRenderer::antialias() const { return impl_->way; }

void GlRenderer::readPixels(int width, int height, std::vector<unsigned char>& out) {
  Impl& r = *impl_;
  out.resize(static_cast<size_t>(width) * height * 4);
  if (r.way != Antialias::Auto || !r.readback.resolveWindow(width, height))
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace hh::render
