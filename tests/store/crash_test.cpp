// A writer killed at any moment must leave each key readable as its old or its new value.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>

#include "store_fixture.h"
#include "support/run_binary.h"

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

// What writer w stores on its i-th write: its own name and count, then a run whose length and
// letter follow both, so a torn or mixed file cannot pass for a written one.
std::string writtenBy(int w, int i) {
  return "writer " + std::to_string(w) + " #" + std::to_string(i) + "|" +
         std::string(1500 + (i * 7 + w) % 500, static_cast<char>('a' + (i + w) % 26));
}

bool isWritten(const std::string& text, int writers, int writes) {
  for (int w = 0; w < writers; ++w)
    for (int i = 0; i < writes; ++i)
      if (text == writtenBy(w, i)) return true;
  return false;
}

TEST_F(Crash, TwoWritersOfOneKeyNeverFailAndAReaderSeesOnlyWrittenValues) {
  (void)DS::ExistsData("Name");  // makes the directory
  constexpr int kWriters = 2, kWrites = 300;
  std::vector<pid_t> pids;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      try {
        DS::TestHooks::resetInstance();
        for (int i = 0; i < kWrites; ++i) DS::SetData("Name", writtenBy(w, i), true);
      } catch (...) {
        _exit(3);  // a failed write
      }
      _exit(0);
    }
    pids.push_back(pid);
  }
  int reads = 0, running = kWriters;
  std::vector<int> status(kWriters, -1);
  while (running > 0) {
    auto reader = DS::CreateInstance();
    std::string text;
    ASSERT_NO_THROW(text = reader->GetData<std::string>("Name", std::string())) << "read " << reads;
    if (!text.empty()) {
      ++reads;
      ASSERT_TRUE(isWritten(text, kWriters, kWrites))
          << "read " << reads << ": " << text.substr(0, 40) << "... of length " << text.size();
    }
    running = 0;
    for (int w = 0; w < kWriters; ++w) {
      if (status[w] == -1) {
        int st = 0;
        pid_t done = waitpid(pids[w], &st, WNOHANG);
        ASSERT_GE(done, 0) << "writer " << w;
        if (done == pids[w]) status[w] = st;
      }
      running += status[w] == -1;
    }
  }
  for (int w = 0; w < kWriters; ++w) {
    ASSERT_TRUE(WIFEXITED(status[w])) << "writer " << w;
    EXPECT_EQ(WEXITSTATUS(status[w]), 0) << "writer " << w << " had a write fail";
  }
  const std::string last = DS::CreateInstance()->GetData<std::string>("Name", std::string());
  EXPECT_TRUE(last == writtenBy(0, kWrites - 1) || last == writtenBy(1, kWrites - 1));
  EXPECT_THAT(temporariesOf(DS::GetFilePath("Name")), ::testing::IsEmpty());
  RecordProperty("reads", reads);
  EXPECT_GT(reads, 0);
}

// The OS ends apps at any moment: kills around the moment a win saves leave temporaries behind
// at times, and the next start removes them.
TEST_F(Crash, GamesKilledDuringTheirWinsLeaveNoTemporaryAfterTheNextStart) {
  const std::string game = std::string(HANDHOLD_BINARY_DIR) + "/handhold";
  const std::string dir = root.string();
  const char* argv[] = {
      game.c_str(), "--headless", "--scene",  "GripPlay",
      "--data-dir", dir.c_str(),  "--replay", HANDHOLD_ASSET_DIR "/replays/lv001-clear.json",
      nullptr};
  std::mt19937 rng(20261225);
  int leftBehind = 0;
  for (int round = 0; round < 40; ++round) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int devNull = ::open("/dev/null", O_WRONLY);
      ::dup2(devNull, 1);
      ::dup2(devNull, 2);
      ::execv(game.c_str(), const_cast<char* const*>(argv));
      _exit(127);
    }
    // A headless win saves some tens of milliseconds in; the kills spread around it.
    usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(10000, 150000)(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    int left = 0;
    for (const char* key : {"CurrentLevel", "PlayLevel"})
      for (const std::string& t : temporariesOf(DS::GetFilePath(key)))
        left += t.find("." + std::to_string(pid) + "-") != std::string::npos;
    leftBehind += left;
    // Where fsync is quick a kill rarely lands inside a write; what one that does leaves behind
    // is the write's temporary under the killed game's id.
    if (left == 0 && round % 4 == 0)
      writeBytes(DS::GetFilePath("CurrentLevel") + "." + std::to_string(pid) + "-1.tmp", {0, 0});
  }
  std::printf("temporaries the kills left: %d\n", leftBehind);
  const handhold::test::CommandResult next = handhold::test::runBinary(
      "handhold", {"--headless", "--scene", "GripPlay", "--frames", "2", "--data-dir", dir});
  EXPECT_EQ(next.code, 0) << next.err;
  for (const auto& e : std::filesystem::directory_iterator(saveDir()))
    EXPECT_FALSE(e.path().filename().string().ends_with(".tmp")) << e.path();
  EXPECT_THAT(handhold::test::field(next.last, "CurrentLevel"),
              ::testing::Not(::testing::HasSubstr("unreadable")));
}

}  // namespace
}  // namespace handhold::testing
