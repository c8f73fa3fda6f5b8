// What reaches stderr: errors and debug lines always, verbose ones only when
// HANDHOLD_LOG=verbose asks; every line is kept for the report either way.
#include "engine/platform/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// One logging call under one setting, with the exact stderr text it must give, prefix and newline
// included; an empty text means no echo.
struct EchoCase {
  const char* env;  // null: unset
  hh::log::Level level;
  std::string stderrText;
};

class LogEchoTest : public testing::TestWithParam<EchoCase> {
 protected:
  // The environment and the kept lines belong to the whole process, so they would leak into later
  // tests.
  void TearDown() override {
    unsetenv("HANDHOLD_LOG");
    hh::log::clear();
  }
};

TEST_P(LogEchoTest, EchoesByLevelAndSetting) {
  const EchoCase& c = GetParam();
  // Unset and set to empty are separate cases. The setting changes between rows, so a logger that
  // cached it at first use would fail when they share a process.
  if (c.env)
    setenv("HANDHOLD_LOG", c.env, 1);
  else
    unsetenv("HANDHOLD_LOG");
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
  // Holds for the silent rows too: a line not echoed is still kept. The assert also guards the
  // index below.
  ASSERT_EQ(hh::log::lines().size(), 1u);
  EXPECT_EQ(hh::log::lines()[0].level, c.level);
  EXPECT_EQ(hh::log::errorCount(), c.level == hh::log::Level::Error ? 1 : 0);
}

// The "debug" row shows that a value other than "verbose" turns nothing on.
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

}  // namespace
