// The climber's reach, measured on the real physics from its start (tests/daily/reach_test.cpp
// measures it again and fails when the climber has changed; HANDHOLD_PRINT_REACH=1 prints the
// new figures). Millimetres.
#pragma once

#include <cstdint>
#include <optional>

#include "daily/wall.h"

namespace handhold::daily {

// How far each limb goes from its start, straight up, out to its side, in and down, before the
// heart first shows red, the other three holding: left hand, right hand, left foot, right foot.
struct LimbReach {
  int32_t up, out, in, down;
};
inline constexpr LimbReach kReach[4] = {
    {176, 323, 1120, 736}, {181, 312, 1123, 736}, {834, 274, 837, 130}, {773, 277, 851, 120}};
// The share of a measured reach a route may use, percent: a player's drag is no slow probe.
inline constexpr int32_t kReachShare = 80;
// How much of the reach a move uses, 0 at rest to 100 at the edge, or nothing when it is out of
// reach: `limb` from the holds `at` (by index, one per limb) to `hold`. The envelope is the
// measured reach kept to kReachShare, taken relative to the other limbs' holds; no limb crosses
// its partner.
std::optional<int32_t> moveStrain(const Wall& wall, const uint8_t at[4], int limb, int hold);

// The largest rise of a pair of moves the feet's reach allows.
inline constexpr int32_t kSafeStep = kReach[kRightFoot].up * kReachShare / 100;

}  // namespace handhold::daily
