/*
 * Checks the sound and vibration settings, the effects, the heart's creak and the pause by what
 * reaches a recording output instead of a speaker. The fixture's tests act on a world, by taps,
 * scene loads or direct Sounds calls, then read the recorder's lists of plays, vibrations and
 * device holds, the log, or the setting as it stands on disk. The log and the data store are
 * shared by the whole process, so tests clear or reset them before relying on them. Two tests
 * stand outside the fixture: one measures the sound files, the other runs the game from a command
 * line and asks whether the real outputs are open.
 */
#include "app/sounds.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/app_info.h"
#include "app/pause_menu.h"
#include "app/sandbox.h"
#include "app/setting_toggle.h"
#include "engine/assets/loader.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/render/window.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/ui.h"
#include "game_registry.h"
#include "store/data_serializer.h"
#include "support/game_world.h"
#include "support/temp_dir.h"

namespace handhold {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using Played = test::SoundRecorder::Played;

// The real title scene over a fresh files directory and store, with recording outputs.
class SoundsTest : public ::testing::Test {
 protected:
  // The log is process-wide, so it is cleared here for errorCount() to start at zero, and the
  // destructor turns echo back on for the tests that follow.
  SoundsTest() : files_("sounds") {
    hh::log::setEcho(false);
    hh::log::clear();
    test::useGameScenes(world);
  }
  ~SoundsTest() override { hh::log::setEcho(true); }

  void frame(hh::Vec2 at, bool held, bool pressed, bool released) {
    test::pointerFrame(world, at, held, pressed, released);
  }
  // A tap takes two frames at one point: pressed and held, then released. The ASSERT leaves only
  // this helper, so the calling test goes on after a missing button and fails on its next check
  // too.
  void tapToggle(const std::string& name = "SoundButton") {
    hh::SceneObject* button = world.findObject(name);
    ASSERT_NE(button, nullptr);
    hh::Vec3 p = button->getComponent<hh::RectTransform>()->position();
    frame({p.x, p.y}, true, true, false);
    frame({p.x, p.y}, false, false, true);
  }
  // The object must exist and carry a SettingToggle, since neither lookup is checked.
  std::string label(const std::string& name = "SoundButton") {
    return world.findObject(name)->getComponent<SettingToggle>()->label->text();
  }
  // What the next launch reads from disk.
  static bool storedSetting(const char* key = Sounds::DataKey) {
    // Dropping the store's instance makes GetData read the file and not values kept in memory. The
    // default is true, so a key that was never written reads as on, which the vibration test
    // relies on when it asks about sound.
    DataSerializer::TestHooks::resetInstance();
    return DataSerializer::GetData<bool>(key, true);
  }

  // Members are destroyed in reverse order, so the world goes first, while the recorder and the
  // files directory it may still use are alive.
  test::TestFilesDirectory files_;
  test::SoundRecorder sounds;
  hh::World world;
};

TEST_F(SoundsTest, TheTitleToggleStoresTheSettingAndTheNextLaunchReadsItBack) {
  world.loadSceneNow("Title");
  frame({0, 0}, false, false, false);
  EXPECT_EQ(label(), "Sound: on") << "on when nothing is stored";

  tapToggle();
  EXPECT_EQ(label(), "Sound: off");
  EXPECT_FALSE(storedSetting());
  EXPECT_TRUE(sounds.played.empty()) << "turning sound off is silent";

  // The world is the same one, but storedSetting() above has just reset the store, so the "off"
  // the scene finds here came from the file.
  world.loadSceneNow("Title");  // a new launch: the stored "off" is read back
  frame({0, 0}, false, false, false);
  EXPECT_EQ(label(), "Sound: off");
  Sounds::play(world, Sounds::Effect::Fall);
  EXPECT_TRUE(sounds.played.empty());

  // This tap starts with sound off, yet it must be heard: the setting has to change before the
  // tap's sound is played. In the other direction the same order keeps the tap silent.
  tapToggle();
  EXPECT_EQ(label(), "Sound: on");
  EXPECT_TRUE(storedSetting());
  ASSERT_EQ(sounds.played.size(), 1u);
  EXPECT_EQ(sounds.played[0].name, "button_tap") << "the tap is heard as sound comes on";
  EXPECT_EQ(world.scenes().activeName(), "Title") << "the toggle opens no mode";
  EXPECT_EQ(hh::log::errorCount(), 0);
}

TEST_F(SoundsTest, TheVibrationToggleStoresItsOwnKeyAndTheNextLaunchReadsItBack) {
  world.loadSceneNow("Title");
  frame({0, 0}, false, false, false);
  EXPECT_EQ(label("VibrationButton"), "Vibration: on") << "on when nothing is stored";
  tapToggle("VibrationButton");
  EXPECT_EQ(label("VibrationButton"), "Vibration: off");
  EXPECT_FALSE(storedSetting(Sounds::VibrationDataKey));
  EXPECT_TRUE(storedSetting(Sounds::DataKey)) << "sound is a setting of its own";

  world.loadSceneNow("Title");  // a new launch
  frame({0, 0}, false, false, false);
  EXPECT_EQ(label("VibrationButton"), "Vibration: off");
  EXPECT_EQ(label("SoundButton"), "Sound: on");
  tapToggle("VibrationButton");
  EXPECT_EQ(label("VibrationButton"), "Vibration: on");
  EXPECT_TRUE(storedSetting(Sounds::VibrationDataKey));
  EXPECT_EQ(hh::log::errorCount(), 0);
}

// Sound and vibration each silence only their own: every pair of settings.
TEST_F(SoundsTest, SoundAndVibrationSettingsEachSilenceOnlyTheirOwn) {
  // Each of the four passes plays three effects. With sound on all three are recorded; with
  // vibration on only two are, since a pick-up has a sound but no vibration.
  for (bool soundOn : {true, false})
    for (bool vibrationOn : {true, false}) {
      SCOPED_TRACE(std::string(soundOn ? "sound on, " : "sound off, ") +
                   (vibrationOn ? "vibration on" : "vibration off"));
      // The recorder keeps adding across passes, so without clearing, the second pass would count
      // the first one's effects as well.
      sounds.played.clear();
      sounds.vibrations.clear();
      Sounds::setOn(world, soundOn);
      Sounds::setVibrationOn(world, vibrationOn);
      for (Sounds::Effect e :
           {Sounds::Effect::GripBreak, Sounds::Effect::Catch, Sounds::Effect::PickUp})
        Sounds::play(world, e);
      EXPECT_EQ(sounds.played.size(), soundOn ? 3u : 0u);
      EXPECT_EQ(sounds.vibrations.size(), vibrationOn ? 2u : 0u)
          << "a grip break and a catch vibrate";
    }
}

TEST_F(SoundsTest, ADamagedSettingIsLoggedAndCountsAsOn) {
  struct Case {
    const char* key;
    bool (*load)(hh::World&);
  };
  // Each key is paired with the function that loads it, so both settings go through the same
  // damage.
  for (const Case& c : {Case{Sounds::DataKey, Sounds::loadSetting},
                        Case{Sounds::VibrationDataKey, Sounds::loadVibrationSetting}}) {
    SCOPED_TRACE(c.key);
    // Cleared on each pass, so the count of one below belongs to this key alone.
    hh::log::clear();
    // An ofstream creates no directories, so without this the damaged file might never be written
    // and the load would find nothing wrong.
    fs::create_directories(fs::path(DataSerializer::GetFilePath(c.key)).parent_path());
    std::ofstream(DataSerializer::GetFilePath(c.key), std::ios::binary) << "\x01garbage";
    // Without the reset the store could answer from memory and never meet the damaged file.
    DataSerializer::TestHooks::resetInstance();
    EXPECT_TRUE(c.load(world));
    EXPECT_EQ(hh::log::errorCount(), 1);
    EXPECT_THAT(hh::log::lines().back().text, HasSubstr(c.key));
  }
}

TEST_F(SoundsTest, TheHeartCreaksEachTimeItsBandRisesHigherUnderMoreLoad) {
  Sounds::setOn(world, true);
  // Bands with their loads. Only a step to a higher band than the one before creaks: 0 to 1 at
  // 0.21, 1 to 2 at 0.36, and 1 to 2 again at 0.4. Staying in a band, as from 0.21 to 0.3, or
  // dropping is silent, which leaves three creaks from eight steps.
  const std::pair<int, float> steps[] = {{0, 0.1f}, {1, 0.21f}, {1, 0.3f}, {2, 0.36f},
                                         {2, 0.5f}, {1, 0.3f},  {2, 0.4f}, {0, 0.0f}};
  for (auto [band, load] : steps) Sounds::heart(world, band, load);
  ASSERT_EQ(sounds.played.size(), 3u);
  for (const Played& p : sounds.played) EXPECT_EQ(p.name, "creak");
  // The pitch is 0.8 plus the load, so the first creak, at load 0.21, has pitch 1.01.
  EXPECT_FLOAT_EQ(sounds.played[0].pitch, 0.8f + 0.21f);
  EXPECT_GT(sounds.played[1].pitch, sounds.played[0].pitch) << "red creaks higher than amber";
  EXPECT_GT(sounds.played[2].pitch, sounds.played[1].pitch);
}

// The heart remembers its band per world and per scene: a second world, or the next scene,
// creaks at its first rise whatever the last one reached.
TEST_F(SoundsTest, TheHeartsLastBandBelongsToItsWorldAndScene) {
  Sounds::setOn(world, true);
  Sounds::heart(world, 2, 0.4f);
  hh::World other;
  Sounds::setOn(other, true);
  Sounds::heart(other, 1, 0.25f);
  EXPECT_EQ(sounds.played.size(), 2u) << "the other world's amber is a rise of its own";
  // Band 1 is below the 2 this world reached, so nothing is added. The same call after the scene
  // load below does creak, because the remembered band went with the old scene.
  Sounds::heart(world, 1, 0.25f);
  EXPECT_EQ(sounds.played.size(), 2u) << "this world came down from red";
  world.loadSceneNow("Title");
  Sounds::heart(world, 1, 0.25f);
  EXPECT_EQ(sounds.played.size(), 3u) << "a new scene starts at green";
}

// The pause is the world's: a paused world plays nothing while another plays on, and the one
// device is held once and let go once; a sandboxed world's pause never reaches the device.
TEST_F(SoundsTest, APausedWorldIsSilentAndHoldsTheDeviceWhileAnotherPlaysOn) {
  hh::World other, sandboxed;
  Sandbox::enter(sandboxed, 1);
  for (hh::World* w : {&world, &other, &sandboxed}) Sounds::setOn(*w, true);
  Sounds::setPaused(world, true);
  // Pausing twice on purpose: the second call must not add another hold, or a single release would
  // not balance it.
  Sounds::setPaused(world, true);
  EXPECT_TRUE(Sounds::paused(world));
  EXPECT_FALSE(Sounds::paused(other));
  EXPECT_THAT(sounds.holds, ElementsAre(true)) << "held once";
  Sounds::play(world, Sounds::Effect::Fall);
  EXPECT_TRUE(sounds.played.empty());
  Sounds::play(other, Sounds::Effect::Win);
  ASSERT_EQ(sounds.played.size(), 1u);
  EXPECT_EQ(sounds.played[0].name, "win");
  // The sandboxed world is paused and released while the first world still holds the device, so a
  // wrong release here would show up as a false in the list.
  Sounds::setPaused(sandboxed, true);
  Sounds::setPaused(sandboxed, false);
  EXPECT_THAT(sounds.holds, ElementsAre(true)) << "a sandbox never plays through the device";
  Sounds::setPaused(world, false);
  EXPECT_THAT(sounds.holds, ElementsAre(true, false));
  Sounds::play(world, Sounds::Effect::Fall);
  ASSERT_EQ(sounds.played.size(), 2u);
  EXPECT_EQ(sounds.played[1].name, "fall");
}

// The pause panel pauses its world's sound and lets it go on resume, and when its scene goes.
TEST_F(SoundsTest, ThePausePanelPausesItsWorldsSoundUntilResumeOrTheSceneGoes) {
  world.loadSceneNow("GripPlay");
  PauseMenu* menu = PauseMenu::of(world);
  ASSERT_NE(menu, nullptr);
  menu->pause();
  EXPECT_TRUE(Sounds::paused(world));
  menu->resume();
  EXPECT_FALSE(Sounds::paused(world));
  menu->pause();
  world.loadSceneNow("Title");
  EXPECT_FALSE(Sounds::paused(world)) << "the next scene is not paused";
  // The first true and false come from pause and resume; the second pair comes from pausing again
  // and loading another scene without a resume.
  EXPECT_THAT(sounds.holds, ElementsAre(true, false, true, false));
}

// The generator's files: what the mixer expects, short, and with headroom left.
TEST(SoundAssetsTest, EveryEffectIsAShortMonoSixteenBitFileWithHeadroom) {
  for (Sounds::Effect e : Sounds::kEffects) {
    std::string path = hh::assets::root() + "/sounds/" + Sounds::assetName(e) + ".wav";
    SCOPED_TRACE(path);
    hh::audio::Sound s = hh::audio::loadWav(path);
    EXPECT_EQ(s.sampleRate, 22050);
    // At 22050 samples a second these limits mean more than 441 samples and fewer than 22050.
    EXPECT_GT(s.seconds(), 0.02);
    EXPECT_LT(s.seconds(), 1.0);
    int peak = 0;
    // Widened to int because the magnitude of the lowest sample, -32768, is 32768, which does not
    // fit in an int16_t.
    for (int16_t v : s.samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_GT(peak, 16000) << "audible";
    // Full scale is 32767, so a peak under 30000 leaves at least 2768 steps above it.
    EXPECT_LT(peak, 30000) << "headroom for overlapping effects";
  }
}

// The game run from its own command line, noting before and after its first frame whether
// sound and vibration are open. A headless run opens neither, so nothing it plays reaches a
// speaker; a window opens the sound device (SDL's dummy one here) once its first frame is
// shown, and closes it again when the run ends.
TEST(SoundDeviceTest, AHeadlessRunOpensNoSoundAndAWindowOpensTheDevice) {
  // The last argument decides overwriting: a video driver already set in the environment is kept,
  // while the audio driver is always forced to the dummy one.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const handhold::test::TempDir data("sound-device");
  struct Case {
    const char* what;
    bool headless, sound;
  };
  for (const Case& k : {Case{"headless", true, false}, Case{"window", false, true}}) {
    SCOPED_TRACE(k.what);
    if (!k.headless) {
      try {
        // A trial window, made only to learn whether this machine can open one. The headless case
        // comes first in the list, so it has been checked before a skip can end the test.
        hh::createWindowPresenter({64, 64, "probe"});
      } catch (const std::exception& e) {
        GTEST_SKIP() << "no window can be made here: " << e.what();
      }
    }
    // Both start as true, the value the checks reject, so a startup hook that never ran would fail
    // the test and not pass unnoticed.
    bool soundAtStart = true, vibrator = true;
    hh::GameSetup setup;
    setup.appName = kAppName;
    setup.screenWidth = kDesignWidth;
    setup.screenHeight = kDesignHeight;
    setup.canvasWidth = kCanvasWidth;
    setup.canvasHeight = kCanvasHeight;
    setup.buildList = buildList();
    setup.registerComponents = registerGameComponents;
    setup.setUpWorld = setUpWorld;
    setup.startupHook = [&](hh::World&) { soundAtStart = hh::audio::hasOutput(); };
    std::vector<std::string> args = {"handhold", "--scene",    "Title",      "--frames",
                                     "5",        "--data-dir", data.string()};
    if (k.headless) args.push_back("--headless");
    // These pointers lead into the strings of args, so args must be complete by now: a later
    // push_back could move the strings and leave argv dangling.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    int code = -1;
    std::unique_ptr<hh::GameRun> run =
        hh::startGame(static_cast<int>(argv.size()), argv.data(), setup, code);
    ASSERT_TRUE(run) << code;
    ASSERT_TRUE(run->frame());
    const bool soundAfterFirstFrame = hh::audio::hasOutput();
    vibrator = hh::haptics::hasVibrator();
    // Runs out the rest of the five frames asked for, until frame() returns false.
    while (run->frame()) {
    }
    EXPECT_EQ(run->finish(), 0);
    // The run is destroyed before the last checks, so they see the outputs as they stand once it
    // is gone.
    run.reset();
    EXPECT_FALSE(soundAtStart) << "the first frame comes before the sound device";
    EXPECT_EQ(soundAfterFirstFrame, k.sound);
    if (k.headless) {
      EXPECT_FALSE(vibrator);
    }
    EXPECT_FALSE(hh::audio::hasOutput()) << "closed with the run";
    EXPECT_FALSE(hh::haptics::hasVibrator());
  }
  // The store and the directory override are process-wide, so both are reset to keep this run's
  // data directory out of later tests.
  DataSerializer::TestHooks::resetInstance();
  hh::files::setFilesDirectoryOverride("");
}

}  // namespace
}  // namespace handhold
