// Progress another game on the same folder stores while this one plays is kept: this process
// reads its keys as a game does when a scene starts, a second process (handhold-save) writes
// meanwhile, then this one records its result and the key holds both.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/progress.h"
#include "app/save_notice.h"
#include "app/scene_loader.h"
#include "engine/core/world.h"
#include "engine/platform/files.h"
#include "engine/platform/log.h"
#include "store/data_serializer.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace handhold {
namespace {

using DS = DataSerializer;

// One row of the merge table. In the first row this process reads 0, the other process stores 4
// (level 3), and the clear of level 1 must then give 5. Working from the 0 it had read would store
// 1 and lose level 3.
struct MergeCase {
  const char* what;
  std::vector<std::pair<const char*, Value>> before;  // stored, then read by this process
  // What the other process stores meanwhile: handhold-save set KEY TYPE VALUE, or "damaged".
  std::vector<std::vector<std::string>> meanwhile;
  std::function<std::string(hh::World&)> act;  // this process's result, and what it returned
  std::string returned;
  std::vector<std::pair<const char*, std::string>> after;  // "int32 5", "float 100"
};

// Turns the bool into words so that every kind of result fits the one `returned` column. True
// means that this very clear completed the set.
std::string clear(hh::World& w, int level) {
  return Progress::recordClear(w, level) ? "completes all" : "-";
}

// `std::to_string` prints a float with six decimals, which is why the table expects "2.950000"
// here but "float 2.95" from the stored value.
std::string offer(hh::World& w, float metres) {
  return std::to_string(Progress::offerHeight(w, metres));
}

// A win has no result to compare, so the "-" is a filler and the row is judged by its two
// counters.
std::string win(hh::World& w) {
  SceneLoader::progressLevel(w);
  return "-";
}

// The store instance, the files directory and the log echo are shared by the whole process, so
// `TearDown` puts them back for the tests that follow.
class ProgressMerge : public ::testing::Test {
 protected:
  void SetUp() override {
    hh::log::setEcho(false);
    hh::log::clear();
  }
  void TearDown() override {
    DS::TestHooks::resetInstance();
    hh::files::setFilesDirectoryOverride("");
    hh::log::setEcho(true);
  }
  handhold::test::TempDir temp{"merge"};
};

TEST_F(ProgressMerge, AResultStoredMeanwhileByAnotherProcessIsKept) {
  // The cleared levels are a bit mask in which level n is bit n - 1: 15 is levels 1 to 4, and 31
  // is all five. A clear completes the set only if it adds the last missing bit, so clearing level
  // 5 over a stored 15 does and over a stored 31 does not. Best heights keep the larger value, and
  // wins advance from the counters on disk: with 2 and 3 stored meanwhile, a win gives 3 and 5,
  // not the 2 and 3 that the values read earlier would give.
  const MergeCase cases[] = {
      {"a level-1 clear after another game cleared level 3 leaves both",
       {{"ClearedLevels", int32_t{0}}},
       {{"ClearedLevels", "int32", "4"}},
       [](hh::World& w) { return clear(w, 1); },
       "-",
       {{"ClearedLevels", "int32 5"}}},
      {"the same level cleared by both stays one bit",
       {{"ClearedLevels", int32_t{0}}},
       {{"ClearedLevels", "int32", "1"}},
       [](hh::World& w) { return clear(w, 1); },
       "-",
       {{"ClearedLevels", "int32 1"}}},
      {"another game completed all five: this clear is not the completing one",
       {{"ClearedLevels", int32_t{15}}},
       {{"ClearedLevels", "int32", "31"}},
       [](hh::World& w) { return clear(w, 5); },
       "-",
       {{"ClearedLevels", "int32 31"}}},
      {"the fifth level cleared here completes all five",
       {{"ClearedLevels", int32_t{0}}},
       {{"ClearedLevels", "int32", "15"}},
       [](hh::World& w) { return clear(w, 5); },
       "completes all",
       {{"ClearedLevels", "int32 31"}}},
      {"a text stored under the cleared levels counts as none cleared",
       {},
       {{"ClearedLevels", "string", "x"}},
       [](hh::World& w) { return clear(w, 2); },
       "-",
       {{"ClearedLevels", "int32 2"}}},
      {"a best of 100 stored meanwhile is not lowered to 2.95",
       {{"JumpBestHeight", 0.0f}},
       {{"JumpBestHeight", "float", "100"}},
       [](hh::World& w) { return offer(w, 2.95f); },
       "100.000000",
       {{"JumpBestHeight", "float 100"}}},
      {"a best of 2.9 stored meanwhile is raised to 2.95",
       {{"JumpBestHeight", 0.0f}},
       {{"JumpBestHeight", "float", "2.9"}},
       [](hh::World& w) { return offer(w, 2.95f); },
       "2.950000",
       {{"JumpBestHeight", "float 2.95"}}},
      {"a best of 3 stored meanwhile stays 3",
       {{"JumpBestHeight", 0.0f}},
       {{"JumpBestHeight", "float", "3"}},
       [](hh::World& w) { return offer(w, 2.95f); },
       "3.000000",
       {{"JumpBestHeight", "float 3"}}},
      {"a best damaged meanwhile is replaced",
       {{"JumpBestHeight", 5.0f}},
       {{"damaged", "JumpBestHeight"}},
       [](hh::World& w) { return offer(w, 2.95f); },
       "2.950000",
       {{"JumpBestHeight", "float 2.95"}}},
      {"a win after another game's win counts as the second",
       {{"CurrentLevel", int32_t{1}}, {"PlayLevel", int32_t{1}}},
       {{"CurrentLevel", "int32", "2"}, {"PlayLevel", "int32", "3"}},
       win,
       "-",
       {{"CurrentLevel", "int32 3"}, {"PlayLevel", "int32 5"}}},
      {"a win after another game reached the last level wraps to 2",
       {{"CurrentLevel", int32_t{2}}, {"PlayLevel", int32_t{3}}},
       {{"CurrentLevel", "int32", "3"}, {"PlayLevel", "int32", "5"}},
       win,
       "-",
       {{"CurrentLevel", "int32 4"}, {"PlayLevel", "int32 2"}}},
      {"a win with nothing stored meanwhile moves on from what was read",
       {{"CurrentLevel", int32_t{7}}, {"PlayLevel", int32_t{4}}},
       {},
       win,
       "-",
       {{"CurrentLevel", "int32 8"}, {"PlayLevel", "int32 2"}}},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The row's index names its folder, so no case sees files left by an earlier one.
    const std::string dir = (temp / std::to_string(&c - cases)).string();
    hh::files::setFilesDirectoryOverride(dir);
    DS::TestHooks::resetInstance();
    for (const auto& [key, v] : c.before) DS::SetData(key, v, true);
    // Dropping the instance after the writes makes the reads below go to disk, as in a newly
    // started game.
    DS::TestHooks::resetInstance();
    // Read as a scene's start reads them: the values are in this process's cache now.
    for (const auto& [key, v] : c.before) (void)DS::GetData<Value>(key);
    for (const std::vector<std::string>& w : c.meanwhile) {
      if (w[0] == "damaged") {
        // The damage is written straight into the key's file, past the store, so this process's
        // cache still holds the old value when the result is recorded.
        std::FILE* f = std::fopen(DS::GetFilePath(w[1]).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const unsigned char damaged[] = {0, 0x7f, 'x'};
        std::fwrite(damaged, 1, sizeof damaged, f);
        std::fclose(f);
        continue;
      }
      std::vector<std::string> args = {"--data-dir", dir, "set"};
      // The row supplies key, type and value in the order `set` takes them, so they are appended
      // unchanged.
      args.insert(args.end(), w.begin(), w.end());
      const test::CommandResult r = test::runBinary("handhold-save", args);
      ASSERT_EQ(r.code, 0) << r.err;
    }
    hh::World world;
    EXPECT_EQ(c.act(world), c.returned);
    EXPECT_EQ(SaveNotice::failures(world), 0);
    // A second instance does not share the cache of the one `act` used, so it shows what reached
    // the disk. Type and value are compared together: a counter stored as a float would fail even
    // with the right number.
    auto fresh = DS::CreateInstance();
    for (const auto& [key, holds] : c.after) {
      const Value v = fresh->GetData<Value>(key);
      EXPECT_EQ(v.typeName() + " " + v.toString(), holds) << key;
    }
  }
}

// A save that fails (a full disk) is shown and counted, and the game goes on with the value as if
// it had been stored.
TEST_F(ProgressMerge, AFailedSaveShowsTheNoticeAndGoesOnAsIfSaved) {
  struct Case {
    const char* what;
    std::function<std::string(hh::World&)> act;
    std::string returned;
    bool fails;  // a write was tried, and failed
    const char* key;
    std::string cached;  // what this run reads afterwards
  };
  // The locked level is the contrast to the other rows: it is refused before any write is tried,
  // so no failure is counted and the key stays empty.
  const Case cases[] = {
      {"choosing level 1", [](hh::World& w) { return Progress::choose(w, 1) ? "chosen" : "-"; },
       "chosen", true, "PlayLevel", "int32 1"},
      {"choosing a locked level stores nothing and fails nothing",
       [](hh::World& w) { return Progress::choose(w, 4) ? "chosen" : "-"; }, "-", false,
       "PlayLevel", "none "},
      {"a clear", [](hh::World& w) { return clear(w, 2); }, "-", true, "ClearedLevels", "int32 2"},
      {"a best height", [](hh::World& w) { return offer(w, 2.95f); }, "2.950000", true,
       "JumpBestHeight", "float 2.95"},
      {"a win's counters", win, "-", true, "PlayLevel", "int32 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hh::files::setFilesDirectoryOverride((temp / std::to_string(&c - cases)).string());
    DS::TestHooks::resetInstance();
    // Failing writes are switched on just around `act`, so the reads and checks after it run with
    // the store working normally.
    DS::TestHooks::failWrites(true);
    hh::World world;
    EXPECT_EQ(c.act(world), c.returned);
    DS::TestHooks::failWrites(false);
    EXPECT_EQ(SaveNotice::failures(world) > 0, c.fails);
    // The shared instance must return the new value from memory, while the new instance below
    // finds nothing on disk. Together they show that the failed save was kept for this run alone.
    const Value v = DS::GetData<Value>(c.key);
    // An absent value is spelled "none " with the trailing space, since the type name and the
    // space are joined before the empty text.
    EXPECT_EQ(v.typeName() + " " + (v.isNone() ? "" : v.toString()), c.cached);
    EXPECT_TRUE(DS::CreateInstance()->GetData<Value>(c.key).isNone()) << "nothing on disk";
  }
}

// Games winning level 1 at once on one folder: every win moves the counter on by one, however
// their writes interleave.
TEST_F(ProgressMerge, TwelveGamesWinningAtOnceCountTwelveWins) {
  const std::string dir = temp.string();
  std::string game = test::shellQuoted(std::string(HANDHOLD_BINARY_DIR) + "/handhold") +
                     " --data-dir " + test::shellQuoted(dir) +
                     " --level 1 --headless --scene GripPlay --replay " +
                     test::shellQuoted(HANDHOLD_ASSET_DIR "/replays/lv001-clear.json");
  std::string line;
  // Each game runs in a background subshell that prints its own exit code, because `wait` without
  // arguments does not pass on the failures of the single jobs. It also keeps the shell from
  // returning before the last game has finished.
  for (int g = 0; g < 12; ++g) line += "(" + game + " >/dev/null 2>&1; echo \"exit $?\") & ";
  line += "wait";
  const test::CommandResult r = test::runCommand(line, test::RunOptions().timeLimit(120));
  size_t ok = 0;
  // `++at` steps past the match just found; without it the search would find the same one forever.
  for (size_t at = 0; (at = r.out.find("exit 0\n", at)) != std::string::npos; ++at) ++ok;
  EXPECT_EQ(ok, 12u) << r.out;
  hh::files::setFilesDirectoryOverride(dir);
  auto fresh = DS::CreateInstance();
  EXPECT_EQ(fresh->GetData<int32_t>("CurrentLevel"), 13);
  // All twelve games cleared level 1, which sets the same bit each time, so the mask stays 1 while
  // the win counter grows.
  EXPECT_EQ(fresh->GetData<int32_t>("ClearedLevels"), 1);
}

}  // namespace
}  // namespace handhold
