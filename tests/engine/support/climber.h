// Test and benchmark scaffolding: a 15-body climber ragdoll that hangs still from fixed grips
// at 50 steps per second.
//
// The layout (metres, kilograms, the pelvis at the origin, x to the right, y up, z into the
// wall) is the table in climber.cpp; assets/scenes/examples/physics_climber.json holds the
// same climber as a template. What keeps it still:
//   - hands and feet of 2 kg with boosted inertia (a light, low-inertia end body on a fixed
//     grip jitters, and passes no torque);
//   - damping 0.05 linear, 0.85 angular on every body;
//   - cone joints at the neck, waist, shoulders, wrists, hips and ankles, hinges at the elbows
//     and knees, none colliding with their neighbour;
//   - at least kSolverIterations solver iterations (PhysicsWorld::setSolverIterations).
#pragma once

#include <array>
#include <string>

#include "engine/core/math.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace hh::climber {

enum Part {
  kPelvis,
  kChest,
  kHead,
  kUpperArmL,
  kForeArmL,
  kHandL,
  kUpperArmR,
  kForeArmR,
  kHandR,
  kThighL,
  kShinL,
  kFootL,
  kThighR,
  kShinR,
  kFootR,
  kPartCount
};

constexpr int kSolverIterations = 15;

// The layer of the grip points' colliders; any layer the engine leaves free.
constexpr int kGripLayer = 8;

// The grip points, in limb order: left hand, right hand, left foot, right foot.
constexpr std::array<Part, 4> kGripParts{kHandL, kHandR, kFootL, kFootR};

struct Climber {
  SceneObject* root = nullptr;  // holds no body; every part is below it
  std::array<RigidBody*, kPartCount> bodies{};
  RigidBody& part(Part p) const { return *bodies[p]; }
};

// Builds the climber with its pelvis at `pelvis` (its root object there too). Parts go on
// `layer`, the grip parts on `gripLayer`.
Climber build(World& world, Vec3 pelvis, int layer = layers::kDefault, int gripLayer = kGripLayer,
              const std::string& name = "Climber");

// Where each grip part's centre is, relative to the pelvis, in the built pose.
Vec3 gripOffset(int limb);

const char* partName(Part p);

}  // namespace hh::climber
