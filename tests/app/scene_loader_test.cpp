/*
 * Checks how the stored level counters choose the level to play, how a win moves them on, and how
 * the active scene is reloaded behind a fade. Most tests write a key through `DataSerializer`,
 * call `SceneLoader`, then read the key back after dropping the store instance, so that they judge
 * the disk and not the cache. The store, its failure switches, the files directory and the log are
 * shared by the whole process, so the fixture resets them around each test. The reload test at the
 * end needs no stored data and uses a world with a recording scene builder.
 */
#include "app/scene_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "engine/core/world.h"
#include "engine/platform/files.h"
#include "engine/platform/log.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/ui.h"
#include "fade/fade.h"
#include "game_registry.h"
#include "store/data_serializer.h"
#include "support/temp_dir.h"

namespace handhold {
namespace {

namespace fs = std::filesystem;

// A fresh files directory and a fresh store for every test.
class SceneLoaderTest : public ::testing::Test {
 protected:
  SceneLoaderTest() {
    hh::files::setFilesDirectoryOverride(dir_.string());
    DataSerializer::TestHooks::resetInstance();
    hh::log::setEcho(false);
    hh::log::clear();
  }
  // `failWrites(false)` comes first in case a test ended early with failures still switched on.
  // The body runs before `dir_` is destroyed, so the override is gone before the folder object is.
  ~SceneLoaderTest() override {
    DataSerializer::TestHooks::failWrites(false);
    DataSerializer::TestHooks::resetInstance();
    hh::files::setFilesDirectoryOverride("");
    hh::log::setEcho(true);
  }
  // What a new launch would read from disk.
  static int stored(const char* key) {
    // The reset also affects the calling test, whose next store access starts from disk. A missing
    // key reads as 1, so a result of 1 alone does not prove that anything was stored.
    DataSerializer::TestHooks::resetInstance();
    return DataSerializer::GetData<int32_t>(key, 1);
  }

  test::TempDir dir_{"app"};
  hh::World world;
};

TEST_F(SceneLoaderTest, ClearsFromAFreshStoreFollowTheProgressionTable) {
  // Row n holds the counters after n clears, checked before the next win, so row 0 is the fresh
  // store. The first column counts up by one. The second goes up by two and falls back to 2 once
  // that would pass five: 1, 3, 5, 2, 4, 2.
  const int expected[][2] = {{1, 1}, {2, 3}, {3, 5}, {4, 2}, {5, 4}, {6, 2}, {7, 4}, {8, 2}};
  for (int clears = 0; clears < 8; ++clears) {
    EXPECT_EQ(stored(SceneLoader::DataKey::CurrentLevel), expected[clears][0])
        << clears << " clears";
    EXPECT_EQ(stored(SceneLoader::DataKey::PlayLevel), expected[clears][1]) << clears << " clears";
    SceneLoader::progressLevel(world);
  }
  EXPECT_EQ(hh::log::errorCount(), 0);
}

TEST_F(SceneLoaderTest, AStoredPlayLevelOfThreeBecomesFiveAndFourBecomesTwo) {
  for (auto [from, to] : {std::pair{3, 5}, {4, 2}, {5, 2}, {1, 3}, {2, 4}}) {
    DataSerializer::SetData(SceneLoader::DataKey::PlayLevel, int32_t{from}, true);
    SceneLoader::progressLevel(world);
    EXPECT_EQ(stored(SceneLoader::DataKey::PlayLevel), to) << "from " << from;
  }
}

TEST_F(SceneLoaderTest, TemplatePathIsZeroPaddedToThreeDigits) {
  EXPECT_EQ(SceneLoader::levelResourcePath(1), "LevelData/Lv001");
  EXPECT_EQ(SceneLoader::levelResourcePath(42), "LevelData/Lv042");
  EXPECT_EQ(SceneLoader::levelResourcePath(1234), "LevelData/Lv1234");
  // The sign is not counted among the three digits, so -5 gives "-005" and not "-05".
  EXPECT_EQ(SceneLoader::levelResourcePath(-5), "LevelData/Lv-005");
}

TEST_F(SceneLoaderTest, EveryLevelTemplateExistsAndAStoredLevelOutsideThemReadsAsLevelOne) {
  for (int level = 1; level <= SceneLoader::maxLevel; ++level) {
    DataSerializer::SetData(SceneLoader::DataKey::PlayLevel, int32_t{level}, true);
    EXPECT_NE(SceneLoader::getLevelResData(), nullptr) << "level " << level;
  }
  // Just past each end, and a flipped high bit.
  for (int32_t stored : {0, SceneLoader::maxLevel + 1, int32_t{1} << 30, -3}) {
    // The bad value stays in the store; it is the read that falls back to level 1, and the
    // template lookup must follow the same fallback instead of returning null.
    DataSerializer::SetData(SceneLoader::DataKey::PlayLevel, stored, true);
    EXPECT_EQ(SceneLoader::playLevel(), 1) << stored;
    EXPECT_NE(SceneLoader::getLevelResData(), nullptr) << stored;
  }
}

TEST_F(SceneLoaderTest, TheLevelOptionTakesALevelFromOneToFiveAndStoresIt) {
  const hh::GameSetup::Option option = SceneLoader::levelOption();
  EXPECT_EQ(option.name, "--level");
  struct Case {
    const char* value;
    int stored;  // 0: refused, the key left as it was
  } cases[] = {{"0", 0}, {"1", 1}, {"5", 5}, {"6", 0}, {"3", 3}, {"-1", 0}, {"2x", 0}, {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("--level '") + c.value + "'");
    // Starting from 4, which no accepted row uses, lets a refused value be told from a stored one.
    // The 0 in the table can mean "refused" because it is outside the range of 1 to 5. "2x" shows
    // that a leading number is not enough.
    DataSerializer::SetData(SceneLoader::DataKey::PlayLevel, int32_t{4}, true);
    if (c.stored) {
      option.apply(world, c.value);
      EXPECT_EQ(stored(SceneLoader::DataKey::PlayLevel), c.stored);
    } else {
      EXPECT_THROW(option.apply(world, c.value), std::invalid_argument);
      EXPECT_EQ(stored(SceneLoader::DataKey::PlayLevel), 4);
    }
  }
}

TEST_F(SceneLoaderTest, TheLiveLevelCopyIsNamedAfterItsTemplateAndABadKeyIsLoggedOnce) {
  // The component types are registered and the world is set up before the first level copy is
  // built from them.
  hh::registerRenderComponents();
  hh::registerUiComponents();
  registerGameComponents();
  setUpWorld(world);
  struct Case {
    int32_t stored;
    const char* templateName;
    int errors;
  } cases[] = {{3, "LevelData/Lv003", 0}, {5, "LevelData/Lv005", 0}, {6, "LevelData/Lv001", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // Clearing the log makes the count belong to this case alone. For the stored 6 the copy comes
    // from level 1, and exactly one error is expected although the key may be read more than once
    // on the way.
    hh::log::clear();
    DataSerializer::SetData(SceneLoader::DataKey::PlayLevel, c.stored, true);
    SceneLoader::LevelCopy copy = SceneLoader::instantiatePlayLevel(world);
    ASSERT_NE(copy.root, nullptr);
    EXPECT_EQ(copy.templateName, c.templateName);
    EXPECT_EQ(hh::log::errorCount(), c.errors);
  }
}

TEST_F(SceneLoaderTest, ADamagedPlayLevelFileReadsAsLevelOneAndIsReplacedByTheNextWrite) {
  std::string path = DataSerializer::GetFilePath(SceneLoader::DataKey::PlayLevel);
  // Nothing has been stored yet in this test, so the key's folder may not exist and opening the
  // file would fail.
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << "\x00\x7f garbage";
  DataSerializer::TestHooks::resetInstance();

  EXPECT_EQ(SceneLoader::playLevel(), 1);
  EXPECT_EQ(hh::log::errorCount(), 1);
  SceneLoader::progressLevel(world);  // the win still advances from the default
  // Both counters advance from their default of 1: the level to play goes to 3 and the win count
  // to 2.
  EXPECT_EQ(stored(SceneLoader::DataKey::PlayLevel), 3);
  EXPECT_EQ(stored(SceneLoader::DataKey::CurrentLevel), 2);
}

TEST_F(SceneLoaderTest, AFailingWriteIsLoggedAndBothKeysAreStillAttempted) {
  // The argument is how many writes still succeed, so with 0 the very first one fails.
  DataSerializer::TestHooks::failWritesAfter(0);
  SceneLoader::progressLevel(world);  // must not throw
  DataSerializer::TestHooks::failWrites(false);
  // Two store failures (each logged as two lines) and one line of ours for each key.
  int ours = 0;
  // Matching the start of the line leaves out what the store logs itself. Two matches prove that
  // the failure of the first key did not stop the attempt at the second.
  for (const auto& l : hh::log::lines()) ours += l.text.starts_with("cannot store");
  EXPECT_EQ(ours, 2);
  EXPECT_EQ(stored(SceneLoader::DataKey::PlayLevel), 1);

  DataSerializer::TestHooks::resetInstance();
  DataSerializer::TestHooks::failWritesAfter(1);  // the first key lands, the second fails
  SceneLoader::progressLevel(world);
  DataSerializer::TestHooks::failWrites(false);
  // The earlier win left nothing on disk, so this one starts from 1 again. With one write allowed,
  // the result of 2 and 1 also fixes the order: `CurrentLevel` is written before `PlayLevel`.
  EXPECT_EQ(stored(SceneLoader::DataKey::CurrentLevel), 2);
  EXPECT_EQ(stored(SceneLoader::DataKey::PlayLevel), 1);
}

}  // namespace
}  // namespace handhold

namespace handhold {
namespace {

TEST(SceneLoaderReloadTest, LoadNextReloadsTheActiveSceneByItsBuildIndexBehindAFade) {
  hh::World world;
  std::vector<std::string> built;
  world.scenes().setBuildList({"Title", "GripPlay", "JumpPlay"});
  // The builder just records the name, so the list shows how often a scene was built without
  // needing any assets.
  world.scenes().builder = [&](hh::World&, const std::string& name) { built.push_back(name); };
  world.loadSceneNow("GripPlay");
  int fadesBefore = Fade::instanceCount(world);
  SceneLoader::loadNext(world);
  ASSERT_EQ(world.findAll<Fade>().size(), 1u);
  // The reload waits for the fade, so frames have to run until the second build is seen. The limit
  // of 60 frames, one second of game time, makes a reload that never comes fail the test instead
  // of hanging it.
  for (int i = 0; i < 60 && built.size() < 2; ++i) world.frame(1.0f / 60);
  EXPECT_EQ(built, (std::vector<std::string>{"GripPlay", "GripPlay"}));
  EXPECT_EQ(world.scenes().activeIndex(), 1);
  for (int i = 0; i < 60 && Fade::instanceCount(world) > fadesBefore; ++i) world.frame(1.0f / 60);
  EXPECT_EQ(Fade::instanceCount(world), fadesBefore) << "the fade ends itself after fading in";
}

}  // namespace
}  // namespace handhold
