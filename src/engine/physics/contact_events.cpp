// Trigger and collision enter/exit: the touching pairs after each step, diffed against the
// step before, delivered in a fixed order.
#include <algorithm>
#include <span>

#include "engine/core/world.h"
#include "engine/physics/physics_internal.h"

namespace hh {

using namespace physics_detail;

namespace {

// A solid pair counts as touching within this gap: it keeps a resting body from flickering.
constexpr float kTouchGap = 0.01f;

// The components of the collider's object and of its body's, as they are when the round
// begins: one added by a callback hears nothing of this contact.
template <class F>
void notifyRecipients(const Collider& c, const char* what, F fn) {
  auto notifyOn = [&](const SceneObject& o, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      Component* r = o.components()[i].get();
      if (!r->isDestroyed() && r->isActiveAndEnabled()) World::guarded(what, r, [&] { fn(*r); });
    }
  };
  RigidBody* rb = c.attachedRigidBody();
  const SceneObject* bodyObject = rb && &rb->object() != &c.object() ? &rb->object() : nullptr;
  const size_t own = c.object().components().size();
  const size_t body = bodyObject ? bodyObject->components().size() : 0;
  notifyOn(c.object(), own);
  if (bodyObject) notifyOn(*bodyObject, body);
}

Vec3 velocityOf(const Collider* c) {
  RigidBody* rb = c ? c->attachedRigidBody() : nullptr;
  return rb ? rb->velocity() : Vec3{};
}

// Fills `k` in place: an enter's contact reuses the points' storage of the last one.
void fillContact(Contact& k, Collider& self, Collider& other, std::span<const Vec3> points,
                 Vec3 normal) {
  k.other = &other.object();
  k.otherCollider = &other;
  k.otherBody = other.attachedRigidBody();
  k.thisCollider = &self;
  k.points.assign(points.begin(), points.end());
  k.normal = normal;
  k.relativeVelocity = velocityOf(&self) - velocityOf(&other);
}

}  // namespace

PhysicsWorld::Impl::TouchingEntry* PhysicsWorld::Impl::findTouching(PairKey key) {
  auto it = std::lower_bound(touchingPairs.begin(), touchingPairs.end(), key,
                             [](const TouchingEntry& e, const PairKey& k) { return e.key < k; });
  return it != touchingPairs.end() && it->key == key ? &*it : nullptr;
}

void PhysicsWorld::Impl::endContactsOf(Collider& c, bool notifySelf) {
  // A scene going away tells nobody: the other side is about to go too.
  bool quiet = c.world().tearingDown();
  std::erase_if(touchingPairs, [&](const TouchingEntry& e) {
    if (e.state.a != &c && e.state.b != &c) return false;
    PairState p = e.state;
    if (quiet) p.aHeardEnter = p.bHeardEnter = false;
    if (p.a == &c && !notifySelf) p.aHeardEnter = false;
    if (p.b == &c && !notifySelf) p.bHeardEnter = false;
    endedPairs.push_back(p);
    return true;
  });
  // Inside a round of callbacks the exits wait for its end, so that no component hears an
  // exit before the enter that is still on its way to it.
  if (!callbackDepth) deliverEndedContacts();
}

void PhysicsWorld::Impl::deliverEndedContacts() {
  ++callbackDepth;
  while (!endedPairs.empty()) {
    PairState p = endedPairs.front();
    endedPairs.erase(endedPairs.begin());
    for (int s = 0; s < 2; ++s) {
      Collider* self = s == 0 ? p.a : p.b;
      Collider* other = s == 0 ? p.b : p.a;
      if (!(s == 0 ? p.aHeardEnter : p.bHeardEnter) || !remainsInScene(self)) continue;
      if (p.trigger) {
        notifyRecipients(*self, "onTriggerExit", [&](Component& r) { r.onTriggerExit(*other); });
      } else {
        Contact k;
        fillContact(k, *self, *other, {}, Vec3{});
        notifyRecipients(*self, "onCollisionExit", [&](Component& r) { r.onCollisionExit(k); });
      }
    }
  }
  --callbackDepth;
}

void PhysicsWorld::Impl::readTouchingPairs() {
  touchScratch.clear();
  btDispatcher& d = bullet->dispatcher;
  int n = d.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = d.getManifoldByIndexInternal(i);
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    bool trigger = filterInfoOf(o0).trigger || filterInfoOf(o1).trigger;
    for (int k = 0; k < m->getNumContacts(); ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      if (pt.getDistance() > (trigger ? 0.0f : kTouchGap)) continue;
      SimulatedCollider* c0 = colliderOfShape(o0, pt.m_index0);
      SimulatedCollider* c1 = colliderOfShape(o1, pt.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      bool flip = c1->joinOrder < c0->joinOrder;
      TouchPoint s;
      s.a = flip ? c1 : c0;
      s.b = flip ? c0 : c1;
      s.key = {s.a->joinOrder, s.b->joinOrder};
      s.order = touchScratch.size();
      s.trigger = trigger;
      s.point = fromBullet((pt.m_positionWorldOnA + pt.m_positionWorldOnB) * 0.5f);
      // m_normalWorldOnB points from body 1 towards body 0.
      s.normalToA = flip ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
      touchScratch.push_back(s);
    }
    // A sensor's manifold keeps stale points; start each step afresh.
    if (trigger) m->clearManifold();
  }
  // By pair, each pair's points in Bullet's order (a plain sort: a stable one takes a buffer).
  std::sort(touchScratch.begin(), touchScratch.end(), [](const TouchPoint& x, const TouchPoint& y) {
    return x.key != y.key ? x.key < y.key : x.order < y.order;
  });
  // Merge the points of one pair.
  touching.clear();
  touchingPoints.clear();
  for (const TouchPoint& s : touchScratch) {
    if (!touching.empty() && touching.back().key == s.key) {
      ++touching.back().pointCount;
      touching.back().normalToA += s.normalToA;
    } else {
      touching.push_back({s.key, s.a, s.b, s.trigger, touchingPoints.size(), 1, s.normalToA});
    }
    touchingPoints.push_back(s.point);
  }
}

void PhysicsWorld::Impl::raiseContactEvents() {
  readTouchingPairs();
  begunPairs.clear();
  nextTouchingPairs.clear();
  {
    auto it = touchingPairs.begin();
    size_t i = 0;
    while (it != touchingPairs.end() || i < touching.size()) {
      if (i == touching.size() || (it != touchingPairs.end() && it->key < touching[i].key)) {
        endedPairs.push_back(it->state);
        ++it;
      } else if (it == touchingPairs.end() || touching[i].key < it->key) {
        PairState p;
        p.a = touching[i].a->component;
        p.b = touching[i].b->component;
        p.trigger = touching[i].trigger;
        nextTouchingPairs.push_back({touching[i].key, p});
        begunPairs.push_back(touching[i].key);
        ++i;
      } else {
        TouchingEntry kept = *it;
        if (kept.state.trigger != touching[i].trigger) {
          // A trigger flag changed: the old kind of contact ends, the new one begins.
          endedPairs.push_back(kept.state);
          kept.state =
              PairState{touching[i].a->component, touching[i].b->component, touching[i].trigger};
          begunPairs.push_back(touching[i].key);
        }
        nextTouchingPairs.push_back(kept);
        ++it;
        ++i;
      }
    }
  }
  touchingPairs.swap(nextTouchingPairs);
  deliverEndedContacts();

  ++callbackDepth;
  size_t cursor = 0;
  for (const PairKey& key : begunPairs) {
    while (cursor < touching.size() && touching[cursor].key < key) ++cursor;
    const TouchingPair& touch = touching[cursor];
    for (int s = 0; s < 2; ++s) {
      // A callback may have ended this contact (a collider destroyed or disabled).
      TouchingEntry* e = findTouching(key);
      if (!e) break;
      PairState& p = e->state;
      Collider* self = s == 0 ? p.a : p.b;
      Collider* other = s == 0 ? p.b : p.a;
      if (!remainsInScene(self) || !remainsInScene(other)) continue;
      (s == 0 ? p.aHeardEnter : p.bHeardEnter) = true;
      if (p.trigger) {
        notifyRecipients(*self, "onTriggerEnter", [&](Component& r) { r.onTriggerEnter(*other); });
      } else {
        Vec3 normal = fromBullet(touch.normalToA.length2() > 0 ? touch.normalToA.normalized()
                                                               : touch.normalToA);
        std::span<const Vec3> points(touchingPoints.data() + touch.firstPoint, touch.pointCount);
        fillContact(enterContact, *self, *other, points, s == 0 ? normal : -normal);
        notifyRecipients(*self, "onCollisionEnter",
                         [&](Component& r) { r.onCollisionEnter(enterContact); });
      }
    }
  }
  --callbackDepth;
  deliverEndedContacts();
}

}  // namespace hh
