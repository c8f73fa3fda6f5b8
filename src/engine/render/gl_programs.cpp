// The renderer's shaders and programs.
//
//   kMeshVs, kMeshFs   lit and unlit meshes, instanced, with the relief and the shadow lookup
//   kDepthVs, kDepthFs the light's depth map
//   kUiVs, kUiFs       canvases (image shaders bring their own fragment stage)
//   kCopyVs, kCopyFs   the frame copied into the window, smoothed across edges when asked
//   kResolveVs, kResolveFs  a multisampled texture averaged into the window (ES 3.1)
//   buildProgram       compile and link, the inputs at their slots (kMeshInputs, kUiInputs),
//                      with the driver's log on failure
//   Uniforms           set a uniform only when its value changed
#include "engine/render/gl_programs.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace hh::render::gl {

// Each instance's model matrix comes in as four columns and its normal matrix as three, in the
// column-major order of Instance. The normal matrix holds bare cofactors, so its result has no
// useful length until it is normalised. vShadow turns the light's clip range -1..1 into 0..1 map
// coordinates without dividing by w, so uLightViewProj must leave w at 1, as an orthographic light
// does.
const char* const kMeshVs = R"(#version 300 es
in vec3 aPos;
in vec3 aNormal;
in vec2 aUv;
in vec4 aModel0;
in vec4 aModel1;
in vec4 aModel2;
in vec4 aModel3;
in vec3 aNormal0;
in vec3 aNormal1;
in vec3 aNormal2;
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

// A point outside 0..1 on any axis of vShadow counts as fully lit, so nothing beyond the light's
// box is darkened. Inside it, with strength 0.9 and 3 of the 9 compares passing, lightReaching
// gives 1 - 0.9 * (1 - 3/9) = 0.4. That factor scales the direct light alone, so full shadow keeps
// the ambient. uShadowTexel steps map coordinates here, whereas CameraPass::shadowTexel is a world
// length. The shadow sampler's precision must be declared, since GLSL ES gives it no default.
const char* const kMeshFs = R"(#version 300 es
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

// The position must go through the same model and light matrices as in kMeshVs, or the stored
// depths would not match the ones looked up. The offset along the normal belongs to the lookup
// alone, so no normals are read here.
const char* const kDepthVs = R"(#version 300 es
in vec3 aPos;
in vec4 aModel0;
in vec4 aModel1;
in vec4 aModel2;
in vec4 aModel3;
uniform mat4 uLightViewProj;
void main() {
  gl_Position = uLightViewProj * mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPos, 1.0);
}
)";

// Depth comes from gl_Position without any fragment output, but an ES 3.0 program does not link
// without a fragment stage.
const char* const kDepthFs = R"(#version 300 es
precision mediump float;
void main() {}
)";

// Pixels from the bottom-left become clip coordinates: on a screen 800 wide, x = 200 gives 200 /
// 800 * 2 - 1 = -0.5. Every vertex has z 0, so overlapping quads are layered by draw order, not by
// depth. A fragment stage paired with this one must declare vUv and vColor with the same names and
// types.
const char* const kUiVs = R"(#version 300 es
in vec2 aPos;
in vec2 aUv;
in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// One multiplication serves images and text: a glyph atlas is white with coverage in alpha, so
// text takes the vertex colour and the glyph's shape.
const char* const kUiFs = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTex, vUv); }
)";

// One triangle over the whole screen, no vertex data.
const char* const kCopyVs = R"(#version 300 es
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
const char* const kCopyFs = R"(#version 300 es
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

// A multisampled frame averaged into the window, sample by sample, as a resolving blit does:
// ES 3.1, for contexts that sample multisampled textures. One triangle over the screen.
const char* const kResolveVs = R"(#version 310 es
void main() {
  vec2 p = vec2(float((gl_VertexID & 1) << 2), float((gl_VertexID & 2) << 1));
  gl_Position = vec4(p - 1.0, 0.0, 1.0);
}
)";

// Texels are fetched at the window's own pixel coordinates with no scaling, so frame and window
// must match in size and origin. uSamples must be the texture's sample count and above zero, as it
// is also the divisor.
const char* const kResolveFs = R"(#version 310 es
precision highp float;
uniform highp sampler2DMS uFrame;
uniform int uSamples;
out vec4 fragColor;
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  vec3 sum = vec3(0.0);
  for (int i = 0; i < uSamples; ++i) sum += texelFetch(uFrame, p, i).rgb;
  fragColor = vec4(sum / float(uSamples), 1.0);
}
)";

// Compiles and links one program; throws with the driver's log, naming the stage that failed.
GLuint buildProgram(const char* vertex, const char* fragment, std::span<const VertexInput> inputs) {
  GLuint program = glCreateProgram();
  // Zeroed, so the message stays a valid string even when the driver writes no log; a longer log
  // is cut to fit.
  char log[1024] = {};
  for (auto [type, source] :
       {std::pair{GL_VERTEX_SHADER, vertex}, {GL_FRAGMENT_SHADER, fragment}}) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    // Attached even when it failed to compile: the delete below then only marks the shader, and
    // deleting the program frees it on the error paths too.
    glAttachShader(program, shader);
    glDeleteShader(shader);  // goes with the program
    if (!ok) {
      glDeleteProgram(program);
      throw std::runtime_error(std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                               " shader does not compile: " + log);
    }
  }
  // Slots take effect at the next link, so they must be bound before it. Binding a name the shader
  // lacks is no error, so a list naming aNormal also suits kDepthVs.
  for (const VertexInput& in : inputs) glBindAttribLocation(program, in.slot, in.name);
  glLinkProgram(program);
  // Stages that compile alone can still disagree, for instance on the type of a shared varying,
  // and that shows only at the link.
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    // The log belongs to the program, so it is read before the program is deleted.
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    glDeleteProgram(program);
    throw std::runtime_error(std::string("shaders do not link: ") + log);
  }
  // The caller owns the program and must delete it.
  return program;
}

// Records the value as well as comparing it, so a true result must be followed by the GL call.
// glUniform writes to the program in use: with another one bound, the record would claim a value
// this program never received.
bool Uniforms::changed(GLint at, const float* v, int n) {
  // GL gives -1 for a uniform the linked program does not use; there is nothing to set or
  // remember.
  if (at < 0) return false;
  auto it =
      std::find_if(values_.begin(), values_.end(), [&](const auto& e) { return e.first == at; });
  // A first value is sent whatever it is, even a zero that GL already holds.
  if (it == values_.end()) {
    values_.emplace_back(at, std::vector<float>(v, v + n));
    return true;
  }
  // The size is checked first because std::equal reads n floats from the stored vector. Setting
  // (1, 0, 0) twice sends it once; (1, 0, 1) after that is sent again, whole.
  if (it->second.size() == static_cast<size_t>(n) && std::equal(v, v + n, it->second.begin()))
    return false;
  it->second.assign(v, v + n);
  return true;
}

void Uniforms::set1i(GLint at, int v) {
  // The record holds floats, which are exact for integers up to 16777216 in size; GL itself gets
  // the integer, as samplers require.
  const float f = static_cast<float>(v);
  if (changed(at, &f, 1)) glUniform1i(at, v);
}
void Uniforms::set1f(GLint at, float v) {
  if (changed(at, &v, 1)) glUniform1f(at, v);
}
void Uniforms::set2f(GLint at, float x, float y) {
  const float v[2] = {x, y};
  if (changed(at, v, 2)) glUniform2f(at, x, y);
}
void Uniforms::set3f(GLint at, float x, float y, float z) {
  const float v[3] = {x, y, z};
  if (changed(at, v, 3)) glUniform3f(at, x, y, z);
}
void Uniforms::set4f(GLint at, float x, float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  if (changed(at, v, 4)) glUniform4f(at, x, y, z, w);
}
// m must point to 16 floats in column-major order, hence GL_FALSE for no transpose. They are
// copied into the record, so the caller's matrix need not outlive the call.
void Uniforms::setMatrix(GLint at, const float* m) {
  if (changed(at, m, 16)) glUniformMatrix4fv(at, 1, GL_FALSE, m);
}

}  // namespace hh::render::gl
