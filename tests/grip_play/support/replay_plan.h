// Builds replays closed-loop: the level runs in-process while each move's press is aimed at the
// limb's projected position on screen and dragged to the target hold's projected position,
// so the recorded samples are where the things really were when they were touched.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/ui/animator.h"
#include "grip_play/support/play_harness.h"

namespace handhold::test {

struct Move {
  Grip::Position limb;
  std::string hold;  // target hold by object name, or empty for `point`
  hh::Vec3 point{};  // world target when `hold` is empty
  int dragFrames = 36;
  int holdFrames = 12;
  int restFrames = 50;     // after the release: the camera glide and settling
  hh::Vec2 pressOffset{};  // pixels added to the press (to miss on purpose)
};

struct Plan {
  int level = 1;
  std::vector<Move> moves;
  bool pressNext = false;  // click Next once the success panel shows
  int tailFrames = 30;
};

struct PlanResult {
  hh::Replay replay;
  bool cleared = false;
  bool dead = false;
};

class PlanRunner {
 public:
  explicit PlanRunner(const Plan& plan) : plan_(plan), h_(plan.level, "plan") {}

  PlanResult run() {
    for (hh::RagdollJoint* j : h_.world().findAll<hh::RagdollJoint>())
      if (j->connectedBody())
        anchors_.push_back({j, j->connectedBody()->transform().inverseTransformPoint(
                                   j->transform().transformPoint(j->anchor))});
    idle(60);
    for (const Move& m : plan_.moves) {
      if (h_.controller().isCleared || h_.controller().isDead) break;
      move(m);
    }
    if (plan_.pressNext && h_.controller().isCleared) {
      idle(90);  // the success panel slides in a second after the win
      hh::RectTransform* next =
          h_.world().findObject("NextButton")->getComponent<hh::RectTransform>();
      hh::Vec3 pivot = next->position();
      hh::Vec2 c = round({pivot.x, pivot.y});
      put(c, true);
      put(c, true);
      put(c, false);
      // The fade out (0.3 s) and the reload.
      idle(60);
    }
    idle(plan_.tailFrames);
    PlanResult r;
    r.replay.screen = std::make_pair(540, 1080);
    r.replay.samples = samples_;
    GameController1* c = h_.world().findFirst<GameController1>();
    r.cleared = c && c->isCleared;
    r.dead = c && c->isDead;
    return r;
  }
  PlayHarness& harness() { return h_; }
  // Called after every frame the plan plays.
  std::function<void(PlayHarness&)> onFrame;

 private:
  static hh::Vec2 round(hh::Vec2 p) { return {std::round(p.x), std::round(p.y)}; }

  void put(hh::Vec2 at, bool down) {
    if (samples_.empty() || samples_.back().position != at || samples_.back().down != down) {
      double t = frame_ == 0 ? 0.0 : (static_cast<double>(frame_) - 0.5) / 60.0;
      samples_.push_back({t, at, down});
    }
    h_.frame(at, down);
    if (onFrame) onFrame(h_);
    if (frameTrace_) {
      std::printf("f%lld %s b%.0f", frame_, down ? "D" : "u", h_.controller().heartAnimator->speed);
      for (Grip* g : h_.controller().gripList)
        std::printf(" %d:%s%.0f/%.0f", static_cast<int>(g->position), g->isCatch ? "*" : "",
                    g->joint ? g->joint->currentForce().length() : 0.f,
                    g->joint ? g->joint->currentTorque().length() : 0.f);
      if (const char* watch = std::getenv("HANDHOLD_PLAN_WATCH")) {
        std::string names = watch;
        for (size_t at = 0; at < names.size();) {
          size_t end = names.find(',', at);
          if (end == std::string::npos) end = names.size();
          if (hh::SceneObject* o = h_.world().findObject(names.substr(at, end - at))) {
            hh::Vec3 q = o->transform().position();
            std::printf(" %s(%.2f,%.2f,%.2f)", names.substr(at, end - at).c_str(), q.x, q.y, q.z);
          }
          at = end + 1;
        }
      }
      const auto& lines = hh::log::lines();
      for (size_t i = logSeen_; i < lines.size(); ++i)
        std::printf(" log[%s]", lines[i].text.c_str());
      logSeen_ = lines.size();
      std::printf("\n");
    }
    if (trace_) {
      for (auto& [j, inB] : anchors_)
        if (!h_.controller().isDead)
          sep_ = std::max(sep_, (j->transform().transformPoint(j->anchor) -
                                 j->connectedBody()->transform().transformPoint(inB))
                                    .length());
      for (Grip* g : h_.controller().gripList)
        if (g->joint)
          peak_ = std::max(
              {peak_, g->joint->currentForce().length(), g->joint->currentTorque().length()});
    }
    last_ = at;
    ++frame_;
  }
  void idle(int n) {
    for (int i = 0; i < n; ++i) put(last_, false);
  }
  void move(const Move& m) {
    Grip* g = h_.grip(m.limb);
    hh::Vec2 from = round(h_.screenOf(g->transform().position()) + m.pressOffset);
    hh::Vec3 target = m.hold.empty() ? m.point : h_.hold(m.hold)->transform().position();
    hh::Vec2 to = round(h_.screenOf(target));
    for (int i = 0; i <= m.dragFrames; ++i) {
      float t = static_cast<float>(i) / static_cast<float>(m.dragFrames);
      // Eased, as a finger slows down near its target.
      float e = 1 - (1 - t) * (1 - t);
      put(round(from + (to - from) * e), true);
    }
    for (int i = 0; i < m.holdFrames; ++i) put(to, true);
    if (trace_)
      std::printf(
          "move limb %d to %s: reached %.2f %.2f (target %.2f %.2f) over %s, peak %.0f, gap %.3f, "
          "dead %d\n",
          static_cast<int>(m.limb), m.hold.c_str(), g->transform().position().x,
          g->transform().position().y, target.x, target.y,
          g->block ? g->block->object().name().c_str() : "-", peak_, sep_, h_.controller().isDead);
    peak_ = 0;
    sep_ = 0;
    put(to, false);
    idle(m.restFrames);
    if (trace_)
      for (Grip* gg : h_.controller().gripList)
        if (gg->joint)
          std::printf("   limb %d F %.0f T %.0f\n", static_cast<int>(gg->position),
                      gg->joint->currentForce().length(), gg->joint->currentTorque().length());
    if (trace_)
      std::printf("  rest: peak %.0f pelvis %.2f %.2f dead %d\n", peak_,
                  h_.controller().playerCenterRB->position().x,
                  h_.controller().playerCenterRB->position().y, h_.controller().isDead);
    peak_ = 0;
  }

  Plan plan_;
  PlayHarness h_;
  bool trace_ = std::getenv("HANDHOLD_PLAN_TRACE") != nullptr;
  bool frameTrace_ = std::getenv("HANDHOLD_PLAN_TRACE") &&
                     std::string(std::getenv("HANDHOLD_PLAN_TRACE")) == "frames";
  float peak_ = 0;
  float sep_ = 0;  // widest gap at a body joint while the climber hangs
  std::vector<std::pair<hh::RagdollJoint*, hh::Vec3>> anchors_;
  size_t logSeen_ = 0;
  std::vector<hh::PointerSample> samples_;
  hh::Vec2 last_{270, 100};
  long long frame_ = 0;
};

}  // namespace handhold::test
