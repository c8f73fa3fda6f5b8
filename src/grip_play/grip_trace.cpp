#include "grip_play/grip_trace.h"

#include <optional>

#include "app/heart_look.h"
#include "app/scene_loader.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/ui.h"
#include "grip_play/tutorial.h"

namespace handhold {

namespace {

// A key file the store cannot read shows as "unreadable" rather than ending the report.
// Read afresh from the file, not the cache, so a failed save shows as what is really stored.
void reportLevelKey(hh::ReportFields& fields, const char* key) {
  if (std::optional<int32_t> stored = SceneLoader::storedLevelKey(key))
    fields.setInt(key, *stored);
  else
    fields.setString(key, "unreadable");
}

}  // namespace

const char* limbName(Grip::Position p) {
  switch (p) {
    case Grip::Position::LeftHand:
      return "LH";
    case Grip::Position::RightHand:
      return "RH";
    case Grip::Position::LeftFoot:
      return "LF";
    case Grip::Position::RightFoot:
      return "RF";
  }
  return "?";
}

const char* outcomeName(bool cleared, bool dead) {
  return cleared ? "cleared" : (dead ? "fallen" : "playing");
}

void addGripReport(hh::ReportFields& fields, const std::string& templateName, bool cleared,
                   bool dead) {
  fields.setString("template", templateName);
  fields.setString("outcome", outcomeName(cleared, dead));
  reportLevelKey(fields, SceneLoader::DataKey::CurrentLevel);
  reportLevelKey(fields, SceneLoader::DataKey::PlayLevel);
}

void addGripTrace(hh::ReportFields& fields, const GripFrame& f) {
  static const char* const kBands[] = {"green", "amber", "red"};
  fields.setString("outcome", outcomeName(f.cleared, f.dead));
  fields.setNumber("gauge", f.gauge);
  fields.setString("band", kBands[f.band]);
  fields.setString("heart", HeartLook::markName(f.band));
  fields.setBool("breaking", f.breaking);
  if (f.held)
    fields.setString("held", limbName(f.held->position));
  else
    fields.setJson("held", "null");
  fields.setBool("strain", f.strain);
  fields.setBool("goalMarker", f.goalMarker);
  // The limb the tutorial's step shows, while one shows.
  const Tutorial* t = f.tutorial;
  if (t && t->tutorialCanvas && t->tutorialCanvas->enabled() && t->grip)
    fields.setString("tutorial", limbName(t->grip->position));
  else
    fields.setJson("tutorial", "null");
  if (!f.camera) return;
  auto screenOf = [&](hh::Vec3 p) {
    hh::Vec3 s = f.camera->worldToScreenPoint(p);
    return hh::Vec2{s.x, s.y};
  };
  hh::ReportFields grips;
  for (const Grip* g : *f.grips)
    grips.setVec2(limbName(g->position), screenOf(g->transform().position()));
  fields.setJson("grips", grips.json());
  std::vector<hh::ReportFields> holds;
  holds.reserve(f.holds->size());
  for (const Block* b : *f.holds) {
    hh::ReportFields& h = holds.emplace_back();
    h.setString("name", b->object().name());
    h.setVec2("screen", screenOf(b->transform().position()));
    h.setBool("goal", b->isGoal);
    // What the screen shows, so a trace catches a hold left looking held; a blink of the
    // breaking cue counts as held.
    h.setBool("held", b->meshRenderer && b->meshRenderer->material() != b->defaultMat);
  }
  fields.setObjects("holds", holds);
}

}  // namespace handhold
