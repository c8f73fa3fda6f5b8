/*
 * Carries a share of each joint's solved impulses from one step into the next. The finish pass
 * records the impulses grouped by joint, nextStep() moves that record aside and sorts it, and the
 * setup pass looks each joint up in it to give its rows a starting impulse. Bullet may solve a
 * step in several groups, so the record grows across calls and is only swapped in nextStep().
 */
#include "engine/physics/joint_warm_start_solver.h"

#include <algorithm>

namespace hh::physics_detail {

void JointWarmStartSolver::nextStep() {
  std::swap(last_, now_);
  std::swap(lastImpulses_, nowImpulses_);
  now_.clear();
  nowImpulses_.clear();
  // Sorted by address for the binary search in lastRowsOf(); begin still indexes the unsorted
  // impulses.
  std::sort(last_.begin(), last_.end(),
            [](const Rows& a, const Rows& b) { return a.owner < b.owner; });
}

btScalar JointWarmStartSolver::solveGroupCacheFriendlySetup(
    btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
    btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
    btIDebugDraw* draw) {
  btScalar r = btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySetup(
      bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, draw);
  btConstraintArray& rows = m_tmpSolverNonContactConstraintPool;
  int n = rows.size();
  for (int i = 0; i < n;) {
    // For joint rows Bullet stores the constraint's address here, and a joint's rows are adjacent.
    const void* owner = rows[i].m_originalContactPoint;
    int end = i;
    while (end < n && rows[end].m_originalContactPoint == owner) ++end;
    const Rows* before = lastRowsOf(owner);
    // A changed row count (a limit came or went) means the rows no longer line up.
    if (before && before->count == end - i) {
      for (int k = i; k < end; ++k) {
        btSolverConstraint& c = rows[k];
        btScalar last = lastImpulses_[before->begin + (k - i)];
        // Clamped to this step's limits: 8 last time gives 2 at factor 0.25, or 0 if the upper
        // limit is now 0.
        btScalar impulse = btMax(c.m_lowerLimit, btMin(c.m_upperLimit, last * factor));
        c.m_appliedImpulse = impulse;
        btSolverBody& a = m_tmpSolverBodyPool[c.m_solverBodyIdA];
        btSolverBody& b = m_tmpSolverBodyPool[c.m_solverBodyIdB];
        // The bodies must feel the impulse the row claims, since the iterations only add
        // corrections to it.
        a.internalApplyImpulse(c.m_contactNormal1 * a.internalGetInvMass(), c.m_angularComponentA,
                               impulse);
        b.internalApplyImpulse(c.m_contactNormal2 * b.internalGetInvMass(), c.m_angularComponentB,
                               impulse);
      }
    }
    i = end;
  }
  return r;
}

btScalar JointWarmStartSolver::solveGroupCacheFriendlyFinish(btCollisionObject** bodies,
                                                             int numBodies,
                                                             const btContactSolverInfo& info) {
  // Read before the base call, which empties the row pool.
  btConstraintArray& rows = m_tmpSolverNonContactConstraintPool;
  for (int i = 0; i < rows.size(); ++i) {
    const void* owner = rows[i].m_originalContactPoint;
    if (now_.empty() || now_.back().owner != owner)
      now_.push_back({owner, static_cast<int>(nowImpulses_.size()), 0});
    ++now_.back().count;
    nowImpulses_.push_back(btScalar(rows[i].m_appliedImpulse));
  }
  return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyFinish(bodies, numBodies,
                                                                            info);
}

const JointWarmStartSolver::Rows* JointWarmStartSolver::lastRowsOf(const void* owner) const {
  auto it = std::lower_bound(last_.begin(), last_.end(), owner,
                             [](const Rows& r, const void* o) { return r.owner < o; });
  return it != last_.end() && it->owner == owner ? &*it : nullptr;
}

}  // namespace hh::physics_detail
