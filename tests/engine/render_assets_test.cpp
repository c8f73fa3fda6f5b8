// Meshes, materials and textures, and their fields in scene files. In this file:
//   MeshTest           primitives face outward; hold and limb shapes; normals; bad triangles
//   TextureTest        pixels and the readable copy, lazy pixels, built-in shapes
//   MaterialFileTest   material files and their errors, PNG rows, scene files naming meshes
//                      and materials
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/assets/loader.h"
#include "engine/core/world.h"
#include "engine/render/image_shader.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"
#include "support/temp_dir.h"

namespace hh {
namespace {

TEST(MeshTest, PrimitivesFaceOutwardAndHaveUnitNormals) {
  struct Case {
    const char* name;
    std::shared_ptr<Mesh> mesh;
  };
  const Case cases[] = {
      {"box", Mesh::box({2, 1, 3})},         {"sphere", Mesh::sphere()},
      {"capsule", Mesh::capsule()},          {"rounded_box", Mesh::primitive("rounded_box")},
      {"pebble", Mesh::primitive("pebble")}, {"ledge", Mesh::primitive("ledge")},
      {"limb", Mesh::primitive("limb")}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Mesh& m = *k.mesh;
    ASSERT_FALSE(m.triangles().empty());
    ASSERT_EQ(m.normals().size(), m.vertices().size());
    for (size_t i = 0; i < m.triangles().size(); i += 3) {
      Vec3 a = m.vertices()[m.triangles()[i]], b = m.vertices()[m.triangles()[i + 1]],
           c = m.vertices()[m.triangles()[i + 2]];
      Vec3 n = cross(b - a, c - a);
      ASSERT_GT(n.length(), 0) << "degenerate triangle " << i / 3;
      // A convex shape centred on the origin: the face normal points away from the centre.
      ASSERT_GT(dot(n, (a + b + c) / 3), 0) << "triangle " << i / 3 << " faces inwards";
    }
    for (size_t i = 0; i < m.normals().size(); ++i) {
      EXPECT_NEAR(m.normals()[i].length(), 1, 1e-4);
      EXPECT_GT(dot(m.normals()[i], m.vertices()[i]), 0);
    }
  }
}

TEST(MeshTest, HoldShapesFillTheUnitCubeAsABoxDoes) {
  for (const char* name : {"rounded_box", "pebble", "ledge"}) {
    SCOPED_TRACE(name);
    auto m = Mesh::primitive(name);
    ASSERT_TRUE(m);
    Vec3 lo = m->boundsMin(), hi = m->boundsMax();
    for (float v : {lo.x, lo.y, lo.z}) EXPECT_GE(v, -0.5f - 1e-5f);
    for (float v : {hi.x, hi.y, hi.z}) EXPECT_LE(v, 0.5f + 1e-5f);
    // Big enough to read as the box it replaces: more than 0.8 across on every axis.
    EXPECT_GT(hi.x - lo.x, 0.8f);
    EXPECT_GT(hi.y - lo.y, 0.8f);
    EXPECT_GT(hi.z - lo.z, 0.8f);
  }
  // The ledge is thick at the top and thin at the bottom of its front (-z) face.
  auto ledge = Mesh::primitive("ledge");
  float frontTop = 0, frontBottom = 0;
  for (Vec3 v : ledge->vertices()) {
    if (v.y > 0.3f) frontTop = std::min(frontTop, v.z);
    if (v.y < -0.3f) frontBottom = std::min(frontBottom, v.z);
  }
  EXPECT_LT(frontTop, frontBottom - 0.1f);
}

// Two limbs meet at a joint: the limb mesh keeps its whole surface at its radius from the
// segment between its ends, so the ball round each end, the joint, is inside it. The plain
// capsule's caps end at its ends and leave a wedge open when the joint bends.
TEST(MeshTest, LimbCapsAreCentredOnItsEnds) {
  auto distanceToSpan = [](Vec3 p, float halfSpan) {
    float y = std::clamp(p.y, -halfSpan, halfSpan);
    return (p - Vec3{0, y, 0}).length();
  };
  auto limb = Mesh::primitive("limb");
  for (Vec3 v : limb->vertices()) ASSERT_NEAR(distanceToSpan(v, 1.0f), 0.5f, 1e-4f);
  EXPECT_NEAR(limb->boundsMax().y, 1.5f, 1e-5f);
  auto capsule = Mesh::primitive("capsule");
  EXPECT_NEAR(capsule->boundsMax().y, 1.0f, 1e-5f);  // same scale, ends at its ends
}

TEST(MeshTest, QuadFacesMinusZ) {
  auto q = Mesh::quad();
  for (Vec3 n : q->normals()) EXPECT_EQ(n, (Vec3{0, 0, -1}));
  const auto& t = q->triangles();
  const auto& v = q->vertices();
  EXPECT_LT(cross(v[t[1]] - v[t[0]], v[t[2]] - v[t[0]]).z, 0);
}

TEST(MeshTest, ComputesNormalsFromTriangles) {
  Mesh m;
  // A tent along x: two triangles face up and forwards (-z), two up and backwards.
  m.setVertices({{0, 0, 0}, {0, 1, 1}, {1, 1, 1}, {0, 0, 2}, {1, 0, 2}, {1, 0, 0}});
  m.setTriangles({0, 1, 2, 0, 2, 5, 1, 3, 4, 1, 4, 2});
  EXPECT_NEAR(m.normals()[0].y, std::sqrt(0.5f), 1e-5);
  EXPECT_NEAR(m.normals()[0].z, -std::sqrt(0.5f), 1e-5);
  // The ridge vertex: one triangle of the front face and two of the back, all of equal area.
  EXPECT_NEAR(m.normals()[1].y, 3 / std::sqrt(10.0f), 1e-5);
  EXPECT_NEAR(m.normals()[1].z, 1 / std::sqrt(10.0f), 1e-5);
  EXPECT_EQ(m.boundsMax(), (Vec3{1, 1, 2}));
}

TEST(MeshTest, RejectsBadTriangleLists) {
  Mesh m;
  m.setVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  EXPECT_THROW(m.setTriangles({0, 1}), std::invalid_argument);
  EXPECT_THROW(m.setTriangles({0, 1, 3}), std::invalid_argument);
  EXPECT_THROW(m.setTriangles({0, -1, 2}), std::invalid_argument);
  uint64_t before = m.version();
  m.setTriangles({0, 1, 2});
  EXPECT_GT(m.version(), before);
  // Shrinking the vertices drops the triangles that no longer fit.
  m.setVertices({{0, 0, 0}, {1, 0, 0}});
  EXPECT_TRUE(m.triangles().empty());
}

TEST(TextureTest, PixelsAndReadableCopy) {
  auto t = Texture::create(2, 1);
  EXPECT_EQ(t->getPixel(1, 0), (Color{1, 1, 1, 1}));
  t->setPixel(1, 0, {1, 0, 0, 0.5f});
  Color c = t->getPixel(1, 0);
  EXPECT_NEAR(c.a, 128 / 255.0f, 1e-6);
  EXPECT_EQ(c.g, 0);
  t->apply(true, true);
  EXPECT_FALSE(t->isReadable());
  EXPECT_THROW(t->getPixel(0, 0), std::logic_error);
  EXPECT_THROW(t->setPixel(0, 0, {}), std::logic_error);
  // The renderer still gets the pixels of the apply.
  ASSERT_EQ(t->uploadPixels().size(), 8u);
  EXPECT_EQ(t->uploadPixels()[4], 255);
  EXPECT_EQ(t->uploadPixels()[5], 0);
  t->destroy();
  EXPECT_TRUE(t->destroyed());
  EXPECT_TRUE(t->uploadPixels().empty());
  EXPECT_THROW(Texture::create(0, 1), std::invalid_argument);
}

// Pixels made on first use: not at creation, once on the first read or upload, never after a
// setPixels that replaced them.
TEST(TextureTest, LazyPixelsAreMadeOnceOnFirstUse) {
  int fills = 0;
  auto fill = [&](std::vector<uint8_t>& px) {
    ++fills;
    px[3] = 0;  // the first pixel transparent, the rest white
  };
  auto read = Texture::createLazy(2, 1, fill);
  EXPECT_EQ(fills, 0);
  EXPECT_EQ(read->version(), 1u) << "applied: the renderer uploads it";
  EXPECT_EQ(read->getPixel(0, 0).a, 0);
  EXPECT_EQ(read->getPixel(1, 0).a, 1);
  ASSERT_EQ(read->uploadPixels().size(), 8u);
  EXPECT_EQ(fills, 1);

  auto uploaded = Texture::createLazy(2, 1, fill);
  EXPECT_EQ(uploaded->uploadPixels()[3], 0);
  EXPECT_EQ(fills, 2);

  auto replaced = Texture::createLazy(2, 1, fill);
  replaced->setPixels(std::vector<uint8_t>(8, 7));
  EXPECT_EQ(replaced->getPixel(0, 0).a, 7 / 255.0f);
  EXPECT_EQ(fills, 2);
}

TEST(TextureTest, BuiltInShapesAreCachedAndShaped) {
  auto circle = Texture::load("circle");
  EXPECT_EQ(circle, Texture::load("circle"));
  EXPECT_EQ(circle->getPixel(64, 64).a, 1);
  EXPECT_EQ(circle->getPixel(0, 0).a, 0);
  auto arrow = Texture::load("arrow");
  // Points up: wide near the top, narrow shaft at the bottom.
  EXPECT_EQ(arrow->getPixel(30, 90).a, 1);
  EXPECT_EQ(arrow->getPixel(30, 20).a, 0);
  EXPECT_EQ(arrow->getPixel(64, 20).a, 1);
  EXPECT_THROW(Texture::load("no-such-texture"), AssetError);
}

class MaterialFileTest : public ::testing::Test {
 protected:
  MaterialFileTest() {
    dir = temp_.path();
    std::filesystem::create_directories(dir / "materials");
    saved = assets::root();
    assets::setRoot(dir.string());
    Material::clearCache();
    registerRenderComponents();
  }
  ~MaterialFileTest() override {
    assets::setRoot(saved);
    Material::clearCache();
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / "materials" / (name + ".json")) << text;
  }
  handhold::test::TempDir temp_{"material"};
  std::filesystem::path dir;
  std::string saved;
};

TEST_F(MaterialFileTest, LoadsShaderColourAndNamedProperties) {
  registerImageShader("test_spot", {});
  write("mask", R"({"shader": "test_spot", "color": [0, 0, 0, 0.7],
                    "vectors": {"_CircleCenter": [100, 200]}, "floats": {"_Radius": 90}})");
  auto m = Material::load("mask");
  EXPECT_EQ(m->shader, Material::Shader::Image);
  EXPECT_EQ(m->imageShader, "test_spot");
  EXPECT_TRUE(m->transparent());
  EXPECT_FLOAT_EQ(m->color.a, 0.7f);
  EXPECT_EQ(m->getVector("_CircleCenter"), (Vec4{100, 200, 0, 0}));
  EXPECT_EQ(m->getFloat("_Radius"), 90);
  EXPECT_EQ(m->getVector("_Other"), Vec4{});
  // One shared material per name; a clone is independent.
  EXPECT_EQ(Material::load("mask"), m);
  auto copy = m->clone();
  copy->setVector("_CircleCenter", {1, 2, 3, 4});
  EXPECT_EQ(m->getVector("_CircleCenter"), (Vec4{100, 200, 0, 0}));
}

TEST_F(MaterialFileTest, LoadsShadowFlagsReliefAndGradient) {
  write("wall", R"({"relief": 1, "reliefScale": 0.01, "castShadows": false})");
  write("sky", R"({"shader": "unlit", "color": [1, 1, 1], "colorTop": [0, 0, 1],
                   "receiveShadows": false, "relief": 0})");
  auto wall = Material::load("wall"), sky = Material::load("sky");
  EXPECT_EQ(wall->relief, 1);
  EXPECT_FLOAT_EQ(wall->reliefScale, 0.01f);
  EXPECT_FALSE(wall->castShadows);
  EXPECT_TRUE(wall->receiveShadows);
  EXPECT_FALSE(wall->colorTop);
  EXPECT_TRUE(sky->castShadows);
  EXPECT_FALSE(sky->receiveShadows);
  ASSERT_TRUE(sky->colorTop);
  EXPECT_EQ(*sky->colorTop, (Color{0, 0, 1, 1}));
}

TEST_F(MaterialFileTest, BadFilesNameTheFileAndTheKey) {
  registerImageShader("test_spot", {});
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {R"({"shader": "glass"})", "shader"},  // no image shader of that name
      {R"({"shader": "test_spot "})", "shader"},
      {R"({"colour": [1, 1, 1]})", "colour: unknown key"},
      {R"({"color": [1, "x", 1]})", "color"},
      {R"({"vectors": {"_A": [1, 2, 3, 4, 5]}})", "vectors._A"},
      {R"({"shader": )", "not valid JSON"},
      {R"({"castShadows": "yes"})", "castShadows"},
      {R"({"receiveShadows": 1})", "receiveShadows"},
      {R"({"relief": 1.01})", "relief"},
      {R"({"relief": -0.01})", "relief"},
      {R"({"reliefScale": 0})", "reliefScale"},
      {R"({"colorTop": [1, 1]})", "colorTop"},
  };
  int i = 0;
  for (const Case& k : cases) {
    std::string name = "bad" + std::to_string(i++);
    write(name, k.text);
    try {
      Material::load(name);
      ADD_FAILURE() << k.text << " loaded";
    } catch (const AssetError& e) {
      EXPECT_NE(std::string(e.what()).find(name + ".json"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(k.expected), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(Material::load("missing"), AssetError);
}

TEST_F(MaterialFileTest, PngTexturesLoadWithTheBottomRowFirst) {
  std::filesystem::create_directories(dir / "textures");
  // A 1 x 2 file: red on top, blue below (PNG rows run top first).
  const unsigned char px[8] = {255, 0, 0, 255, 0, 0, 255, 255};
  ASSERT_TRUE(stbi_write_png((dir / "textures" / "two.png").c_str(), 1, 2, 4, px, 4));
  auto t = Texture::load("two");
  ASSERT_EQ(t->height(), 2);
  EXPECT_EQ(t->getPixel(0, 0), (Color{0, 0, 1, 1}));
  EXPECT_EQ(t->getPixel(0, 1), (Color{1, 0, 0, 1}));
  EXPECT_EQ(t->version(), 1u);  // applied, ready for the GPU
}

TEST_F(MaterialFileTest, SceneFilesNameMeshesAndMaterials) {
  write("rock", R"({"shader": "lit", "color": [0.5, 0.4, 0.3]})");
  World world;
  auto t = assets::parseTemplate(R"({"objects": [{"name": "Hold", "components": [
      {"type": "MeshRenderer", "mesh": "sphere", "material": "rock"}]}]})",
                                 "hold.json");
  assets::instantiateAll(world, *t);
  auto* r = world.findFirst<MeshRenderer>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->mesh, Mesh::primitive("sphere"));
  EXPECT_EQ(r->material(), Material::load("rock"));
  auto bad = assets::parseTemplate(R"({"objects": [{"name": "X", "components": [
      {"type": "MeshRenderer", "mesh": "torus"}]}]})",
                                   "bad.json");
  try {
    assets::instantiateAll(world, *bad);
    ADD_FAILURE() << "unknown mesh accepted";
  } catch (const AssetError& e) {
    EXPECT_NE(std::string(e.what()).find("torus"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace hh
