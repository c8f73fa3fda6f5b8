// What reaches stderr: errors and debug lines always, verbose ones only when the app's
// <APP>_LOG=verbose asks; every line is kept for the report either way.
#include "engine/platform/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/platform/app_identity.h"

namespace {

// Makes one log call per table row with stderr captured, then compares the echoed text, the stored
// line's level and the error count with the row. The fixture gives the app a known name, so that
// the variable the test sets is the one the logger looks up, and a separate test checks how names
// turn into variables. The environment and the app name belong to the whole process, so both tests
// clean up after themselves.
struct EchoCase {
  const char* env;  // null: unset
  hh::log::Level level;
  std::string stderrText;
};

// The setting's name comes from the app's: "log-test" reads LOG_TEST_LOG.
constexpr const char* kSetting = "LOG_TEST_LOG";

class LogEchoTest : public testing::TestWithParam<EchoCase> {
 protected:
  void SetUp() override {
    before_ = hh::app::name();
    hh::app::setName("log-test");
  }
  // Later tests in the process must find the old name, no setting and an empty log.
  void TearDown() override {
    unsetenv(kSetting);
    hh::app::setName(before_);
    hh::log::clear();
  }
  std::string before_;
};

TEST_P(LogEchoTest, EchoesByLevelAndSetting) {
  const EchoCase& c = GetParam();
  if (c.env)
    setenv(kSetting, c.env, 1);
  else
    unsetenv(kSetting);
  // The log starts empty, so the single call below must leave exactly one line and an error count
  // of 0 or 1.
  hh::log::clear();
  testing::internal::CaptureStderr();
  switch (c.level) {
    case hh::log::Level::Verbose:
      hh::log::verbose("publisher sdk: initialised (offline)");
      break;
    case hh::log::Level::Debug:
      hh::log::debug("moved k aside");
      break;
    case hh::log::Level::Error:
      hh::log::error("bad thing");
      break;
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderrText);
  ASSERT_EQ(hh::log::lines().size(), 1u);
  EXPECT_EQ(hh::log::lines()[0].level, c.level);
  EXPECT_EQ(hh::log::errorCount(), c.level == hh::log::Level::Error ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LogEchoTest,
    testing::Values(EchoCase{nullptr, hh::log::Level::Verbose, ""},
                    EchoCase{"", hh::log::Level::Verbose, ""},
                    EchoCase{"debug", hh::log::Level::Verbose, ""},
                    EchoCase{"verbose", hh::log::Level::Verbose,
                             "publisher sdk: initialised (offline)\n"},
                    EchoCase{nullptr, hh::log::Level::Debug, "moved k aside\n"},
                    EchoCase{nullptr, hh::log::Level::Error, "error: bad thing\n"},
                    EchoCase{"verbose", hh::log::Level::Error, "error: bad thing\n"}));

// Another app's setting is not this one's.
TEST(AppIdentity, SettingsArePrefixedWithTheAppsName) {
  const std::string before = hh::app::name();
  hh::app::setName("");
  // With an empty name the prefix shrinks to a bare underscore, so that very variable is set and
  // must be ignored.
  setenv("_DATA_DIR", "/nameless", 1);
  EXPECT_EQ(hh::app::setting("DATA_DIR"), nullptr) << "no app name, no settings";
  unsetenv("_DATA_DIR");
  hh::app::setName("my-game2");
  // Letters go to upper case, the hyphen becomes an underscore and the digit stays.
  EXPECT_EQ(hh::app::settingName("DATA_DIR"), "MY_GAME2_DATA_DIR");
  setenv("HANDHOLD_DATA_DIR", "/other", 1);
  EXPECT_EQ(hh::app::setting("DATA_DIR"), nullptr);
  setenv("MY_GAME2_DATA_DIR", "/mine", 1);
  EXPECT_STREQ(hh::app::setting("DATA_DIR"), "/mine");
  setenv("MY_GAME2_DATA_DIR", "", 1);
  EXPECT_EQ(hh::app::setting("DATA_DIR"), nullptr) << "empty counts as unset";
  unsetenv("MY_GAME2_DATA_DIR");
  unsetenv("HANDHOLD_DATA_DIR");
  hh::app::setName(before);
}

}  // namespace
