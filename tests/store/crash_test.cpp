// A writer killed at any moment must leave each key readable as its old or its new value.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>

#include "store_fixture.h"

namespace handhold::testing {
namespace {

using DS = DataSerializer;

// The text stored with value v: its length and letter both follow v, so a torn or mixed
// file cannot pass for a whole one.
std::string textFor(int32_t v) {
  return std::string(2000 + v % 97, static_cast<char>('a' + v % 26));
}

[[noreturn]] void writeForever(int32_t from) {
  try {
    for (int32_t v = from;; ++v) {
      DS::SetData("Name", textFor(v));
      DS::SetData("PlayLevel", v);
      DS::Apply();
    }
  } catch (...) {
    _exit(3);
  }
}

class Crash : public StoreTest {};

TEST_F(Crash, KilledWriterLeavesOldOrNewValues) {
  (void)DS::ExistsData("PlayLevel");  // makes the directory
  std::mt19937 rng(20240611);
  // Kills land up to maxDelayUs after the fork. On a slow machine (a sanitizer build under
  // load) a child may not reach its first write in that time, so the window widens whenever
  // too few of the last rounds saw progress.
  int maxDelayUs = 4000;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  int32_t last = 0;
  int rounds = 0, advanced = 0, advancedInBlock = 0;
  while (rounds < 400 && std::chrono::steady_clock::now() < deadline) {
    ++rounds;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) writeForever(last + 1);
    usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, maxDelayUs)(rng)));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;

    auto reader = DS::CreateInstance();
    int32_t level = -1;
    std::string name;
    ASSERT_NO_THROW(level = reader->GetData<int32_t>("PlayLevel", 0)) << "round " << rounds;
    ASSERT_NO_THROW(name = reader->GetData<std::string>("Name", std::string()))
        << "round " << rounds;
    // Values only grow, and a new writer starts past the last one seen.
    ASSERT_GE(level, last) << "round " << rounds;
    if (level > last) ++advanced, ++advancedInBlock;
    last = level;
    if (rounds % 20 == 0) {
      if (advancedInBlock < 10 && maxDelayUs < 64000) maxDelayUs *= 2;
      advancedInBlock = 0;
    }
    if (!name.empty()) {
      // Name is written before PlayLevel in each pass: it holds level's text or the next one.
      const bool matches = name == textFor(level) || name == textFor(level + 1);
      ASSERT_TRUE(matches) << "round " << rounds << ": name of length " << name.size()
                           << " for level " << level;
    }
  }
  RecordProperty("rounds", rounds);
  RecordProperty("rounds_with_progress", advanced);
  // Enough kills landed after some writes to have tested something.
  EXPECT_GT(advanced, rounds / 4) << rounds << " rounds";
}

}  // namespace
}  // namespace handhold::testing
