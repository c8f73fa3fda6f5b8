// The simulation as text, for the raw-Bullet benchmark (bench/bullet_scene_bench.cpp reads it).
// One record a line, numbers as exact hexadecimal floats:
//   world  gravity(3) iterations solverMode
//   layers mask x32
//   object kind(body|object) collisionFlags activation group mask
//          filter: owner(object index of its body, -1) isCollider layer trigger kinematic
//          noSolids
//          pose(7)  friction restitution rollingFriction
//   shape  ... (box hx hy hz margin | sphere r | capsule axis r halfHeight | compound n, then n
//          lines "child pose(7)" each followed by its shape | mesh nVertices nTriangles, then
//          the vertices' and the triangles' numbers | empty)
//   body   invMass inertia(3) linearDamping angularDamping gravity(3) velocity(3) spin(3) flags
//   joint  kind(fixed|hinge|cone) a b(-1: the world) noCollision frameA(7) frameB(7) limits...
#include <cstdio>
#include <string>

#include "engine/physics/physics_internal.h"

namespace hh {

using namespace physics_detail;

namespace {

// %a writes the value in hexadecimal, so reading it back gives the same float with no decimal
// rounding: 0.5 becomes " 0x1p-1". The longest float takes well under 32 characters. Each overload
// writes its own leading space, so callers add no separators.
void put(std::string& out, float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, " %a", static_cast<double>(v));
  out += buf;
}
// Callers cast their ints, flags and bools to long long, because a plain int converts equally well
// to float and the call would be ambiguous.
void put(std::string& out, long long v) {
  out += " " + std::to_string(v);
}
// Seven numbers: the origin, then the rotation as x, y, z, w. The identity gives 0 0 0 0 0 0 1.
// Bullet keeps the rotation as a matrix, so the quaternion is computed here.
void put(std::string& out, const btTransform& t) {
  const btVector3& o = t.getOrigin();
  const btQuaternion q = t.getRotation();
  for (float v : {o.x(), o.y(), o.z(), q.x(), q.y(), q.z(), q.w()}) put(out, v);
}

// Writes one shape and ends its last line itself. A compound calls this again for each child, so
// nested compounds work too; two spheres in a compound take five lines: the count, then a child
// line and a sphere line for each.
void putShape(std::string& out, const btCollisionShape* s) {
  out += "shape";
  switch (s->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      // These half extents already include the margin; the margin that follows must not be added
      // to them again.
      btVector3 h = static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin();
      out += " box";
      for (float v : {h.x(), h.y(), h.z(), s->getMargin()}) put(out, v);
      out += "\n";
      return;
    }
    case SPHERE_SHAPE_PROXYTYPE:
      out += " sphere";
      put(out, static_cast<const btSphereShape*>(s)->getRadius());
      out += "\n";
      return;
    case CAPSULE_SHAPE_PROXYTYPE: {
      auto* c = static_cast<const btCapsuleShape*>(s);
      out += " capsule";
      put(out, static_cast<long long>(c->getUpAxis()));
      put(out, c->getRadius());
      // Half the straight part, without the caps: radius 0.25 and half height 0.5 make a capsule
      // 1.5 long.
      put(out, c->getHalfHeight());
      out += "\n";
      return;
    }
    case COMPOUND_SHAPE_PROXYTYPE: {
      auto* c = static_cast<const btCompoundShape*>(s);
      out += " compound";
      put(out, static_cast<long long>(c->getNumChildShapes()));
      out += "\n";
      for (int i = 0; i < c->getNumChildShapes(); ++i) {
        out += "child";
        put(out, c->getChildTransform(i));
        out += "\n";
        putShape(out, c->getChildShape(i));
      }
      return;
    }
    case TRIANGLE_MESH_SHAPE_PROXYTYPE: {
      const btStridingMeshInterface* mesh =
          static_cast<const btBvhTriangleMeshShape*>(s)->getMeshInterface();
      const unsigned char* vertices = nullptr;
      const unsigned char* indices = nullptr;
      int nv = 0, vstride = 0, ntri = 0, istride = 0;
      PHY_ScalarType vtype, itype;
      // Asks for part 0 alone, and the loops below read its vertices as btScalar and its indices
      // as int, so a mesh must be built that way. The strides are in bytes: with a stride of 16,
      // vertex 2 starts at byte 32.
      mesh->getLockedReadOnlyVertexIndexBase(&vertices, nv, vtype, vstride, &indices, istride, ntri,
                                             itype, 0);
      out += " mesh";
      put(out, static_cast<long long>(nv));
      put(out, static_cast<long long>(ntri));
      for (int i = 0; i < nv; ++i) {
        auto* v = reinterpret_cast<const btScalar*>(vertices + i * vstride);
        for (int k = 0; k < 3; ++k) put(out, v[k]);
      }
      for (int i = 0; i < ntri; ++i) {
        auto* t = reinterpret_cast<const int*>(indices + i * istride);
        for (int k = 0; k < 3; ++k) put(out, static_cast<long long>(t[k]));
      }
      // Pairs with the lock above; the vertex and index pointers are not used after it.
      mesh->unLockReadOnlyVertexBase(0);
      out += "\n";
      return;
    }
    default:
      out += " empty\n";
  }
}

}  // namespace

// Walks the world's object array, then the joints, changing nothing. An object's place in that
// array is its number in the text, so the records must stay in array order for owners and joint
// ends to refer to the right ones.
std::string PhysicsWorld::bulletSceneText() const {
  const Impl& m = *impl_;
  const btDiscreteDynamicsWorld& w = m.bullet->world;
  const btCollisionObjectArray& all = w.getCollisionObjectArray();
  // The search is linear, and the const_cast only matches the array's element type. A null object
  // gives -1.
  auto indexOf = [&](const btCollisionObject* o) -> long long {
    return o ? all.findLinearSearch(const_cast<btCollisionObject*>(o)) : -1;
  };
  std::string out = "world";
  btVector3 g = w.getGravity();
  for (float v : {g.x(), g.y(), g.z()}) put(out, v);
  put(out, static_cast<long long>(w.getSolverInfo().m_numIterations));
  put(out, static_cast<long long>(w.getSolverInfo().m_solverMode));
  out += "\nlayers";
  for (int l = 0; l < layers::kCount; ++l) put(out, static_cast<long long>(m.layerMatrix.mask(l)));
  out += "\n";
  for (int i = 0; i < all.size(); ++i) {
    const btCollisionObject* o = all[i];
    const Impl::FilterInfo f = Impl::filterInfoOf(o);
    // Null for a collision object that is not a rigid body; such a record has no "body" line after
    // its shape.
    const btRigidBody* rb = btRigidBody::upcast(o);
    out += rb ? "object body" : "object object";
    put(out, static_cast<long long>(o->getCollisionFlags()));
    put(out, static_cast<long long>(o->getActivationState()));
    // The group and mask live in the broadphase proxy, which an object has while it is in the
    // world, as all of these are.
    put(out, static_cast<long long>(o->getBroadphaseHandle()->m_collisionFilterGroup));
    put(out, static_cast<long long>(o->getBroadphaseHandle()->m_collisionFilterMask));
    put(out, f.body ? indexOf(f.body->body.get()) : -1);
    put(out, static_cast<long long>(f.collider != nullptr));
    put(out, static_cast<long long>(f.layer));
    put(out, static_cast<long long>(f.trigger));
    put(out, static_cast<long long>(f.body && f.body->kinematic()));
    // Also 0 when the object has no owning body, so it has meaning only beside an owner other than
    // -1.
    put(out, static_cast<long long>(f.body && f.body->solids.empty()));
    put(out, o->getWorldTransform());
    put(out, o->getFriction());
    put(out, o->getRestitution());
    put(out, o->getRollingFriction());
    out += "\n";
    putShape(out, o->getCollisionShape());
    if (rb) {
      out += "body";
      put(out, rb->getInvMass());
      btVector3 inertia = rb->getLocalInertia();
      for (float v :
           {inertia.x(), inertia.y(), inertia.z(), rb->getLinearDamping(), rb->getAngularDamping()})
        put(out, v);
      for (const btVector3& v :
           {rb->getGravity(), rb->getLinearVelocity(), rb->getAngularVelocity()})
        for (float c : {v.x(), v.y(), v.z()}) put(out, c);
      put(out, static_cast<long long>(rb->getFlags()));
      out += "\n";
    }
  }
  for (const auto& j : m.joints) {
    const btTypedConstraint* c = j->constraint.get();
    // A joint may have no Bullet constraint yet, and then there is nothing to write.
    if (!c) continue;
    out += "joint";
    long long a = indexOf(&c->getRigidBodyA());
    // A constraint to the world still returns a body B, Bullet's own fixed one, which is not in
    // the object array. So j->b decides, not the reference.
    long long b = j->b ? indexOf(&c->getRigidBodyB()) : -1;
    if (auto* h = dynamic_cast<const btHingeConstraint*>(c)) {
      out += " hinge";
      put(out, a);
      put(out, b);
      // Inverted: a joint that lets its two bodies collide writes 0.
      put(out, static_cast<long long>(!j->component->enableCollision()));
      put(out, h->getAFrame());
      put(out, h->getBFrame());
      put(out, h->getLowerLimit());
      put(out, h->getUpperLimit());
    } else if (auto* k = dynamic_cast<const btConeTwistConstraint*>(c)) {
      out += " cone";
      put(out, a);
      put(out, b);
      put(out, static_cast<long long>(!j->component->enableCollision()));
      put(out, k->getAFrame());
      put(out, k->getBFrame());
      put(out, k->getSwingSpan1());
      put(out, k->getSwingSpan2());
      put(out, k->getTwistSpan());
    } else {
      // Whatever is neither hinge nor cone is taken as this type unchecked, so a new kind of
      // constraint needs its own branch before this one. No limits follow the frames.
      auto* f = static_cast<const btGeneric6DofSpring2Constraint*>(c);
      out += " fixed";
      put(out, a);
      put(out, b);
      put(out, static_cast<long long>(!j->component->enableCollision()));
      put(out, f->getFrameOffsetA());
      put(out, f->getFrameOffsetB());
    }
    out += "\n";
  }
  return out;
}

}  // namespace hh
