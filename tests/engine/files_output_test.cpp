// Outputs named on the command line: never one of the inputs, never an empty name, messages
// that show what they were given safely, and screenshots written whole or not at all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/files_table.h"

namespace handhold::test {
namespace {

namespace fs = std::filesystem;

TEST_F(FilesTable, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsOpened) {
  const std::string replay = movingPointer();
  // The link's target is relative, so it resolves beside the link in the case's own folder,
  // whatever folder the program is started from.
  auto keep = [replay](const fs::path& d) {
    writeText(d / "v.json", replay);
    fs::create_symlink("v.json", d / "link.json");
    return std::string();
  };
  // A refusal must come before the output is opened: the replay still has its exact text, and no
  // temporary file was left beside it.
  auto replayKept = [replay](const fs::path& d) {
    EXPECT_EQ(readText(d / "v.json"), replay);
    EXPECT_THAT(temporariesOf(d / "v.json"), ::testing::IsEmpty());
  };
  // A case's folder is known only when the case runs, so its arguments are built then, from words
  // that stand for paths. With {"--record", "LINK"} the program gets --replay <folder>/v.json
  // --record <folder>/link.json. The inner lambda copies the list because it outlives this call.
  auto withReplay = [](std::vector<std::string> more) {
    return [more](const fs::path& d) {
      std::vector<std::string> args = headless("Title", {"--replay", (d / "v.json").string()});
      // Only these three exact words are swapped; flags pass through as they are. OUT names a file
      // that the setup doesn't create, so two outputs with that path must be found equal with no
      // file on disk to compare.
      for (const std::string& m : more)
        args.push_back(m == "LINK"  ? (d / "link.json").string()
                       : m == "V"   ? (d / "v.json").string()
                       : m == "OUT" ? (d / "out.json").string()
                                    : m);
      return args;
    };
  };
  run({
      {"a trace onto the replay",
       keep,
       withReplay({"--trace", "V"}),
       2,
       false,
       {},
       {"--trace ", "v.json is the file of --replay"},
       replayKept},
      {"a recording onto the replay",
       keep,
       withReplay({"--record", "V"}),
       2,
       false,
       {},
       {"--record ", "is the file of --replay"},
       replayKept},
      {"a recording onto a symlink to the replay",
       keep,
       withReplay({"--record", "LINK"}),
       2,
       false,
       {},
       {"link.json is the file of --replay"},
       replayKept},
      {"a trace onto the replay by another spelling of its path",
       keep,
       [](const fs::path& d) {
         // fs::path keeps the "." when joining, so the two arguments differ as text,
         // <folder>/v.json against <folder>/./v.json, yet name one file. Comparing the strings
         // alone would miss it.
         return headless("Title", {"--replay", (d / "v.json").string(), "--trace",
                                   (d / "." / "v.json").string()});
       },
       2,
       false,
       {},
       {"is the file of --replay"},
       replayKept},
      {"a trace onto the recording, neither there yet",
       keep,
       withReplay({"--record", "OUT", "--trace", "OUT"}),
       2,
       false,
       {},
       {"--trace ", "out.json is the file of --record"},
       [](const fs::path& d) { EXPECT_FALSE(fs::exists(d / "out.json")); }},
  });
}

TEST_F(FilesTable, EmptyPathsAndNamesAreErrorsNotDefaults) {
  std::vector<FileCase> cases;
  // Each flag gets a case of its own, so one that quietly fell back to its default is reported by
  // name.
  for (const char* flag :
       {"--data-dir", "--assets", "--trace", "--record", "--replay", "--screenshot", "--scene"}) {
    cases.push_back(
        {flag,
         nothing,
         [flag](const fs::path&) {
           // The empty text is an argument in its own right, so the flag does have a value; this
           // is not the case of a flag that ends the command line.
           return std::vector<std::string>{"--headless", flag, ""};
         },
         2,
         false,
         {},
         {std::string("handhold: ") + flag + " needs a value, got an empty text"},
         [](const fs::path& d) { EXPECT_FALSE(fs::exists(d / "data")) << "no save folder made"; }});
  }
  run(cases);
}

TEST_F(FilesTable, NamesAndFoldersInMessagesAreShownSafely) {
  run({
      {"a scene name with terminal controls is echoed escaped",
       nothing,
       [](const fs::path&) { return headless("\x1b[2J\x07", {}); },
       2,
       false,
       {},
       {"no scene named '\\x1b[2J\\x07'"},
       nullptr},
      {"a bad level number with terminal controls is echoed escaped",
       nothing,
       [](const fs::path&) {
         // The control bytes come in here as the value of a flag instead of as a scene name. The
         // expected message has a written-out backslash and x1b, not the byte itself.
         return headless("GripPlay", {"--level", "\x1b]0;x\x07"});
       },
       2,
       false,
       {},
       {"got '\\x1b]0;x\\x07'"},
       nullptr},
      {"a data folder that is a symlink to nothing is named with its target",
       [](const fs::path& d) {
         // The target is never created, so the link exists while what it points to does not. The
         // check afterwards makes sure the run did not create that folder through the link.
         fs::create_symlink(d / "gone", d / "dangling");
         return std::string();
       },
       [](const fs::path& d) {
         // The run must get as far as the title scene, since the errors counted below come from
         // the keys it reads there. A title that reads more or fewer keys changes the expected 5.
         return headless("Title", {"--data-dir", (d / "dangling").string(), "--frames", "1"});
       },
       // One error for each key the title reads: sound, vibration, cleared levels, best jump
       // and the next level; the run closes, and exits with 1 for them.
       1,
       true,
       {"\"errors\":5"},
       {"dangling is a symlink to ", "gone, which is not there"},
       [](const fs::path& d) { EXPECT_FALSE(fs::exists(d / "gone")); }},
  });
}

// The output is compared whole, with its newline, so an extra line fails the test. The number is
// written out here and has to change together with the project's version.
TEST(Version, BothProgramsSayTheProjectVersionAndStop) {
  for (const char* program : {"handhold", "handhold-save"}) {
    SCOPED_TRACE(program);
    const CommandResult r = runBinary(program, {"--version"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, std::string(program) + " 0.1.0\n");
    EXPECT_EQ(r.err, "");
  }
}

// Screenshots need a window: SDL's offscreen driver gives one with no display.
TEST_F(FilesTable, ScreenshotsReplaceTheirFileWholeOrNotAtAll) {
  // Shell text put before the command: a driver already set in the environment is kept, and
  // offscreen is used when it is unset or empty. The export passes it on to the program.
  const std::string offscreen =
      "SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}; export SDL_VIDEODRIVER;";
  const fs::path probe = root / "probe.png";
  const CommandResult first = runBinary(
      "handhold",
      {"--data-dir", (root / "data").string(), "--frames", "2", "--screenshot", probe.string()},
      {60, offscreen, ""});
  // Skips only when the run failed and also left no picture. A run that wrote the picture but
  // exited with an error goes on to the cases, so that failure is not hidden as a missing display.
  if (first.code != 0 && !fs::exists(probe))
    GTEST_SKIP() << "no window can be made here: " << first.err;

  auto shot = [](const fs::path& d) {
    return std::vector<std::string>{"--frames", "2", "--screenshot", (d / "shot.png").string()};
  };
  // Puts a known text where the screenshot will go, so that the checks can tell a replaced file
  // from an untouched one.
  auto oldShot = [](const fs::path& d) {
    writeText(d / "shot.png", "old picture");
    return std::string();
  };
  run(
      {
          {"a screenshot replaces the old picture",
           oldShot,
           shot,
           0,
           true,
           {"\"errors\":0"},
           {},
           [](const fs::path& d) {
             // The first four bytes of the PNG signature are enough to show that the old text is
             // gone. The hex escape ends before the P, which is not a hex digit.
             EXPECT_EQ(readText(d / "shot.png").substr(0, 4), "\x89PNG");
             EXPECT_THAT(temporariesOf(d / "shot.png"), ::testing::IsEmpty());
           }},
          {"a screenshot onto a named pipe is refused before the first frame",
           [](const fs::path& d) {
             // The pipe must still be a pipe afterwards: a writer that renamed a finished file
             // over it would leave a regular file in its place.
             EXPECT_EQ(mkfifo((d / "shot.png").c_str(), 0644), 0);
             return std::string();
           },
           shot,
           1,
           false,
           {},
           {"handhold: cannot write screenshot: ", "shot.png is a pipe, not a regular file"},
           [](const fs::path& d) { EXPECT_TRUE(isFifo(d / "shot.png")); }},
          {"a screenshot past a file-size limit, as on a full disk, leaves the old picture",
           [&](const fs::path& d) { return oldShot(d) + "ulimit -f 4;"; },
           shot,
           1,
           true,
           {},
           {"handhold: cannot write screenshot: cannot write ", "File too large"},
           [](const fs::path& d) {
             // The old text is in place before the shell sets the limit, so only the program's own
             // writes run into it. Finding the text whole shows that the new picture was not
             // written straight into this file, which would have cut the old one short.
             EXPECT_EQ(readText(d / "shot.png"), "old picture");
             // The failed write must clean up after itself too, not only the one that succeeds.
             EXPECT_THAT(temporariesOf(d / "shot.png"), ::testing::IsEmpty());
           }},
      },
      offscreen);
}

}  // namespace
}  // namespace handhold::test
