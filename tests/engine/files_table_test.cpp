// Files the game is given or asked to write on the command line (replays, recordings,
// screenshots), met as a full disk, a pipe, a device or a hand-edited file would meet them:
// what each run prints, how it exits, and what is on disk after it. In this file: recordings
// and replays that fail whole and clearly; outputs that replace only a regular file or nothing.
// The outputs' other rules are in files_output_test.cpp, the fixture in support/files_table.h.
#include "support/files_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace handhold::test {
namespace {

namespace fs = std::filesystem;

// Each row runs the headless game once. A setup step fills the folder d and returns shell text to
// go before the command: a ulimit, a background cat, or nothing. A second function builds the
// arguments. Then come the exit status, a flag, texts expected in the run's report, texts expected
// in its errors, and a last look at the folder. The flag is false in the rows refused before the
// first frame, and true where the frames ran, even if writing the output then failed with status
// 1.
TEST_F(FilesTable, RecordingsAndReplaysFailWholeAndClearly) {
  run({
      {"a recording replaces the old file whole",
       [](const fs::path& d) {
         writeText(d / "moves.json", movingPointer());
         writeText(d / "rec.json", "old recording");
         return std::string();
       },
       [](const fs::path& d) {
         return headless("Title", {"--replay", (d / "moves.json").string(), "--record",
                                   (d / "rec.json").string()});
       },
       0,
       true,
       {"\"errors\":0"},
       {},
       [](const fs::path& d) {
         const std::string text = readText(d / "rec.json");
         // The old text has no brace, so this fails if the recording were added after it instead
         // of replacing it.
         EXPECT_THAT(text, ::testing::StartsWith("{"));
         EXPECT_THAT(text, ::testing::HasSubstr("\"x\": 129.0"));  // the last move
         // A finished write must leave no temporary file beside its target.
         EXPECT_THAT(temporariesOf(d / "rec.json"), ::testing::IsEmpty());
       }},
      {"a recording past a file-size limit, as on a full disk, leaves the old file",
       [](const fs::path& d) {
         writeText(d / "moves.json", movingPointer());
         writeText(d / "rec.json", "old recording");
         // The unit is 512 or 1024 bytes depending on the shell, so the recording has to outgrow
         // 4096 bytes for this row to test anything. Passing the limit raises SIGXFSZ, which kills
         // a process by default; exit status 1 with "File too large" needs the game to outlive the
         // signal and report the failed write.
         return std::string("ulimit -f 4;");
       },
       [](const fs::path& d) {
         return headless("Title", {"--replay", (d / "moves.json").string(), "--record",
                                   (d / "rec.json").string()});
       },
       1,
       true,
       {},
       {"handhold: cannot write replay file: cannot write ", "File too large"},
       oldRecordingKept},
      {"a recording into a folder that is not there",
       [](const fs::path& d) {
         writeText(d / "moves.json", movingPointer());
         return std::string();
       },
       [](const fs::path& d) {
         // Setup never makes the folder "no", and the last check sees that the failed write did
         // not make it either.
         return headless("Title", {"--replay", (d / "moves.json").string(), "--record",
                                   (d / "no" / "rec.json").string()});
       },
       1,
       true,
       {},
       {"handhold: cannot write replay file: cannot create "},
       [](const fs::path& d) { EXPECT_FALSE(fs::exists(d / "no")); }},
      {"a recording onto a directory is refused before the first frame",
       [](const fs::path& d) {
         writeText(d / "moves.json", movingPointer());
         // The inner folder lets the last check notice a directory that was removed or swapped for
         // a new one, which a bare rec.json would not show.
         fs::create_directories(d / "rec.json" / "inside");
         return std::string();
       },
       [](const fs::path& d) {
         return headless("Title", {"--replay", (d / "moves.json").string(), "--record",
                                   (d / "rec.json").string()});
       },
       1,
       false,
       {},
       {"handhold: cannot write replay file: ", "rec.json is a directory, not a regular file"},
       [](const fs::path& d) {
         EXPECT_TRUE(fs::is_directory(d / "rec.json" / "inside"));
         EXPECT_THAT(temporariesOf(d / "rec.json"), ::testing::IsEmpty());
       }},
      {"a replay through a named pipe is read once, whole, and wins the level",
       [](const fs::path& d) {
         // The pipe has to exist before the shell text runs, or the redirection would create a
         // regular file of that name.
         EXPECT_EQ(mkfifo((d / "pipe").c_str(), 0644), 0);
         // Opening a pipe for writing waits for a reader, so without the "&" the shell would hang
         // before it started the game. The bytes can be read only once: a game that opened the
         // replay a second time, say to check it first, would find nothing left.
         return "cat " + shellQuoted(kLevelOneReplay) + " > " + shellQuoted((d / "pipe").string()) +
                " &";
       },
       [](const fs::path& d) {
         return headless("GripPlay", {"--replay", (d / "pipe").string()});
       },
       0,
       true,
       {"\"outcome\":\"cleared\"", "\"errors\":0"},
       {},
       nullptr},
      {"a replay that is an endless device is refused before the first frame",
       nothing,
       [](const fs::path&) {
         // This device never reaches an end of file, so reading it whole would never finish; the
         // kind of file has to be checked before its content.
         return headless("Title", {"--replay", "/dev/zero"});
       },
       1,
       false,
       {},
       {"cannot open replay file: /dev/zero is a device, not a regular file"},
       nullptr},
      {"a replay that is a directory is refused",
       [](const fs::path& d) {
         fs::create_directories(d / "replay.json");
         return std::string();
       },
       [](const fs::path& d) {
         return headless("Title", {"--replay", (d / "replay.json").string()});
       },
       1,
       false,
       {},
       {"replay.json is a directory, not a regular file"},
       nullptr},
      {"a replay past the size bound is refused",
       [](const fs::path& d) {
         writeText(d / "replay.json", "{");
         // 16 << 20 is 16777216, so this is the smallest size over the bound. The file grows with
         // zero bytes, which are not valid JSON after the brace; a message about size therefore
         // shows that the bound is checked before the text is parsed.
         fs::resize_file(d / "replay.json", (size_t{16} << 20) + 1);
         return std::string();
       },
       [](const fs::path& d) {
         return headless("Title", {"--replay", (d / "replay.json").string()});
       },
       1,
       false,
       {},
       {"replay.json is larger than 16777216 bytes"},
       nullptr},
      {"a replay screen one pixel wider than the game accepts",
       [](const fs::path& d) {
         // The height is valid, so only the width, one past 16384, can cause the refusal.
         writeText(d / "replay.json", movingPointer("[16385, 1080]"));
         return std::string();
       },
       [](const fs::path& d) {
         return headless("Title", {"--replay", (d / "replay.json").string()});
       },
       1,
       false,
       {},
       {"replay.json: screen: expected [width, height], each a whole number of pixels from 1 to "
        "16384"},
       nullptr},
      {"a replay screen of the largest size the game accepts",
       [](const fs::path& d) {
         // Both sides sit exactly on the bound, which is inclusive.
         writeText(d / "replay.json", movingPointer("[16384, 16384]"));
         return std::string();
       },
       [](const fs::path& d) {
         return headless("Title", {"--replay", (d / "replay.json").string(), "--frames", "2"});
       },
       0,
       true,
       {"\"errors\":0"},
       {},
       nullptr},
      {"a replay screen of no pixels",
       [](const fs::path& d) {
         // Zero is one below the smallest side allowed; the width is valid.
         writeText(d / "replay.json", movingPointer("[540, 0]"));
         return std::string();
       },
       [](const fs::path& d) {
         return headless("Title", {"--replay", (d / "replay.json").string()});
       },
       1,
       false,
       {},
       {"screen: expected [width, height]"},
       nullptr},
      {"a replay number too large for a double names the file and the field",
       [](const fs::path& d) {
         // The largest double is about 1.8e308, so 1e400 is well-formed JSON that does not fit. It
         // lands in the first sample's x, the field the message must name.
         writeText(d / "replay.json", movingPointer("[540, 1080]", "1e400"));
         return std::string();
       },
       [](const fs::path& d) {
         return headless("Title", {"--replay", (d / "replay.json").string()});
       },
       1,
       false,
       {},
       {"bad replay file ", "replay.json: samples[0].x: the number 1e400 is too large"},
       nullptr},
  });
}

// Arguments for replaying d/moves.json while recording to out, with any extra ones at the end. The
// moves file is not written here, so the row's setup has to call withMoves first.
std::vector<std::string> recordMoves(const fs::path& d, const std::string& out,
                                     std::vector<std::string> more = {}) {
  std::vector<std::string> args =
      headless("Title", {"--replay", (d / "moves.json").string(), "--record", out});
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Writes the replay that recordMoves names. The empty result is the shell text of a row that needs
// none, so a setup can end by returning this call.
std::string withMoves(const fs::path& d) {
  writeText(d / "moves.json", movingPointer());
  return "";
}

// The rows have the same shape as in the table above, but vary what already stands at the output
// path. A target of the wrong kind has to be found before the first frame, so a long run is not
// lost at its end. The rows that succeed replace a regular file, either directly or through a
// link.
TEST_F(FilesTable, OutputsReplaceOnlyARegularFileOrNothing) {
  run({
      {"a recording onto a named pipe is refused before the first frame and the pipe stays",
       [](const fs::path& d) {
         // Nobody reads this pipe, so a game that simply opened it for writing would wait forever
         // instead of exiting with an error.
         EXPECT_EQ(mkfifo((d / "rec.json").c_str(), 0644), 0);
         return withMoves(d);
       },
       [](const fs::path& d) { return recordMoves(d, (d / "rec.json").string()); },
       1,
       false,
       {},
       {"handhold: cannot write replay file: ", "rec.json is a pipe, not a regular file"},
       [](const fs::path& d) {
         // Renaming a finished file over the path would have turned the pipe into a regular file.
         EXPECT_TRUE(isFifo(d / "rec.json"));
         EXPECT_THAT(temporariesOf(d / "rec.json"), ::testing::IsEmpty());
       }},
      {"a recording through a symlink to a device is refused and the device stays",
       [](const fs::path& d) {
         // The expected message gives the link's path but the target's kind, so the check has to
         // follow the link.
         fs::create_symlink("/dev/null", d / "rec.json");
         return withMoves(d);
       },
       [](const fs::path& d) { return recordMoves(d, (d / "rec.json").string()); },
       1,
       false,
       {},
       {"rec.json is a device, not a regular file"},
       [](const fs::path& d) {
         EXPECT_TRUE(fs::is_symlink(d / "rec.json"));
         EXPECT_TRUE(fs::is_character_file("/dev/null"));
       }},
      {"a recording through a symlink to a file replaces the file and keeps the link",
       [](const fs::path& d) {
         writeText(d / "real.json", "old recording");
         // The link's text is relative, so it resolves against the folder holding the link, not
         // the game's working directory.
         fs::create_symlink("real.json", d / "rec.json");
         return withMoves(d);
       },
       [](const fs::path& d) { return recordMoves(d, (d / "rec.json").string()); },
       0,
       true,
       {"\"errors\":0"},
       {},
       [](const fs::path& d) {
         // A rename onto rec.json itself would replace the link and leave the old text in
         // real.json; this check and the next catch both halves of that.
         EXPECT_TRUE(fs::is_symlink(d / "rec.json"));
         EXPECT_THAT(readText(d / "real.json"), ::testing::HasSubstr("\"x\": 129.0"));
         // Temporaries are looked for beside the real file, since that is the one replaced.
         EXPECT_THAT(temporariesOf(d / "real.json"), ::testing::IsEmpty());
       }},
      {"a recording through a symlink to nothing is refused and the link stays",
       [](const fs::path& d) {
         // Opening this path with the create flag would make gone.json through the link, so the
         // last check looks for that file as well as for the link.
         fs::create_symlink("gone.json", d / "rec.json");
         return withMoves(d);
       },
       [](const fs::path& d) { return recordMoves(d, (d / "rec.json").string()); },
       1,
       false,
       {},
       {"rec.json is a symlink to nothing, not a regular file"},
       [](const fs::path& d) {
         EXPECT_TRUE(fs::is_symlink(d / "rec.json"));
         EXPECT_FALSE(fs::exists(d / "gone.json"));
       }},
      {"a trace onto a named pipe is refused before the first frame",
       [](const fs::path& d) {
         EXPECT_EQ(mkfifo((d / "t.jsonl").c_str(), 0644), 0);
         return std::string();
       },
       [](const fs::path& d) {
         return headless("Title", {"--trace", (d / "t.jsonl").string()});
       },
       1,
       false,
       {},
       {"handhold: cannot write trace file: ", "t.jsonl is a pipe, not a regular file"},
       [](const fs::path& d) { EXPECT_TRUE(isFifo(d / "t.jsonl")); }},
      {"a trace replaces the old one whole",
       [](const fs::path& d) {
         writeText(d / "t.jsonl", "old trace\n");
         return std::string();
       },
       [](const fs::path& d) {
         return headless("Title", {"--frames", "3", "--trace", (d / "t.jsonl").string()});
       },
       0,
       true,
       {"\"frames\":3"},
       {},
       [](const fs::path& d) {
         const std::string text = readText(d / "t.jsonl");
         EXPECT_THAT(text, ::testing::StartsWith("{\"frame\":1,"));
         // One line per frame, the last one ended too: three frames give three newlines. A kept
         // "old trace" line would make it four.
         EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
         EXPECT_THAT(temporariesOf(d / "t.jsonl"), ::testing::IsEmpty());
       }},
      {"a trace past a file-size limit still closes the run and leaves the old trace",
       [](const fs::path& d) {
         writeText(d / "t.jsonl", "old trace\n");
         // At most 8 blocks of 1024 bytes, so the trace must pass 8192 bytes; with 600 frames, 14
         // bytes a line is enough (8400).
         return std::string("ulimit -f 8;");
       },
       [](const fs::path& d) {
         return headless("Title", {"--frames", "600", "--trace", (d / "t.jsonl").string()});
       },
       1,
       true,
       {"\"frames\":600"},
       {"handhold: cannot write trace file: ", "File too large"},
       [](const fs::path& d) {
         // Comparing the whole text catches an old trace that was cut short or added to, not just
         // one that was replaced.
         EXPECT_EQ(readText(d / "t.jsonl"), "old trace\n");
         EXPECT_THAT(temporariesOf(d / "t.jsonl"), ::testing::IsEmpty());
       }},
  });
}

}  // namespace
}  // namespace handhold::test
