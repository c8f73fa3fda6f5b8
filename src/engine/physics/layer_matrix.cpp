// Which pairs meet: the world's layer collision matrix, the broadphase filter that applies it
// (with the rules about statics, a body's own colliders and kinematic pairs), and the filter
// data on each Bullet object.
#include <algorithm>

#include "engine/physics/physics_internal.h"

namespace hh {

using namespace physics_detail;

namespace {
bool validLayer(int l) {
  return l >= 0 && l < layers::kCount;
}
}  // namespace

namespace physics_detail {

void LayerMatrix::set(int a, int b, bool collide) {
  if (!validLayer(a) || !validLayer(b)) return;
  if (collide) {
    masks_[a] |= 1u << b;
    masks_[b] |= 1u << a;
  } else {
    masks_[a] &= ~(1u << b);
    masks_[b] &= ~(1u << a);
  }
  changed = true;
}

bool LayerMatrix::collides(int a, int b) const {
  if (!validLayer(a) || !validLayer(b)) return false;
  return (masks_[a] >> b) & 1u;
}

uint32_t LayerMatrix::mask(int layer) const {
  return validLayer(layer) ? masks_[layer] : 0;
}

void LayerMatrix::reset() {
  masks_.fill(physics::kAllLayers);
  changed = true;
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  auto a =
      PhysicsWorld::Impl::filterInfoOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
  auto b =
      PhysicsWorld::Impl::filterInfoOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
  // Static with static never meets; nor does a body with its own colliders.
  if ((!a.body && !a.collider) || (!b.body && !b.collider)) return false;
  if (!a.body && !b.body) return false;
  if (a.body == b.body) return false;
  if (!a.collider && a.body->solids.empty()) return false;
  if (!b.collider && b.body->solids.empty()) return false;
  if (!matrix->collides(a.layer, b.layer)) return false;
  if (!a.trigger && !b.trigger) {
    // Solid contact needs something that moves under forces.
    bool aDynamic = a.body && !a.body->kinematic();
    bool bDynamic = b.body && !b.body->kinematic();
    if (!aDynamic && !bDynamic) return false;
  }
  return true;
}

void SortedPairDispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* pairs,
                                                     const btDispatcherInfo& info, btDispatcher*) {
  btBroadphasePairArray& all = pairs->getOverlappingPairArray();
  order_.clear();
  for (int i = 0; i < all.size(); ++i) {
    const btBroadphasePair& p = all[i];
    order_.push_back({p.m_pProxy0 ? p.m_pProxy0->m_uniqueId : -1,
                      p.m_pProxy1 ? p.m_pProxy1->m_uniqueId : -1, i});
  }
  // Each pair of ids is one pair's alone, so the order is total: any sort gives the same one.
  std::sort(order_.begin(), order_.end(), [](const PairOrder& a, const PairOrder& b) {
    return a.id0 != b.id0 ? a.id0 > b.id0 : a.id1 > b.id1;
  });
  // The near callback makes and runs the pair's algorithm; it never removes a pair.
  for (const PairOrder& o : order_) getNearCallback()(all[o.index], *this, info);
}

}  // namespace physics_detail

void PhysicsWorld::Impl::refreshFilter(btCollisionObject* o) {
  if (!o || !o->getBroadphaseHandle()) return;
  int layer = filterInfoOf(o).layer;
  o->getBroadphaseHandle()->m_collisionFilterGroup = static_cast<int>(layers::bit(layer));
  o->getBroadphaseHandle()->m_collisionFilterMask = static_cast<int>(layerMatrix.mask(layer));
  bullet->world.refreshBroadphaseProxy(o);
}

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
  impl_->layerMatrix.set(a, b, collide);
}

bool PhysicsWorld::layerCollision(int a, int b) const {
  return impl_->layerMatrix.collides(a, b);
}

uint32_t PhysicsWorld::collisionMask(int layer) const {
  return impl_->layerMatrix.mask(layer);
}

void PhysicsWorld::resetLayerCollisions() {
  impl_->layerMatrix.reset();
}

}  // namespace hh
