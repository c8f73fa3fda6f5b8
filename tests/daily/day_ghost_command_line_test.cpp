// --ghost FILE with a day's link, as a script or a bug report would race it: the ghost runs on
// the link's own day, and on any other day's wall the link is no ghost at all.
#include <gtest/gtest.h>

#include <string>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace handhold::test {
namespace {

TEST(DayGhostFromTheCommandLine, RacesOnlyOnItsOwnDaysWall) {
  const std::string link = std::string(HANDHOLD_TEST_DATA) + "/daily/link-2027-01-11.txt";
  struct Case {
    const char* today;
    const char* race;
  } cases[] = {
      {"2027-01-11", "\"race\":{\"role\":\"play\",\"ghost\":true"},
      {"2027-01-12", "\"race\":{\"role\":\"play\",\"ghost\":false"},
  };
  TempDir dir{"day-ghost"};
  for (const Case& c : cases) {
    const CommandResult run =
        runBinary("handhold", {"--headless", "--today", c.today, "--scene", "DailyPlay", "--ghost",
                               link, "--frames", "120", "--data-dir", (dir / c.today).string()});
    ASSERT_EQ(run.code, 0) << c.today << ": " << run.err;
    EXPECT_NE(run.last.find(c.race), std::string::npos) << c.today << ": " << run.last;
  }
}

}  // namespace
}  // namespace handhold::test
