// Physics figures, stepped as the game steps them: frames of one physics step each. Targets: one
// 0.02 s step of a 15-body climber hanging from four fixed joints < 50 us (median); one ray cast
// in a scene of 100 colliders < 2 us.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/platform/log.h"
#include "engine/support/climber.h"

namespace {

using namespace hh;

// Layers of the benchmark's own: grip colliders and the wall.
constexpr int kGripLayer = 8;
constexpr int kWallLayer = 9;

// One frame holding exactly one physics step, as the game steps its world.
void stepFrame(World& world) {
  const Time& t = world.time();
  world.frame(static_cast<float>((t.fixedDeltaTime - t.physicsAccumulator) / t.timeScale));
}

// The climber on four kinematic holds, as the grip-climbing mode hangs it.
struct HangingClimber {
  World world;
  PhysicsWorld& physics = world.addSystem(std::make_unique<PhysicsWorld>());
  climber::Climber body;

  HangingClimber() {
    physics.setSolverIterations(climber::kSolverIterations);
    Vec3 pelvis{0, 2, 0};
    body = climber::build(world, pelvis);
    for (int limb = 0; limb < 4; ++limb) {
      SceneObject& hold = world.createObject("Hold" + std::to_string(limb));
      hold.transform().setPosition(pelvis + climber::gripOffset(limb));
      auto& trigger = hold.addComponent<SphereCollider>();
      trigger.setRadius(0.1f);
      trigger.setTrigger(true);
      auto& rb = hold.addComponent<RigidBody>();
      rb.setKinematic(true);
      auto& joint = body.part(climber::kGripParts[limb]).object().addComponent<FixedJoint>();
      joint.setBreakForce(2000);
      joint.setBreakTorque(2000);
      joint.setConnectedBody(&rb);
    }
  }
};

void BM_ClimberStep(benchmark::State& state) {
  log::setEcho(false);
  HangingClimber scene;
  for (int i = 0; i < 150; ++i) stepFrame(scene.world);  // settled
  for (auto _ : state) stepFrame(scene.world);
  benchmark::DoNotOptimize(scene.body.part(climber::kPelvis).position());
}
BENCHMARK(BM_ClimberStep)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_Raycast100Colliders(benchmark::State& state) {
  log::setEcho(false);
  World world;
  PhysicsWorld& physics = world.addSystem(std::make_unique<PhysicsWorld>());
  // A 10 x 10 wall of holds in front of a back wall; every fourth one on another layer.
  for (int i = 0; i < 99; ++i) {
    SceneObject& o = world.createObject("Hold" + std::to_string(i));
    o.setLayer(i % 4 == 0 ? kGripLayer : layers::kDefault);
    o.transform().setPosition({static_cast<float>(i % 10) - 4.5f, static_cast<float>(i / 10), 0});
    if (i % 2)
      o.addComponent<BoxCollider>().setSize({0.4f, 0.4f, 0.4f});
    else
      o.addComponent<SphereCollider>().setRadius(0.2f);
    if (i % 3 == 0) o.addComponent<RigidBody>().setKinematic(true);
  }
  SceneObject& wall = world.createObject("Wall");
  wall.setLayer(kWallLayer);
  wall.transform().setPosition({0, 5, 1});
  wall.addComponent<BoxCollider>().setSize({12, 12, 0.2f});
  stepFrame(world);

  // Rays from the camera side through a spread of points; about half hit a hold.
  std::vector<Ray> rays;
  for (int i = 0; i < 64; ++i)
    rays.push_back(
        {{static_cast<float>(i % 8) * 1.1f - 4.0f, static_cast<float>(i / 8) * 1.2f + 0.1f, -10},
         {0, 0, 1}});
  size_t k = 0, hits = 0;
  uint32_t mask = ~layers::bit(kGripLayer);
  for (auto _ : state) {
    auto hit = physics.raycast(rays[k++ % rays.size()], 20, mask);
    hits += hit ? 1 : 0;
    benchmark::DoNotOptimize(hit);
  }
  state.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(k);
}
BENCHMARK(BM_Raycast100Colliders)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
