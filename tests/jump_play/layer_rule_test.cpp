/*
 * Checks that a LayerCollisionRule applies its layer pair when it is created, puts the former
 * setting back when its object goes, and logs an error for an unknown layer name. The collision
 * table is reached through free functions and not through the world, so the fixture resets it
 * after each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/layers.h"
#include "jump_fixture.h"
#include "jump_play/layer_rule.h"

namespace handhold::test {
namespace {

class LayerRuleTest : public JumpWorld {
 protected:
  // Without the reset, a pair changed here would carry over into later tests of the same process.
  ~LayerRuleTest() override { hh::physics::resetLayerCollisions(); }
  int body = hh::layers::nameToLayer("JumpBody");
  int rock = hh::layers::nameToLayer("JumpRock");
  int hand = hh::layers::nameToLayer("JumpHand");
};

TEST_F(LayerRuleTest, SetsItsPairForTheSceneAndPutsBackWhatWasThereWhenItGoes) {
  ASSERT_EQ(body, kBodyLayer);
  ASSERT_EQ(rock, kRockLayer);
  // The cases where before and rule agree matter too: with both false, a rule that simply switched
  // the pair back on would fail.
  for (bool before : {true, false}) {
    for (bool rule : {true, false}) {
      SCOPED_TRACE(testing::Message() << "before " << before << ", rule " << rule);
      // Must come before the rule is created, because this is the value it has to restore.
      hh::physics::setLayerCollision(body, rock, before);
      hh::SceneObject& o = world.createObject("Layers");
      // As the scene loader does: fields first, then creation.
      auto& r = o.attach(std::make_unique<LayerCollisionRule>());
      r.layerA = "JumpBody";
      r.layerB = "JumpRock";
      r.collide = rule;
      o.createComponent(r);
      EXPECT_EQ(hh::physics::layerCollision(body, rock), rule);
      EXPECT_EQ(hh::physics::layerCollision(rock, body), rule) << "both ways";
      EXPECT_TRUE(hh::physics::layerCollision(hand, rock)) << "other pairs untouched";
      o.destroy();
      // Gives the destroyed object a frame to go before the table is read.
      frame({}, false);
      EXPECT_EQ(hh::physics::layerCollision(body, rock), before);
    }
  }
}

TEST_F(LayerRuleTest, AnUnknownLayerNameIsAnErrorNamingItAndChangesNothing) {
  hh::SceneObject& o = world.createObject("Layers");
  auto& r = o.attach(std::make_unique<LayerCollisionRule>());
  // One good name and one bad: the rule must not act on the half it could resolve.
  r.layerA = "JumpBody";
  r.layerB = "NoSuchLayer";
  hh::log::clear();
  o.createComponent(r);
  ASSERT_EQ(hh::log::errorCount(), 1);
  EXPECT_NE(hh::log::lines().back().text.find("NoSuchLayer"), std::string::npos) << hh::log::lines().back().text;
  EXPECT_TRUE(hh::physics::layerCollision(body, rock)) << "nothing changed";
}

}  // namespace
}  // namespace handhold::test
