// Raw Bullet stepping the game's own scene, with nothing of the engine around it: no World,
// no components, no contact events, Bullet's own solver. The scene is the text
// PhysicsWorld::bulletSceneText writes (the grip benchmark writes it mid-level when
// HANDHOLD_BULLET_SCENE_OUT names a file); this program rebuilds it from the file that
// HANDHOLD_BULLET_SCENE names, with the same pair rules, pools and settings, and times one
// 0.02 s step. bench/frame-vs-bullet.sh sets it beside the game's whole frame per step.
// Target: the game's frame per physics step at most 1.15x this.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Reads the scene text's words; numbers are exact hexadecimal floats or integers.
class Words {
 public:
  // Holds only a reference, so the stream has to outlive the reader.
  explicit Words(std::istream& in) : in_(in) {}
  std::string word() {
    std::string w;
    if (!(in_ >> w)) throw std::runtime_error("scene text ends early");
    return w;
  }
  // Keywords keep the reader in step with the text: a field too many or too few before one stops
  // the load here, before later numbers land in the wrong places.
  void expect(const char* w) {
    if (word() != w) throw std::runtime_error(std::string("scene text: expected ") + w);
  }
  // strtof takes hexadecimal floats, so 0x1.8p+1 reads as exactly 3 and no decimal rounding creeps
  // into the scene.
  float f() { return std::strtof(word().c_str(), nullptr); }
  long long i() { return std::stoll(word()); }
  btVector3 v3() {
    // Declarators are initialised left to right, whereas the order of function arguments is
    // unspecified; reading inside a constructor call could swap the coordinates.
    float x = f(), y = f(), z = f();
    return {x, y, z};
  }
  // The text gives the origin first and then the quaternion as x, y, z, w, while btTransform takes
  // the rotation first.
  btTransform pose() {
    btVector3 o = v3();
    float x = f(), y = f(), z = f(), w = f();
    return btTransform(btQuaternion(x, y, z, w), o);
  }
  // Skips white space before looking for the end, so a trailing newline does not count as another
  // record.
  bool more() { return static_cast<bool>(in_ >> std::ws) && !in_.eof(); }

 private:
  std::istream& in_;
};

// Reached through each collision object's user pointer. PairRules uses owner only for its sign and
// for equality: parts that share an owner never pair with one another.
struct Filter {
  int owner;  // object index of the body it belongs to, -1 for none
  bool collider, trigger, kinematic, noSolids;
  int layer;
};

// The engine's pair rules, by the filter data each object carries.
struct PairRules : btOverlapFilterCallback {
  // One row per layer, one bit per other layer: masks[2] == 0b1000 lets layer 2 meet layer 3
  // alone. Only the first proxy's row is read, so the answer is free of proxy order only when the
  // table is symmetric.
  std::array<uint32_t, 32> masks{};
  // Once set on the pair cache, this replaces Bullet's group and mask test, so the group and mask
  // given when an object is added do not choose the pairs. Both user pointers must already point
  // to a Filter.
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const auto* a = static_cast<const Filter*>(
        static_cast<const btCollisionObject*>(p0->m_clientObject)->getUserPointer());
    const auto* b = static_cast<const Filter*>(
        static_cast<const btCollisionObject*>(p1->m_clientObject)->getUserPointer());
    if (a->owner < 0 && !a->collider) return false;
    if (b->owner < 0 && !b->collider) return false;
    // From here on at least one side belongs to a body.
    if (a->owner < 0 && b->owner < 0) return false;
    if (a->owner >= 0 && a->owner == b->owner) return false;
    if (!a->collider && a->noSolids) return false;
    if (!b->collider && b->noSolids) return false;
    if (!(masks[a->layer] & (1u << b->layer))) return false;
    // Two solids need a dynamic body between them: a kinematic body against an ownerless collider
    // is dropped. With a trigger on either side this test is skipped, so a kinematic trigger still
    // pairs with a kinematic solid.
    if (!a->trigger && !b->trigger) {
      bool aDynamic = a->owner >= 0 && !a->kinematic;
      bool bDynamic = b->owner >= 0 && !b->kinematic;
      if (!aDynamic && !bDynamic) return false;
    }
    return true;
  }
};

// Bullet's overlapping pairs in the deterministic order the engine walks them.
class SortedDispatcher : public btCollisionDispatcher {
 public:
  using btCollisionDispatcher::btCollisionDispatcher;
  // Sorts a list of indices and leaves Bullet's pair array as it is. The indices hold for this
  // call only, so the list is refilled each time; as a member it keeps its capacity between steps.
  void dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                 btDispatcher*) override {
    btBroadphasePairArray& all = pairs->getOverlappingPairArray();
    order_.clear();
    for (int i = 0; i < all.size(); ++i)
      order_.push_back({all[i].m_pProxy0->m_uniqueId, all[i].m_pProxy1->m_uniqueId, i});
    // Higher ids come first: (5,2), (7,1), (5,4) are walked as (7,1), (5,4), (5,2).
    std::sort(order_.begin(), order_.end(), [](const Entry& a, const Entry& b) {
      return a.id0 != b.id0 ? a.id0 > b.id0 : a.id1 > b.id1;
    });
    for (const Entry& e : order_) getNearCallback()(all[e.index], *this, info);
  }

 private:
  struct Entry {
    int id0, id1, index;
  };
  std::vector<Entry> order_;
};

// Bullet's own default is 4096 for each pool. Past 256 entries it falls back to the heap, which
// changes the cost of a step rather than its result.
btDefaultCollisionConstructionInfo pools() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 256;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
  return info;
}

// Bullet keeps raw pointers to everything here, so member order matters: the world comes after the
// four parts it is built from. The vectors hold unique_ptrs so that addresses stay put while the
// vectors grow.
struct Scene {
  btDefaultCollisionConfiguration config{pools()};
  SortedDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  PairRules rules;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btTriangleIndexVertexArray>> meshes;
  std::vector<std::unique_ptr<std::vector<btScalar>>> meshVertices;
  std::vector<std::unique_ptr<std::vector<int>>> meshIndices;
  std::vector<std::unique_ptr<Filter>> filters;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<std::unique_ptr<btTypedConstraint>> joints;
  std::vector<std::unique_ptr<btJointFeedback>> feedback;

  // Reads one shape record, calling itself for a compound's children, and returns a pointer that
  // the shapes vector owns.
  btCollisionShape* shape(Words& in) {
    in.expect("shape");
    std::string kind = in.word();
    std::unique_ptr<btCollisionShape> s;
    if (kind == "box") {
      btVector3 h = in.v3();
      float margin = in.f();
      auto box = std::make_unique<btBoxShape>(h);
      // h is the half extents with the margin included. Setting the margin afterwards replaces the
      // constructor's choice and keeps the outer size.
      box->setMargin(margin);
      s = std::move(box);
    } else if (kind == "sphere") {
      s = std::make_unique<btSphereShape>(in.f());
    } else if (kind == "capsule") {
      long long axis = in.i();
      float r = in.f(), half = in.f();
      // Bullet wants the full length between the cap centres: half 0.5 and r 0.2 give 1.0 here and
      // a capsule 1.4 long.
      if (axis == 0)
        s = std::make_unique<btCapsuleShapeX>(r, 2 * half);
      else if (axis == 2)
        s = std::make_unique<btCapsuleShapeZ>(r, 2 * half);
      else
        s = std::make_unique<btCapsuleShape>(r, 2 * half);
    } else if (kind == "compound") {
      long long n = in.i();
      // false leaves out the compound's own bounding tree; n only reserves room for the children.
      auto c = std::make_unique<btCompoundShape>(false, static_cast<int>(n));
      for (long long k = 0; k < n; ++k) {
        in.expect("child");
        // The pose precedes the child's shape in the text, so it is read in a statement of its
        // own.
        btTransform t = in.pose();
        c->addChildShape(t, shape(in));
      }
      s = std::move(c);
    } else if (kind == "mesh") {
      long long nv = in.i(), nt = in.i();
      auto& v = *meshVertices.emplace_back(std::make_unique<std::vector<btScalar>>());
      auto& ix = *meshIndices.emplace_back(std::make_unique<std::vector<int>>());
      for (long long k = 0; k < 3 * nv; ++k) v.push_back(in.f());
      for (long long k = 0; k < 3 * nt; ++k) ix.push_back(static_cast<int>(in.i()));
      auto& array = *meshes.emplace_back(std::make_unique<btTriangleIndexVertexArray>());
      btIndexedMesh m;
      m.m_numTriangles = static_cast<int>(nt);
      // Bullet stores these pointers without copying the data, so they are taken once both vectors
      // are full; a later push_back could move the storage.
      m.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(ix.data());
      m.m_triangleIndexStride = 3 * sizeof(int);
      m.m_numVertices = static_cast<int>(nv);
      m.m_vertexBase = reinterpret_cast<const unsigned char*>(v.data());
      m.m_vertexStride = 3 * sizeof(btScalar);
      array.addIndexedMesh(m, PHY_INTEGER);
      // The constructor builds the tree from the triangles, so the array has to be complete by
      // now. true asks for quantized bounds.
      s = std::make_unique<btBvhTriangleMeshShape>(&array, true);
    } else {
      // Any other kind becomes a shape that touches nothing, which keeps the object in its place
      // in the list.
      s = std::make_unique<btEmptyShape>();
    }
    return shapes.emplace_back(std::move(s)).get();
  }

  // The text runs world, layers, then object and joint records in any number. A joint names its
  // objects by index, so they must come before it.
  explicit Scene(std::istream& text) {
    Words in(text);
    in.expect("world");
    world.setGravity(in.v3());
    world.getSolverInfo().m_numIterations = static_cast<int>(in.i());
    world.getSolverInfo().m_solverMode = static_cast<int>(in.i());
    world.getDispatchInfo().m_deterministicOverlappingPairs = true;
    // Sleeping objects keep their old bounds instead of having them recomputed every step.
    world.setForceUpdateAllAabbs(false);
    // Set before any object is added, as adding one can already form pairs.
    world.getPairCache()->setOverlapFilterCallback(&rules);
    in.expect("layers");
    // Read through a long long, so a full mask of 4294967295 fits before it is narrowed.
    for (uint32_t& m : rules.masks) m = static_cast<uint32_t>(in.i());
    while (in.more()) {
      std::string what = in.word();
      if (what == "object") {
        bool body = in.word() == "body";
        int flags = static_cast<int>(in.i());
        int activation = static_cast<int>(in.i());
        int group = static_cast<int>(in.i()), mask = static_cast<int>(in.i());
        auto& f = *filters.emplace_back(std::make_unique<Filter>());
        f.owner = static_cast<int>(in.i());
        f.collider = in.i() != 0;
        f.layer = static_cast<int>(in.i());
        f.trigger = in.i() != 0;
        f.kinematic = in.i() != 0;
        f.noSolids = in.i() != 0;
        btTransform pose = in.pose();
        float friction = in.f(), restitution = in.f(), rolling = in.f();
        btCollisionShape* s = shape(in);
        std::unique_ptr<btCollisionObject> o;
        if (body) {
          in.expect("body");
          float invMass = in.f();
          btVector3 inertia = in.v3();
          float linearDamping = in.f(), angularDamping = in.f();
          btVector3 gravity = in.v3(), velocity = in.v3(), spin = in.v3();
          int bodyFlags = static_cast<int>(in.i());
          // The text holds the inverse mass and Bullet wants the mass: 0.5 becomes 2, and 0 stays
          // 0 for a body that forces do not move. With no motion state, the pose is set by hand
          // below.
          btRigidBody::btRigidBodyConstructionInfo info(invMass > 0 ? 1 / invMass : 0, nullptr, s,
                                                        inertia);
          auto rb = std::make_unique<btRigidBody>(info);
          // Replaces the static flag the constructor sets for zero mass, without which a kinematic
          // body would be added as a static one.
          rb->setCollisionFlags(flags);
          rb->setWorldTransform(pose);
          // Bullet derives a kinematic body's velocity from the gap between this transform and the
          // world one; left at the identity, it would give a false speed on the first step.
          rb->setInterpolationWorldTransform(pose);
          rb->setDamping(linearDamping, angularDamping);
          rb->setFlags(bodyFlags);
          rb->setFriction(friction);
          rb->setRestitution(restitution);
          rb->setRollingFriction(rolling);
          // The pair rules may read this pointer during addRigidBody, so it is set first.
          rb->setUserPointer(&f);
          world.addRigidBody(rb.get(), group, mask);
          // addRigidBody can overwrite a body's gravity with the world's, so the body's own value
          // goes in afterwards.
          rb->setGravity(gravity);
          rb->setLinearVelocity(velocity);
          rb->setAngularVelocity(spin);
          // Adding a static body puts it to sleep, and setActivationState will not leave the
          // disabled states; forcing the state last restores the recorded one.
          rb->forceActivationState(activation);
          o = std::move(rb);
        } else {
          o = std::make_unique<btCollisionObject>();
          o->setCollisionShape(s);
          o->setCollisionFlags(flags);
          o->setWorldTransform(pose);
          o->setFriction(friction);
          o->setRestitution(restitution);
          o->setRollingFriction(rolling);
          o->setUserPointer(&f);
          world.addCollisionObject(o.get(), group, mask);
          o->forceActivationState(activation);
        }
        // Position in this list is the index joints use, so every object record adds exactly one
        // entry.
        objects.push_back(std::move(o));
      } else if (what == "joint") {
        std::string kind = in.word();
        long long a = in.i(), b = in.i();
        bool noCollision = in.i() != 0;
        btTransform frameA = in.pose(), frameB = in.pose();
        // Both indices must name records of kind body, since upcast gives null for a plain
        // collision object.
        auto& A = *btRigidBody::upcast(objects.at(static_cast<size_t>(a)).get());
        // A negative index ties the joint to Bullet's shared immovable body, so frameB is then a
        // pose in the world.
        btRigidBody& B = b < 0 ? btTypedConstraint::getFixedBody()
                               : *btRigidBody::upcast(objects.at(static_cast<size_t>(b)).get());
        std::unique_ptr<btTypedConstraint> j;
        if (kind == "hinge") {
          auto h = std::make_unique<btHingeConstraint>(A, B, frameA, frameB, false);
          float lo = in.f(), hi = in.f();
          // Bullet treats a lower limit above the upper one as a free hinge.
          h->setLimit(lo, hi);
          j = std::move(h);
        } else if (kind == "cone") {
          auto c = std::make_unique<btConeTwistConstraint>(A, B, frameA, frameB);
          float s1 = in.f(), s2 = in.f(), twist = in.f();
          c->setLimit(s1, s2, twist);
          j = std::move(c);
        } else {
          j = std::make_unique<btFixedConstraint>(A, B, frameA, frameB);
        }
        auto& fb = *feedback.emplace_back(std::make_unique<btJointFeedback>());
        // With feedback attached, the solver also writes out each joint's forces, and that work is
        // part of the timed step.
        j->setJointFeedback(&fb);
        j->enableFeedback(true);
        // noCollision stops the two linked bodies from colliding, separately from PairRules.
        world.addConstraint(j.get(), noCollision);
        joints.push_back(std::move(j));
      } else {
        throw std::runtime_error("scene text: unknown record " + what);
      }
    }
  }
  ~Scene() {
    // Members are destroyed in reverse order, so objects and joints would go before the world that
    // still points to them. They are taken out first, joints ahead of the bodies they refer to.
    for (auto& j : joints) world.removeConstraint(j.get());
    for (auto& o : objects) world.removeCollisionObject(o.get());
  }
};

void BM_RawBulletStep(benchmark::State& state) {
  const char* path = std::getenv("HANDHOLD_BULLET_SCENE");
  if (!path) {
    state.SkipWithError("HANDHOLD_BULLET_SCENE names no scene text (bench/frame-vs-bullet.sh)");
    return;
  }
  std::ifstream file(path);
  // A path that cannot be opened gives a stream without words, and the first expect throws.
  Scene scene(file);
  // The contact caches the game's world had are rebuilt first.
  for (int i = 0; i < 150; ++i) scene.world.stepSimulation(0.02f, 0, 0.02f);
  // Zero substeps makes Bullet take the first argument as one whole step, so each iteration is
  // exactly one 0.02 s step. The scene moves on between iterations.
  for (auto _ : state) scene.world.stepSimulation(0.02f, 0, 0.02f);
  // Counts plain collision objects as well as rigid bodies.
  state.counters["bodies"] = scene.world.getNumCollisionObjects();
  state.counters["joints"] = scene.world.getNumConstraints();
}
// Each repetition runs the function again and so rebuilds and settles the scene afresh.
BENCHMARK(BM_RawBulletStep)->Unit(benchmark::kMicrosecond)->Repetitions(5);

}  // namespace
