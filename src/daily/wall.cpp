// The generator, in the order it draws a wall: the start, the drawn route pair by pair, the
// goal, then alternates, traps and side holds wherever they stand apart from the rest; then the
// template's text.
#include "daily/wall.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "daily/calendar.h"
#include "daily/prng.h"
#include "daily/reach.h"
#include "grip_play/constants.h"

namespace handhold::daily {

static_assert(kHoldGap > 2 * static_cast<int32_t>(Constants::catchReach * 1000 + 0.5f),
              "the gap must cover a limb's catch reach from both holds");

namespace {

struct ShapeLook {
  const char* mesh;
  int32_t width, height;    // millimetres
  const char* catchRadius;  // the catch ball's radius in the hold's own scale
};

// The shapes and catch volumes of the hand-made levels.
ShapeLook lookOf(Shape s) {
  switch (s) {
    case Shape::Jug:
      return {"rounded_box", 260, 190, "0.57692"};
    case Shape::Pebble:
      return {"pebble", 220, 200, "0.68182"};
    case Shape::Ledge:
      return {"ledge", 320, 150, "0.46875"};
    case Shape::Crimp:
      return {"rounded_box", 220, 140, "0.68182"};
    case Shape::Goal:
      return {"rounded_box", 340, 260, "0.44118"};
  }
  return {"rounded_box", 260, 190, "0.57692"};
}

// sin and cos of whole degrees 0 to 20, times 10000, rounded up so a box grows, never shrinks.
constexpr int32_t kSin[21] = {0,    175,  349,  524,  698,  872,  1046, 1219, 1392, 1565, 1737,
                              1909, 2080, 2250, 2420, 2589, 2757, 2924, 3091, 3256, 3421};
constexpr int32_t kCos[21] = {10000, 10000, 9994, 9987, 9976, 9962, 9946, 9926, 9903, 9877, 9849,
                              9817,  9782,  9744, 9703, 9660, 9613, 9564, 9511, 9456, 9397};

const char* const kColours[] = {"grip_hold", "grip_hold_blue", "grip_hold_purple",
                                "grip_hold_pink"};

constexpr auto& kRest = kRestAt;

// Nothing stands where the goal's flag flies: offsets from the goal's centre.
constexpr int32_t kFlagLeft = -120, kFlagRight = 500, kFlagBottom = 80, kFlagTop = 950;
// Holds stay where the camera shows them on a phone held upright, and so does the route.
constexpr int32_t kWallHalfWidth = 1250;
constexpr int32_t kMostDrift = 520;

bool isHand(int limb) {
  return limb == kLeftHand || limb == kRightHand;
}
int sideOf(int limb) {
  return limb == kLeftHand || limb == kLeftFoot ? -1 : 1;
}

class Drawing {
 public:
  Drawing(Wall& wall, Prng& rng) : wall_(wall), rng_(rng) {}

  // Adds the hold when it stands apart from every other and clear of the goal's flag, and
  // `fits` takes it.
  int tryAdd(Hold h, const std::function<bool(int)>& fits = nullptr) {
    if (std::abs(h.x) > kWallHalfWidth) return -1;
    for (const Hold& o : wall_.holds)
      if (!standApart(o, h) || inFlag(o, h) || inFlag(h, o)) return -1;
    h.colour = static_cast<int>(wall_.holds.size() + wall_.day) % 4;
    wall_.holds.push_back(h);
    const int at = static_cast<int>(wall_.holds.size()) - 1;
    if (fits && !fits(at)) {
      wall_.holds.pop_back();
      return -1;
    }
    return at;
  }
  // A hold near the spot: a few jittered tries, then none.
  int addNear(Hold h, int32_t jitter, const std::function<bool(int)>& fits = nullptr) {
    for (int i = 0; i < 8; ++i) {
      Hold tried = h;
      // Sideways more than up or down: the rise is what the reach allows.
      tried.x += rng_.range(-jitter, jitter) * (1 + i / 2);
      tried.y += rng_.range(-jitter, jitter) / 2;
      if (int at = tryAdd(tried, fits); at >= 0) return at;
    }
    return -1;
  }
  // A hold already on the wall near the spot, that no other limb holds, when the spot itself
  // would crowd it.
  int reusable(const Hold& spot, const uint8_t held[4],
               const std::function<bool(int)>& fits) const {
    int best = -1;
    int64_t bestD = int64_t{kReuseRadius} * kReuseRadius + 1;
    for (size_t i = 0; i < wall_.holds.size(); ++i) {
      const Hold& o = wall_.holds[i];
      if (o.kind == HoldKind::Goal || std::find(held, held + 4, i) != held + 4 ||
          !fits(static_cast<int>(i)))
        continue;
      const int64_t dx = o.x - spot.x, dy = o.y - spot.y;
      if (dx * dx + dy * dy < bestD && !standApart(o, spot)) {
        bestD = dx * dx + dy * dy;
        best = static_cast<int>(i);
      }
    }
    return best;
  }
  static constexpr int32_t kReuseRadius = 330;
  // Hand rows take turns between the big holds and the small, so two rows a step apart never
  // crowd each other.
  Shape shapeFor(int limb, int row) {
    if (isHand(limb)) {
      if (row % 2 == 0) return Shape::Crimp;  // the start's jugs are the row before the first
      return rng_.chance(60) ? Shape::Jug : Shape::Pebble;
    }
    return rng_.chance(70) ? Shape::Ledge : Shape::Crimp;
  }
  // Route holds lean a little only: a leaning box takes more room, and the rows are close.
  int roll() { return rng_.range(-3, 3); }

 private:
  static bool inFlag(const Hold& goal, const Hold& h) {
    if (goal.kind != HoldKind::Goal) return false;
    const HalfBox b = halfBoxOf(h);
    return h.x + b.x > goal.x + kFlagLeft && h.x - b.x < goal.x + kFlagRight &&
           h.y + b.y > goal.y + kFlagBottom && h.y - b.y < goal.y + kFlagTop;
  }
  Wall& wall_;
  Prng& rng_;
};

const char* limbTag(int limb) {
  static const char* const tags[] = {"lh", "rh", "lf", "rf"};
  return tags[limb];
}

struct Style {
  int32_t handSpread, footSpread;  // half the distance between the two hands', feet's holds
  int32_t drift;                   // sideways per pair of foot moves
  int32_t spreadVariance;          // millimetres a row's spread may differ from the next's
};

Style styleOf(Theme theme, Prng& rng) {
  const int32_t side = rng.chance(50) ? 1 : -1;
  switch (theme) {
    case Theme::Ladder:
      return {rng.range(460, 520), rng.range(320, 370), rng.range(-30, 30), 0};
    case Theme::Traverse:
      return {rng.range(460, 500), rng.range(320, 360), side * rng.range(100, 120), 0};
    case Theme::Spacing:
      return {rng.range(440, 540), rng.range(300, 400), rng.range(-30, 30), 120};
    case Theme::Crack:
      return {rng.range(280, 310), rng.range(420, 460), rng.range(-20, 20), 0};
    case Theme::Fork:
      return {rng.range(460, 500), rng.range(320, 360), side * rng.range(100, 120), 0};
  }
  return {480, 345, 0, 0};
}

// Monday's rise of a pair: a fifth of the climber's span from feet to hands, so that after
// five pairs of foot moves the feet reach the first hand row and step on its holds.
constexpr int32_t kStep = 2016 / 5;
// Each day after Monday the rows rise further apart and the line leans further sideways, so
// the moves grow longer toward the edge of the measured reach: a hurried swipe leaves a limb
// short of its hold more often, and a slow, sure move still takes it. Sunday's rise is a quarter
// of the span: its feet come up exactly onto the old hand rows.
constexpr int32_t kStepGrowth = 17, kDriftGrowth = 20;
constexpr int32_t stepOn(int weekday) {
  return kStep + kStepGrowth * weekday;
}
static_assert(stepOn(6) <= kSafeStep, "every day's step is within the feet's measured reach");

void drawRoute(Wall& wall, Drawing& d, Prng& rng, const Style& style, int pairs) {
  int32_t centre = 0;
  int moved[4] = {0, 0, 0, 0};
  uint8_t held[4] = {0, 1, 2, 3};
  int32_t footY = kRest[kLeftFoot][1], handY = kRest[kLeftHand][1];
  for (int p = 0; p < pairs; ++p) {
    const bool feet = p % 2 == 0;
    const int32_t rise = wall.step;
    const int32_t uneven = rng.range(-style.spreadVariance, style.spreadVariance) / 2;
    if (feet) {
      centre += style.drift;
      if (std::abs(centre) > kMostDrift) centre -= 2 * style.drift;
    }
    int32_t& rowY = feet ? footY : handY;
    rowY += rise;
    int first = feet ? kLeftFoot : kLeftHand;
    // The trailing limb first on a traverse, so the leading one can reach out; else either.
    bool leftFirst =
        style.drift != 0 && std::abs(style.drift) > 50 ? style.drift > 0 : rng.chance(50);
    int order[2] = {leftFirst ? first : first + 1, leftFirst ? first + 1 : first};
    const bool last = p == pairs - 1;
    for (int k = 0; k < 2; ++k) {
      const int limb = order[k];
      // The goal ends the last pair of hand moves; after a last pair of foot moves a hand goes.
      if (last && !feet && k == 1) break;
      const int32_t spread = (feet ? style.footSpread : style.handSpread) + uneven;
      Hold h{std::string(limbTag(limb)) + std::to_string(++moved[limb]),
             centre + sideOf(limb) * spread,
             rowY,
             d.shapeFor(limb, p / 2),
             d.roll(),
             0,
             HoldKind::Route};
      // Every drawn move within the measured reach.
      auto fits = [&](int at) { return moveStrain(wall, held, limb, at).has_value(); };
      // Where the feet climb past an old hand hold they step on it, as a climber would.
      int idx = feet ? d.reusable(h, held, fits) : -1;
      if (idx < 0) idx = d.addNear(h, 20, fits);
      if (idx < 0) return;  // the wall stays invalid
      held[limb] = static_cast<uint8_t>(idx);
      wall.drawnRoute.push_back({limb, idx});
    }
  }
  // The goal, over the hand that goes last: the second of the last hand pair, or either hand
  // a step above the row after a last pair of foot moves.
  const bool endsOnFeet = pairs % 2 == 1;
  const int hand = endsOnFeet ? (rng.chance(50) ? kLeftHand : kRightHand)
                              : (wall.drawnRoute.back().limb == kLeftHand ? kRightHand : kLeftHand);
  // After a last pair of foot moves the goal sits a step over the hand row, in the middle,
  // clear of the row below; after a last pair of hand moves it sits just over the row, above
  // its hand's side, a little higher: so each weekday's goal is higher than the day before's.
  const int32_t goalY =
      endsOnFeet ? handY + wall.step + rng.range(10, 30) : handY + rng.range(45, 60);
  const int32_t goalX =
      endsOnFeet ? centre + rng.range(-40, 40) : centre + sideOf(hand) * style.handSpread * 8 / 10;
  Hold goal{"goal", goalX, goalY, Shape::Goal, 0, 0, HoldKind::Goal};
  auto fits = [&](int at) { return moveStrain(wall, held, hand, at).has_value(); };
  const int idx = d.addNear(goal, 10, fits);
  if (idx < 0) return;
  wall.drawnRoute.push_back({hand, idx});
  wall.valid = true;
}

// Between the two hand holds of a row, a small hold either hand may take: another way up.
int drawMiddles(Wall& wall, Drawing& d, Prng& rng) {
  int placed = 0;
  const std::vector<Move> route = wall.drawnRoute;
  for (size_t i = 0; i + 1 < route.size(); ++i) {
    const Hold& a = wall.holds[route[i].hold];
    const Hold& b = wall.holds[route[i + 1].hold];
    if (route[i].limb > kRightHand || route[i + 1].limb > kRightHand || a.kind != HoldKind::Route ||
        b.kind != HoldKind::Route || std::abs(a.y - b.y) > 60 || !rng.chance(70))
      continue;
    Hold mid{"mid" + std::to_string(placed + 1),
             (a.x + b.x) / 2 + rng.range(-20, 20),
             (a.y + b.y) / 2 + rng.range(-10, 10),
             Shape::Crimp,
             d.roll(),
             0,
             HoldKind::Alternate};
    if (d.tryAdd(mid) >= 0) ++placed;
  }
  return placed;
}

// Beside some route holds, a little further out: another way for a limb.
void drawAlternates(Wall& wall, Drawing& d, Prng& rng) {
  int placed = drawMiddles(wall, d, rng);
  const std::vector<Move> route = wall.drawnRoute;
  for (int pass = 0; pass < 2 && placed < 3; ++pass)
    for (const Move& m : route) {
      const Hold& h = wall.holds[m.hold];
      if (h.kind != HoldKind::Route || !rng.chance(pass == 0 ? 35 : 60)) continue;
      Hold alt{"alt" + std::to_string(placed + 1),
               h.x + sideOf(m.limb) * rng.range(200, 260),
               h.y + rng.range(-60, 60),
               Shape::Crimp,
               d.roll(),
               0,
               HoldKind::Alternate};
      if (d.tryAdd(alt) >= 0 && ++placed >= 4) return;
    }
}

// A fork: a friendly line up the other side that ends two steps below the goal, where the goal
// is out of reach.
void drawDeadEnd(Wall& wall, Drawing& d, Prng& rng) {
  const Hold goal = wall.holds[wall.goal()];  // a copy: tryAdd grows the holds
  const int32_t side = goal.x > 0 ? -1 : 1;
  const int32_t x = side * rng.range(700, 820);
  int n = 0;
  for (int32_t y = kRest[kLeftFoot][1] + wall.step; y < goal.y - 2 * wall.step; y += wall.step) {
    const bool handRow = (n % 2) == 1;
    Hold h{"trap" + std::to_string(n + 1),
           x + rng.range(-40, 40) + (handRow ? side * 120 : 0),
           y + (handRow ? 1100 : 0),
           handRow ? Shape::Jug : Shape::Ledge,
           d.roll(),
           0,
           HoldKind::Trap};
    if (h.y < goal.y - wall.step && d.tryAdd(h) >= 0)
      ++n;
    else if (h.y >= goal.y - wall.step)
      break;
    else
      ++n;
  }
}

// A hand hold a step over a start hand: it looks like the next grab, but only the feet going up
// first bring it within reach.
void drawFeetFirst(Wall& wall, Drawing& d, Prng& rng) {
  const int limb = rng.chance(50) ? kLeftHand : kRightHand;
  const Hold& start = wall.holds[wall.startOf(limb)];
  Hold h{"high_" + std::string(limbTag(limb)),
         start.x + sideOf(limb) * rng.range(0, 80),
         start.y + wall.step + rng.range(150, 220),
         Shape::Jug,
         d.roll(),
         0,
         HoldKind::Trap};
  d.tryAdd(h);
}

void drawSides(Wall& wall, Drawing& d, Prng& rng) {
  const Hold goal = wall.holds[wall.goal()];  // a copy: tryAdd grows the holds
  for (int side = -1; side <= 1; side += 2) {
    Hold h{side < 0 ? "side_l" : "side_r",
           side * rng.range(980, 1100),
           rng.range(-400, std::max<int32_t>(goal.y - 400, -300)),
           rng.chance(50) ? Shape::Pebble : Shape::Crimp,
           d.roll(),
           0,
           HoldKind::Side};
    d.tryAdd(h);
  }
}

void drawStart(Drawing& d, Prng& rng) {
  const Shape shapes[4] = {Shape::Jug, Shape::Jug, Shape::Ledge, Shape::Ledge};
  const char* const names[4] = {"start_lh", "start_rh", "start_lf", "start_rf"};
  for (int limb = 0; limb < 4; ++limb) {
    // Each start a little off the rest, as the hand-made levels place theirs.
    const bool shifted = rng.chance(40);
    Hold h{names[limb],
           kRest[limb][0] + (shifted ? rng.range(-60, 60) : 0),
           kRest[limb][1] + (shifted ? rng.range(-10, 10) : 0),
           shapes[limb],
           rng.range(-3, 3),
           0,
           HoldKind::Start};
    d.tryAdd(h);
  }
}

uint64_t seedOf(int32_t day, int subSeed) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(day)) << 16) ^
         static_cast<uint64_t>(subSeed) ^ 0x6461696C79ull;  // "daily"
}

Wall drawWall(int32_t day, int subSeed, Theme theme, int32_t step, Prng& rng) {
  Wall wall;
  wall.day = day;
  wall.subSeed = subSeed;
  wall.theme = theme;
  wall.step = step;
  Drawing d(wall, rng);
  drawStart(d, rng);
  Style style = styleOf(theme, rng);
  // The theme gives the lean's side, the weekday its size.
  const int32_t side = style.drift < 0 ? -1 : style.drift > 0 ? 1 : (rng.chance(50) ? 1 : -1);
  style.drift = side * (kDriftGrowth * weekday(day) + rng.range(0, 20));
  drawRoute(wall, d, rng, style, pairsOn(weekday(day)));
  if (!wall.valid) return wall;
  drawAlternates(wall, d, rng);
  if (theme == Theme::Fork || (weekday(day) >= 4 && rng.chance(50))) drawDeadEnd(wall, d, rng);
  if (theme == Theme::Spacing || rng.chance(40)) drawFeetFirst(wall, d, rng);
  drawSides(wall, d, rng);
  return wall;
}

}  // namespace

int Wall::goal() const {
  for (size_t i = 0; i < holds.size(); ++i)
    if (holds[i].kind == HoldKind::Goal) return static_cast<int>(i);
  return -1;
}

int Wall::startOf(int limb) const {
  return limb < static_cast<int>(holds.size()) ? limb : -1;  // drawn first, in limb order
}

int pairsOn(int weekday) {
  // From Friday on the wall grows by its longer rises: more pairs of those crowd the old hand
  // rows past what the reach allows.
  return 4 + std::min(weekday, 4);
}

HalfBox halfBoxOf(const Hold& h) {
  const ShapeLook look = lookOf(h.shape);
  const int a = std::min(std::abs(h.roll), 20);
  const int64_t hw = look.width / 2, hh = look.height / 2;
  // The rolled box's bounds, rounded up.
  return {static_cast<int32_t>((hw * kCos[a] + hh * kSin[a] + 9999) / 10000),
          static_cast<int32_t>((hw * kSin[a] + hh * kCos[a] + 9999) / 10000)};
}

bool standApart(const Hold& a, const Hold& b) {
  const HalfBox ba = halfBoxOf(a), bb = halfBoxOf(b);
  const int64_t gx = std::max<int64_t>(0, std::abs(int64_t{a.x} - b.x) - (ba.x + bb.x));
  const int64_t gy = std::max<int64_t>(0, std::abs(int64_t{a.y} - b.y) - (ba.y + bb.y));
  return gx * gx + gy * gy > int64_t{kHoldGap} * kHoldGap;
}

Wall generateWall(int32_t day, int subSeed) {
  if (!hasWall(day)) return Wall{};
  Prng rng(seedOf(day, subSeed));
  const Theme theme = static_cast<Theme>(rng.range(0, 4));
  return drawWall(day, subSeed, theme, stepOn(weekday(day)), rng);
}

Wall fallbackWall(int32_t day) {
  if (!hasWall(day)) return Wall{};
  // The first week's walls, on the sub-seeds the route finder proved them with
  // (tests/daily/route_finder_test.cpp proves them again).
  const int w = weekday(day);
  Wall wall = generateWall(w, kFallbackSubSeeds[w]);
  wall.day = day;
  return wall;
}

std::string templateName(int32_t day) {
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const Date d = dateOf(day);
  return std::to_string(d.day) + " " + months[d.month - 1];
}

namespace {

// Millimetres as world units, exactly: 1234 -> "1.234", -5 -> "-0.005".
std::string units(int32_t mm) {
  char buf[32];
  const int64_t a = std::abs(int64_t{mm});
  std::snprintf(buf, sizeof buf, "%s%lld.%03lld", mm < 0 ? "-" : "",
                static_cast<long long>(a / 1000), static_cast<long long>(a % 1000));
  return buf;
}

std::string holdJson(const Hold& h) {
  const bool goal = h.kind == HoldKind::Goal;
  const ShapeLook look = lookOf(h.shape);
  const std::string mat = goal ? "grip_goal" : kColours[h.colour % 4];
  std::string s = "{\"id\":\"" + h.name + "\",\"name\":\"" + h.name + "\",\"layer\":\"Hold\"";
  if (h.kind == HoldKind::Start) s += ",\"tag\":\"InitBlock\"";
  s += ",\"position\":[" + units(h.x) + "," + units(h.y) + ",0.09]";
  s += ",\"rotation\":[0,0," + std::to_string(goal ? 0 : h.roll) + "]";
  s += ",\"scale\":[" + units(look.width) + "," + units(look.height) + ",0.22]";
  s += ",\"components\":[{\"type\":\"Block\",\"defaultMat\":\"" + mat + "\",\"gripMat\":\"" +
       (goal ? "grip_goal_active" : "grip_hold_active") +
       "\",\"isGoal\":" + (goal ? "true" : "false") + "}";
  s += ",{\"type\":\"RigidBody\",\"isKinematic\":true}";
  s += ",{\"type\":\"MeshRenderer\",\"mesh\":\"" + std::string(look.mesh) + "\",\"material\":\"" +
       mat + "\"}";
  s += ",{\"type\":\"SphereCollider\",\"radius\":" + std::string(look.catchRadius) +
       ",\"isTrigger\":true}]}";
  return s;
}

// The flag of the hand-made levels, beside the goal.
std::string flagJson(const Hold& goal) {
  return "{\"name\":\"GoalFlag\",\"position\":[" + units(goal.x) + "," + units(goal.y) +
         ",0.07],\"children\":["
         "{\"name\":\"Pole\",\"position\":[0.14,0.47,0],\"scale\":[0.028,0.78,0.028],"
         "\"components\":[{\"type\":\"MeshRenderer\",\"mesh\":\"box\",\"material\":\"grip_flag_"
         "pole\"}]},"
         "{\"name\":\"Knob\",\"position\":[0.14,0.87,0],\"scale\":[0.05,0.05,0.05],"
         "\"components\":[{\"type\":\"MeshRenderer\",\"mesh\":\"sphere\",\"material\":\"grip_"
         "flag_pole\"}]},"
         "{\"name\":\"Cloth\",\"position\":[0.3,0.72,0],\"scale\":[0.3,0.2,0.012],"
         "\"components\":[{\"type\":\"MeshRenderer\",\"mesh\":\"box\",\"material\":\"grip_"
         "flag\"}]}]}";
}

}  // namespace

std::string templateJson(const Wall& wall) {
  std::string s = "{\"objects\":[{\"name\":\"" + templateName(wall.day) +
                  "\",\"components\":[{\"type\":\"LevelData\",\"advancesLevels\":false}]"
                  ",\"children\":[";
  for (size_t i = 0; i < wall.holds.size(); ++i) {
    if (i) s += ",";
    s += holdJson(wall.holds[i]);
  }
  if (int g = wall.goal(); g >= 0) s += "," + flagJson(wall.holds[g]);
  s += "]}]}\n";
  return s;
}

}  // namespace handhold::daily
