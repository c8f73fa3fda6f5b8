#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/scene_loader.h"
#include "fade/fade.h"
#include "engine/core/world.h"
#include "engine/platform/files.h"
#include "engine/platform/log.h"
#include "store/data_serializer.h"

namespace handhold {
namespace {

namespace fs = std::filesystem;

// A fresh files directory and a fresh store for every test.
class SceneLoaderTest : public ::testing::Test {
 protected:
  SceneLoaderTest() {
    dir_ = fs::temp_directory_path() /
           ("handhold-app-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    hh::files::setFilesDirectoryOverride(dir_.string());
    DataSerializer::TestHooks::resetInstance();
    hh::log::setEcho(false);
    hh::log::clear();
  }
  ~SceneLoaderTest() override {
    DataSerializer::TestHooks::failWrites(false);
    DataSerializer::TestHooks::resetInstance();
    hh::files::setFilesDirectoryOverride("");
    hh::log::setEcho(true);
    fs::remove_all(dir_);
  }
  // What a new launch would read from disk.
  static int stored(const char* key) {
    DataSerializer::TestHooks::resetInstance();
    return DataSerializer::GetData<int32_t>(key, 1);
  }

  fs::path dir_;
  hh::World world;
};

TEST_F(SceneLoaderTest, ClearsFromAFreshStoreFollowTheProgressionTable) {
  const int expected[][2] = {{1, 1}, {2, 3}, {3, 5}, {4, 2}, {5, 4}, {6, 2}, {7, 4}, {8, 2}};
  for (int clears = 0; clears < 8; ++clears) {
    EXPECT_EQ(stored(SceneLoader::DataKey::CurrentLevel), expected[clears][0]) << clears << " clears";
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
  EXPECT_EQ(SceneLoader::levelResourcePath(-5), "LevelData/Lv-005");
}

TEST_F(SceneLoaderTest, EveryLevelTemplateExistsAndAStoredLevelOutsideThemReadsAsLevelOne) {
  for (int level = 1; level <= SceneLoader::maxLevel; ++level) {
    DataSerializer::SetData(SceneLoader::DataKey::PlayLevel, int32_t{level}, true);
    EXPECT_NE(SceneLoader::getLevelResData(), nullptr) << "level " << level;
  }
  // Just past each end, and a flipped high bit.
  for (int32_t stored : {0, SceneLoader::maxLevel + 1, int32_t{1} << 30, -3}) {
    DataSerializer::SetData(SceneLoader::DataKey::PlayLevel, stored, true);
    EXPECT_EQ(SceneLoader::playLevel(), 1) << stored;
    EXPECT_NE(SceneLoader::getLevelResData(), nullptr) << stored;
  }
}

TEST_F(SceneLoaderTest, ADamagedPlayLevelFileReadsAsLevelOneAndIsReplacedByTheNextWrite) {
  std::string path = DataSerializer::GetFilePath(SceneLoader::DataKey::PlayLevel);
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << "\x00\x7f garbage";
  DataSerializer::TestHooks::resetInstance();

  EXPECT_EQ(SceneLoader::playLevel(), 1);
  EXPECT_EQ(hh::log::errorCount(), 1);
  SceneLoader::progressLevel(world);  // the win still advances from the default
  EXPECT_EQ(stored(SceneLoader::DataKey::PlayLevel), 3);
  EXPECT_EQ(stored(SceneLoader::DataKey::CurrentLevel), 2);
}

TEST_F(SceneLoaderTest, AFailingWriteIsLoggedAndBothKeysAreStillAttempted) {
  DataSerializer::TestHooks::failWritesAfter(0);
  SceneLoader::progressLevel(world);  // must not throw
  DataSerializer::TestHooks::failWrites(false);
  // Two store failures (each logged as two lines) and one line of ours for each key.
  int ours = 0;
  for (const auto& l : hh::log::lines()) ours += l.text.starts_with("cannot store");
  EXPECT_EQ(ours, 2);
  EXPECT_EQ(stored(SceneLoader::DataKey::PlayLevel), 1);

  DataSerializer::TestHooks::resetInstance();
  DataSerializer::TestHooks::failWritesAfter(1);  // the first key lands, the second fails
  SceneLoader::progressLevel(world);
  DataSerializer::TestHooks::failWrites(false);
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
  world.scenes().builder = [&](hh::World&, const std::string& name) { built.push_back(name); };
  world.loadSceneNow("GripPlay");
  int fadesBefore = Fade::instanceCount(world);
  SceneLoader::loadNext(world);
  ASSERT_EQ(world.findAll<Fade>().size(), 1u);
  for (int i = 0; i < 60 && built.size() < 2; ++i) world.frame(1.0f / 60);
  EXPECT_EQ(built, (std::vector<std::string>{"GripPlay", "GripPlay"}));
  EXPECT_EQ(world.scenes().activeIndex(), 1);
  for (int i = 0; i < 60 && Fade::instanceCount(world) > fadesBefore; ++i) world.frame(1.0f / 60);
  EXPECT_EQ(Fade::instanceCount(world), fadesBefore) << "the fade ends itself after fading in";
}

}  // namespace
}  // namespace handhold
