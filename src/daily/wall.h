// The day's wall: holds placed for the climber's measured reach, from a day number and a
// sub-seed, and the level template they make. Millimetres and whole degrees throughout, so
// every build writes the same bytes for a day.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace handhold::daily {

// The limbs by their grip numbers: left hand, right hand, left foot, right foot.
inline constexpr int kLeftHand = 0, kRightHand = 1, kLeftFoot = 2, kRightFoot = 3;

// The climber's grips at rest, millimetres (the level tool's layout): the start holds sit under
// them, each a little off as the hand-made levels have it.
inline constexpr int32_t kRestAt[4][2] = {{-540, 1034}, {540, 1034}, {-345, -982}, {345, -982}};

enum class Shape { Jug, Pebble, Ledge, Crimp, Goal };
// Start: tagged for the climber's first grips. Route: the line the wall was drawn along.
// Alternate: beside a route hold, for another way. Trap: a dead-end line, or a hold that
// needs the feet up first. Side: an odd hold off to the side.
enum class HoldKind { Start, Route, Alternate, Trap, Side, Goal };
// The ideas of the five hand-made levels: straight up, a traverse, uneven spacing, a crack
// (hands close, feet wide), a fork with a dead end.
enum class Theme { Ladder, Traverse, Spacing, Crack, Fork };

struct Hold {
  std::string name;
  int32_t x = 0, y = 0;  // millimetres; the pelvis hangs near 0, 0 at the start
  Shape shape = Shape::Jug;
  int roll = 0;  // degrees, at most 20 either way
  int colour = 0;
  HoldKind kind = HoldKind::Route;
};

struct Move {
  int limb = 0;
  int hold = 0;  // index into Wall::holds
  friend bool operator==(const Move&, const Move&) = default;
};

struct Wall {
  int32_t day = 0;
  int subSeed = 0;
  Theme theme = Theme::Ladder;
  int32_t step = 0;  // the rise of one pair of moves, millimetres
  std::vector<Hold> holds;
  std::vector<Move> drawnRoute;  // the line the wall was drawn along (the finder may find others)
  bool valid = false;            // false when the holds would not stand apart
  int goal() const;
  int startOf(int limb) const;
};

// The generator's version. A day's links and bests carry it: another version draws the day's
// wall otherwise, and touches made on one wall do not replay on another.
inline constexpr uint32_t kWallsVersion = 1;

// How many pairs of moves the drawn route has on a weekday (0 Monday .. 6 Sunday), and so
// with the rise of a pair, the route's length and the goal's height: all rise from Monday to
// Sunday.
int pairsOn(int weekday);
Wall generateWall(int32_t day, int subSeed);
// The weekday's wall of the first week (2024-01-01 to 07), used when no sub-seed of the day is
// proven within the work; kFallbackSubSeeds are the sub-seeds that passed there.
Wall fallbackWall(int32_t day);
inline constexpr int kFallbackSubSeeds[7] = {0, 0, 0, 3, 0, 0, 10};
// The level template: the shipped levels' format, with a level object that advances no
// level key.
std::string templateJson(const Wall& wall);
std::string templateName(int32_t day);  // "Day 2027-01-05"

// The box a hold's visible shape fills, half sizes in millimetres, its roll included.
struct HalfBox {
  int32_t x, y;
};
HalfBox halfBoxOf(const Hold& h);
// Whether no point lies within a limb's catch reach of both holds' surfaces: a limb let go
// anywhere takes one hold at most.
bool standApart(const Hold& a, const Hold& b);
// The gap kept between two holds' boxes, millimetres: twice the catch reach, and a margin.
inline constexpr int32_t kHoldGap = 2 * 100 + 10;

}  // namespace handhold::daily
