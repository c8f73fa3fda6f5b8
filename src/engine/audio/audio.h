// Sound effects for the game: play("pick_up") plays assets/sounds/pick_up.wav on the current
// output. A windowed run opens the device output (DeviceSession); a headless run opens none,
// so every play is silent there. Tests install an output of their own.
//
//   hh::audio::play("creak", {.gain = 0.8f, .pitch = 1.3f});
#pragma once

#include <memory>
#include <string>

#include "engine/audio/mixer.h"
#include "engine/audio/sound.h"

namespace hh::audio {

// Where played sounds go.
class Output {
 public:
  virtual ~Output() = default;
  // The sound stays loaded for the rest of the process.
  virtual void start(const Sound& sound, PlayParams params) = 0;
  // Holds the sounds already playing where they are, or lets them go on.
  virtual void setPaused(bool) {}
};

// Replaces the current output (null: silent).
void setOutput(std::unique_ptr<Output> output);
bool hasOutput();

// The system's default sound device through a mixer; null (with a debug line) when there is
// none, so a machine without sound plays silently.
std::unique_ptr<Output> openDeviceOutput();

// Plays the effect assets/sounds/<name>.wav. Nothing without an output; a file that cannot be
// loaded is one error line, once per name, and silence.
void play(const std::string& name, PlayParams params = {});

// While paused nothing new plays and what plays is held (the game's pause menu).
void setPaused(bool paused);
bool paused();

// The sound, loaded on first use; null (logged once) when its file cannot be loaded.
const Sound* find(const std::string& name);

// The device output and the vibrator for the length of a windowed run.
class DeviceSession {
 public:
  DeviceSession();
  ~DeviceSession();
  DeviceSession(const DeviceSession&) = delete;
  DeviceSession& operator=(const DeviceSession&) = delete;
};

}  // namespace hh::audio
