// Bullet's sequential-impulse solver, with joints warm-started from the step before.
//
// Bullet warm-starts contacts but starts every joint from zero impulse each step, so a joint
// under a steady load never converges: a 4 kg box on a 1 m lever sags 8 cm at 15 iterations.
// This solver starts each joint row from a part of its impulse of the step before. Call
// nextStep() before each step.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <vector>

namespace hh::physics_detail {

class JointWarmStartSolver : public btSequentialImpulseConstraintSolver {
 public:
  // The impulses of this step become the ones the next step starts from.
  void nextStep();
  // Measured on the climber: 0.7 and more keep a stretched climber jittering (0.7 also a
  // relaxed one); 0.25 takes a quarter off the sag and the climber rests within 2 s.
  float factor = 0.25f;

 protected:
  btScalar solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies,
                                        btPersistentManifold** manifolds, int numManifolds,
                                        btTypedConstraint** constraints, int numConstraints,
                                        const btContactSolverInfo& info,
                                        btIDebugDraw* draw) override;
  btScalar solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                         const btContactSolverInfo& info) override;

 private:
  // One joint's rows in the step: kept flat and reused, so a step allocates nothing.
  struct Rows {
    const void* owner;
    int begin, count;
  };
  const Rows* lastRowsOf(const void* owner) const;
  std::vector<Rows> last_, now_;
  std::vector<btScalar> lastImpulses_, nowImpulses_;
};

}  // namespace hh::physics_detail
