// The game's sound effects and vibrations: one call where each moment happens. Silent when
// the player turned sound off on the title, and wherever the engine has no sound output (a
// headless run); still when the player turned vibration off, or the platform has no vibrator.
#pragma once

#include <array>

namespace hh {
class World;
}

namespace handhold {

class Sounds {
 public:
  enum class Effect {
    PickUp,
    ReleaseOnHold,
    ReleaseOverNothing,
    Creak,
    GripBreak,
    Fall,
    Win,
    Fling,
    Catch,
    ButtonTap,
  };
  static constexpr std::array kEffects{
      Effect::PickUp,   Effect::ReleaseOnHold, Effect::ReleaseOverNothing,
      Effect::Creak,    Effect::GripBreak,     Effect::Fall,
      Effect::Win,      Effect::Fling,         Effect::Catch,
      Effect::ButtonTap};

  // The stored sound setting: a bool, on when absent.
  static constexpr const char* DataKey = "SoundOn";

  static void play(hh::World& world, Effect effect);
  // The heart's band once per physics step (0 green, 1 amber, 2 red) and its load as a
  // fraction of the break limit: a creak each time the band rises in the scene, higher the
  // heavier the load.
  static void heart(hh::World& world, int band, float load);
  // A grip past its break limit, `overSeconds` into its strain: a creak, higher the longer it
  // lasts, and a short buzz.
  static void strain(hh::World& world, float overSeconds);

  // The asset name under assets/sounds/.
  static const char* assetName(Effect effect);

  // Reads the stored setting again; a key that cannot be read is logged and counts as on.
  static bool loadSetting(hh::World& world);
  // Whether sound is on (the stored setting, read once per world).
  static bool isOn(hh::World& world);
  // Stores the setting at once; a failed write is logged and shown to the player (SaveNotice),
  // and the setting holds for the world.
  static void setOn(hh::World& world, bool on);

  // The stored vibration setting: a bool, on when absent, read and stored as the sound one.
  static constexpr const char* VibrationDataKey = "VibrationOn";
  static bool loadVibrationSetting(hh::World& world);
  static bool vibrationOn(hh::World& world);
  static void setVibrationOn(hh::World& world, bool on);
  // Sound and vibration off for this world only, nothing stored: a world the player does not
  // watch (a proof run beside the game's).
  static void silence(hh::World& world);

  // While the world is paused nothing of it plays, and the sound device holds what plays (the
  // device is the process's one; a sandboxed world never plays through it, so never holds it).
  static void setPaused(hh::World& world, bool paused);
  static bool paused(hh::World& world);
};

}  // namespace handhold
