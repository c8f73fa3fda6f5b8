// One frame's drawing, built on the CPU from the world without touching GL: camera passes
// with mesh batches (one instanced draw per mesh and material), then the canvases' quads in
// screen pixels, batched by texture and material. The GL renderer only replays it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"

namespace hh {

class Mesh;
class SceneObject;
class Material;
class Texture;

namespace render {

class FontCache;

struct Instance {
  float model[16];  // column-major
  float normal[9];  // inverse transpose of the upper 3x3, column-major
};

struct MeshBatch {
  const Mesh* mesh = nullptr;
  const Material* material = nullptr;
  uint32_t firstInstance = 0, instanceCount = 0;
  bool transparent = false;
};

// The light's square depth map, in texels a side.
constexpr int kShadowMapSize = 2048;

struct CameraPass {
  Mat4 view, projection;
  Camera::Clear clear = Camera::Clear::SolidColor;
  Color background;
  uint32_t firstBatch = 0, batchCount = 0;
  // Set when the pass shows shadows: world to the light's clip space, fitted round what this
  // camera sees of the shadow casters, and the world size of one shadow-map texel.
  bool shadowed = false;
  Mat4 lightViewProj;
  float shadowTexel = 0;
};

struct UiVertex {
  float x, y;  // screen pixels, bottom-left origin
  float u, v;
  uint8_t r, g, b, a;
};

struct UiBatch {
  const Texture* texture = nullptr;    // nullptr: white
  const Material* material = nullptr;  // a circle mask, or nullptr for the plain UI shader
  uint32_t firstIndex = 0, indexCount = 0;
};

struct DrawList {
  int width = 0, height = 0;
  Vec3 lightDirection{0, 0, 1};  // the way the light travels, unit length
  Color lightColor{1, 1, 1, 1};
  Color ambient;
  float shadowStrength = 0;
  std::vector<CameraPass> passes;
  std::vector<MeshBatch> batches;
  // What casts shadows, one batch per mesh (no material), drawn into each shadowed pass's map.
  std::vector<MeshBatch> shadowBatches;
  std::vector<Instance> instances;
  std::vector<UiVertex> uiVertices;
  std::vector<uint32_t> uiIndices;
  std::vector<UiBatch> uiBatches;

  void clear();
  // The draws the list makes: one per mesh batch, one per shadow batch and shadowed pass, and
  // one per UI batch (clears aside).
  int drawCalls() const;
};

// Bodies of other worlds drawn in this world's camera passes (a ghost beside the player): each
// guest's mesh renderers under its root, all in the guest's material. The drawing world holds
// this as a system; its owner keeps the guests alive while they are listed.
class GuestBodies : public System {
 public:
  struct Guest {
    const World* world = nullptr;
    const SceneObject* root = nullptr;
    std::shared_ptr<const Material> material;
  };
  std::vector<Guest> guests;

  static GuestBodies& of(World& world);
};

// Fills the list for the world's current state and screen size: the cameras' passes, then the
// canvases through the painter the UI set. Text needs the font cache.
void buildDrawList(World& world, FontCache& fonts, DrawList& out);

// Adds the world's canvases to the list's UI part. The UI layer sets it, so the renderer draws
// canvases without knowing what a canvas is; without one, no UI is drawn.
using CanvasPainter = void (*)(World& world, FontCache& fonts, DrawList& out);
void setCanvasPainter(CanvasPainter painter);

}  // namespace render
}  // namespace hh
