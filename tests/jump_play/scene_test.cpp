// The jump mode's real scene file, loaded in-process and run headless: what a player sees at
// the start and what the physics needs for the climber to hang, fly and catch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/assets/loader.h"
#include "engine/core/layers.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/ui.h"
#include "game_registry.h"
#include "jump_play/game_controller.h"
#include "jump_play/player_controller.h"
#include "jump_play/random_wall.h"
#include "jump_play/rock.h"
#include "jump_play/support/jump_scene.h"
#include "jump_play/wall_builder.h"
#include "support/pointer_feed.h"

namespace handhold {
namespace {

// Each test gets its own fixture: the JumpScene constructor clears the log, seeds the random
// numbers with 1 and loads JumpPlay, so every test starts from the same wall and nothing one test
// moves reaches the next. No frame has run when a test body begins; a test that needs time to pass
// calls idle itself.
class JumpSceneTest : public ::testing::Test, protected test::JumpScene {};

TEST_F(JumpSceneTest, LoadsWithoutErrorsAndWiresTheControllerAndClimber) {
  // The log is cleared just before the load, so this count covers the load and nothing earlier.
  EXPECT_EQ(hh::log::errorCount(), 0);
  ASSERT_NE(game, nullptr);
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(game->player.get(), player);
  // The tests below dereference game, player and these references without checking them, so when
  // several tests fail together, look here first.
  ASSERT_TRUE(game->mainCamera && game->fallCamera && game->directionRT && game->directionImage &&
              game->uiFinger);
  ASSERT_TRUE(player->centerRB && player->rightHandRB && player->leftHandRB);
  EXPECT_NE(player->rightHandRB.get(), player->leftHandRB.get());
}

TEST_F(JumpSceneTest, TheWallIsBuiltWhenTheSceneStartsWithAMeshAndACollider) {
  const auto walls = world.findAll<RandomWall>();
  ASSERT_EQ(walls.size(), 1u);
  const hh::Int3 s = walls[0]->size;
  const auto* renderer = walls[0]->object().getComponent<hh::MeshRenderer>();
  const auto* collider = walls[0]->object().getComponent<hh::MeshCollider>();
  ASSERT_TRUE(renderer && renderer->mesh);
  ASSERT_NE(collider, nullptr);
  // One quad per cell of the front (x by y), the two sides (y by z) and the top (x by z); back and
  // bottom have none. A 10 x 40 x 2 wall has 400 + 160 + 20 = 580 quads, so 2320 vertices, as
  // quads share none, and 3480 indices.
  const size_t quads = size_t(s.x) * s.y + 2 * size_t(s.y) * s.z + size_t(s.x) * s.z;
  EXPECT_EQ(renderer->mesh->vertices().size(), quads * 4);
  EXPECT_EQ(collider->indices().size(), quads * 6);
  // Its front spans the playing band, 5 m either side of the middle.
  const hh::Vec3 at = walls[0]->object().transform().position();
  // The wall grows from its position towards +x, one unit per cell, so the position is its left
  // edge: 10 cells from x = -5 end at x = 5.
  EXPECT_LE(at.x, -5.0f);
  EXPECT_GE(at.x + s.x, 5.0f);
}

TEST_F(JumpSceneTest, RocksAreSpreadUpTheWallInTheBandOnTheirOwnLayer) {
  const auto rocks = world.findAll<Rock>();
  ASSERT_GE(rocks.size(), 10u);
  const int rockLayer = world.layers().layerOf("JumpRock");
  const float climberZ = player->centerRB->position().z;
  // Starting at the opposite extremes makes the first rock set both values.
  float low = std::numeric_limits<float>::max(), high = -low;
  for (const Rock* r : rocks) {
    SCOPED_TRACE(r->object().name());
    const hh::Vec3 p = r->object().transform().position();
    EXPECT_EQ(r->object().layer(), rockLayer);
    const auto* box = r->object().getComponent<hh::BoxCollider>();
    ASSERT_NE(box, nullptr) << "a hand must be able to touch it";
    EXPECT_LT(std::abs(p.x), GameController::kBandHalfWidth);
    // Deep enough to reach from the wall out through the climber's plane.
    EXPECT_LT(p.z - box->size().z / 2, climberZ);
    EXPECT_GT(p.z + box->size().z / 2, climberZ);
    low = std::min(low, p.y);
    high = std::max(high, p.y);
  }
  const float start = player->centerRB->position().y;
  EXPECT_LT(low, start) << "rocks below the start";
  // The replay that climbs to the top expects to end more than 20 above its start, so the rocks
  // have to reach at least that far.
  EXPECT_GT(high, start + 20) << "and far above it";
}

TEST_F(JumpSceneTest, TheClimberHangsStillFromAKinematicHandOnTheStartRock) {
  std::vector<hh::RigidBody*> bodies = player->object().getComponentsInChildren<hh::RigidBody>();
  ASSERT_GE(bodies.size(), 3u);
  const float z = player->centerRB->position().z;
  const int bodyLayer = world.layers().layerOf("JumpBody"),
            handLayer = world.layers().layerOf("JumpHand");
  for (hh::RigidBody* b : bodies) {
    SCOPED_TRACE(b->object().name());
    EXPECT_FLOAT_EQ(b->position().z, z) << "every body in one plane";
    // Hands have their own layer because collision is switched per pair of layers: that is how a
    // hand can touch a rock that the other limbs pass.
    const bool hand = b == player->rightHandRB.get() || b == player->leftHandRB.get();
    EXPECT_EQ(b->object().layer(), hand ? handLayer : bodyLayer);
  }
  EXPECT_FALSE(
      hh::PhysicsWorld::of(world).layerCollision(bodyLayer, world.layers().layerOf("JumpRock")))
      << "limbs pass in front of the holds";
  EXPECT_TRUE(
      hh::PhysicsWorld::of(world).layerCollision(handLayer, world.layers().layerOf("JumpRock")));

  // This only picks a candidate: with neither hand kinematic it falls to the left one, which the
  // next check rejects, and the check after that rejects two holding hands.
  hh::RigidBody* held =
      player->rightHandRB->isKinematic() ? player->rightHandRB.get() : player->leftHandRB.get();
  EXPECT_TRUE(held->isKinematic());
  EXPECT_NE(player->rightHandRB->isKinematic(), player->leftHandRB->isKinematic())
      << "one hand holds";
  // The holding hand rests on top of a rock.
  const hh::Vec3 h = held->position();
  const float radius = held->object().getComponent<hh::SphereCollider>()->radius();
  bool onRock = false;
  for (const Rock* r : world.findAll<Rock>()) {
    const hh::Vec3 p = r->object().transform().position();
    const hh::Vec3 size = r->object().getComponent<hh::BoxCollider>()->size();
    // The sphere's lowest point must lie within 0.05 of the rock's top, with the rock taken as
    // level. For a rock centred at y = 3 and 0.5 high, the top is 3.25, so a hand of radius 0.1
    // passes with its centre between 3.30 and 3.40.
    if (std::abs(h.x - p.x) < size.x / 2 && std::abs(h.y - radius - (p.y + size.y / 2)) < 0.05f)
      onRock = true;
  }
  EXPECT_TRUE(onRock) << "hand at " << h.x << ", " << h.y;

  const hh::Vec3 start = player->getPosition();
  // 120 frames of 1/60 s are two seconds. The distance compares only the two ends, so the speed is
  // checked as well: a swinging body could be passing its starting point at that moment.
  idle(120);
  EXPECT_EQ(player->state(), PlayerController::State::Hanging);
  EXPECT_LT(hh::distance(start, player->getPosition()), 0.2f) << "it hangs, it does not fall";
  EXPECT_LT(player->getCenterRB()->velocity().length(), 0.5f);
  EXPECT_EQ(hh::log::errorCount(), 0);
}

TEST_F(JumpSceneTest, StartsOnTheMainCameraWithTheArrowAndFingerHidden) {
  idle(1);
  EXPECT_TRUE(game->mainCamera->object().activeSelf());
  EXPECT_FALSE(game->fallCamera->object().activeSelf());
  EXPECT_FALSE(game->directionRT->object().activeSelf());
  EXPECT_FALSE(game->uiFinger->object().activeSelf());
  EXPECT_FLOAT_EQ(game->directionRT->eulerAngles().z, 0) << "the arrow points up at rotation 0";
  // Looking along +z without roll, so that screen right and up are world +x and +y.
  const hh::Quat q = game->mainCamera->transform().rotation();
  // Forward along +z rules out a turn or a tilt but not roll: a camera upside down still looks
  // along +z, and only its up vector, then at y = -1, gives it away.
  const hh::Vec3 forward = q * hh::Vec3{0, 0, 1}, up = q * hh::Vec3{0, 1, 0};
  EXPECT_NEAR(forward.z, 1, 1e-5f);
  EXPECT_NEAR(up.y, 1, 1e-5f);
  // 540 x 1080 is twice as tall as wide.
  EXPECT_FLOAT_EQ(game->mainCamera->fieldOfView, 70.0f);
  // The climber is on screen, in the upper half, where the camera follows it.
  const hh::Vec3 s = game->mainCamera->worldToScreenPoint(player->getPosition());
  EXPECT_GT(s.x, 0);
  EXPECT_LT(s.x, 540);
  // Screen y counts up from the bottom, so this 540 is half the height of 1080, while the one
  // above is the full width.
  EXPECT_GT(s.y, 540);
  EXPECT_LT(s.y, 1080);
}

}  // namespace
}  // namespace handhold
