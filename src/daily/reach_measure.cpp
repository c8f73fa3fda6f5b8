/*
 * Finds how far each limb can be dragged from rest before the heart shows red, as the millimetre
 * figures that a route search scales down. One bare wall of four start holds serves for all the
 * runs. Each limb and direction gets a fresh physics run, which settles first so the distance
 * counts from the resting pose.
 */
#include "daily/reach_measure.h"

#include <cmath>
#include <memory>

#include "daily/proof_run.h"
#include "daily/wall.h"

namespace handhold::daily {

namespace {

// Only the start holds, where the climber hangs at rest.
Wall startOnly() {
  // The first four holds are the starts in limb order, so the cut keeps index and limb matched.
  // Their places are set again because a drawn start may be shifted.
  Wall w = fallbackWall(0);
  w.holds.resize(4);
  for (int limb = 0; limb < 4; ++limb) {
    w.holds[limb].x = kRestAt[limb][0];
    w.holds[limb].y = kRestAt[limb][1];
    w.holds[limb].roll = 0;
  }
  w.drawnRoute.clear();
  return w;
}

int32_t reachOnce(const Wall& wall, const std::shared_ptr<const std::string>& text, int limb,
                  hh::Vec3 direction) {
  ProofRun run(wall, text);
  long work = 100000;
  run.idle(ProofRun::kSettleFrames, work);
  const hh::Vec3 from = run.limbAt(limb);
  // Slowly, over three seconds, toward a point well past any reach.
  const hh::Vec3 got = run.reachToward(limb, from + direction * 2.0f, 180, work);
  const hh::Vec3 d = got - from;
  // Only the part along the unit direction counts: 0.176 units gained upward gives 176, whatever
  // the sideways drift.
  return static_cast<int32_t>(std::lround((d.x * direction.x + d.y * direction.y) * 1000));
}

}  // namespace

MeasuredReach measureReach() {
  const Wall wall = startOnly();
  auto text = std::make_shared<const std::string>(templateJson(wall));
  MeasuredReach m{};
  for (int limb = 0; limb < 4; ++limb) {
    const float out = limb == kLeftHand || limb == kLeftFoot ? -1.0f : 1.0f;
    m.limbs[limb] = {
        reachOnce(wall, text, limb, {0, 1, 0}), reachOnce(wall, text, limb, {out, 0, 0}),
        reachOnce(wall, text, limb, {-out, 0, 0}), reachOnce(wall, text, limb, {0, -1, 0})};
  }
  return m;
}

}  // namespace handhold::daily
