// The world as a list of draw calls, no GL. In this file:
//   Item, makeItem               a mesh renderer's mesh, material and transform
//   fitShadow, shadow batches    the light's box round what can cast onto the view
//   buildPasses                  each active camera's pass: shadows, then instanced batches
//   buildDrawList                the cameras' passes, then the canvases through their painter
#include "engine/render/draw_list.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/render/font.h"
#include "engine/render/mesh_renderer.h"

namespace hh::render {

void DrawList::clear() {
  passes.clear(), batches.clear(), shadowBatches.clear(), instances.clear();
  uiVertices.clear(), uiIndices.clear(), uiBatches.clear();
}

int DrawList::drawCalls() const {
  auto shadowed =
      std::count_if(passes.begin(), passes.end(), [](const CameraPass& p) { return p.shadowed; });
  return static_cast<int>(batches.size() + uiBatches.size() + shadowBatches.size() * shadowed);
}

namespace {

// Process-wide, as the component registry is: the UI layer sets it once, for every world.
CanvasPainter gCanvasPainter = nullptr;

const Material& defaultMaterial() {
  static Material m(Material::Shader::Lit, {0.8f, 0.8f, 0.8f, 1});
  return m;
}

Instance makeInstance(const Mat4& m) {
  Instance in;
  std::copy(m.m, m.m + 16, in.model);
  // Inverse transpose of the 3x3 by cofactors; the scale cancels in the shader's normalize.
  auto at = [&](int r, int c) { return m.m[c * 4 + r]; };
  float a = at(0, 0), b = at(0, 1), c = at(0, 2), d = at(1, 0), e = at(1, 1), f = at(1, 2),
        g = at(2, 0), h = at(2, 1), i = at(2, 2);
  float cof[9] = {e * i - f * h,    -(d * i - f * g), d * h - e * g,
                  -(b * i - c * h), a * i - c * g,    -(a * h - b * g),
                  b * f - c * e,    -(a * f - c * d), a * e - b * d};
  // cof[r*3+c] is the cofactor of (r, c); the inverse transpose is cofactors / det, column-major.
  for (int col = 0; col < 3; ++col)
    for (int row = 0; row < 3; ++row) in.normal[col * 3 + row] = cof[row * 3 + col];
  return in;
}

struct Item {
  const Mesh* mesh;
  const Material* material;
  Mat4 model;
  float depth;
  bool transparent, casts, receives;
  Vec3 lo, hi;  // world bounds
};

struct Box3 {
  Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  void add(Vec3 p) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  bool empty() const { return lo.x > hi.x; }
};

template <class F>
void forCorners(Vec3 lo, Vec3 hi, F f) {
  for (int k = 0; k < 8; ++k)
    f(Vec3{k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z});
}

Item makeItem(const MeshRenderer& r, const Material& mat) {
  Item it{r.mesh.get(), &mat, r.transform().localToWorld(), 0, mat.transparent(), false, false,
          {},           {}};
  it.casts = !it.transparent && mat.castShadows;
  it.receives = !it.transparent && mat.receiveShadows && mat.shader == Material::Shader::Lit;
  Box3 b;
  forCorners(it.mesh->boundsMin(), it.mesh->boundsMax(),
             [&](Vec3 c) { b.add(it.model.transformPoint(c)); });
  it.lo = b.lo, it.hi = b.hi;
  return it;
}

// x and y across the light's beam, z along it.
struct LightSpace {
  Vec3 right, up, along;
  explicit LightSpace(Vec3 dir) : along(dir) {
    Vec3 ref = std::fabs(dir.y) > 0.99f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    right = cross(ref, dir).normalized();
    up = cross(dir, right);
  }
  Vec3 of(Vec3 p) const { return {dot(p, right), dot(p, up), dot(p, along)}; }
};

// Fits the light's box round the casters that can shade what the camera sees: across the
// beam, the part of the casters' extent inside the camera's view out to the farthest
// receiver; along it, from the nearest caster to the farthest receiver. False when no shadow
// can show.
bool fitShadow(const Camera& cam, const std::vector<Item>& items, Vec3 lightDir, CameraPass& pass) {
  LightSpace light(lightDir);
  Vec3 eye = cam.transform().position();
  Quat rot = cam.transform().rotation();
  Vec3 fwd = rot * Vec3{0, 0, 1};
  Box3 casters, receivers;
  float farthest = 0;
  for (const Item& it : items) {
    if (it.casts) forCorners(it.lo, it.hi, [&](Vec3 c) { casters.add(light.of(c)); });
    if (it.receives)
      forCorners(it.lo, it.hi, [&](Vec3 c) {
        receivers.add(light.of(c));
        farthest = std::max(farthest, dot(c - eye, fwd));
      });
  }
  if (casters.empty() || receivers.empty() || farthest <= cam.nearClip) return false;
  Box3 view;
  float t = std::tan(cam.fieldOfView * kDegToRad * 0.5f), a = cam.aspect();
  for (float d : {cam.nearClip, std::min(farthest, cam.farClip)})
    for (float sx : {-1.0f, 1.0f})
      for (float sy : {-1.0f, 1.0f})
        view.add(light.of(eye + rot * Vec3{sx * d * t * a, sy * d * t, d}));
  float x0 = std::max(view.lo.x, casters.lo.x), x1 = std::min(view.hi.x, casters.hi.x);
  float y0 = std::max(view.lo.y, casters.lo.y), y1 = std::min(view.hi.y, casters.hi.y);
  if (x0 >= x1 || y0 >= y1) return false;
  // Whole-unit sizes and edges on texel steps, so the map's texels stay put on the world as
  // the camera glides and the shadow edges do not crawl.
  float w = std::ceil(x1 - x0 + 0.5f), h = std::ceil(y1 - y0 + 0.5f);
  float tx = w / kShadowMapSize, ty = h / kShadowMapSize;
  x0 = std::floor((x0 - 0.25f) / tx) * tx, y0 = std::floor((y0 - 0.25f) / ty) * ty;
  float z0 = casters.lo.z - 0.5f, z1 = std::max(receivers.hi.z, casters.hi.z) + 0.5f;
  float d = z1 - z0;
  Mat4& m = pass.lightViewProj;
  m = Mat4{};
  const Vec3 rows[3] = {light.right * (2 / w), light.up * (2 / h), light.along * (2 / d)};
  const float offsets[3] = {-2 * x0 / w - 1, -2 * y0 / h - 1, -2 * z0 / d - 1};
  for (int r = 0; r < 3; ++r) {
    m.m[0 * 4 + r] = rows[r].x, m.m[1 * 4 + r] = rows[r].y, m.m[2 * 4 + r] = rows[r].z;
    m.m[3 * 4 + r] = offsets[r];
  }
  pass.shadowed = true;
  pass.shadowTexel = std::max(tx, ty);
  return true;
}

// One instanced batch per mesh of everything that casts, for the shadow maps.
void buildShadowBatches(const std::vector<Item>& items, DrawList& out) {
  std::vector<const Item*> casters;
  for (const Item& it : items)
    if (it.casts) casters.push_back(&it);
  std::sort(casters.begin(), casters.end(),
            [](const Item* a, const Item* b) { return a->mesh < b->mesh; });
  for (const Item* it : casters) {
    if (out.shadowBatches.empty() || out.shadowBatches.back().mesh != it->mesh)
      out.shadowBatches.push_back(
          {it->mesh, nullptr, static_cast<uint32_t>(out.instances.size()), 0, false});
    out.instances.push_back(makeInstance(it->model));
    ++out.shadowBatches.back().instanceCount;
  }
}

bool under(const Transform& t, const Transform& root) {
  for (const Transform* at = &t; at; at = at->parent())
    if (at == &root) return true;
  return false;
}

// A guest's bodies go into the same items as the world's own, in the guest's material: they
// sort, batch and depth-test with everything else, and being see-through they cast no shadow.
void addGuests(const World& world, std::vector<Item>& items) {
  const GuestBodies* guests = world.system<GuestBodies>();
  if (!guests) return;
  for (const GuestBodies::Guest& g : guests->guests)
    for (MeshRenderer* r : g.world->findAll<MeshRenderer>()) {
      if (!r->mesh || r->mesh->triangles().empty() || !under(r->transform(), g.root->transform()))
        continue;
      items.push_back(makeItem(*r, *g.material));
    }
}

void buildPasses(World& world, bool shadows, DrawList& out) {
  std::vector<Item> items;
  for (MeshRenderer* r : world.findAll<MeshRenderer>()) {
    if (!r->mesh || r->mesh->triangles().empty()) continue;
    const Material* mat = r->material() ? r->material().get() : &defaultMaterial();
    items.push_back(makeItem(*r, *mat));
  }
  addGuests(world, items);
  bool anyShadowed = false;
  for (Camera* cam : Camera::allActive(world)) {
    CameraPass pass;
    pass.view = cam->viewMatrix();
    pass.projection = cam->projectionMatrix();
    pass.clear = cam->clearFlags;
    pass.background = cam->backgroundColor;
    pass.firstBatch = static_cast<uint32_t>(out.batches.size());
    if (shadows) anyShadowed |= fitShadow(*cam, items, out.lightDirection, pass);
    Vec3 eye = cam->transform().position(), fwd = cam->transform().rotation() * Vec3{0, 0, 1};
    for (Item& it : items)
      it.depth = dot(Vec3{it.model.m[12], it.model.m[13], it.model.m[14]} - eye, fwd);
    // Opaque grouped by material and mesh; transparent after, far to near.
    std::vector<const Item*> order;
    order.reserve(items.size());
    for (const Item& it : items) order.push_back(&it);
    std::sort(order.begin(), order.end(), [](const Item* a, const Item* b) {
      if (a->transparent != b->transparent) return !a->transparent;
      if (a->transparent) return a->depth > b->depth;
      if (a->material != b->material) return a->material < b->material;
      return a->mesh < b->mesh;
    });
    for (const Item* it : order) {
      if (it->depth < cam->nearClip * 0.5f - 50.0f) continue;  // well behind the camera
      MeshBatch* last = out.batches.size() > pass.firstBatch ? &out.batches.back() : nullptr;
      if (!last || last->mesh != it->mesh || last->material != it->material) {
        out.batches.push_back({it->mesh, it->material, static_cast<uint32_t>(out.instances.size()),
                               0, it->transparent});
        last = &out.batches.back();
      }
      out.instances.push_back(makeInstance(it->model));
      ++last->instanceCount;
    }
    pass.batchCount = static_cast<uint32_t>(out.batches.size()) - pass.firstBatch;
    out.passes.push_back(pass);
  }
  if (anyShadowed) buildShadowBatches(items, out);
}

}  // namespace

void buildDrawList(World& world, FontCache& fonts, DrawList& out) {
  out.clear();
  out.width = world.screen().width;
  out.height = world.screen().height;
  const RenderSettings& rs = RenderSettings::of(world);
  out.ambient = rs.ambient;
  Light* light = world.findFirst<Light>();
  out.shadowStrength = light && light->shadows ? std::clamp(light->shadowStrength, 0.0f, 1.0f) : 0;
  if (light) {
    out.lightDirection = (light->transform().rotation() * Vec3{0, 0, 1}).normalized();
    out.lightColor = {light->color.r * light->intensity, light->color.g * light->intensity,
                      light->color.b * light->intensity, 1};
  } else {
    out.lightDirection = rs.defaultLightDirection.normalized();
    out.lightColor = {1, 1, 1, 1};
  }
  buildPasses(world, out.shadowStrength > 0, out);
  if (gCanvasPainter) gCanvasPainter(world, fonts, out);
  std::erase_if(out.uiBatches, [](const UiBatch& b) { return b.indexCount == 0; });
}

GuestBodies& GuestBodies::of(World& world) {
  if (GuestBodies* g = world.system<GuestBodies>()) return *g;
  return world.addSystem(std::make_unique<GuestBodies>());
}

void setCanvasPainter(CanvasPainter painter) {
  gCanvasPainter = painter;
}

}  // namespace hh::render
