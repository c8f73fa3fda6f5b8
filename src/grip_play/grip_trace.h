// What a grip level writes to a headless run's closing line and to each frame's trace line.
#pragma once

#include <string>
#include <vector>

#include "grip_play/grip.h"

namespace hh {
class Camera;
class ReportFields;
}  // namespace hh

namespace handhold {

class Tutorial;

// The level as one frame shows it.
struct GripFrame {
  bool cleared = false;
  bool dead = false;
  float gauge = 0;
  int band = 0;  // 0 green, 1 amber, 2 red
  const Grip* held = nullptr;
  bool strain = false;
  bool goalMarker = false;
  bool breaking = false;
  const Tutorial* tutorial = nullptr;
  const hh::Camera* camera = nullptr;
  const std::vector<Grip*>* grips = nullptr;
  const std::vector<Block*>* holds = nullptr;
};

// "LH", "RH", "LF", "RF".
const char* limbName(Grip::Position p);
// "cleared", "fallen" or "playing".
const char* outcomeName(bool cleared, bool dead);
// The closing line: the level's template, its outcome and the stored level keys.
void addGripReport(hh::ReportFields& fields, const std::string& templateName, bool cleared,
                   bool dead);
// Per frame: outcome, gauge and band, the breaking cue, the held limb, limbs and holds on screen.
void addGripTrace(hh::ReportFields& fields, const GripFrame& frame);

}  // namespace handhold
