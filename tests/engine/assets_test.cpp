/*
 * Checks how JSON object files become live objects, and how one scene replaces another. Text is
 * parsed into a template that belongs to no world; instantiate then copies it under a single root,
 * or instantiateAll under as many roots as the file has, and a bad file ends in an AssetError
 * naming file and field. Two component types, registered before the first test runs, give the
 * loader fields to fill and limits to enforce. The scene test reads its results from the fixture's
 * shared journal and from what the world still holds after a frame.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/assets/loader.h"
#include "engine/core/layers.h"
#include "support/world_fixture.h"

namespace hh::test {
namespace {

using ::testing::HasSubstr;

// A file gives this as a number, so the range(0, 1) registered for the limb field has to change
// whenever a value is added here.
enum class Limb { Left = 0, Right = 1 };

struct Holder : Component {
  float speed = 1.5f;  // default stays unless a file sets it
  int count = 0;
  bool flag = false;
  Limb limb = Limb::Left;
  std::string label;
  Vec3 offset{};
  Color tint{};
  Ref<SceneObject> target;
  Ref<Holder> peer;
  std::vector<Ref<SceneObject>> others;
  bool createdWithFields = false;
  // Catches the state at the moment of creation, since checking the fields later could not show
  // the order. It tells something only for a component whose file sets count or label; with both
  // left out it stays false.
  void onCreate() override { createdWithFields = count != 0 || !label.empty(); }
};

// A component that cannot work without its camera, and whose numbers have ranges.
struct Needy : Component {
  // Registered as required, so leaving it out and setting it to null are both errors, with
  // different messages.
  Ref<SceneObject> camera;
  // The registered range applies to the three components separately, and an error gives the index:
  // [1, 100.001, 1] fails as size[1].
  Vec3 size{1, 1, 1};
  std::vector<int> steps;
};

class AssetsTest : public WorldTest {
 protected:
  // Runs once, before the first test of the suite. The registry is one shared instance, so the
  // types stay known to all the tests below, whichever world they load into.
  static void SetUpTestSuite() {
    ComponentRegistry::instance()
        .add<Holder>("Holder")
        .field("speed", &Holder::speed)
        .field("count", &Holder::count)
        .field("flag", &Holder::flag)
        .field("limb", &Holder::limb)
        .range(0, 1)
        .field("label", &Holder::label)
        .field("offset", &Holder::offset)
        .field("tint", &Holder::tint)
        .field("target", &Holder::target)
        .field("peer", &Holder::peer)
        .field("others", &Holder::others);
    // required() and range() act on the field named just before them, so their place in the chain
    // matters: range(1, 10) limits the elements of steps, not size.
    ComponentRegistry::instance()
        .add<Needy>("Needy")
        .field("camera", &Needy::camera)
        .required()
        .field("size", &Needy::size)
        .range(0.5, 100)
        .field("steps", &Needy::steps)
        .range(1, 10);
  }
};

// The root refers to "hold" before the file has described it, and to itself in others, so ids can
// be resolved only once the objects exist.
const char* kTemplate = R"({"objects": [
  {"id": "root", "name": "Level", "position": [0, 10, 0], "rotation": [0, 90, 0],
   "components": [{"type": "Holder", "count": 3, "label": "root", "limb": 1, "target": "hold",
                   "peer": "hold", "others": ["hold", "root"], "offset": [1, 2, 3],
                   "tint": [1, 0, 0]}],
   "children": [
     {"id": "hold", "name": "Hold", "tag": "InitBlock", "layer": "UI", "position": [0, 0, 1],
      "components": [{"type": "Holder", "label": "hold"}]},
     {"name": "Hidden", "active": false}
   ]}
]})";

TEST_F(AssetsTest, TemplateCopyResolvesReferencesWithinEachCopy) {
  auto t = assets::parseTemplate(kTemplate, "level.json");
  SceneObject& a = assets::instantiate(world, *t);
  SceneObject& b = assets::instantiate(world, *t);
  auto* ha = a.getComponent<Holder>();
  auto* hb = b.getComponent<Holder>();
  ASSERT_TRUE(ha && hb);
  EXPECT_EQ(ha->count, 3);
  EXPECT_EQ(ha->speed, 1.5f) << "fields a file leaves out keep their defaults";
  EXPECT_EQ(ha->limb, Limb::Right);
  EXPECT_EQ(ha->offset, (Vec3{1, 2, 3}));
  // The file gives three numbers for the tint; the alpha left out becomes 1.
  EXPECT_EQ(ha->tint, (Color{1, 0, 0, 1}));
  EXPECT_TRUE(ha->createdWithFields) << "onCreate runs after the fields are set";

  SceneObject* holdA = ha->target.get();
  ASSERT_NE(holdA, nullptr);
  EXPECT_EQ(holdA->transform().parent(), &a.transform());
  EXPECT_NE(holdA, hb->target.get()) << "each copy points into itself";
  // A component reference is written as an object's id too; the field's type decides which
  // component of that object it gets.
  EXPECT_EQ(ha->peer.get(), holdA->getComponent<Holder>());
  ASSERT_EQ(ha->others.size(), 2u);
  EXPECT_EQ(ha->others[1].get(), &a);

  EXPECT_EQ(holdA->tag(), "InitBlock");
  EXPECT_EQ(holdA->layer(), layers::kUI);
  // The copy stands at the template's own pose: local +z turned 90 degrees about y is +x.
  Vec3 p = holdA->transform().position();
  // The child's offset (0, 0, 1) turns into (1, 0, 0) and the root's (0, 10, 0) is added, giving
  // (1, 10, 0). The tolerance is for rounding in the rotation.
  EXPECT_NEAR(p.x, 1, 1e-5);
  EXPECT_NEAR(p.y, 10, 1e-5);
  // Children keep the file's order, so index 1 is the one named "Hidden".
  EXPECT_FALSE(a.transform().child(1)->object().activeSelf());
  EXPECT_EQ(world.findWithTag("InitBlock").size(), 2u);
}

TEST_F(AssetsTest, BadFilesFailWithTheFileAndTheFieldNamed) {
  struct Case {
    const char* name;
    const char* text;
    // A part of the expected text. Where it starts with a bracketed type, the object path before
    // it is left unchecked; an object without a name shows as 'Object'.
    const char* message;
  } cases[] = {
      {"malformed JSON", R"({"objects": [)", "not valid JSON"},
      {"no objects", R"({"things": []})", "objects: expected an array"},
      {"unknown type", R"({"objects": [{"components": [{"type": "Nope"}]}]})",
       "objects[0].components[0].type: unknown component type 'Nope'"},
      {"missing reference",
       R"({"objects": [{"components": [{"type": "Holder", "target": "ghost"}]}]})",
       "objects[0].components[0] (Holder on 'Object').target: no object with id 'ghost'"},
      {"wrong kind", R"({"objects": [{"components": [{"type": "Holder", "count": "three"}]}]})",
       "(Holder on 'Object').count: expected a number"},
      {"fraction for an int",
       R"({"objects": [{"components": [{"type": "Holder", "count": 2.5}]}]})",
       "(Holder on 'Object').count: expected a whole number"},
      {"short vector", R"({"objects": [{"position": [1, 2]}]})",
       "objects[0].position: expected an array of 3"},
      {"unknown field", R"({"objects": [{"components": [{"type": "Holder", "sped": 2}]}]})",
       "(Holder on 'Object').sped: unknown field"},
      {"unknown key", R"({"objects": [{"nmae": "x"}]})", "objects[0]: unknown key 'nmae'"},
      {"duplicate id", R"({"objects": [{"id": "a"}, {"id": "a"}]})",
       "objects[1].id: duplicate id 'a'"},
      {"unknown layer", R"({"objects": [{"layer": "Lava"}]})",
       "objects[0].layer: unknown layer 'Lava'"},
      {"reference to an object without the component",
       R"({"objects": [{"id": "a", "components": [{"type": "Holder", "peer": "b"}]}, {"id": "b"}]})",
       "(Holder on 'Object').peer: object 'Object' has no component"},
      {"a required reference left out",
       R"({"objects": [{"name": "Ctl", "components": [{"type": "Needy"}]}]})",
       "objects[0].components[0] (Needy on 'Ctl').camera: required, and missing"},
      {"a required reference set to null",
       R"({"objects": [{"name": "Ctl", "components": [{"type": "Needy", "camera": null}]}]})",
       "(Needy on 'Ctl').camera: required, and null"},
      {"a ranged vector just past its top",
       R"({"objects": [{"id": "c", "name": "Wall", "components": [{"type": "Needy", "camera": "c",
           "size": [1, 100.001, 1]}]}]})",
       "(Needy on 'Wall').size[1]: expected a number from 0.5 to 100, got 100.001"},
      {"a ranged vector just under its bottom",
       R"({"objects": [{"id": "c", "components": [{"type": "Needy", "camera": "c", "size": [0.499, 1, 1]}]}]})",
       "size[0]: expected a number from 0.5 to 100, got 0.499"},
      {"a ranged list element out of range",
       R"({"objects": [{"id": "c", "components": [{"type": "Needy", "camera": "c", "steps": [1, 11]}]}]})",
       "steps[1]: expected a number from 1 to 10, got 11"},
      {"a very large wall",
       R"({"objects": [{"id": "c", "components": [{"type": "Needy", "camera": "c",
           "size": [100000, 100000, 1]}]}]})",
       "size[0]: expected a number from 0.5 to 100, got 100000"},
      {"an enum past its last value",
       R"({"objects": [{"name": "Hand", "components": [{"type": "Holder", "limb": 2}]}]})",
       "(Holder on 'Hand').limb: expected a number from 0 to 1, got 2"},
      {"an enum below its first value",
       R"({"objects": [{"components": [{"type": "Holder", "limb": -1}]}]})",
       "limb: expected a number from 0 to 1, got -1"},
      {"a whole number past int",
       R"({"objects": [{"components": [{"type": "Holder", "count": 2147483648}]}]})",
       "(Holder on 'Object').count: expected a whole number from -2147483648 to 2147483647"},
      {"a float past float",
       R"({"objects": [{"components": [{"type": "Holder", "speed": 3.5e38}]}]})",
       "(Holder on 'Object').speed: number too large"},
      {"a number past double in a field",
       R"({"objects": [{"components": [{"type": "Holder", "count": 1e400}]}]})",
       "objects[0].components[0].count: the number 1e400 is too large"},
      {"a number past double in a position", R"({"objects": [{}, {"position": [0, 0, -1e400]}]})",
       "objects[1].position[2]: the number -1e400 is too large"},
      {"two roots for a template", R"({"objects": [{}, {}]})", "exactly one root"},
  };
  for (const auto& c : cases) {
    // Parsing and building share one try because a case may fail in either step.
    try {
      auto t = assets::parseTemplate(c.text, "bad.json");
      // Scene files may hold many roots; only the last case asks for a one-root template.
      if (std::string(c.name).starts_with("two roots"))
        assets::instantiate(world, *t);
      else
        assets::instantiateAll(world, *t);
      ADD_FAILURE() << c.name << ": loaded";
    } catch (const AssetError& e) {
      // Building is handed no file name, so the template has to carry the one given to the parser.
      EXPECT_THAT(e.what(), HasSubstr("bad.json")) << c.name;
      EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.name;
    }
    // Checked before any frame runs: a half-built component must not be found even for a moment.
    // The world is shared by the cases, so leftovers would also spoil the next one.
    EXPECT_TRUE(world.findAll<Holder>().empty())
        << c.name << ": nothing of a failed load stays live";
    // A frame of zero length lets the world finish removing objects without moving its clock; only
    // then must the object list be empty.
    world.frame(0);
    EXPECT_TRUE(world.objects().empty()) << c.name;
  }
}

TEST_F(AssetsTest, ALayerNameIsLookedUpInTheLoadingWorld) {
  // Parsing accepts the layer name unchecked, as no world is known yet. The same template then
  // loads in one world and fails in another.
  auto t = assets::parseTemplate(R"({"objects": [{"name": "Wet", "layer": "Water"}]})", "w.json");
  World named;
  // The layer must be named before the copy is made, because the lookup happens during
  // instantiateAll.
  named.layers().name({23, "Water"});
  assets::instantiateAll(named, *t);
  ASSERT_NE(named.findObject("Wet"), nullptr);
  EXPECT_EQ(named.findObject("Wet")->layer(), 23);
  EXPECT_THROW(assets::instantiateAll(world, *t), AssetError) << "this world has no such layer";
}

TEST_F(AssetsTest, ResourcePathsMapToJsonFilesUnderTheAssetRoot) {
  // The asset root is global, so it is put back below. The check between is an EXPECT, which
  // carries on after a mismatch; an ASSERT would return and leave later loads on the wrong root.
  std::string saved = assets::root();
  assets::setRoot("/game/assets");
  EXPECT_EQ(assets::resourceFile("LevelData/Lv003"), "/game/assets/LevelData/Lv003.json");
  assets::setRoot(saved);
  // A level the game asks for and cannot find is an error, not an empty level.
  const int before = assets::errorCount();
  try {
    assets::loadTemplate("LevelData/NoSuchLevel");
    ADD_FAILURE() << "loaded a file that is not there";
  } catch (const AssetError& e) {
    EXPECT_THAT(e.what(), HasSubstr(saved + "/LevelData/NoSuchLevel.json"));
  }
  // The failure is counted as well as thrown. Comparing with the earlier count keeps errors from
  // before this load out of it.
  EXPECT_EQ(assets::errorCount(), before + 1);
}

// Both ends of a range are allowed. For speed, 3.4e38 lies just under float's largest value, about
// 3.4028e38, while the 3.5e38 of the bad files lies over it.
TEST_F(AssetsTest, NumbersAtTheEdgesOfTheirRangesLoad) {
  auto t = assets::parseTemplate(R"({"objects": [{"id": "c", "name": "Edge", "components": [
      {"type": "Needy", "camera": "c", "size": [0.5, 100, 50], "steps": [1, 10]},
      {"type": "Holder", "limb": 0, "count": 2147483647, "speed": 3.4e38}]}]})",
                                 "edge.json");
  SceneObject& o = assets::instantiate(world, *t);
  const Needy* n = o.getComponent<Needy>();
  const Holder* h = o.getComponent<Holder>();
  ASSERT_TRUE(n && h);
  EXPECT_EQ(n->camera.get(), &o);
  EXPECT_EQ(n->size, (Vec3{0.5f, 100, 50}));
  EXPECT_EQ(n->steps, (std::vector<int>{1, 10}));
  EXPECT_EQ(h->limb, Limb::Left);
  EXPECT_EQ(h->count, 2147483647);
  EXPECT_FLOAT_EQ(h->speed, 3.4e38f);
}

TEST_F(AssetsTest, SceneLoadDestroysTheOldSceneButKeepsKeptObjects) {
  auto& j = journal;
  int builds = 0;
  world.scenes().setBuildList({"A", "B"});
  // The builder holds the test's locals by reference, so it may be called only while this test
  // body runs.
  world.scenes().builder = [&](World& w, const std::string& name) {
    ++builds;
    w.createObject(name + "-thing").addComponent<Recorder>(&j, name);
  };
  world.loadSceneNow("A");
  // Made after scene A is loaded, so without the keep mark it would go with A.
  SceneObject& kept = object("kept");
  kept.addComponent<Recorder>(&j, "kept");
  kept.keepAcrossLoads();
  frames(1);
  // Emptied after the new objects have had a frame, so the entries searched below come from the
  // scene change alone.
  j.clear();

  // Index 1 in the build list is "B".
  world.scenes().load(1);
  EXPECT_EQ(world.scenes().activeName(), "A") << "the load waits for the end of the frame";
  frames(1);
  EXPECT_EQ(world.scenes().activeName(), "B");
  EXPECT_EQ(world.scenes().activeIndex(), 1);
  EXPECT_NE(std::find(j.begin(), j.end(), "A:destroy"), j.end());
  EXPECT_EQ(std::find(j.begin(), j.end(), "kept:destroy"), j.end());
  EXPECT_NE(world.findObject("kept"), nullptr);
  EXPECT_NE(world.findObject("B-thing"), nullptr);
  EXPECT_EQ(world.findObject("A-thing"), nullptr);

  world.scenes().load("B");  // reloading the active scene builds it afresh
  frames(1);
  // A once and B twice.
  EXPECT_EQ(builds, 3);
  // The kept recorder and the new B-thing; a third would mean the reload left the old B-thing
  // alive.
  EXPECT_EQ(world.findAll<Recorder>().size(), 2u);

  // A name outside the build list and an index past its two entries are both refused: each logs
  // one error and leaves no load waiting. The total of 2 also shows that the loads above logged
  // none.
  world.scenes().load("Nowhere");
  world.scenes().load(7);
  EXPECT_FALSE(world.scenes().loadPending());
  EXPECT_EQ(log::errorCount(), 2);
}

}  // namespace
}  // namespace hh::test
