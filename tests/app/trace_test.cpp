// The --trace file, read back from runs of the real binary.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace handhold::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using ::testing::HasSubstr;

// Runs the real binary and reads back what it leaves: exit code, error text and trace. All the
// runs of one test share a data directory, so a later run may find what an earlier one saved.
class TraceRun : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // Adds the options common to all runs after the test's own. The error stream goes to a file,
  // from which errors() reads it.
  CommandResult run(std::vector<std::string> args) {
    args.insert(args.end(), {"--headless", "--data-dir", path("data")});
    return runBinary("handhold", args, RunOptions().errorsTo(path("stderr.txt")));
  }
  std::string errors() const {
    std::ifstream in(dir_ / "stderr.txt");
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Parses each line as a JSON value of its own, and a malformed line throws, which fails the
  // test. A file that cannot be opened gives an empty list, which the callers' later checks turn
  // into a failure.
  static std::vector<Json> lines(const std::string& file) {
    std::vector<Json> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) out.push_back(Json::parse(line));
    return out;
  }
  static Json button(const Json& line, const std::string& label) {
    for (const Json& b : line.at("buttons"))
      if (b.at("label") == label) return b;
    // Becomes a JSON null, which callers tell from a found button with is_object or is_null.
    return nullptr;
  }

 private:
  TempDir dir_{"trace"};
};

TEST_F(TraceRun, OneLinePerFrameWithTimeSceneAndButtons) {
  CommandResult r = run({"--scene", "Title", "--frames", "3", "--trace", path("t.jsonl")});
  ASSERT_EQ(r.code, 0) << errors();
  std::vector<Json> trace = lines(path("t.jsonl"));
  ASSERT_EQ(trace.size(), 3u);
  for (size_t i = 0; i < trace.size(); ++i) {
    SCOPED_TRACE(trace[i].dump());
    EXPECT_EQ(trace[i].at("frame"), static_cast<int>(i + 1));
    // Frames count from 1 and time advances by a sixtieth of a second each: the first line has t
    // near 0.016667, the third 0.05.
    EXPECT_NEAR(trace[i].at("t").get<double>(), (i + 1) / 60.0, 1e-6);
    EXPECT_EQ(trace[i].at("scene"), "Title");
    for (const char* label : {"Climb", "Jump"}) {
      Json b = button(trace[i], label);
      ASSERT_TRUE(b.is_object()) << label;
      double x = b.at("screen").at(0), y = b.at("screen").at(1);
      EXPECT_GT(x, 0);
      EXPECT_LT(x, 540);
      EXPECT_GT(y, 0);
      EXPECT_LT(y, 1080);
    }
  }
}

// A panel sliding in from below the screen lists its button only once the button's centre is
// on the screen: a tap where the trace says always lands on it.
TEST_F(TraceRun, ButtonsListedOnlyWithTheirCentreOnTheScreen) {
  CommandResult r =
      run({"--scene", "GripPlay", "--level", "1", "--replay",
           HANDHOLD_ASSET_DIR "/replays/stretch-fall.json", "--trace", path("fall.jsonl")});
  ASSERT_EQ(r.code, 0) << errors();
  // Guards the bounds check above it in the loop, which would pass on an empty trace or if the
  // panel never came up.
  bool retryShown = false;
  for (const Json& line : lines(path("fall.jsonl"))) {
    for (const Json& b : line.at("buttons")) {
      double x = b.at("screen").at(0), y = b.at("screen").at(1);
      EXPECT_TRUE(x >= 0 && x <= 540 && y >= 0 && y <= 1080)
          << "frame " << line.at("frame") << ": " << b.dump();
    }
    retryShown = retryShown || button(line, "Retry").is_object();
  }
  EXPECT_TRUE(retryShown) << "the fall panel's Retry comes up in the end";
}

// A tap where the trace puts a button presses that button: the centres are in the pointer's
// own pixels, origin bottom-left.
TEST_F(TraceRun, TappingATracedButtonCentrePressesIt) {
  // One frame is enough to learn the centres. The taps are then replayed in new runs, which relies
  // on the title being laid out the same way each time.
  ASSERT_EQ(run({"--scene", "Title", "--frames", "1", "--trace", path("title.jsonl")}).code, 0)
      << errors();
  std::vector<Json> title = lines(path("title.jsonl"));
  ASSERT_EQ(title.size(), 1u);
  for (auto [label, scene] : {std::pair{"Jump", "JumpPlay"}, {"Climb", "GripPlay"}}) {
    Json b = button(title[0], label);
    ASSERT_TRUE(b.is_object()) << label;
    // At 60 frames per second, 0.1 s and 0.2 s are about six frames apart, so the press and the
    // release fall in different frames.
    Json tap = {{"samples",
                 {{{"t", 0.1}, {"x", b["screen"][0]}, {"y", b["screen"][1]}, {"down", true}},
                  {{"t", 0.2}, {"x", b["screen"][0]}, {"y", b["screen"][1]}, {"down", false}}}}};
    std::ofstream(path("tap.json")) << tap.dump();
    // 90 frames make 1.5 s, leaving about 1.3 s after the release for the fade and the scene
    // change.
    CommandResult r = run({"--scene", "Title", "--frames", "90", "--replay", path("tap.json"),
                           "--level", "1", "--trace", path("tap.jsonl")});
    ASSERT_EQ(r.code, 0) << errors();
    EXPECT_EQ(field(r.last, "scene"), scene) << label;
    std::vector<Json> trace = lines(path("tap.jsonl"));
    ASSERT_EQ(trace.size(), 90u);
    EXPECT_EQ(trace.front().at("scene"), "Title");
    EXPECT_EQ(trace.back().at("scene"), scene);
    EXPECT_TRUE(button(trace.back(), label).is_null()) << "the title's buttons are gone";
  }
}

TEST_F(TraceRun, AFileThatCannotBeWrittenIsOneLineAndANonZeroExit) {
  // A device is refused before the first frame, as a directory is.
  std::vector<std::string> cases = {path("no/such/dir/t.jsonl"), path("")};
  // Opening /dev/full succeeds and only writing to it fails, so a check of the open alone would
  // let it through. Not every system has it.
  if (fs::exists("/dev/full")) cases.push_back("/dev/full");
  for (const std::string& file : cases) {
    SCOPED_TRACE(file);
    // Thirty frames are asked for, so the empty output checked below shows that the refusal came
    // before any of them.
    CommandResult r = run({"--scene", "Title", "--frames", "30", "--trace", file});
    EXPECT_NE(r.code, 0);
    std::string err = errors();
    EXPECT_THAT(err, HasSubstr("cannot write trace file: "));
    EXPECT_THAT(err, HasSubstr(file));
    // Error lines carry this prefix, so finding no second one past the first means a single error
    // was printed.
    size_t first = err.find("handhold: ");
    EXPECT_EQ(err.find("handhold: ", first + 1), std::string::npos) << "one error line: " << err;
    EXPECT_EQ(r.out, "") << "no frame ran";
  }
}

}  // namespace
}  // namespace handhold::test
