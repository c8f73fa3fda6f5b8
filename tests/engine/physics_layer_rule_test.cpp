#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/layers.h"
#include "engine/physics/layer_rule.h"
#include "engine/platform/log.h"
#include "support/physics_fixture.h"

namespace hh::test {
namespace {

constexpr int kA = 20, kB = 21, kC = 22;

class LayerRuleTest : public PhysicsTest {
 protected:
  LayerRuleTest() {
    layers::setLayerName(kA, "RuleA");
    layers::setLayerName(kB, "RuleB");
    layers::setLayerName(kC, "RuleC");
  }
  // As the scene loader does: fields first, then creation.
  LayerCollisionRule& rule(const std::string& a, const std::string& b, bool collide) {
    SceneObject& o = object("Layers");
    auto& r = o.attach(std::make_unique<LayerCollisionRule>());
    r.layerA = a;
    r.layerB = b;
    r.collide = collide;
    o.createComponent(r);
    return r;
  }
};

TEST_F(LayerRuleTest, SetsItsPairForTheSceneAndPutsBackWhatWasThereWhenItGoes) {
  for (bool before : {true, false}) {
    for (bool collide : {true, false}) {
      SCOPED_TRACE(testing::Message() << "before " << before << ", rule " << collide);
      physics::setLayerCollision(kA, kB, before);
      LayerCollisionRule& r = rule("RuleA", "RuleB", collide);
      EXPECT_EQ(physics::layerCollision(kA, kB), collide);
      EXPECT_EQ(physics::layerCollision(kB, kA), collide) << "both ways";
      EXPECT_TRUE(physics::layerCollision(kC, kB)) << "other pairs untouched";
      r.object().destroy();
      frames(1);
      EXPECT_EQ(physics::layerCollision(kA, kB), before);
    }
  }
}

TEST_F(LayerRuleTest, AnUnknownLayerNameIsAnErrorNamingItAndChangesNothing) {
  log::clear();
  LayerCollisionRule& r = rule("RuleA", "NoSuchLayer", false);
  ASSERT_EQ(log::errorCount(), 1);
  EXPECT_NE(log::lines().back().text.find("NoSuchLayer"), std::string::npos) << log::lines().back().text;
  EXPECT_TRUE(physics::layerCollision(kA, kB)) << "nothing changed";
  r.object().destroy();
  frames(1);
  EXPECT_TRUE(physics::layerCollision(kA, kB));
}

}  // namespace
}  // namespace hh::test
