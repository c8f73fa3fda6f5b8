// Sound effects for the game: play("pick_up") plays assets/sounds/pick_up.wav on the current
// output. A windowed run opens the device output (DeviceSession); a headless run opens none,
// so every play is silent there. Tests install an output of their own.
//
// There is one sound device per process, whatever the worlds: what may play is each world's
// to say (its settings and its pause, in the game's sounds), the device only plays it, and
// holds what already plays while the world that plays through it is paused.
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
  virtual void hold(bool) {}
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

// Holds the sounds already playing on the current output, or lets them go on. Nothing for a
// new output: what a held device played goes with it.
void holdPlaying(bool hold);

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
