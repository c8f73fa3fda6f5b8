// Trigger and collision enter/exit: the touching pairs after each step, diffed against the
// step before, delivered in a fixed order.
#include <algorithm>

#include "engine/core/world.h"
#include "engine/physics/physics_internal.h"

namespace hh {

using namespace physics_detail;

namespace {

// A solid pair counts as touching within this gap: it keeps a resting body from flickering.
constexpr float kTouchGap = 0.01f;

std::vector<Component*> recipients(const Collider& c) {
  std::vector<Component*> out;
  for (auto& comp : c.object().components()) out.push_back(comp.get());
  if (RigidBody* rb = c.attachedRigidBody(); rb && &rb->object() != &c.object())
    for (auto& comp : rb->object().components()) out.push_back(comp.get());
  return out;
}

template <class F>
void notifyRecipients(const Collider& c, const char* what, F fn) {
  for (Component* r : recipients(c))
    if (!r->isDestroyed() && r->isActiveAndEnabled()) World::guarded(what, r, [&] { fn(*r); });
}

Vec3 velocityOf(const Collider* c) {
  RigidBody* rb = c ? c->attachedRigidBody() : nullptr;
  return rb ? rb->velocity() : Vec3{};
}

Contact contactFor(Collider& self, Collider& other, const std::vector<Vec3>& points, Vec3 normal) {
  Contact k;
  k.other = &other.object();
  k.otherCollider = &other;
  k.otherBody = other.attachedRigidBody();
  k.thisCollider = &self;
  k.points = points;
  k.normal = normal;
  k.relativeVelocity = velocityOf(&self) - velocityOf(&other);
  return k;
}

}  // namespace

void PhysicsWorld::Impl::endContactsOf(Collider& c, bool notifySelf) {
  // A scene going away tells nobody: the other side is about to go too.
  bool quiet = c.world().tearingDown();
  for (auto it = touchingPairs.begin(); it != touchingPairs.end();) {
    if (it->second.a == &c || it->second.b == &c) {
      PairState p = it->second;
      if (quiet) p.aHeardEnter = p.bHeardEnter = false;
      if (p.a == &c && !notifySelf) p.aHeardEnter = false;
      if (p.b == &c && !notifySelf) p.bHeardEnter = false;
      endedPairs.push_back(p);
      it = touchingPairs.erase(it);
    } else {
      ++it;
    }
  }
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
        Contact k = contactFor(*self, *other, {}, Vec3{});
        notifyRecipients(*self, "onCollisionExit", [&](Component& r) { r.onCollisionExit(k); });
      }
    }
  }
  --callbackDepth;
}

std::vector<PhysicsWorld::Impl::TouchingPair> PhysicsWorld::Impl::touchingPairsAfterStep() {
  std::vector<TouchingPair> now;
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
      TouchingPair s;
      s.a = flip ? c1 : c0;
      s.b = flip ? c0 : c1;
      s.key = {s.a->joinOrder, s.b->joinOrder};
      s.trigger = trigger;
      s.points.push_back(fromBullet((pt.m_positionWorldOnA + pt.m_positionWorldOnB) * 0.5f));
      // m_normalWorldOnB points from body 1 towards body 0.
      s.normalToA = flip ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
      now.push_back(std::move(s));
    }
    // A sensor's manifold keeps stale points; start each step afresh.
    if (trigger) m->clearManifold();
  }
  std::stable_sort(now.begin(), now.end(),
                   [](const TouchingPair& x, const TouchingPair& y) { return x.key < y.key; });
  // Merge the points of one pair.
  std::vector<TouchingPair> pairs;
  for (TouchingPair& s : now) {
    if (!pairs.empty() && pairs.back().key == s.key) {
      pairs.back().points.push_back(s.points.front());
      pairs.back().normalToA += s.normalToA;
    } else {
      pairs.push_back(std::move(s));
    }
  }
  return pairs;
}

void PhysicsWorld::Impl::raiseContactEvents() {
  std::vector<TouchingPair> pairs = touchingPairsAfterStep();
  std::vector<PairState> ended;
  std::vector<PairKey> begun;
  {
    auto it = touchingPairs.begin();
    size_t i = 0;
    while (it != touchingPairs.end() || i < pairs.size()) {
      if (i == pairs.size() || (it != touchingPairs.end() && it->first < pairs[i].key)) {
        ended.push_back(it->second);
        it = touchingPairs.erase(it);
      } else if (it == touchingPairs.end() || pairs[i].key < it->first) {
        PairState p;
        p.a = pairs[i].a->component;
        p.b = pairs[i].b->component;
        p.trigger = pairs[i].trigger;
        touchingPairs.emplace(pairs[i].key, p);
        begun.push_back(pairs[i].key);
        ++i;
      } else {
        if (it->second.trigger != pairs[i].trigger) {
          // A trigger flag changed: the old kind of contact ends, the new one begins.
          ended.push_back(it->second);
          it->second = PairState{pairs[i].a->component, pairs[i].b->component, pairs[i].trigger};
          begun.push_back(pairs[i].key);
        }
        ++it;
        ++i;
      }
    }
  }

  endedPairs.insert(endedPairs.end(), ended.begin(), ended.end());
  deliverEndedContacts();

  ++callbackDepth;
  size_t cursor = 0;
  for (const PairKey& key : begun) {
    while (cursor < pairs.size() && pairs[cursor].key < key) ++cursor;
    const TouchingPair& touch = pairs[cursor];
    for (int s = 0; s < 2; ++s) {
      // A callback may have ended this contact (a collider destroyed or disabled).
      auto it = touchingPairs.find(key);
      if (it == touchingPairs.end()) break;
      PairState& p = it->second;
      Collider* self = s == 0 ? p.a : p.b;
      Collider* other = s == 0 ? p.b : p.a;
      if (!remainsInScene(self) || !remainsInScene(other)) continue;
      (s == 0 ? p.aHeardEnter : p.bHeardEnter) = true;
      if (p.trigger) {
        notifyRecipients(*self, "onTriggerEnter", [&](Component& r) { r.onTriggerEnter(*other); });
      } else {
        Vec3 normal = fromBullet(touch.normalToA.length2() > 0 ? touch.normalToA.normalized()
                                                               : touch.normalToA);
        Contact k = contactFor(*self, *other, touch.points, s == 0 ? normal : -normal);
        notifyRecipients(*self, "onCollisionEnter", [&](Component& r) { r.onCollisionEnter(k); });
      }
    }
  }
  --callbackDepth;
  deliverEndedContacts();
}

}  // namespace hh
