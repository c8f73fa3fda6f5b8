// What reaches stderr: errors always, debug lines only when HANDHOLD_LOG=debug asks; both are
// kept for the report either way.
#include "engine/platform/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct EchoCase {
  const char* env;  // null: unset
  bool error;
  std::string stderrText;
};

class LogEchoTest : public testing::TestWithParam<EchoCase> {
 protected:
  void TearDown() override {
    unsetenv("HANDHOLD_LOG");
    hh::log::clear();
  }
};

TEST_P(LogEchoTest, EchoesByLevelAndSetting) {
  const EchoCase& c = GetParam();
  if (c.env) setenv("HANDHOLD_LOG", c.env, 1);
  else unsetenv("HANDHOLD_LOG");
  hh::log::clear();
  testing::internal::CaptureStderr();
  if (c.error) hh::log::error("bad thing");
  else hh::log::debug("publisher sdk: initialised (offline)");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderrText);
  ASSERT_EQ(hh::log::lines().size(), 1u);
  EXPECT_EQ(hh::log::errorCount(), c.error ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LogEchoTest,
    testing::Values(EchoCase{nullptr, false, ""}, EchoCase{"", false, ""},
                    EchoCase{"error", false, ""},
                    EchoCase{"debug", false, "publisher sdk: initialised (offline)\n"},
                    EchoCase{nullptr, true, "error: bad thing\n"},
                    EchoCase{"debug", true, "error: bad thing\n"}));

}  // namespace
