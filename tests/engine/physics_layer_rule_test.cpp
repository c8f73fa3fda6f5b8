/*
 * Creates layer collision rules by layer name in a test world, then reads the pair matrix back
 * from the physics world or watches whether a ball lands on a floor. The fixture names three
 * layers and lists two scenes. Rules go in through one helper, which takes the world as an
 * argument so that a second world or a scene builder can use it too. Scene loads are followed by
 * frames before anything is checked.
 */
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

// As the scene loader does: fields first, then creation.
LayerCollisionRule& addRule(World& w, const std::string& a, const std::string& b, bool collide) {
  SceneObject& o = w.createObject("Layers");
  auto& r = o.attach(std::make_unique<LayerCollisionRule>());
  r.layerA = a;
  r.layerB = b;
  r.collide = collide;
  // Tests read the matrix straight after this call, with no frame between, so the rule has to take
  // effect here, with its names and flag already set.
  o.createComponent(r);
  return r;
}

class LayerRuleTest : public PhysicsTest {
 protected:
  LayerRuleTest() {
    world.layers().name({kA, "RuleA"});
    world.layers().name({kB, "RuleB"});
    world.layers().name({kC, "RuleC"});
    world.scenes().setBuildList({"First", "Next"});
  }
  LayerCollisionRule& rule(const std::string& a, const std::string& b, bool collide) {
    return addRule(world, a, b, collide);
  }
};

TEST_F(LayerRuleTest, SetsItsPairBothWaysWhateverWasThere) {
  for (bool before : {true, false}) {
    for (bool collide : {true, false}) {
      SCOPED_TRACE(testing::Message() << "before " << before << ", rule " << collide);
      // All four passes share one world, so this overwrites what the previous pass's rule left for
      // the pair.
      physics->setLayerCollision(kA, kB, before);
      rule("RuleA", "RuleB", collide);
      EXPECT_EQ(physics->layerCollision(kA, kB), collide);
      EXPECT_EQ(physics->layerCollision(kB, kA), collide) << "both ways";
      EXPECT_TRUE(physics->layerCollision(kC, kB)) << "other pairs untouched";
      EXPECT_EQ((physics->collisionMask(kA) >> kB) & 1u, collide ? 1u : 0u);
    }
  }
}

TEST_F(LayerRuleTest, TheMatrixIsItsOwnWorldsOnly) {
  World other;
  // The same indices as in the fixture's world, so a matrix shared between the worlds would show
  // up in the checks below.
  other.layers().name({kB, "RuleB"});
  other.layers().name({kC, "RuleC"});
  PhysicsWorld& otherPhysics = PhysicsWorld::of(other);
  rule("RuleA", "RuleB", false);
  addRule(other, "RuleB", "RuleC", false);
  EXPECT_FALSE(physics->layerCollision(kA, kB));
  EXPECT_TRUE(physics->layerCollision(kB, kC)) << "the other world's rule stays there";
  EXPECT_TRUE(otherPhysics.layerCollision(kA, kB));
  EXPECT_FALSE(otherPhysics.layerCollision(kB, kC));
}

TEST_F(LayerRuleTest, EachSceneLoadStartsWithEveryPairColliding) {
  // The next scene states only its own pair.
  world.scenes().builder = [](World& w, const std::string& name) {
    if (name == "Next") addRule(w, "RuleB", "RuleC", false);
  };
  rule("RuleA", "RuleB", false);
  physics->setLayerCollision(kA, kC, false);  // set by code counts for the scene too
  world.scenes().load("Next");
  frames(1);
  EXPECT_TRUE(physics->layerCollision(kA, kB));
  EXPECT_TRUE(physics->layerCollision(kA, kC));
  EXPECT_FALSE(physics->layerCollision(kB, kC));
}

TEST_F(LayerRuleTest, WhatSurvivesALoadMeetsByTheNewScenesMatrix) {
  // The next scene adds no rule, so its matrix is whatever the load itself leaves.
  world.scenes().builder = [](World&, const std::string&) {};
  SceneObject& floor = staticBox({0, -0.5f, 0}, {10, 1, 10}, "Floor");
  floor.setLayer(kA);
  floor.keepAcrossLoads();
  RigidBody& ball = dynamicSphere({0, 3, 0}, 0.5f, 1, "Ball");
  ball.object().setLayer(kB);
  ball.object().keepAcrossLoads();
  rule("RuleA", "RuleB", false);
  frames(60);
  // The floor's top is at 0 and the radius is 0.5, so a ball resting on it would sit at 0.5; below
  // 0 it must have passed through.
  ASSERT_LT(ball.position().y, 0) << "in the first scene the ball passes through the floor";
  ball.setPosition({0, 3, 0});
  // Without this the ball would start its second drop with the speed of the first.
  ball.setVelocity({});
  world.scenes().load("Next");
  frames(100);
  EXPECT_NEAR(ball.position().y, 0.5f, 0.02f) << "in the next, it lands on it";
}

TEST_F(LayerRuleTest, AnUnknownLayerNameIsAnErrorNamingItAndChangesNothing) {
  // Drops earlier lines, so the count of 1 is this rule's own.
  log::clear();
  rule("RuleA", "NoSuchLayer", false);
  ASSERT_EQ(log::errorCount(), 1);
  EXPECT_NE(log::lines().back().text.find("NoSuchLayer"), std::string::npos)
      << log::lines().back().text;
  EXPECT_TRUE(physics->layerCollision(kA, kB)) << "nothing changed";
  for (int layer = 0; layer < layers::kCount; ++layer)
    EXPECT_EQ(physics->collisionMask(layer), physics::kAllLayers) << "layer " << layer;
}

}  // namespace
}  // namespace hh::test
