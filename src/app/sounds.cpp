#include "app/sounds.h"

#include <optional>
#include <string>

#include "engine/audio/audio.h"
#include "engine/audio/haptics.h"
#include "engine/platform/log.h"
#include "store/data_serializer.h"

namespace handhold {
namespace {

struct EffectSound {
  const char* asset;
  float gain;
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
  return {"", 0, 0, 0};
}

std::optional<bool>& setting() {
  static std::optional<bool> on;
  return on;
}

std::optional<bool>& vibrationSetting() {
  static std::optional<bool> on;
  return on;
}

// A key that cannot be read is logged and counts as on.
bool readSwitch(const char* key, const char* what) {
  try {
    return DataSerializer::GetData<bool>(key, true);
  } catch (const std::exception& e) {
    hh::log::error(std::string("cannot read \"") + key + "\", " + what + " stays on: " + e.what());
    return true;
  }
}

void storeSwitch(const char* key, bool on) {
  try {
    DataSerializer::SetData(key, on, true);
  } catch (const std::exception& e) {
    hh::log::error(std::string("cannot store \"") + key + "\": " + e.what());
  }
}

int& lastHeartBand() {
  static int band = 0;
  return band;
}

void playSound(Sounds::Effect e, float gain, float pitch) {
  if (!hh::audio::hasOutput() || !Sounds::isOn()) return;
  hh::audio::play(soundOf(e).asset, {gain, pitch});
}

}  // namespace

const char* Sounds::assetName(Effect effect) {
  return soundOf(effect).asset;
}

void Sounds::play(Effect effect) {
  EffectSound s = soundOf(effect);
  playSound(effect, s.gain, 1);
  if (s.vibrateMs > 0 && vibrationOn()) hh::haptics::vibrate(s.vibrateStrength, s.vibrateMs);
}

void Sounds::heart(int band, float load) {
  int& last = lastHeartBand();
  // The heavier the load the higher the creak: pitch 1 at the amber edge, 1.15 at red.
  if (band > last) playSound(Effect::Creak, soundOf(Effect::Creak).gain, 0.8f + load);
  last = band;
}

bool Sounds::loadSetting() {
  setting() = readSwitch(DataKey, "sound");
  return *setting();
}

bool Sounds::isOn() {
  return setting() ? *setting() : loadSetting();
}

void Sounds::setOn(bool on) {
  setting() = on;
  storeSwitch(DataKey, on);
}

bool Sounds::loadVibrationSetting() {
  vibrationSetting() = readSwitch(VibrationDataKey, "vibration");
  return *vibrationSetting();
}

bool Sounds::vibrationOn() { return vibrationSetting() ? *vibrationSetting() : loadVibrationSetting(); }

void Sounds::setVibrationOn(bool on) {
  vibrationSetting() = on;
  storeSwitch(VibrationDataKey, on);
}

}  // namespace handhold
