/*
 * Turns moments of play into sounds and buzzes. Each effect is looked up in one table for its
 * asset, gain and buzz, and every sound then goes through playSound(), which drops it when there
 * is no output, in a sandbox, on pause or with sound off. What those checks need is kept per
 * world: the two settings, read from the store on first use and then remembered, and the pause
 * flag. The heart's creak also remembers the last band, so it answers to changes and not to
 * levels.
 */
#include "app/sounds.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "app/sandbox.h"
#include "app/save_notice.h"
#include "engine/audio/audio.h"
#include "engine/audio/haptics.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "store/data_serializer.h"

namespace handhold {
namespace {

struct EffectSound {
  const char* asset;
  float gain;
  // The strength counts only when vibrateMs is above 0, as play() tests the milliseconds.
  float vibrateStrength;  // 0: none
  int vibrateMs;
};

EffectSound soundOf(Sounds::Effect e) {
  using E = Sounds::Effect;
  switch (e) {
    case E::PickUp:
      return {"pick_up", 0.7f, 0, 0};
    case E::ReleaseOnHold:
      return {"release_on_hold", 0.9f, 0, 0};
    case E::ReleaseOverNothing:
      return {"release_over_nothing", 0.7f, 0, 0};
    case E::Creak:
      return {"creak", 0.8f, 0, 0};
    case E::GripBreak:
      return {"grip_break", 1.0f, 0.8f, 120};
    case E::Fall:
      return {"fall", 0.7f, 0, 0};
    case E::Win:
      return {"win", 0.8f, 0, 0};
    case E::Fling:
      return {"fling", 0.8f, 0, 0};
    case E::Catch:
      return {"catch", 0.9f, 0.5f, 40};
    case E::ButtonTap:
      return {"button_tap", 0.6f, 0, 0};
  }
  // Reached only by a value outside the enumerators; each of them returns above.
  return {"", 0, 0, 0};
}

// What the sounds remember, per world: the setting as read, the pause, and the heart's last
// band, which a new scene starts afresh.
struct SoundState {
  // Empty means not read yet, which isOn() must tell apart from off.
  std::optional<bool> on;
  std::optional<bool> vibrationOn;
  bool paused = false;
  int lastHeartBand = 0;
  long long heartScene = -1;  // the scene load the band was heard in
};

SoundState& stateOf(hh::World& world) {
  return world.settings<SoundState>();
}

void playSound(hh::World& world, Sounds::Effect e, float gain, float pitch) {
  // The setting is asked for last because the first question may read the store; a headless run
  // stops before it.
  if (!hh::audio::hasOutput() || Sandbox::of(world) || stateOf(world).paused ||
      !Sounds::isOn(world))
    return;
  hh::audio::play(soundOf(e).asset, {gain, pitch});
}

}  // namespace

const char* Sounds::assetName(Effect effect) {
  return soundOf(effect).asset;
}

void Sounds::play(hh::World& world, Effect effect) {
  EffectSound s = soundOf(effect);
  playSound(world, effect, s.gain, 1);
  // Judged apart from the sound, so a player with sound off still feels a catch. Effects without a
  // buzz never ask for the setting.
  if (s.vibrateMs > 0 && !Sandbox::of(world) && vibrationOn(world))
    hh::haptics::vibrate(s.vibrateStrength, s.vibrateMs);
}

void Sounds::heart(hh::World& world, int band, float load) {
  SoundState& s = stateOf(world);
  // Without this reset, a scene left in the red band would keep the next scene's first creak
  // silent.
  if (s.heartScene != world.scenes().loads()) {
    s.heartScene = world.scenes().loads();
    s.lastHeartBand = 0;
  }
  int& last = s.lastHeartBand;
  // The heavier the load the higher the creak: pitch 1 at the amber edge, 1.15 at red.
  if (band > last) playSound(world, Effect::Creak, soundOf(Effect::Creak).gain, 0.8f + load);
  // Stored on a fall as well, so bands 1, 0, 1 creak twice while 1, 1 creaks once. It is also
  // stored while sound is off, so a rise missed then is not heard later.
  last = band;
}

void Sounds::strain(hh::World& world, float overSeconds) {
  // From above the red band's creak (1.15) up to an octave as the break nears.
  playSound(world, Effect::Creak, 1.0f, std::min(2.0f, 1.2f + 2.5f * overSeconds));
  // The pitch above starts at 1.2 and meets its cap of 2 after 0.32 s, as 1.2 + 2.5 * 0.32 = 2.
  if (vibrationOn(world)) hh::haptics::vibrate(0.4f, 30);
}

namespace {

// A key that cannot be read is logged and counts as on.
bool readSwitch(const char* key, const char* what) {
  try {
    return DataSerializer::GetData<bool>(key, true);
  } catch (const std::exception& e) {
    hh::log::error(std::string("cannot read \"") + key + "\", " + what + " stays on: " + e.what());
    return true;
  }
}

void storeSwitch(hh::World& world, const char* key, bool on) {
  try {
    DataSerializer::SetData(key, on, true);
  } catch (const std::exception& e) {
    SaveNotice::saveFailed(world, key, e);
  }
}

}  // namespace

bool Sounds::loadSetting(hh::World& world) {
  std::optional<bool>& setting = stateOf(world).on;
  // Replaces whatever the world remembered, even the off that silence() put there.
  setting = readSwitch(DataKey, "sound");
  return *setting;
}

bool Sounds::isOn(hh::World& world) {
  const std::optional<bool>& setting = stateOf(world).on;
  return setting ? *setting : loadSetting(world);
}

void Sounds::setOn(hh::World& world, bool on) {
  stateOf(world).on = on;
  storeSwitch(world, DataKey, on);
}

bool Sounds::loadVibrationSetting(hh::World& world) {
  std::optional<bool>& setting = stateOf(world).vibrationOn;
  setting = readSwitch(VibrationDataKey, "vibration");
  return *setting;
}

bool Sounds::vibrationOn(hh::World& world) {
  const std::optional<bool>& setting = stateOf(world).vibrationOn;
  return setting ? *setting : loadVibrationSetting(world);
}

void Sounds::setVibrationOn(hh::World& world, bool on) {
  stateOf(world).vibrationOn = on;
  storeSwitch(world, VibrationDataKey, on);
}

void Sounds::silence(hh::World& world) {
  SoundState& s = stateOf(world);
  // Filling both settings also keeps isOn() and vibrationOn() from reading the stored ones.
  s.on = false;
  s.vibrationOn = false;
}

void Sounds::setPaused(hh::World& world, bool paused) {
  SoundState& s = stateOf(world);
  // The device hears only of changes; a repeated call does nothing.
  if (s.paused == paused) return;
  s.paused = paused;
  if (!Sandbox::of(world)) hh::audio::holdPlaying(paused);
}

bool Sounds::paused(hh::World& world) {
  return stateOf(world).paused;
}

}  // namespace handhold
