// Files the game is given or asked to write on the command line (replays, recordings,
// screenshots), met as a full disk, a pipe, a device or a hand-edited file would meet them:
// what each run prints, how it exits, and what is on disk after it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace handhold::test {
namespace {

namespace fs = std::filesystem;

const std::string kLevelOneReplay = HANDHOLD_ASSET_DIR "/replays/lv001-clear.json";

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeText(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// Temporaries of a write of the file at p still next to it.
std::vector<std::string> temporariesOf(const fs::path& p) {
  std::vector<std::string> found;
  std::error_code ec;
  const std::string prefix = p.filename().string() + ".";
  for (fs::directory_iterator it(p.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(prefix) && name.ends_with(".tmp")) found.push_back(name);
  }
  return found;
}

// Two seconds of a pointer moving without a press: each frame is a new sample to record, and
// nothing on any screen is clicked.
std::string movingPointer(const std::string& screen = "[540, 1080]",
                          const std::string& firstX = "10") {
  std::string text = "{\"screen\": " + screen + ", \"samples\": [";
  for (int i = 0; i < 120; ++i) {
    const double t = i / 60.0;
    text += (i ? ", " : "") + std::string("{\"t\": ") + std::to_string(t) +
            ", \"x\": " + (i ? std::to_string(10 + i) : firstX) + ", \"y\": 20, \"down\": false}";
  }
  return text + "]}";
}

struct FileCase {
  const char* what;
  // Lays out the case's directory; returns shell text put before the program (limits, writers).
  std::function<std::string(const fs::path&)> arrange;
  std::function<std::vector<std::string>(const fs::path&)> args;
  int code;
  bool closes;                       // the run gets to its closing line
  std::vector<std::string> printed;  // in the closing line
  std::vector<std::string> errors;   // in standard error
  std::function<void(const fs::path&)> onDisk;
};

std::vector<std::string> headless(const std::string& scene, std::vector<std::string> more) {
  std::vector<std::string> args = {"--headless", "--scene", scene};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

class FilesTable : public ::testing::Test {
 protected:
  void run(const std::vector<FileCase>& cases, const std::string& environment = "") {
    for (const FileCase& c : cases) {
      SCOPED_TRACE(c.what);
      const fs::path dir = root / std::to_string(&c - cases.data());
      fs::create_directories(dir);
      const std::string prefix = environment + c.arrange(dir);
      std::vector<std::string> args = {"--data-dir", (dir / "data").string()};
      const std::vector<std::string> more = c.args(dir);
      args.insert(args.end(), more.begin(), more.end());
      const CommandResult r = runBinary("handhold", args, {60, prefix, ""});
      EXPECT_EQ(r.code, c.code) << r.err;
      if (c.closes) {
        EXPECT_THAT(r.last, ::testing::StartsWith("{\"scene\":")) << r.err;
      } else {
        EXPECT_EQ(r.out, "") << "stopped before its first frame";
      }
      for (const std::string& p : c.printed) EXPECT_THAT(r.last, ::testing::HasSubstr(p));
      for (const std::string& e : c.errors) EXPECT_THAT(r.err, ::testing::HasSubstr(e));
      if (c.code != 0) {
        // The failure is one line of the program's own; the rest of standard error is its log.
        size_t own = 0;
        for (size_t at = 0; (at = r.err.find("handhold: ", at)) != std::string::npos; ++at)
          own += at == 0 || r.err[at - 1] == '\n';
        EXPECT_EQ(own, 1u) << r.err;
      }
      if (c.onDisk) c.onDisk(dir);
    }
  }
  TempDir temp{"files"};
  const fs::path root = temp.path();
};

std::string nothing(const fs::path&) {
  return "";
}

void oldRecordingKept(const fs::path& dir) {
  EXPECT_EQ(readText(dir / "rec.json"), "old recording");
  EXPECT_THAT(temporariesOf(dir / "rec.json"), ::testing::IsEmpty());
}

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
         EXPECT_THAT(text, ::testing::StartsWith("{"));
         EXPECT_THAT(text, ::testing::HasSubstr("\"x\": 129.0"));  // the last move
         EXPECT_THAT(temporariesOf(d / "rec.json"), ::testing::IsEmpty());
       }},
      {"a recording past a file-size limit, as on a full disk, leaves the old file",
       [](const fs::path& d) {
         writeText(d / "moves.json", movingPointer());
         writeText(d / "rec.json", "old recording");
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
         EXPECT_EQ(mkfifo((d / "pipe").c_str(), 0644), 0);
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

std::vector<std::string> recordMoves(const fs::path& d, const std::string& out,
                                     std::vector<std::string> more = {}) {
  std::vector<std::string> args =
      headless("Title", {"--replay", (d / "moves.json").string(), "--record", out});
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::string withMoves(const fs::path& d) {
  writeText(d / "moves.json", movingPointer());
  return "";
}

bool isFifo(const fs::path& p) {
  return fs::is_fifo(fs::symlink_status(p));
}

TEST_F(FilesTable, OutputsReplaceOnlyARegularFileOrNothing) {
  run({
      {"a recording onto a named pipe is refused before the first frame and the pipe stays",
       [](const fs::path& d) {
         EXPECT_EQ(mkfifo((d / "rec.json").c_str(), 0644), 0);
         return withMoves(d);
       },
       [](const fs::path& d) { return recordMoves(d, (d / "rec.json").string()); },
       1,
       false,
       {},
       {"handhold: cannot write replay file: ", "rec.json is a pipe, not a regular file"},
       [](const fs::path& d) {
         EXPECT_TRUE(isFifo(d / "rec.json"));
         EXPECT_THAT(temporariesOf(d / "rec.json"), ::testing::IsEmpty());
       }},
      {"a recording through a symlink to a device is refused and the device stays",
       [](const fs::path& d) {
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
         fs::create_symlink("real.json", d / "rec.json");
         return withMoves(d);
       },
       [](const fs::path& d) { return recordMoves(d, (d / "rec.json").string()); },
       0,
       true,
       {"\"errors\":0"},
       {},
       [](const fs::path& d) {
         EXPECT_TRUE(fs::is_symlink(d / "rec.json"));
         EXPECT_THAT(readText(d / "real.json"), ::testing::HasSubstr("\"x\": 129.0"));
         EXPECT_THAT(temporariesOf(d / "real.json"), ::testing::IsEmpty());
       }},
      {"a recording through a symlink to nothing is refused and the link stays",
       [](const fs::path& d) {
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
         EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
         EXPECT_THAT(temporariesOf(d / "t.jsonl"), ::testing::IsEmpty());
       }},
      {"a trace past a file-size limit still closes the run and leaves the old trace",
       [](const fs::path& d) {
         writeText(d / "t.jsonl", "old trace\n");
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
         EXPECT_EQ(readText(d / "t.jsonl"), "old trace\n");
         EXPECT_THAT(temporariesOf(d / "t.jsonl"), ::testing::IsEmpty());
       }},
  });
}

TEST_F(FilesTable, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsOpened) {
  const std::string replay = movingPointer();
  auto keep = [replay](const fs::path& d) {
    writeText(d / "v.json", replay);
    fs::create_symlink("v.json", d / "link.json");
    return std::string();
  };
  auto replayKept = [replay](const fs::path& d) {
    EXPECT_EQ(readText(d / "v.json"), replay);
    EXPECT_THAT(temporariesOf(d / "v.json"), ::testing::IsEmpty());
  };
  auto withReplay = [](std::vector<std::string> more) {
    return [more](const fs::path& d) {
      std::vector<std::string> args = headless("Title", {"--replay", (d / "v.json").string()});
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
  for (const char* flag :
       {"--data-dir", "--assets", "--trace", "--record", "--replay", "--screenshot", "--scene"}) {
    cases.push_back(
        {flag,
         nothing,
         [flag](const fs::path&) {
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
         return headless("GripPlay", {"--level", "\x1b]0;x\x07"});
       },
       2,
       false,
       {},
       {"got '\\x1b]0;x\\x07'"},
       nullptr},
      {"a data folder that is a symlink to nothing is named with its target",
       [](const fs::path& d) {
         fs::create_symlink(d / "gone", d / "dangling");
         return std::string();
       },
       [](const fs::path& d) {
         return headless("Title", {"--data-dir", (d / "dangling").string(), "--frames", "1"});
       },
       // One error for each key the title reads: sound, vibration, cleared levels, best jump.
       0,
       true,
       {"\"errors\":4"},
       {"dangling is a symlink to ", "gone, which is not there"},
       [](const fs::path& d) { EXPECT_FALSE(fs::exists(d / "gone")); }},
  });
}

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
  const std::string offscreen =
      "SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}; export SDL_VIDEODRIVER;";
  const fs::path probe = root / "probe.png";
  const CommandResult first = runBinary(
      "handhold",
      {"--data-dir", (root / "data").string(), "--frames", "2", "--screenshot", probe.string()},
      {60, offscreen, ""});
  if (first.code != 0 && !fs::exists(probe))
    GTEST_SKIP() << "no window can be made here: " << first.err;

  auto shot = [](const fs::path& d) {
    return std::vector<std::string>{"--frames", "2", "--screenshot", (d / "shot.png").string()};
  };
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
             EXPECT_EQ(readText(d / "shot.png").substr(0, 4), "\x89PNG");
             EXPECT_THAT(temporariesOf(d / "shot.png"), ::testing::IsEmpty());
           }},
          {"a screenshot onto a named pipe is refused before the first frame",
           [](const fs::path& d) {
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
             EXPECT_EQ(readText(d / "shot.png"), "old picture");
             EXPECT_THAT(temporariesOf(d / "shot.png"), ::testing::IsEmpty());
           }},
      },
      offscreen);
}

}  // namespace
}  // namespace handhold::test
