#include "daily/reach.h"

#include <algorithm>

namespace handhold::daily {

namespace {

// The climber at rest: each hand's height over the feet's mean, millimetres.
constexpr int32_t kRestSpan = 1034 + 982;
// No limb crosses over its partner, nor comes closer to it than this.
constexpr int32_t kHandsApart = 220, kFeetApart = 240;
// A longer drag than this is no move a player makes in one go.
constexpr int64_t kLongestMove = 760;

int32_t share(int32_t reach) {
  return reach * kReachShare / 100;
}

bool isHand(int limb) {
  return limb < 2;
}

// 0 at rest to 100 at the edge of the envelope; over 100 is out of reach.
int32_t usage(int32_t used, int32_t limit) {
  if (used <= 0) return 0;
  return limit <= 0 ? 101 : static_cast<int32_t>(int64_t{used} * 100 / limit);
}

// How much of the envelope the move uses, 0 to 100, or nothing when it is out of reach.
}  // namespace

std::optional<int32_t> moveStrain(const Wall& wall, const uint8_t at[4], int limb, int hold) {
  const Hold& to = wall.holds[hold];
  const Hold& from = wall.holds[at[limb]];
  const int64_t dx = int64_t{to.x} - from.x, dy = int64_t{to.y} - from.y;
  if (dx * dx + dy * dy > kLongestMove * kLongestMove) return std::nullopt;
  const Hold* p[4];
  for (int l = 0; l < 4; ++l) p[l] = &wall.holds[l == limb ? hold : at[l]];
  const LimbReach& r = kReach[limb];
  const int side = limb == kLeftHand || limb == kLeftFoot ? -1 : 1;
  int32_t worst = 0;
  if (isHand(limb)) {
    const int32_t feetY = (p[kLeftFoot]->y + p[kRightFoot]->y) / 2;
    const int32_t feetX = (p[kLeftFoot]->x + p[kRightFoot]->x) / 2;
    const int32_t over = to.y - feetY - kRestSpan;  // above the hand's rest over the feet
    if (over > share(r.up) || -over > share(r.down)) return std::nullopt;
    worst = std::max(worst, usage(over, share(r.up)));
    const int32_t outward = side * (to.x - feetX) - 540;
    if (outward > share(r.out)) return std::nullopt;
    worst = std::max(worst, usage(outward, share(r.out)));
    if (p[kRightHand]->x - p[kLeftHand]->x < kHandsApart) return std::nullopt;
  } else {
    if (to.kind == HoldKind::Goal) return std::nullopt;
    const int32_t handsY = (p[kLeftHand]->y + p[kRightHand]->y) / 2;
    const int32_t handsX = (p[kLeftHand]->x + p[kRightHand]->x) / 2;
    const int32_t raised = kRestSpan - (handsY - to.y);  // above the foot's rest under the hands
    if (raised > share(r.up) || -raised > share(r.down) + 40) return std::nullopt;
    worst = std::max(worst, usage(raised, share(r.up)));
    const int32_t outward = side * (to.x - handsX) - 345;
    if (outward > share(r.out)) return std::nullopt;
    worst = std::max(worst, usage(outward, share(r.out)));
    if (p[kRightFoot]->x - p[kLeftFoot]->x < kFeetApart) return std::nullopt;
  }
  return worst;
}

}  // namespace handhold::daily
