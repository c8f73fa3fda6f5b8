// Damaged, odd and hostile save directories, met by the game and by handhold-save as a player
// or a damaged phone would: what each run prints, how it exits, and what is on disk after it.
// In this file:
//   SaveDir, SaveCase                          a save directory a case lays out; one case
//   DamagedSavesNeverHangCrashOrLoseProgress   levels out of range, damaged files, links, FIFOs,
//                                              directories; handhold-save get, rm, dump, set
//   TwoGamesOnOneDataDirectory*                eight pairs of games winning at once
//   noticeFrames, LostSaveCase, AFailedSave*   a save failing in play: one notice, exit 1
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "store_fixture.h"
#include "support/run_binary.h"

namespace handhold::testing {
namespace {

namespace fs = std::filesystem;
using DS = DataSerializer;

// A save directory laid out by a case, and what its key files hold afterwards.
class SaveDir {
 public:
  explicit SaveDir(fs::path root) : root_(std::move(root)) {
    fs::create_directories(root_ / "serialize_data");
  }
  std::string path(const std::string& key) const { return DS::GetFilePath(key); }
  void value(const std::string& key, const Value& v, std::optional<std::string> cryptKey = {}) {
    DS::DataSerializerConfig cfg;
    cfg.CryptKey = std::move(cryptKey);
    DS::WriteFile(v, path(key), cfg);
  }
  void bytes(const std::string& key, const std::vector<uint8_t>& b) { writeBytes(path(key), b); }
  void fifo(const std::string& key) { ASSERT_EQ(mkfifo(path(key).c_str(), 0644), 0); }
  void directory(const std::string& key) { fs::create_directories(path(key) + "/inside"); }
  // Bound by its name in the folder: the whole path is longer than a socket's address holds.
  void socket(const std::string& key) {
    const fs::path p = path(key), cwd = fs::current_path();
    fs::current_path(p.parent_path());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = p.filename().string();
    std::copy(name.begin(), name.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    fs::current_path(cwd);
  }
  // A path the file system refuses to open (as root, where permissions do not stop a read).
  void symlinkLoop(const std::string& key) {
    fs::create_symlink(fs::path(path(key)).filename(), path(key));
  }

  // "absent", "directory", "pipe", "symlink", "damaged" or the value as "int32 3". A key may
  // carry a suffix of its file's name: "CurrentLevel.damaged-1".
  std::string holds(const std::string& keyAndSuffix) const {
    const size_t dot = keyAndSuffix.find('.');
    const fs::path p = path(keyAndSuffix.substr(0, dot)) +
                       (dot == std::string::npos ? "" : keyAndSuffix.substr(dot));
    std::error_code ec;
    const fs::file_status s = fs::symlink_status(p, ec);
    if (!fs::exists(s)) return "absent";
    if (fs::is_symlink(s)) return "symlink";
    if (fs::is_directory(s)) return "directory";
    if (fs::is_fifo(s)) return "pipe";
    if (fs::is_socket(s)) return "socket";
    try {
      Value v = DS::ReadFile<Value>(p.string(), DS::DataSerializerConfig{});
      return v.typeName() + " " + v.toString();
    } catch (const std::exception&) {
      return "damaged";
    }
  }

 private:
  fs::path root_;
};

struct SaveCase {
  const char* what;
  std::function<void(SaveDir&)> arrange;
  const char* program;
  std::vector<std::string> args;  // after --data-dir
  int code;
  std::vector<std::string> printed;  // in standard output
  std::vector<std::string> errors;   // in standard error
  std::vector<std::pair<std::string, std::string>> onDisk;
};

// Replays a recorded clear of level 1, so a run with these arguments reaches the code that stores
// progress. The data directory is left out because each test puts its own in front.
const std::vector<std::string> kWinLevelOne = {"--headless", "--scene", "GripPlay", "--replay",
                                               HANDHOLD_ASSET_DIR "/replays/lv001-clear.json"};
// Two frames are enough for the closing line to name the template that was chosen, and too few for
// a win, so the stored level should be the same afterwards.
std::vector<std::string> firstFrames() {
  return {"--headless", "--scene", "GripPlay", "--frames", "2"};
}

class SavesTable : public StoreTest {};

TEST_F(SavesTable, DamagedSavesNeverHangCrashOrLoseProgress) {
  const std::string cleared = "\"outcome\":\"cleared\"";
  const std::string levelOne = "\"template\":\"LevelData/Lv001\"";
  const SaveCase cases[] = {
      {"a stored level past the last template plays level 1, and the win stores 3",
       [](SaveDir& d) { d.value("PlayLevel", 6); },
       "handhold",
       kWinLevelOne,
       1,  // played on, but the damage is logged as an error
       {levelOne, cleared, "\"CurrentLevel\":2", "\"PlayLevel\":3"},
       {"\"PlayLevel\" 6 is not a level from 1 to 5"},
       {{"PlayLevel", "int32 3"}, {"CurrentLevel", "int32 2"}}},
      {"the last template itself is played",
       [](SaveDir& d) { d.value("PlayLevel", 5); },
       "handhold",
       firstFrames(),
       0,
       {"\"template\":\"LevelData/Lv005\"", "\"errors\":0"},
       {},
       {{"PlayLevel", "int32 5"}}},
      {"a stored level below the first plays level 1",
       [](SaveDir& d) { d.value("PlayLevel", 0); },
       "handhold",
       firstFrames(),
       1,  // played on, but the damage is logged as an error
       {levelOne, "\"PlayLevel\":0"},
       {"\"PlayLevel\" 0 is not a level"},
       {{"PlayLevel", "int32 0"}}},
      {"a damaged level file reads as 1 and the win replaces it",
       [](SaveDir& d) {
         d.bytes("PlayLevel", {0, 0x7f, 'x'});
       },
       "handhold",
       kWinLevelOne,
       1,  // played on, but the damage is logged as an error
       {levelOne, cleared, "\"PlayLevel\":3"},
       {"cannot read \"PlayLevel\", using 1"},
       {{"PlayLevel", "int32 3"}}},
      {"a symlink in place of the level file is not followed; the win replaces the link alone",
       [](SaveDir& d) {
         d.value("CurrentLevel", 4);
         d.value("Elsewhere", 5);
         fs::create_symlink(d.path("Elsewhere"), d.path("PlayLevel"));
       },
       "handhold",
       kWinLevelOne,
       1,  // played on, but the damage is logged as an error
       {levelOne, cleared, "\"CurrentLevel\":5", "\"PlayLevel\":3"},
       {"is a symlink, not a regular file"},
       {{"PlayLevel", "int32 3"}, {"Elsewhere", "int32 5"}, {"CurrentLevel", "int32 5"}}},
      {"a symlink loop in place of the level file is damaged and replaced by the win",
       [](SaveDir& d) {
         d.value("CurrentLevel", 4);
         d.symlinkLoop("PlayLevel");
       },
       "handhold",
       kWinLevelOne,
       1,  // played on, but the damage is logged as an error
       {levelOne, cleared, "\"CurrentLevel\":5", "\"PlayLevel\":3"},
       {"cannot read \"PlayLevel\", using 1"},
       {{"PlayLevel", "int32 3"}, {"CurrentLevel", "int32 5"}}},
      {"a FIFO in place of the level file neither hangs nor stays: the win moves it aside",
       [](SaveDir& d) { d.fifo("PlayLevel"); },
       "handhold",
       kWinLevelOne,
       1,  // played on, but the damage is logged as an error
       {levelOne, cleared, "\"PlayLevel\":3"},
       {"is a pipe, not a regular file", "aside to "},
       {{"PlayLevel", "int32 3"}, {"PlayLevel.damaged-1", "pipe"}}},
      {"a socket in place of the level file (ENXIO to open) reads as damaged; the win moves it "
       "aside and progress advances",
       [](SaveDir& d) { d.socket("PlayLevel"); },
       "handhold",
       kWinLevelOne,
       1,  // played on, but the damage is logged as an error
       {levelOne, cleared, "\"CurrentLevel\":2", "\"PlayLevel\":3"},
       {"cannot read \"PlayLevel\", using 1", "not a regular file", "aside to "},
       {{"PlayLevel", "int32 3"}, {"PlayLevel.damaged-1", "socket"}}},
      {"a socket in place of the cleared levels is moved aside by the win, which is saved",
       [](SaveDir& d) { d.socket("ClearedLevels"); },
       "handhold",
       kWinLevelOne,
       1,  // played on, but the damage is logged as an error
       {cleared, "\"PlayLevel\":3"},
       {"aside to "},
       {{"ClearedLevels", "int32 1"}, {"ClearedLevels.damaged-1", "socket"}}},
      {"a directory in place of a key is moved aside by the win, which is saved",
       [](SaveDir& d) { d.directory("CurrentLevel"); },
       "handhold",
       kWinLevelOne,
       1,  // played on, but the damage is logged as an error
       {cleared, "\"CurrentLevel\":2", "\"PlayLevel\":3", "\"errors\":1,"},
       {"is a directory, not a regular file", ".damaged-1: it was not a file"},
       {{"CurrentLevel", "int32 2"},
        {"CurrentLevel.damaged-1", "directory"},
        {"PlayLevel", "int32 3"}}},
      {"a directory in place of a key goes to the first free aside name",
       [](SaveDir& d) {
         d.directory("CurrentLevel");
         fs::create_directories(d.path("CurrentLevel") + ".damaged-1");
       },
       "handhold",
       kWinLevelOne,
       1,  // played on, but the damage is logged as an error
       {cleared, "\"CurrentLevel\":2"},
       {"aside to "},
       {{"CurrentLevel", "int32 2"},
        {"CurrentLevel.damaged-1", "directory"},
        {"CurrentLevel.damaged-2", "directory"}}},
      {"the level counter wraps at the largest int32, as stored",
       [](SaveDir& d) { d.value("CurrentLevel", int32_t{2147483647}); },
       "handhold",
       kWinLevelOne,
       0,
       {cleared, "\"CurrentLevel\":-2147483648", "\"errors\":0"},
       {},
       {{"CurrentLevel", "int32 -2147483648"}}},
      {"handhold-save get on a FIFO fails at once",
       [](SaveDir& d) { d.fifo("PlayLevel"); },
       "handhold-save",
       {"get", "PlayLevel"},
       1,
       {},
       {"is a pipe, not a regular file"},
       {{"PlayLevel", "pipe"}}},
      {"handhold-save get on a socket fails at once",
       [](SaveDir& d) { d.socket("PlayLevel"); },
       "handhold-save",
       {"get", "PlayLevel"},
       1,
       {},
       {"not a regular file"},
       {{"PlayLevel", "socket"}}},
      {"handhold-save dump shows a file name's control characters escaped",
       [](SaveDir& d) {
         d.value("Elsewhere", 5);
         fs::copy_file(d.path("Elsewhere"),
                       fs::path(d.path("Elsewhere")).parent_path() / "a\x1b[2Jb");
       },
       "handhold-save",
       {"dump", "@dir/a\x1b[2Jb"},
       0,
       {"/a\\x1b[2Jb (", "value: int32 5"},
       {},
       {}},
      {"handhold-save get on a directory fails",
       [](SaveDir& d) { d.directory("PlayLevel"); },
       "handhold-save",
       {"get", "PlayLevel"},
       1,
       {},
       {"is a directory"},
       {{"PlayLevel", "directory"}}},
      {"handhold-save get on a damaged file names the file",
       [](SaveDir& d) {
         d.bytes("PlayLevel", {0, 0x7f, 'x'});
       },
       "handhold-save",
       {"get", "PlayLevel"},
       1,
       {},
       {"@PlayLevel"},
       {{"PlayLevel", "damaged"}}},
      {"handhold-save get does not follow a symlink in a key's place",
       [](SaveDir& d) {
         d.value("Elsewhere", 5);
         fs::create_symlink(d.path("Elsewhere"), d.path("PlayLevel"));
       },
       "handhold-save",
       {"get", "PlayLevel"},
       1,
       {},
       {"is a symlink, not a regular file"},
       {{"PlayLevel", "symlink"}, {"Elsewhere", "int32 5"}}},
      {"handhold-save rm moves a directory in a key's place aside",
       [](SaveDir& d) { d.directory("PlayLevel"); },
       "handhold-save",
       {"rm", "PlayLevel"},
       0,
       {},
       {"was not a file; moved aside to ", "@PlayLevel"},
       {{"PlayLevel", "absent"}, {"PlayLevel.damaged-1", "directory"}}},
      {"handhold-save rm moves a FIFO in a key's place aside",
       [](SaveDir& d) { d.fifo("PlayLevel"); },
       "handhold-save",
       {"rm", "PlayLevel"},
       0,
       {},
       {"moved aside to "},
       {{"PlayLevel", "absent"}, {"PlayLevel.damaged-1", "pipe"}}},
      {"handhold-save rm removes a symlink in a key's place, not what it points to",
       [](SaveDir& d) {
         d.value("Elsewhere", 5);
         fs::create_symlink(d.path("Elsewhere"), d.path("PlayLevel"));
       },
       "handhold-save",
       {"rm", "PlayLevel"},
       0,
       {},
       {},
       {{"PlayLevel", "absent"}, {"Elsewhere", "int32 5"}}},
      {"handhold-save rm removes a damaged file unread",
       [](SaveDir& d) {
         d.bytes("PlayLevel", {0, 1, 2});
       },
       "handhold-save",
       {"rm", "PlayLevel"},
       0,
       {},
       {},
       {{"PlayLevel", "absent"}}},
      {"handhold-save rm removes an encrypted file without its key",
       [](SaveDir& d) { d.value("PlayLevel", 3, "secret"); },
       "handhold-save",
       {"rm", "PlayLevel"},
       0,
       {},
       {},
       {{"PlayLevel", "absent"}}},
      {"handhold-save dump of an endless device stops at once",
       [](SaveDir&) {},
       "handhold-save",
       {"dump", "/dev/zero"},
       1,
       {},
       {"/dev/zero is a device, not a regular file"},
       {}},
      {"handhold-save with an empty data folder is a usage error, not the player's own saves",
       [](SaveDir&) {},
       "handhold-save",
       {"--data-dir", "", "set", "PlayLevel", "int32", "4"},
       2,
       {},
       {"--data-dir needs a value, got an empty text"},
       {{"PlayLevel", "absent"}}},
      {"handhold-save echoes a bad value with its control characters escaped",
       [](SaveDir&) {},
       "handhold-save",
       {"set", "PlayLevel", "int32", "4\x1b[2J"},
       2,
       {},
       {"not a valid int32: 4\\x1b[2J"},
       {{"PlayLevel", "absent"}}},
      {"handhold-save get shows control characters escaped",
       [](SaveDir& d) { d.value("Name", std::string("a\nb\x1b[2J\\")); },
       "handhold-save",
       {"get", "Name"},
       0,
       {"string a\\nb\\x1b[2J\\\\"},
       {},
       {{"Name", "string a\nb\x1b[2J\\"}}},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = root / std::to_string(&c - cases);
    hh::files::setFilesDirectoryOverride(dir.string());
    SaveDir save(dir);
    c.arrange(save);
    std::vector<std::string> args = {"--data-dir", dir.string()};
    // "@dir/" stands for the save folder.
    for (const std::string& a : c.args)
      args.push_back(a.starts_with("@dir/")
                         ? (fs::path(save.path("x")).parent_path() / a.substr(5)).string()
                         : a);
    const handhold::test::CommandResult run =
        handhold::test::runBinary(c.program, args, handhold::test::RunOptions().timeLimit(30));
    EXPECT_EQ(run.code, c.code) << run.err;
    for (const std::string& p : c.printed) EXPECT_THAT(run.out, ::testing::HasSubstr(p));
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << "no escape reaches the terminal";
    // "@Key" stands for the key's file path.
    for (const std::string& e : c.errors)
      EXPECT_THAT(run.err, ::testing::HasSubstr(e.starts_with("@") ? save.path(e.substr(1)) : e));
    if (c.code != 0 && std::string(c.program) == "handhold-save") {
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    for (const auto& [key, holds] : c.onDisk) EXPECT_EQ(save.holds(key), holds) << key;
  }
}

// Pairs of games on one data directory, each storing level 1 at its start and winning at about
// the same moment as the other: each gets to its closing line and exits 0 with no error, and
// the keys hold whole values.
TEST_F(SavesTable, TwoGamesOnOneDataDirectoryBothFinishTheirWins) {
  // Points the paths used by holds() and GetFilePath at the end of the test to the directory that
  // the games share.
  hh::files::setFilesDirectoryOverride(root.string());
  // Everything is quoted because the line goes through a shell, and the directory or the build
  // path may contain spaces.
  std::string game = handhold::test::shellQuoted(std::string(HANDHOLD_BINARY_DIR) + "/handhold") +
                     " --data-dir " + handhold::test::shellQuoted(root.string()) + " --level 1";
  for (const std::string& a : kWinLevelOne) game += " " + handhold::test::shellQuoted(a);
  std::string line;
  // Every game goes to the background in its own subshell, and nothing waits between pairs, so all
  // 8 x 2 = 16 games compete for the same files. The echo runs in the same subshell, so each
  // game's exit code follows its own output.
  for (int pair = 0; pair < 8; ++pair)
    for (int g = 0; g < 2; ++g) line += "(" + game + " 2>/dev/null; echo \"exit $?\") & ";
  // Keeps the shell alive until the last background game has ended, so that the output is
  // complete.
  line += "wait";
  const handhold::test::CommandResult r =
      handhold::test::runCommand(line, handhold::test::RunOptions().timeLimit(120));
  // Each of the 16 games gives two lines, its closing line and its exit line.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 32) << r.out;
  // The lines of different games can come in any order, so they are not matched to each other.
  // Each property is counted over the whole output and must reach 16.
  size_t closing = 0, clean = 0, ok = 0;
  // Counts occurrences: after a match the search resumes one character further on, and the loop
  // ends when find returns npos.
  for (size_t at = 0; (at = r.out.find("{\"scene\":\"GripPlay\"", at)) != std::string::npos; ++at)
    ++closing;
  // A game that starts after another's win plays the level that win stored; either way no
  // write fails and nothing else goes wrong.
  for (size_t at = 0; (at = r.out.find("\"errors\":0,", at)) != std::string::npos; ++at) ++clean;
  for (size_t at = 0; (at = r.out.find("exit 0\n", at)) != std::string::npos; ++at) ++ok;
  EXPECT_EQ(closing, 16u) << r.out;
  EXPECT_EQ(clean, 16u) << r.out;
  EXPECT_EQ(ok, 16u) << r.out;
  // The constructor leaves an existing directory as it is, so this object only reads what the
  // games left.
  SaveDir save(root);
  // The number depends on which games saw which wins, so only the type in front of it is checked.
  // A file cut short would read as "damaged" instead.
  const std::string current = save.holds("CurrentLevel");
  EXPECT_THAT(current, ::testing::StartsWith("int32 ")) << "a whole value, never a torn one";
  EXPECT_THAT(save.holds("PlayLevel"), ::testing::StartsWith("int32 "));
  EXPECT_THAT(temporariesOf(DS::GetFilePath("CurrentLevel")), ::testing::IsEmpty());
}

// Frames of a trace that show the lost-progress notice, by frame number.
std::vector<int> noticeFrames(const fs::path& trace) {
  // A trace that cannot be opened gives an empty list. The caller has to check for that before it
  // uses the first and last frame.
  std::vector<int> frames;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);)
    if (line.find("\"notice\":\"Progress could not be saved\"") != std::string::npos)
      frames.push_back(std::stoi(handhold::test::field(line, "frame")));
  return frames;
}

struct LostSaveCase {
  const char* what;
  std::string limits;  // shell text before the game
  // A file where the save folder belongs, and every name it could be moved aside to taken:
  // nothing can be stored or read.
  bool folderBlocked;
  std::vector<std::string> args;
  std::vector<std::string> printed;
  int firstNoticeFrame;  // read from the trace, which a case under a file-size limit has not
  int noticeFrames;
};

// A save that fails during play: the game plays on to its closing line, tells the player once,
// counts the failure and exits 1.
TEST_F(SavesTable, AFailedSaveDuringPlayIsShownOnceAndTheRunEndsWithExitOne) {
  const std::string replay = HANDHOLD_ASSET_DIR "/replays/lv001-clear.json";
  const LostSaveCase cases[] = {
      {"a win on a folder that cannot hold saves",
       "",
       true,
       {"--scene", "GripPlay", "--replay", replay, "--frames", "700"},
       {"\"outcome\":\"cleared\"", "\"frames\":700"},
       410,
       240},
      {"a win where every write fails, as on a full disk",
       "ulimit -f 0;",
       false,
       {"--scene", "GripPlay", "--replay", replay},
       {"\"outcome\":\"cleared\"", "\"CurrentLevel\":1"},
       0,
       0},
      {"--level on a full disk still plays that level",
       "ulimit -f 0;",
       false,
       {"--scene", "GripPlay", "--level", "2", "--frames", "3"},
       {"\"template\":\"LevelData/Lv002\""},
       0,
       0},
      {"--level on a folder that cannot hold saves plays",
       "",
       true,
       {"--scene", "GripPlay", "--level", "2", "--frames", "3"},
       {"\"outcome\":\"playing\"", "\"frames\":3"},
       1,
       3},
      {"a catch in jump play on a folder that cannot hold saves",
       "",
       true,
       {"--scene", "JumpPlay", "--replay", HANDHOLD_ASSET_DIR "/replays/jump-catch.json"},
       {"\"scene\":\"JumpPlay\""},
       124,
       240},
      {"the sound switch tapped on a folder that cannot hold saves",
       "",
       true,
       {"--scene", "Title", "--replay", "@tap", "--frames", "60"},
       {"\"scene\":\"Title\"", "\"frames\":60"},
       12,
       49},
  };
  for (const LostSaveCase& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = root / std::to_string(&c - cases);
    fs::create_directories(dir / "out");
    if (c.folderBlocked) {
      writeBytes(dir / "serialize_data", {1});
      for (int n = 1; n <= 999; ++n)
        writeBytes(dir / ("serialize_data.damaged-" + std::to_string(n)), {});
    }
    // Under a file-size limit no trace, and no standard error, can be written either.
    const bool limited = !c.limits.empty();
    std::vector<std::string> args = {"--headless", "--data-dir", dir.string()};
    if (!limited) args.insert(args.end(), {"--trace", (dir / "out" / "t.jsonl").string()});
    // A tap on the title's sound switch, at its place on a 540 x 1080 screen.
    std::ofstream(dir / "out" / "tap.json")
        << R"({"screen": [540, 1080], "samples": [{"t": 0.1, "x": 152, "y": 65, "down": true},)"
        << R"( {"t": 0.2, "x": 152, "y": 65, "down": false}]})";
    for (const std::string& a : c.args)
      args.push_back(a == "@tap" ? (dir / "out" / "tap.json").string() : a);
    const handhold::test::CommandResult run = handhold::test::runBinary(
        "handhold", args, handhold::test::RunOptions().before(c.limits).timeLimit(30));
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_THAT(run.last, ::testing::StartsWith("{\"scene\":")) << "the closing line still comes";
    EXPECT_THAT(run.last, ::testing::Not(::testing::HasSubstr("\"errors\":0,")));
    for (const std::string& p : c.printed) EXPECT_THAT(run.last, ::testing::HasSubstr(p));
    if (!limited) {
      EXPECT_THAT(run.err, ::testing::HasSubstr("cannot store \""));
      const std::vector<int> frames = noticeFrames(dir / "out" / "t.jsonl");
      ASSERT_FALSE(frames.empty());
      EXPECT_EQ(frames.front(), c.firstNoticeFrame);
      EXPECT_EQ(static_cast<int>(frames.size()), c.noticeFrames);
      EXPECT_EQ(frames.back() - frames.front() + 1, c.noticeFrames)
          << "shown once, without a break";
    }
  }
}

}  // namespace
}  // namespace handhold::testing
