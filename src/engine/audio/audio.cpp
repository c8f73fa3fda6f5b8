#include "engine/audio/audio.h"

#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include "engine/assets/loader.h"
#include "engine/audio/haptics.h"
#include "engine/platform/host.h"
#include "engine/platform/log.h"
#include "engine/platform/sdl_library.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace hh::audio {
namespace {

std::unique_ptr<Output>& currentOutput() {
  static std::unique_ptr<Output> output;
  return output;
}

// Sounds stay loaded for the process, so a voice never outlives its samples. Null: the file
// failed to load and was logged.
std::map<std::string, std::unique_ptr<Sound>>& loadedSounds() {
  static std::map<std::string, std::unique_ptr<Sound>> sounds;
  return sounds;
}

// The mixer runs on SDL's audio thread; start() takes the device lock around it.
class DeviceOutput final : public Output {
 public:
  ~DeviceOutput() override {
    if (device_) sdl_.CloseAudioDevice(device_);
    sdl_.QuitSubSystem(SDL_INIT_AUDIO);
  }

  // False with SDL's message when no device opens.
  bool open(std::string& error) {
    // A machine with no output at all (no sound card) says so here; opening the default
    // device there only has the sound library print its failures. -1: it cannot tell.
    if (sdl_.GetNumAudioDevices(0) == 0) {
      error = "no output device";
      return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;  // what phones mix at; 512 frames is about 10 ms there
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &DeviceOutput::fill;
    want.userdata = this;
    device_ = sdl_.OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
      error = sdl_.GetError();
      return false;
    }
    mixer_.emplace(have.freq);  // the device is paused until now, so the callback waits
    sdl_.PauseAudioDevice(device_, 0);
    return true;
  }

  void start(const Sound& sound, PlayParams params) override {
    sdl_.LockAudioDevice(device_);
    mixer_->play(sound, params);
    sdl_.UnlockAudioDevice(device_);
  }

  void hold(bool hold) override { sdl_.PauseAudioDevice(device_, hold ? 1 : 0); }

 private:
  static void fill(void* self, Uint8* stream, int bytes) {
    auto& mixer = *static_cast<DeviceOutput*>(self)->mixer_;
    mixer.mix({reinterpret_cast<int16_t*>(stream), static_cast<size_t>(bytes) / 2});
  }

  const sdl::Api& sdl_ = sdl::api();
  SDL_AudioDeviceID device_ = 0;
  std::optional<Mixer> mixer_;
};

#ifdef __EMSCRIPTEN__
// In the browser the page's audio worklet pulls the mixer's samples (web/page.js) once the
// player's first touch has started the sound. The mixer runs on the page's one thread, between
// frames, so it needs no lock.
// clang-format off: the body is JavaScript, kept as written
EM_JS(void, tellPageAudioRate, (int rate), { Module.handholdAudioRate = rate; });
// clang-format on

class PageOutput;
PageOutput* gPageOutput = nullptr;

class PageOutput final : public Output {
 public:
  static constexpr int kRate = 48000;
  PageOutput() : mixer_(kRate) {
    gPageOutput = this;
    tellPageAudioRate(kRate);
  }
  ~PageOutput() override {
    gPageOutput = nullptr;
    tellPageAudioRate(0);
  }
  void start(const Sound& sound, PlayParams params) override { mixer_.play(sound, params); }
  // Held, the voices wait where they are and the page plays silence.
  void hold(bool hold) override { held_ = hold; }
  const int16_t* mix(int frames) {
    samples_.assign(static_cast<size_t>(frames), 0);
    if (!held_) mixer_.mix(samples_);
    return samples_.data();
  }

 private:
  Mixer mixer_;
  bool held_ = false;
  std::vector<int16_t> samples_;
};
#endif

}  // namespace

#ifdef __EMSCRIPTEN__
// The next frames of sound for the page; null when the game has no sound output.
extern "C" EMSCRIPTEN_KEEPALIVE const int16_t* handhold_audio_mix(int frames) {
  if (!gPageOutput || frames <= 0 || frames > 1 << 16) return nullptr;
  return gPageOutput->mix(frames);
}
#endif

void setOutput(std::unique_ptr<Output> output) {
  currentOutput() = std::move(output);
}

void holdPlaying(bool hold) {
  if (Output* out = currentOutput().get()) out->hold(hold);
}

bool hasOutput() {
  return currentOutput() != nullptr;
}

std::unique_ptr<Output> openDeviceOutput() {
#ifdef __EMSCRIPTEN__
  return std::make_unique<PageOutput>();
#endif
  try {
    if (sdl::api().InitSubSystem(SDL_INIT_AUDIO) != 0) {
      log::debug(std::string("no sound: ") + sdl::api().GetError());
      return nullptr;
    }
  } catch (const std::runtime_error& e) {
    log::debug(std::string("no sound: ") + e.what());
    return nullptr;
  }
  auto out = std::make_unique<DeviceOutput>();  // quits the subsystem again if dropped
  std::string error;
  if (!out->open(error)) {
    log::debug("no sound: " + error);
    return nullptr;
  }
  return out;
}

const Sound* find(const std::string& name) {
  auto& sounds = loadedSounds();
  auto it = sounds.find(name);
  if (it != sounds.end()) return it->second.get();
  // The page fetches the sounds after the first frame; until they are in, nothing plays and
  // nothing is remembered.
  if (host::soundsArriving()) return nullptr;
  std::unique_ptr<Sound> sound;
  try {
    sound = std::make_unique<Sound>(loadWav(assets::root() + "/sounds/" + name + ".wav"));
    sound->name = name;
  } catch (const SoundError& e) {
    log::error(e.what());
  }
  return sounds.emplace(name, std::move(sound)).first->second.get();
}

void play(const std::string& name, PlayParams params) {
  Output* out = currentOutput().get();
  if (!out) return;
  if (const Sound* sound = find(name)) out->start(*sound, params);
}

DeviceSession::DeviceSession() {
  setOutput(openDeviceOutput());
  haptics::setVibrator(haptics::openVibrator());
}

DeviceSession::~DeviceSession() {
  setOutput(nullptr);
  haptics::setVibrator(nullptr);
}

}  // namespace hh::audio
