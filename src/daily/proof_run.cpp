/*
 * Plays climbing moves in a world of its own, with the game's scene and the given wall, and
 * records the finger as a replay. Everything that advances time goes through frame, which feeds
 * one pointer sample, steps the world by a fixed sixtieth of a second and judges the outcome.
 * play, idle and reachToward are sequences of such frames and stop at the first result other than
 * Done. The caller's frame budget is passed by reference and shrinks across all of them.
 */
#include "daily/proof_run.h"

#include <cmath>

#include "app/app_info.h"
#include "app/level_choice.h"
#include "app/sounds.h"
#include "engine/assets/loader.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "grip_play/game_controller1.h"
#include "grip_play/grip.h"
#include "grip_play/grip_physics.h"

namespace handhold::daily {

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Whole pixels, so that the positions fed to the world and recorded in the replay are the same
// integers.
hh::Vec2 rounded(hh::Vec2 p) {
  return {std::round(p.x), std::round(p.y)};
}

}  // namespace

ProofRun::ProofRun(const Wall& wall, std::shared_ptr<const std::string> templateText,
                   bool warningsStop)
    : wall_(wall), warningsStop_(warningsStop), world_(std::make_unique<hh::World>()) {
  world_->screen() = {kDesignWidth, kDesignHeight};
  GripPhysics::nameLayers(*world_);
  world_->scenes().builder = hh::assets::buildScene;
  world_->loadSceneNow(LevelChoice::kPlayScene);
  Sounds::silence(*world_);
  auto tmpl = hh::assets::parseTemplate(*templateText, templateName(wall.day));
  hh::assets::instantiate(*world_, *tmpl);
  // The replay carries the same screen size as the world above, because its samples are positions
  // on that screen.
  replay_.screen = std::make_pair(kDesignWidth, kDesignHeight);
}

ProofRun::~ProofRun() = default;

GameController1& ProofRun::controller() const {
  return *world_->findFirst<GameController1>();
}

// Gives null when no grip has this number, and the callers here use the result unchecked, so limb
// must be one of the scene's.
Grip* ProofRun::grip(int limb) const {
  for (Grip* g : world_->findAll<Grip>())
    if (static_cast<int>(g->position) == limb) return g;
  return nullptr;
}

hh::Vec3 ProofRun::limbAt(int limb) const {
  return grip(limb)->transform().position();
}

hh::Vec2 ProofRun::screenOf(hh::Vec3 p) const {
  hh::Vec3 s = hh::Camera::main(*world_)->worldToScreenPoint(p);
  return {s.x, s.y};
}

bool ProofRun::cleared() const {
  return controller().isCleared;
}

double ProofRun::seconds() const {
  return world_->time().time;
}

ProofRun::Result ProofRun::frame(hh::Vec2 at, bool down, long& frames) {
  // An empty budget returns before anything changes, so the world and the replay stay as they were
  // after the last frame.
  if (frames <= 0) return Result::OutOfWork;
  --frames;
  const bool pressed = down && !held_, released = !down && held_;
  held_ = down;
  // Only changes are recorded: a finger held still adds no samples, however long it rests.
  if (replay_.samples.empty() || replay_.samples.back().position != at ||
      replay_.samples.back().down != down) {
    // Half a frame early, as a finger's sample lands between two frames.
    const double t = frame_ == 0 ? 0.0 : (static_cast<double>(frame_) - 0.5) / 60.0;
    // Frame 3 is stamped 2.5 / 60, about 0.042 s; frame 0 is held at 0 so that no time is
    // negative.
    replay_.samples.push_back({t, at, down});
  }
  hh::FrameHooks hooks;
  hooks.input = [&](hh::World& w) {
    if (pressed && released) w.pointer().addSample(at, !down);
    w.pointer().addSample(at, down);
  };
  world_->frame(kFrame, hooks);
  last_ = at;
  ++frame_;
  const GameController1& c = controller();
  redFrames_ += c.band() == 2;
  cueFrames_ += c.breaking();
  // cueRun_ is read before it is updated below, so this keeps the length of the unbroken cue that
  // led up to the fall, without the frame of the fall itself.
  if (c.isDead && !cueBeforeFall_) cueBeforeFall_ = cueRun_;
  cueRun_ = c.breaking() ? cueRun_ + 1 : 0;
  // Clearing is tested first, so it wins if both flags are set. Without warningsStop_ only a clear
  // or a fall ends a sequence early, apart from the budget; the counters above run either way.
  if (c.isCleared) return Result::Cleared;
  if (c.isDead) return Result::Fell;
  if (!warningsStop_) return Result::Done;
  if (c.breaking()) return Result::Breaking;
  // Stricter than the cue: a proven route never shows the heart red at all, so a player who
  // climbs a little less smoothly than the proof still has the warning's margin.
  if (c.band() == 2) return Result::Red;
  return Result::Done;
}

// The finger stays up at its last position, so waiting adds at most one sample to the replay.
ProofRun::Result ProofRun::idle(int n, long& frames) {
  for (int i = 0; i < n; ++i)
    if (Result r = frame(last_, false, frames); r != Result::Done) return r;
  return Result::Done;
}

// Drags the limb to the hold, keeps it there, lets go, rests, and only then checks what it hangs
// on. Both end points are measured once, before the drag begins. The hold's name must exist in the
// instantiated wall, since the object found is used unchecked.
ProofRun::Result ProofRun::play(const Move& move, long& frames, const MovePace& pace) {
  const Hold& target = wall_.holds[move.hold];
  Grip* g = grip(move.limb);
  const hh::Vec2 from = rounded(screenOf(g->transform().position()));
  hh::SceneObject* holdObject = world_->findObject(target.name);
  const hh::Vec2 to = rounded(screenOf(holdObject->transform().position()));
  // Runs dragFrames + 1 frames, the first pressing on the limb itself and the last on the target.
  // dragFrames must be above 0, as it divides.
  for (int i = 0; i <= pace.dragFrames; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(pace.dragFrames);
    // Halfway through the frames, t = 0.5 gives 1 - 0.25 = 0.75 of the distance.
    const float eased = 1 - (1 - t) * (1 - t);  // a finger slows near its target
    if (Result r = frame(rounded(from + (to - from) * eased), true, frames); r != Result::Done)
      return r;
  }
  for (int i = 0; i < pace.holdFrames; ++i)
    if (Result r = frame(to, true, frames); r != Result::Done) return r;
  if (Result r = frame(to, false, frames); r != Result::Done) return r;
  if (Result r = idle(pace.restFrames, frames); r != Result::Done) return r;
  const Block* b = holdObject->getComponent<Block>();
  // The joint must connect to this very hold's body; a limb that caught another hold, or none,
  // counts as Missed.
  const bool took = g->joint && b && g->joint->connectedBody() == b->rb.get();
  return took ? Result::Done : Result::Missed;
}

// Finds how far a limb can be pulled toward a point: it returns the limb's place after the last
// frame that ended in Done, or its starting place if the first did not. The finger is still down
// on return, so the next frame decides whether it lifts. n must be above 0.
hh::Vec3 ProofRun::reachToward(int limb, hh::Vec3 point, int n, long& frames) {
  Grip* g = grip(limb);
  const hh::Vec2 from = rounded(screenOf(g->transform().position()));
  const hh::Vec2 to = rounded(screenOf(point));
  hh::Vec3 lastCalm = g->transform().position();
  for (int i = 0; i <= n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    if (frame(rounded(from + (to - from) * t), true, frames) != Result::Done) break;
    lastCalm = g->transform().position();
  }
  return lastCalm;
}

}  // namespace handhold::daily
