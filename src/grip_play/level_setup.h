// The level's set-up before play: the level in the scene or a copy of the chosen template, and
// every grip point fixed to its nearest starting hold.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace hh {
class EventTrigger;
class SceneObject;
class World;
struct PointerEventData;
}  // namespace hh

namespace handhold {

class Grip;
class LevelData;

struct LevelInPlay {
  LevelData* data = nullptr;  // none: the template could not be built
  std::string templateName;   // "LevelData/Lv003", or the level object's name in the scene
};

// The level already in the scene, else a live copy of the template "PlayLevel" names.
LevelInPlay findOrCopyLevel(hh::World& world);
// Fixes each grip to its nearest hold tagged "InitBlock"; a tie goes to the hold found first.
// A level without starting holds, or with a tagged object that is no hold, is refused (the
// message names `levelName`).
void fixToStartingHolds(hh::World& world, const std::vector<Grip*>& grips,
                        const std::string& levelName);
// The win's records: the clear of one of the levels (saying allClearedText on the success
// panel's "Subtitle" when it completes them all) and the progression, unless the level does not
// advance.
void recordWin(hh::World& world, const std::string& templateName, const LevelData* level,
               hh::SceneObject& successPanel);
// "All five climbed!", the count in words from the level count.
std::string allClearedText();
// One pointer-click entry calling `onClick`, added to both buttons: Next and Retry do the same.
void shareOneClick(hh::EventTrigger& next, hh::EventTrigger& retry,
                   std::function<void(const hh::PointerEventData&)> onClick);

}  // namespace handhold
