// A seeded table of hurried play of the tests' own, and what a run of it shows step by step.
// Each run swipes the limbs in turn, hands first or feet first, each to the nearest hold above
// it that no other limb holds: swipes of 0.08 to 0.3 s let go at once, pauses of 0.15 to 1 s,
// presses up to 15 px off the limb's centre, the first press up to 2.5 s in. The moves are aimed
// in-process at where the limbs and holds really are, at 60 frames a second, and recorded as a
// replay; the replay can then be played at any pace.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/scene_loader.h"
#include "grip_play/support/play_harness.h"
#include "store/data_serializer.h"
#include "support/game_world.h"
#include "support/replay_pace.h"

namespace handhold::test {

struct Hurry {
  float swipeSeconds = 0.1f;
  float pauseSeconds = 0.2f;
  hh::Vec2 pressOffset{};  // pixels
  bool handsFirst = true;
  float startSeconds = 0;  // before the first press
  int rounds = 6;          // of four swipes, at most
};

// n hurries from `seed`, hands first and feet first by turns.
inline std::vector<Hurry> hurriedTable(uint32_t seed, int n) {
  uint32_t state = seed;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
  };
  std::vector<Hurry> out;
  for (int i = 0; i < n; ++i) {
    Hurry h;
    h.swipeSeconds = 0.08f + 0.22f * next();
    h.pauseSeconds = 0.15f + 0.85f * next();
    const float angle = 6.2831853f * next(), radius = 15.0f * std::sqrt(next());
    h.pressOffset = {std::round(radius * std::cos(angle)), std::round(radius * std::sin(angle))};
    h.handsFirst = i % 2 == 0;
    h.startSeconds = 2.5f * next();
    out.push_back(h);
  }
  return out;
}

// Plays the hurry in-process and records the touches, one sample per change.
class HurriedPlayer {
 public:
  HurriedPlayer(int level, const Hurry& hurry) : hurry_(hurry), h_(level, "hurried") {}
  HurriedPlayer(const hh::Template& wall, const Hurry& hurry)
      : hurry_(hurry), h_(wall, "hurried") {}

  hh::Replay play() {
    const Grip::Position hands[] = {Grip::Position::LeftHand, Grip::Position::RightHand},
                         feet[] = {Grip::Position::LeftFoot, Grip::Position::RightFoot};
    std::vector<Grip::Position> order;
    for (int round = 0; round < hurry_.rounds; ++round)
      for (const Grip::Position* pair : hurry_.handsFirst
                                            ? std::vector<const Grip::Position*>{hands, feet}
                                            : std::vector<const Grip::Position*>{feet, hands})
        order.insert(order.end(), pair, pair + 2);
    put(last_, false);  // the level builds in its first frame, the press lands in the next
    idle(framesOf(hurry_.startSeconds));
    for (Grip::Position limb : order) {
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
  static int framesOf(float seconds) { return static_cast<int>(std::lround(seconds * 60)); }
  static hh::Vec2 round(hh::Vec2 p) { return {std::round(p.x), std::round(p.y)}; }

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

  void swipe(Grip::Position limb) {
    Grip* g = h_.grip(limb);
    Block* to = nextHoldFor(*g);
    if (!to) return;
    const hh::Vec2 from = round(h_.screenOf(g->transform().position()) + hurry_.pressOffset);
    const hh::Vec2 target = round(h_.screenOf(to->transform().position()) + hurry_.pressOffset);
    const int n = std::max(2, framesOf(hurry_.swipeSeconds));
    for (int i = 0; i <= n; ++i)
      put(round(from + (target - from) * (static_cast<float>(i) / n)), true);
    put(target, false);  // let go at once
  }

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

// The table's seed: a level's runs are hurriedTable(kHurriedSeed + level, n); a longer table
// begins with a shorter one's runs.
constexpr uint32_t kHurriedSeed = 29;

// What a run shows that does not depend on its frame rate, read after every physics step: each
// change of the hold a limb is fixed to ("LF:lf_a", "LF:-" when it lets go), the outcome and the
// step it came in.
struct StepFigures {
  std::vector<std::string> holds;
  std::string outcome = "playing";
  long long outcomeStep = -1;
  int fixedSteps = 0;  // steps any limb was fixed, summed over the limbs
  // A fall: whether a break caused it (the breaking cue shows on its step) and the steps the
  // cue had shown without a gap up to and with it.
  bool broke = false;
  int cueSteps = 0;
};

class StepLog : public hh::Component {
 public:
  explicit StepLog(StepFigures* out) : out_(out) {}
  void onStart() override { startRoutine(watch()); }

 private:
  hh::Routine watch() {
    for (;;) {
      co_await hh::AfterPhysicsStep{};
      GameController1* c = world().findFirst<GameController1>();
      if (!c) continue;
      if (last_.size() != c->gripList.size()) last_.assign(c->gripList.size(), "");
      for (size_t i = 0; i < c->gripList.size(); ++i) {
        const Grip& g = *c->gripList[i];
        const std::string on = g.joint && g.joint->connectedBody()
                                   ? g.joint->connectedBody()->object().name()
                                   : std::string("-");
        out_->fixedSteps += on != "-";
        if (on != last_[i]) out_->holds.push_back(std::to_string(i) + ":" + on);
        last_[i] = on;
      }
      if (out_->outcomeStep >= 0) continue;
      cueSteps_ = c->breaking() ? cueSteps_ + 1 : 0;
      if (c->isCleared || c->isDead) {
        out_->outcome = c->isCleared ? "cleared" : "fallen";
        out_->outcomeStep = world().time().physicsStepCount;
        out_->broke = c->isDead && c->breaking();
        out_->cueSteps = out_->broke ? cueSteps_ : 0;
      }
    }
  }

  StepFigures* out_;
  std::vector<std::string> last_;
  int cueSteps_ = 0;
};

// The replay played on `level` in-process at `pace`, read step by step.
inline StepFigures playHurried(int level, const hh::Replay& replay, const Pace& pace) {
  TestFilesDirectory files("hurried-pace");
  hh::World world;
  useGameScenes(world);
  DataSerializer::SetData(SceneLoader::DataKey::PlayLevel, int32_t{level}, true);
  world.loadSceneNow("GripPlay");
  StepFigures f;
  hh::SceneObject& log = world.createObject("StepLog");
  log.createComponent(log.attach(std::make_unique<StepLog>(&f)));
  playAtPace(world, replay, pace);
  return f;
}

}  // namespace handhold::test
