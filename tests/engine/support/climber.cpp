// The test climber ragdoll: its table of parts and the builder (climber.h says what keeps it
// still). In this file:
//   Shape, PartSpec          what one part is: parent, place, shape, mass, joint and limits
//   kSin30 .. kHinge         limb directions, shoulders, hips, lengths; grip parts' inertia
//   kParts                   the table: pelvis, chest, head, then the arms and legs, left first
//   partName, gripOffset     look-ups into the table
//   build                    the parts' objects, colliders, bodies and joints in a world
#include "engine/support/climber.h"

#include <algorithm>
#include <cmath>

namespace hh::climber {
namespace {

enum class Shape { Box, Sphere, Capsule };

struct PartSpec {
  const char* name;
  int parent;         // the part its joint connects to; -1: none
  Vec3 center;        // relative to the pelvis
  float rollDegrees;  // about z: turns the part's y axis along its limb
  Shape shape;
  Vec3 size;  // box: edges; sphere: x = radius; capsule: x = radius, y = height
  float mass;
  Vec3 inertia;  // zero: from the shape
  RagdollJoint::Kind joint;
  Vec3 anchor;                  // joint to the parent, relative to the pelvis
  float swing1, swing2, twist;  // cone (degrees): in the wall's plane, out of it, twist
  float minAngle, maxAngle;     // hinge about z (degrees)
};

constexpr float kSin30 = 0.5f, kCos30 = 0.8660254f;
constexpr float kSin15 = 0.25881905f, kCos15 = 0.9659258f;

// Limb directions: arms up and out at 30 degrees, legs down and out at 15.
constexpr Vec3 kArmL{-kSin30, kCos30, 0}, kArmR{kSin30, kCos30, 0};
constexpr Vec3 kLegL{-kSin15, -kCos15, 0}, kLegR{kSin15, -kCos15, 0};
constexpr Vec3 kShoulderL{-0.22f, 0.48f, 0}, kShoulderR{0.22f, 0.48f, 0};
constexpr Vec3 kHipL{-0.12f, -0.10f, 0}, kHipR{0.12f, -0.10f, 0};
constexpr float kUpperArm = 0.30f, kForeArm = 0.28f, kThigh = 0.44f, kShin = 0.42f;

constexpr Vec3 along(Vec3 from, Vec3 dir, float d) {
  return {from.x + dir.x * d, from.y + dir.y * d, from.z + dir.z * d};
}

// Light end bodies on fixed grips need a larger inertia than their shape gives.
constexpr Vec3 kGripInertia{0.02f, 0.02f, 0.02f};
constexpr auto kCone = RagdollJoint::Kind::Cone;
constexpr auto kHinge = RagdollJoint::Kind::Hinge;

const PartSpec kParts[kPartCount] = {
    {"Pelvis",
     -1,
     {0, 0, 0},
     0,
     Shape::Box,
     {0.30f, 0.20f, 0.18f},
     10,
     {},
     kCone,
     {},
     0,
     0,
     0,
     0,
     0},
    {"Chest",
     kPelvis,
     {0, 0.34f, 0},
     0,
     Shape::Box,
     {0.36f, 0.40f, 0.20f},
     16,
     {},
     kCone,
     {0, 0.12f, 0},
     20,
     15,
     15,
     0,
     0},
    {"Head",
     kChest,
     {0, 0.70f, 0},
     0,
     Shape::Sphere,
     {0.11f, 0, 0},
     5,
     {},
     kCone,
     {0, 0.57f, 0},
     5,
     5,
     5,
     0,
     0},

    {"UpperArm.L",
     kChest,
     along(kShoulderL, kArmL, kUpperArm / 2),
     30,
     Shape::Capsule,
     {0.05f, kUpperArm, 0},
     2.2f,
     {},
     kCone,
     kShoulderL,
     80,
     40,
     30,
     0,
     0},
    {"ForeArm.L",
     kUpperArmL,
     along(kShoulderL, kArmL, kUpperArm + kForeArm / 2),
     30,
     Shape::Capsule,
     {0.04f, kForeArm, 0},
     1.4f,
     {},
     kHinge,
     along(kShoulderL, kArmL, kUpperArm),
     0,
     0,
     0,
     -5,
     130},
    {"Hand.L",
     kForeArmL,
     along(kShoulderL, kArmL, kUpperArm + kForeArm + 0.06f),
     30,
     Shape::Sphere,
     {0.05f, 0, 0},
     2,
     kGripInertia,
     kCone,
     along(kShoulderL, kArmL, kUpperArm + kForeArm),
     40,
     40,
     20,
     0,
     0},

    {"UpperArm.R",
     kChest,
     along(kShoulderR, kArmR, kUpperArm / 2),
     -30,
     Shape::Capsule,
     {0.05f, kUpperArm, 0},
     2.2f,
     {},
     kCone,
     kShoulderR,
     80,
     40,
     30,
     0,
     0},
    {"ForeArm.R",
     kUpperArmR,
     along(kShoulderR, kArmR, kUpperArm + kForeArm / 2),
     -30,
     Shape::Capsule,
     {0.04f, kForeArm, 0},
     1.4f,
     {},
     kHinge,
     along(kShoulderR, kArmR, kUpperArm),
     0,
     0,
     0,
     -130,
     5},
    {"Hand.R",
     kForeArmR,
     along(kShoulderR, kArmR, kUpperArm + kForeArm + 0.06f),
     -30,
     Shape::Sphere,
     {0.05f, 0, 0},
     2,
     kGripInertia,
     kCone,
     along(kShoulderR, kArmR, kUpperArm + kForeArm),
     40,
     40,
     20,
     0,
     0},

    {"Thigh.L",
     kPelvis,
     along(kHipL, kLegL, kThigh / 2),
     -15,
     Shape::Capsule,
     {0.07f, kThigh, 0},
     7,
     {},
     kCone,
     kHipL,
     60,
     60,
     20,
     0,
     0},
    {"Shin.L",
     kThighL,
     along(kHipL, kLegL, kThigh + kShin / 2),
     -15,
     Shape::Capsule,
     {0.055f, kShin, 0},
     3.5f,
     {},
     kHinge,
     along(kHipL, kLegL, kThigh),
     0,
     0,
     0,
     -120,
     5},
    {"Foot.L",
     kShinL,
     along(kHipL, kLegL, kThigh + kShin + 0.07f),
     -15,
     Shape::Sphere,
     {0.06f, 0, 0},
     2,
     kGripInertia,
     kCone,
     along(kHipL, kLegL, kThigh + kShin),
     30,
     30,
     10,
     0,
     0},

    {"Thigh.R",
     kPelvis,
     along(kHipR, kLegR, kThigh / 2),
     15,
     Shape::Capsule,
     {0.07f, kThigh, 0},
     7,
     {},
     kCone,
     kHipR,
     60,
     60,
     20,
     0,
     0},
    {"Shin.R",
     kThighR,
     along(kHipR, kLegR, kThigh + kShin / 2),
     15,
     Shape::Capsule,
     {0.055f, kShin, 0},
     3.5f,
     {},
     kHinge,
     along(kHipR, kLegR, kThigh),
     0,
     0,
     0,
     -5,
     120},
    {"Foot.R",
     kShinR,
     along(kHipR, kLegR, kThigh + kShin + 0.07f),
     15,
     Shape::Sphere,
     {0.06f, 0, 0},
     2,
     kGripInertia,
     kCone,
     along(kHipR, kLegR, kThigh + kShin),
     30,
     30,
     10,
     0,
     0},
};

}  // namespace

const char* partName(Part p) {
  return kParts[p].name;
}

Vec3 gripOffset(int limb) {
  return kParts[kGripParts.at(static_cast<size_t>(limb))].center;
}

Climber build(World& world, Vec3 pelvis, int layer, int gripLayer, const std::string& name) {
  Climber c;
  c.root = &world.createObject(name);
  c.root->transform().setPosition(pelvis);
  std::array<SceneObject*, kPartCount> objects{};
  for (int i = 0; i < kPartCount; ++i) {
    const PartSpec& s = kParts[i];
    SceneObject& o = world.createObject(s.name);
    // Every part directly under the root: a flat tree keeps the per-step pose write-back cheap.
    o.transform().setParent(&c.root->transform(), false);
    o.transform().setPosition(pelvis + s.center);
    o.transform().setRotation(Quat::euler(0, 0, s.rollDegrees));
    bool grip =
        std::find(kGripParts.begin(), kGripParts.end(), static_cast<Part>(i)) != kGripParts.end();
    o.setLayer(grip ? gripLayer : layer);
    objects[i] = &o;

    switch (s.shape) {
      case Shape::Box:
        o.addComponent<BoxCollider>().setSize(s.size);
        break;
      case Shape::Sphere:
        o.addComponent<SphereCollider>().setRadius(s.size.x);
        break;
      case Shape::Capsule: {
        auto& cap = o.addComponent<CapsuleCollider>();
        cap.setRadius(s.size.x);
        cap.setHeight(s.size.y);
        break;
      }
    }
    auto& rb = o.addComponent<RigidBody>();
    rb.setMass(s.mass);
    rb.setInertiaTensor(s.inertia);
    rb.setLinearDamping(0.05f);
    rb.setAngularDamping(0.85f);
    c.bodies[i] = &rb;

    if (s.parent >= 0) {
      // Limits are set before the joint connects, so it is built once.
      auto& j = o.attach(std::make_unique<RagdollJoint>());
      j.kind = s.joint;
      j.anchor = o.transform().inverseTransformPoint(pelvis + s.anchor);
      if (s.joint == kHinge) {
        j.axis = {0, 0, 1};
        j.swingAxis = {0, 1, 0};
        j.minAngle = s.minAngle;
        j.maxAngle = s.maxAngle;
      } else {
        j.axis = {0, 1, 0};
        j.swingAxis = {0, 0, 1};
        j.swing1 = s.swing1;
        j.swing2 = s.swing2;
        j.twist = s.twist;
      }
      j.setConnectedBody(c.bodies[s.parent]);
      o.createComponent(j);
    }
  }
  return c;
}

}  // namespace hh::climber
