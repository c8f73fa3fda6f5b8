/*
 * Turns the physics step's overloaded joints into a verdict on each grip. overloadedGrips() maps
 * joints to grips, then step() lengthens or clears one run per grip and one run for holding
 * nothing. Both limits are counted in calls, so step() has to run once per physics step.
 */
#include "grip_play/break_rule.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics.h"
#include "grip_play/grip.h"

namespace handhold {

BreakRule::BreakRule(float stepSeconds)
    : breakAfterSteps_(stepsIn(kBreakAfterSeconds, stepSeconds)),
      deadEndSteps_(stepsIn(kDeadEndSeconds, stepSeconds)) {}

std::vector<const Grip*> BreakRule::overloadedGrips(const hh::PhysicsWorld& physics) {
  std::vector<const Grip*> out;
  for (const hh::PhysicsWorld::Overload& o : physics.overloadedJoints()) {
    if (!o.joint) continue;
    const Grip* g = o.joint->object().getComponent<Grip>();
    // A grip counts only when the overloaded joint is the one it holds itself, not another on its
    // object.
    if (g && g->joint.get() == o.joint.get()) out.push_back(g);
  }
  return out;
}

int BreakRule::stepsIn(float seconds, float stepSeconds) {
  // At least 1, since a dead-end limit of 0 would be met even while holding.
  return std::max(1, static_cast<int>(std::lround(seconds / stepSeconds)));
}

int& BreakRule::countOf(const Grip* g) {
  for (Count& c : overSteps_)
    if (c.grip == g) return c.steps;
  // Adding an entry can move the others, so step() is done with one reference before it asks for
  // the next.
  return overSteps_.emplace_back(Count{g, 0}).steps;
}

BreakRule::Verdict BreakRule::step(const std::vector<Grip*>& grips,
                                   const std::vector<const Grip*>& overloaded, bool holding) {
  Verdict v;
  for (Grip* g : grips) {
    int& count = countOf(g);
    const bool over = std::find(overloaded.begin(), overloaded.end(), g) != overloaded.end();
    count = over ? count + 1 : 0;  // a step under the limit starts the count over
    if (!over) continue;
    v.over.push_back(g);
    if (count >= breakAfterSteps_) v.breaking.push_back(g);
  }
  emptySteps_ = holding ? 0 : emptySteps_ + 1;
  v.deadEnd = emptySteps_ >= deadEndSteps_;
  return v;
}

}  // namespace handhold
