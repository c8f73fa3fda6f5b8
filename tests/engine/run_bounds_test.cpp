// What a headless run may cost and leave: it ends soon after its replay, refuses a replay that
// asks for a long run of nothing, leaves no temporary when a signal ends it (nor after a killed
// run, once the next one starts), refuses insets that leave no usable screen, and its recording
// pauses on the frame it recorded. In this file:
//   HeadlessRunsEndSoonAfterTheirReplay        the 10 s and 60 s bounds, each side
//   ASignalEndingARunLeavesNoTemporary          SIGINT, SIGTERM, SIGHUP during a traced run
//   TheNextRunRemovesAKilledRunsTemporaries     stale and live temporaries of the trace
//   InsetsMustLeaveHalfTheScreen                the least usable safe area, each side
//   ARecordedFocusLossPausesOnTheSameFrame      --record of a replay's focus loss, played back
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace hh {
namespace {

namespace fs = std::filesystem;
using handhold::test::CommandResult;
using handhold::test::field;
using handhold::test::runBinary;
using ::testing::HasSubstr;

class RunBounds : public ::testing::Test {
 protected:
  std::string file(const std::string& name, const std::string& text) {
    const fs::path p = temp / name;
    std::ofstream(p) << text;
    return p.string();
  }
  CommandResult headless(std::vector<std::string> args) {
    args.insert(args.begin(),
                {"--headless", "--scene", "Title", "--data-dir", (temp / "data").string()});
    return runBinary("handhold", args, handhold::test::RunOptions().timeLimit(60));
  }
  std::vector<std::string> temporaries() const {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(temp.path()))
      if (e.path().filename().string().ends_with(".tmp"))
        found.push_back(e.path().filename().string());
    return found;
  }
  handhold::test::TempDir temp{"bounds"};
};

// A replay of one touch at the given time, and focus losses.
std::string replayText(double lastSample, const std::string& focusLost) {
  return R"({"screen": [540, 1080], "samples": [{"t": )" + std::to_string(lastSample) +
         R"(, "x": 10, "y": 10, "down": false}], "focusLost": [)" + focusLost + "]}";
}

TEST_F(RunBounds, HeadlessRunsEndSoonAfterTheirReplay) {
  struct Case {
    const char* what;
    double lastSample;
    std::string focusLost;
    std::vector<std::string> args;
    int code;
    std::string framesOrError;
  };
  const Case cases[] = {
      {"a focus loss a day after the last sample is refused",
       0,
       "86400",
       {},
       1,
       "focusLost[0]: more than 60 s after the last sample"},
      {"a focus loss 60.1 s after the last sample is refused",
       1,
       "61.1",
       {},
       1,
       "focusLost[0]: more than 60 s after the last sample"},
      {"a focus loss 59.9 s after it plays, and two seconds more", 1, "60.9", {}, 0, "3774"},
      {"a frame count far past the replay stops 10 s after its last sample",
       1,
       "",
       {"--frames", "1000000"},
       0,
       "660"},
      {"... after its last focus loss", 1, "30", {"--frames", "1000000"}, 0, "2400"},
      {"a frame count just inside those 10 s is kept", 1, "", {"--frames", "659"}, 0, "659"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"--replay",
                                     file("r.json", replayText(c.lastSample, c.focusLost))};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandResult r = headless(args);
    EXPECT_EQ(r.code, c.code) << r.err;
    if (c.code == 0)
      EXPECT_EQ(field(r.last, "frames"), c.framesOrError);
    else
      EXPECT_THAT(r.err, HasSubstr(c.framesOrError));
  }
}

TEST_F(RunBounds, ASignalEndingARunLeavesNoTemporary) {
  const std::string replay = file("r.json", replayText(3000, ""));
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    const std::string trace = (temp / "t.jsonl").string();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const std::string game = std::string(HANDHOLD_BINARY_DIR) + "/handhold";
      const std::string data = (temp / "data").string();
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
      execl(game.c_str(), game.c_str(), "--headless", "--scene", "Title", "--data-dir",
            data.c_str(), "--replay", replay.c_str(), "--trace", trace.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // Until the trace's temporary has its first block: the run is in its frames.
    auto writing = [&] {
      const std::vector<std::string> t = temporaries();
      std::error_code ec;
      return t.size() == 1 && fs::file_size(temp / t[0], ec) > 0;
    };
    for (int i = 0; i < 3000 && !writing(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(writing());
    kill(child, signal);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_THAT(temporaries(), ::testing::IsEmpty());
    EXPECT_FALSE(fs::exists(trace)) << "the run never finished its trace";
  }
}

TEST_F(RunBounds, TheNextRunRemovesAKilledRunsTemporaries) {
  // 999999999: above any process id Linux hands out, so its writer is gone.
  const std::string stale = "t.jsonl.999999999-1.tmp";
  const std::string live = "t.jsonl." + std::to_string(getppid()) + "-1.tmp";
  const std::string other = "t.jsonl.notes.tmp";
  for (const std::string& name : {stale, live, other}) file(name, "x");
  const CommandResult r = headless({"--frames", "2", "--trace", (temp / "t.jsonl").string()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(fs::exists(temp / stale));
  EXPECT_TRUE(fs::exists(temp / live)) << "its writer is alive and it is young";
  EXPECT_TRUE(fs::exists(temp / other)) << "not a name of the game's temporaries";
}

TEST_F(RunBounds, InsetsMustLeaveHalfTheScreen) {
  struct Case {
    std::string insets;
    int code;
  };
  const Case cases[] = {
      {"16384,16384,16384,16384", 2},
      {"0,1080,0,0", 2},
      {"0,541,0,0", 2},
      {"0,540,0,0", 0},
      {"0,300,0,241", 2},
      {"0,300,0,240", 0},
      {"271,0,0,0", 2},
      {"270,0,0,0", 0},
      {"135,0,136,0", 2},
      {"135,0,135,0", 0},
      {"0,0,0,0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.insets);
    const CommandResult r =
        headless({"--screen", "540x1080", "--frames", "1", "--insets", c.insets});
    EXPECT_EQ(r.code, c.code) << r.err;
    if (c.code == 2) {
      EXPECT_THAT(r.err, HasSubstr("at least half its width and half its height"));
    }
  }
}

// The frame at which a run's trace first shows the game paused.
int firstPausedFrame(const fs::path& trace) {
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);)
    if (line.find("\"paused\":true") != std::string::npos) return std::stoi(field(line, "frame"));
  return -1;
}

TEST_F(RunBounds, ARecordedFocusLossPausesOnTheSameFrame) {
  // Times inside a frame, and one on a frame's start (31/60 s, 0.516666...).
  for (const char* at : {"0.51", "0.5166666666666667", "0.99991"}) {
    SCOPED_TRACE(at);
    const std::string replay = file("in.json", replayText(0.2, at));
    const std::string recorded = (temp / "rec.json").string();
    auto play = [&](const std::string& r, const std::string& trace, std::vector<std::string> more) {
      std::vector<std::string> args = {"--scene",  "GripPlay", "--frames", "90",
                                       "--replay", r,          "--trace",  (temp / trace).string()};
      args.insert(args.end(), more.begin(), more.end());
      args.insert(args.begin(), {"--headless", "--data-dir", (temp / "data").string()});
      return runBinary("handhold", args);
    };
    ASSERT_EQ(play(replay, "a.jsonl", {"--record", recorded}).code, 0);
    ASSERT_EQ(play(recorded, "b.jsonl", {}).code, 0);
    const int first = firstPausedFrame(temp / "a.jsonl");
    EXPECT_GT(first, 0);
    EXPECT_EQ(firstPausedFrame(temp / "b.jsonl"), first);
  }
}

}  // namespace
}  // namespace hh
