// Hurried moves of a player's own, on every level: each limb in turn swiped to the nearest
// free hold above it, quick swipes let go at once, short pauses, hands first or feet first,
// starting in the level's first frame or a little later. The moves are aimed in-process at
// where the limbs and holds are, then the recorded touches are played by the real binary with
// a trace: every fall a break causes comes after the breaking cue has shown for 0.3 s; falls
// from a dead end, where nothing broke, are counted apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "grip_play/support/play_harness.h"
#include "grip_play/support/trace_run.h"

namespace handhold::test {
namespace {

using P = Grip::Position;

struct Hurry {
  float swipeSeconds;
  float pauseSeconds;
  bool handsFirst;
  float startSeconds;  // before the first press
};

std::string describe(const Hurry& h) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "swipe %.2f s, pause %.2f s, %s first, first press at %.2f s",
                h.swipeSeconds, h.pauseSeconds, h.handsFirst ? "hands" : "feet", h.startSeconds);
  return buf;
}

int framesOf(float seconds) {
  return static_cast<int>(std::lround(seconds * 60));
}

// Plays the moves in-process and records the touches, one sample per change.
class HurriedPlayer {
 public:
  HurriedPlayer(int level, const Hurry& hurry) : hurry_(hurry), h_(level, "hurried") {}

  hh::Replay play() {
    const P hands[] = {P::LeftHand, P::RightHand}, feet[] = {P::LeftFoot, P::RightFoot};
    std::vector<P> order;
    for (int round = 0; round < 2; ++round)
      for (const P* pair : hurry_.handsFirst ? std::vector<const P*>{hands, feet}
                                             : std::vector<const P*>{feet, hands})
        order.insert(order.end(), pair, pair + 2);
    put(last_, false);  // the level builds in its first frame, the press lands in the next
    idle(framesOf(hurry_.startSeconds));
    for (P limb : order) {
      GameController1& c = h_.controller();
      if (c.isDead || c.isCleared) break;
      swipe(limb);
      idle(framesOf(hurry_.pauseSeconds));
    }
    idle(120);
    hh::Replay r;
    r.screen = std::make_pair(540, 1080);
    r.samples = samples_;
    return r;
  }

 private:
  // The nearest hold above the limb that no other limb is fixed to.
  Block* nextHoldFor(const Grip& g) {
    const hh::Vec3 at = g.transform().position();
    Block* best = nullptr;
    float bestDistance = 1e9f;
    for (Block* b : h_.world().findAll<Block>()) {
      const hh::Vec3 p = b->transform().position();
      if (p.y < at.y + 0.15f) continue;
      bool taken = false;
      for (Grip* other : h_.controller().gripList)
        taken =
            taken || (other != &g && other->joint && other->joint->connectedBody() == b->rb.get());
      const float d = std::hypot(p.x - at.x, p.y - at.y);
      if (!taken && d < bestDistance) {
        bestDistance = d;
        best = b;
      }
    }
    return best;
  }

  void swipe(P limb) {
    Grip* g = h_.grip(limb);
    Block* to = nextHoldFor(*g);
    if (!to) return;
    const hh::Vec2 from = round(h_.screenOf(g->transform().position()));
    const hh::Vec2 target = round(h_.screenOf(to->transform().position()));
    const int n = std::max(2, framesOf(hurry_.swipeSeconds));
    for (int i = 0; i <= n; ++i)
      put(round(from + (target - from) * (static_cast<float>(i) / n)), true);
    put(target, false);  // let go at once
  }

  static hh::Vec2 round(hh::Vec2 p) { return {std::round(p.x), std::round(p.y)}; }
  void put(hh::Vec2 at, bool down) {
    if (samples_.empty() || samples_.back().position != at || samples_.back().down != down) {
      const double t = frame_ == 0 ? 0.0 : (static_cast<double>(frame_) - 0.5) / 60.0;
      samples_.push_back({t, at, down});
    }
    h_.frame(at, down);
    last_ = at;
    ++frame_;
  }
  void idle(int n) {
    for (int i = 0; i < n; ++i) put(last_, false);
  }

  Hurry hurry_;
  PlayHarness h_;
  std::vector<hh::PointerSample> samples_;
  hh::Vec2 last_{270, 100};
  long long frame_ = 0;
};

// Swipes of 0.08, 0.15 and 0.3 s; pauses of 0.15, 0.4 and 1 s; hands or feet first; the first
// press in the level's first frame or 0.5 to 2.5 s in.
std::vector<Hurry> hurries(bool handsFirst) {
  std::vector<Hurry> out;
  int i = 0;
  for (float swipe : {0.08f, 0.15f, 0.3f})
    for (float pause : {0.15f, 0.4f, 1.0f})
      for (bool late : {false, true})
        out.push_back({swipe, pause, handsFirst, late ? 0.5f + 0.5f * (i++ % 5) : 0.0f});
  return out;
}

struct TableCase {
  int level;
  bool handsFirst;
};

class HurriedMoves : public ::testing::TestWithParam<TableCase> {};

TEST_P(HurriedMoves, EveryBreakComesAfterThreeTenthsOfASecondOfTheCue) {
  const TableCase& tc = GetParam();
  int breaks = 0, deadEnds = 0, picked = 0;
  std::vector<int> cues;
  for (const Hurry& hurry : hurries(tc.handsFirst)) {
    SCOPED_TRACE(describe(hurry));
    const hh::Replay replay = HurriedPlayer(tc.level, hurry).play();
    const std::string file = writeReplay(replay, "hurried.json");
    const TraceRun r = play(tc.level, file);
    fs::remove(file);
    ASSERT_FALSE(r.frames.empty()) << r.last;
    bool held = false;
    for (const std::string& f : r.frames) held = held || !stringField(f, "held").empty();
    picked += held;
    for (const Fall& f : expectWarnedBeforeEveryFall(r)) {
      if (f.broke) cues.push_back(f.cueFrames);
      breaks += f.broke;
      deadEnds += !f.broke;
    }
  }
  EXPECT_GE(picked, 6) << "the swipes pick limbs";
  std::sort(cues.begin(), cues.end());
  const int least = cues.empty() ? -1 : cues.front();
  const int median = cues.empty() ? -1 : cues[cues.size() / 2];
  std::printf(
      "level %d, %s first: %d breaks and %d dead ends in %zu runs, cue before a break least %d "
      "median %d frames\n",
      tc.level, tc.handsFirst ? "hands" : "feet", breaks, deadEnds, hurries(tc.handsFirst).size(),
      least, median);
  RecordProperty("breaks", breaks);
  RecordProperty("dead_ends", deadEnds);
  RecordProperty("least_cue_frames", least);
}

std::vector<TableCase> tableCases() {
  std::vector<TableCase> out;
  for (int level : levelsOnDisk())
    for (bool handsFirst : {true, false}) out.push_back({level, handsFirst});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Levels, HurriedMoves, ::testing::ValuesIn(tableCases()),
                         [](const auto& info) {
                           return "Lv" + std::to_string(info.param.level) +
                                  (info.param.handsFirst ? "_hands_first" : "_feet_first");
                         });

}  // namespace
}  // namespace handhold::test
