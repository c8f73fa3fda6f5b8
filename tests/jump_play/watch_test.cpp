// A jump run shared and opened from the command line, as a script or a bug report would: --share
// writes the run's link at its end, --watch plays it back to the sharer's height (played again,
// not read from the link) without a save, --ghost races it, and --watch with a --scene that is
// neither the title nor the link's own is refused before anything plays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/replay_files.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace handhold::test {
namespace {

// The JSON object of a field of a closing line, as written.
std::string objectField(const std::string& line, const std::string& key) {
  const size_t at = line.find("\"" + key + "\":{");
  if (at == std::string::npos) return "";
  return line.substr(at + key.size() + 3, line.find('}', at) - (at + key.size() + 3) + 1);
}

class JumpLinkFromTheCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    const CommandResult shared =
        runBinary("handhold", {"--headless", "--scene", "JumpPlay", "--seed", "1", "--data-dir",
                               (dir_ / "sharer").string(), "--replay",
                               replayPath("jump-to-top.json"), "--share", link_});
    ASSERT_EQ(shared.code, 0) << shared.err;
    ASSERT_NE(shared.last.find("\"millimetres\":23889"), std::string::npos) << shared.last;
  }
  CommandResult run(std::vector<std::string> args, const std::string& data) {
    args.insert(args.begin(), {"--headless", "--data-dir", (dir_ / data).string()});
    return runBinary("handhold", args);
  }
  TempDir dir_{"jump-link"};
  const std::string link_ = (dir_ / "jump.txt").string();
};

TEST_F(JumpLinkFromTheCommandLine, WatchedToTheSharersHeightWithoutASave) {
  std::string text = readText(link_);
  ASSERT_EQ(text.rfind("#climb=", 0), 0u) << text;
  const CommandResult watched =
      run({"--scene", "JumpPlay", "--watch", link_, "--frames", "2400"}, "watcher");
  ASSERT_EQ(watched.code, 0) << watched.err;
  EXPECT_EQ(objectField(watched.last, "race"),
            "{\"role\":\"watch\",\"ghost\":true,\"millimetres\":23889,\"best\":null}")
      << watched.last;
  // Watching keeps nothing: no best height and no best run.
  const CommandResult best = runBinary(
      "handhold-save", {"--data-dir", (dir_ / "watcher").string(), "get", "JumpBestClimb"});
  EXPECT_EQ(best.code, 1) << best.out;
  const CommandResult height = runBinary(
      "handhold-save", {"--data-dir", (dir_ / "watcher").string(), "get", "JumpBestHeight"});
  EXPECT_EQ(height.code, 1) << height.out;
}

TEST_F(JumpLinkFromTheCommandLine, AHeadlessRunRacesNoGhostButTheOneItIsGiven) {
  // The sharer's own store keeps the climb to the top as its best: still no ghost headless.
  const CommandResult again = run(
      {"--scene", "JumpPlay", "--seed", "1", "--replay", replayPath("jump-catch.json")}, "sharer");
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(objectField(again.last, "race"),
            "{\"role\":\"play\",\"ghost\":false,\"millimetres\":4687,\"best\":23889}")
      << again.last;
}

TEST_F(JumpLinkFromTheCommandLine, RacedAsAGhostOnTheSameWall) {
  const CommandResult raced = run({"--scene", "JumpPlay", "--seed", "1", "--replay",
                                   replayPath("jump-catch.json"), "--ghost", link_},
                                  "racer");
  ASSERT_EQ(raced.code, 0) << raced.err;
  EXPECT_EQ(objectField(raced.last, "race"),
            "{\"role\":\"play\",\"ghost\":true,\"millimetres\":4687,\"best\":4687}")
      << raced.last;
}

TEST_F(JumpLinkFromTheCommandLine, WatchWithASceneIsTheTitleOrTheLinksOwn) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
    std::string said;  // in the closing line (0) or the usage error (2)
  } cases[] = {
      {"the_links_own_scene", {"--scene", "JumpPlay", "--watch", link_}, 0, "\"role\":\"watch\""},
      {"the_title", {"--scene", "Title", "--watch", link_}, 0, "\"link\":\"Jump\""},
      {"no_scene", {"--watch", link_}, 0, "\"link\":\"Jump\""},
      {"a_grip_scene",
       {"--scene", "GripPlay", "--watch", link_},
       2,
       "--watch: the link's climb plays in JumpPlay, not in GripPlay"},
      {"a_damaged_link_in_a_play_scene",
       {"--scene", "JumpPlay", "--watch", "#climb=AAAA"},
       2,
       "--watch: This climb link is damaged"},
      {"a_damaged_link_on_the_title",
       {"--watch", "#climb=AAAA"},
       0,
       "\"link\":\"This climb link is damaged\""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--frames", "5"});
    const CommandResult r = run(args, c.name);
    EXPECT_EQ(r.code, c.code) << c.name << ": " << r.err;
    const std::string& text = c.code == 0 ? r.last : r.err;
    EXPECT_NE(text.find(c.said), std::string::npos) << c.name << ": " << text;
    if (c.code == 2) {
      EXPECT_EQ(r.out, "") << c.name << ": nothing played";
    }
  }
}

}  // namespace
}  // namespace handhold::test
