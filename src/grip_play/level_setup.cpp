/*
 * Prepares a climb and books its win. The level comes from the scene or a template copy, and its
 * name then travels on: into the error messages when the grips are fixed to their starting holds,
 * and into the win's records, where its prefix decides whether a clear can be recorded.
 */
#include "grip_play/level_setup.h"

#include <iterator>
#include <string>

#include "app/progress.h"
#include "app/sandbox.h"
#include "app/scene_loader.h"
#include "engine/assets/loader.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"
#include "grip_play/grip.h"
#include "grip_play/level_data.h"

namespace handhold {

LevelInPlay findOrCopyLevel(hh::World& world) {
  // A level in the scene wins over the stored choice, and its object's name stands in for the
  // template's.
  if (LevelData* inScene = world.findFirst<LevelData>()) return {inScene, inScene->object().name()};
  SceneLoader::LevelCopy level = SceneLoader::instantiatePlayLevel(world);
  if (!level.root) return {};
  return {level.root->getComponent<LevelData>(), level.templateName};
}

void fixToStartingHolds(hh::World& world, const std::vector<Grip*>& grips,
                        const std::string& levelName) {
  std::vector<hh::SceneObject*> initBlocks = world.findWithTag("InitBlock");
  // A hand-edited level can leave these out; say so rather than fail somewhere inside.
  if (!grips.empty() && initBlocks.empty())
    throw hh::AssetError(levelName +
                         ": no hold is tagged \"InitBlock\", so the climber has nowhere to start");
  // Every tagged object is checked before the first joint is made, so a refused level leaves no
  // grip half fixed.
  for (hh::SceneObject* o : initBlocks)
    if (!o->getComponent<Block>())
      throw hh::AssetError(levelName + ": '" + o->name() +
                           "' is tagged \"InitBlock\" but is not a Block");
  for (Grip* g : grips) {
    hh::SceneObject* best = initBlocks.at(0);
    float bestDistance = hh::distance(g->transform().position(), best->transform().position());
    // Strictly nearer replaces the best: distances 0.5, 0.3, 0.3 choose the second hold. Nothing
    // takes a chosen hold off the list, so two grips may share one.
    for (size_t i = 1; i < initBlocks.size(); ++i) {
      float d = hh::distance(g->transform().position(), initBlocks[i]->transform().position());
      if (d < bestDistance) {
        bestDistance = d;
        best = initBlocks[i];
      }
    }
    Block& b = *best->getComponent<Block>();
    g->connectJoint(b);
    b.changeMaterial(true);
  }
}

void recordWin(hh::World& world, const std::string& templateName, const LevelData* level,
               hh::SceneObject& successPanel) {
  // Read before the progression moves "PlayLevel" on; a level the scene held is none of the five.
  const bool fromTemplate = templateName.rfind("LevelData/", 0) == 0;
  // A level root without the component arrives here as null and counts as advancing.
  const bool advances = !level || level->advancesLevels;
  if (advances && fromTemplate && !Sandbox::of(world) &&
      Progress::recordClear(world, SceneLoader::playLevel()))
    for (hh::Text* t : successPanel.getComponentsInChildren<hh::Text>(true))
      if (t->object().name() == "Subtitle") t->setText(allClearedText());
  // Runs even where no clear was recorded, as for an advancing level found in the scene.
  if (advances) SceneLoader::progressLevel(world);
}

std::string allClearedText() {
  static constexpr const char* kWords[] = {"one", "two",   "three", "four", "five",
                                           "six", "seven", "eight", "nine", "ten"};
  // The count less one indexes the words, so a count of zero or above ten must stop the build.
  static_assert(Progress::kLevels >= 1 && Progress::kLevels <= std::size(kWords),
                "a level count with a word for it");
  return std::string("All ") + kWords[Progress::kLevels - 1] + " climbed!";
}

void shareOneClick(hh::EventTrigger& next, hh::EventTrigger& retry,
                   std::function<void(const hh::PointerEventData&)> onClick) {
  // Both buttons hold this same entry, so the callback and whatever it captured exist once, and a
  // change to the entry shows on both.
  auto entry = std::make_shared<hh::EventTrigger::Entry>();
  entry->eventID = hh::EventType::PointerClick;
  entry->callback.push_back(std::move(onClick));
  next.triggers.push_back(entry);
  retry.triggers.push_back(entry);
}

}  // namespace handhold
