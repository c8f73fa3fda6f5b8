// `cmake --install` puts the assets beside the programs, and the installed game plays from them
// wherever it is started, not from the source tree it was built in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace hh {
namespace {

using handhold::test::runCommand;
using handhold::test::shellQuoted;

TEST(Install, TheInstalledGameFindsTheInstalledAssets) {
  handhold::test::TempDir prefix("install");
  const auto installed = runCommand("cmake --install " + shellQuoted(HANDHOLD_BINARY_DIR) +
                                        " --prefix " + shellQuoted(prefix.string()) + " >/dev/null",
                                    handhold::test::RunOptions().timeLimit(120));
  ASSERT_EQ(installed.code, 0) << installed.err;
  const std::filesystem::path title = prefix / "share/handhold/assets/scenes/Title.json";
  ASSERT_TRUE(std::filesystem::exists(title));
  const std::string game = "cd / && " + shellQuoted((prefix / "bin/handhold").string()) +
                           " --headless --frames 2 --data-dir " +
                           shellQuoted((prefix / "data").string());
  struct Case {
    const char* what;
    const char* titleText;  // written over the installed title, or nothing
    int code;
    std::string error;
  };
  const Case cases[] = {
      {"as installed", nullptr, 0, ""},
      {"its installed title broken: it is the file the game reads", "{", 1, title.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.titleText) std::ofstream(title) << c.titleText;
    const auto run = runCommand(game);
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_THAT(run.err, ::testing::HasSubstr(c.error));
    if (c.code == 0) {
      EXPECT_THAT(run.last, ::testing::HasSubstr("\"errors\":0"));
    }
  }
}

}  // namespace
}  // namespace hh
