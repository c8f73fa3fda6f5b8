// Damaged, missing and hostile asset folders, met by the game as a modder or a damaged phone
// would: what each headless run prints, how it exits, and what is on disk after it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "support/run_binary.h"

namespace handhold::test {
namespace {

namespace fs = std::filesystem;

// A copy of the game's assets that a case damages.
class AssetDir {
 public:
  explicit AssetDir(fs::path root) : root_(std::move(root)) {
    fs::create_directories(root_.parent_path());
    fs::copy(HANDHOLD_ASSET_DIR, root_, fs::copy_options::recursive);
  }
  fs::path path(const std::string& file) const { return root_ / file; }
  // Replaces the first (or every) occurrence of a text in a file; the text must be there.
  void replace(const std::string& file, const std::string& from, const std::string& to,
               bool all = false) {
    std::string text = read(file);
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << file << " has no " << from;
    do {
      text.replace(at, from.size(), to);
      at = all ? text.find(from, at + to.size()) : std::string::npos;
    } while (at != std::string::npos);
    std::ofstream(path(file), std::ios::binary | std::ios::trunc) << text;
  }
  void remove(const std::string& file) { ASSERT_TRUE(fs::remove(path(file))) << file; }
  void directory(const std::string& file) {
    remove(file);
    fs::create_directories(path(file));
  }
  void fifo(const std::string& file) {
    remove(file);
    ASSERT_EQ(mkfifo(path(file).c_str(), 0644), 0);
  }
  void symlinkTo(const std::string& file, const std::string& target) {
    remove(file);
    fs::create_symlink(target, path(file));
  }
  // A sparse file one byte past the loader's bound.
  void huge(const std::string& file) {
    remove(file);
    std::ofstream(path(file)) << "{";
    fs::resize_file(path(file), (size_t{16} << 20) + 1);
  }
  // "file", "directory", "pipe", "symlink" or "absent".
  std::string kind(const std::string& file) const {
    std::error_code ec;
    const fs::file_status s = fs::symlink_status(path(file), ec);
    if (!fs::exists(s)) return "absent";
    if (fs::is_symlink(s)) return "symlink";
    if (fs::is_directory(s)) return "directory";
    if (fs::is_fifo(s)) return "pipe";
    return "file";
  }

 private:
  std::string read(const std::string& file) const {
    std::ifstream in(path(file), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path root_;
};

struct AssetCase {
  const char* what;
  std::function<void(AssetDir&)> damage;
  std::vector<std::string> args;  // after --assets and --data-dir
  int code;
  std::vector<std::string> printed;  // in standard output's last line
  std::vector<std::string> errors;   // in standard error
  std::pair<std::string, std::string> onDisk;  // an asset file and its kind afterwards
};

std::vector<std::string> scene(const std::string& name) {
  return {"--headless", "--scene", name, "--frames", "3"};
}

const char kBlueBlock[] = R"({
       "type": "Block",
       "defaultMat": "grip_hold_blue",
       "gripMat": "grip_hold_active",
       "isGoal": false
      },)";

class AssetsTable : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/handhold-assets-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path root;
};

TEST_F(AssetsTable, DamagedAssetsNeverHangCrashOrPassForGood) {
  const std::string errorsNone = "\"errors\":0";
  const AssetCase cases[] = {
      {"the game's own assets load without an error", [](AssetDir&) {}, scene("GripPlay"), 0,
       {errorsNone, "\"template\":\"LevelData/Lv001\""}, {}, {"scenes/GripPlay.json", "file"}},
      {"a missing scene file is an error, not an empty scene",
       [](AssetDir& a) { a.remove("scenes/JumpPlay.json"); }, scene("JumpPlay"), 1,
       {"\"errors\":1"}, {"scene 'JumpPlay' failed to load", "JumpPlay.json: No such file"},
       {"scenes/JumpPlay.json", "absent"}},
      {"a directory in place of a scene", [](AssetDir& a) { a.directory("scenes/Title.json"); },
       scene("Title"), 1, {"\"errors\":1"}, {"Title.json is a directory, not a regular file"},
       {"scenes/Title.json", "directory"}},
      {"a FIFO in place of a scene fails at once",
       [](AssetDir& a) { a.fifo("scenes/GripPlay.json"); }, scene("GripPlay"), 1,
       {"\"errors\":1"}, {"GripPlay.json is a pipe, not a regular file"},
       {"scenes/GripPlay.json", "pipe"}},
      {"a level that is a link to an endless device is not read",
       [](AssetDir& a) { a.symlinkTo("LevelData/Lv001.json", "/dev/zero"); }, scene("GripPlay"), 1,
       {"\"errors\":1"}, {"Lv001.json is a device, not a regular file"},
       {"LevelData/Lv001.json", "symlink"}},
      {"a level past the size bound is not read", [](AssetDir& a) { a.huge("LevelData/Lv001.json"); },
       scene("GripPlay"), 1, {}, {"Lv001.json is larger than 16777216 bytes"},
       {"LevelData/Lv001.json", "file"}},
      {"a missing level file", [](AssetDir& a) { a.remove("LevelData/Lv001.json"); },
       scene("GripPlay"), 1, {}, {"Lv001.json: No such file"}, {"LevelData/Lv001.json", "absent"}},
      {"a missing material names the material's file",
       [](AssetDir& a) { a.remove("materials/grip_hold_blue.json"); }, scene("GripPlay"), 1, {},
       {"Lv001.json: objects[0].children[0].components[0] (Block on 'start_lh').defaultMat",
        "grip_hold_blue.json: No such file"},
       {"materials/grip_hold_blue.json", "absent"}},
      {"a grip position past the last limb",
       [](AssetDir& a) { a.replace("scenes/GripPlay.json", "\"position\": 1\n", "\"position\": 9\n"); },
       scene("GripPlay"), 1, {},
       {"(Grip on 'Hand.R').position: expected a number from 0 to 3, got 9"},
       {"scenes/GripPlay.json", "file"}},
      {"a clear effect of a hundred million pieces",
       [](AssetDir& a) {
         a.replace("scenes/GripPlay.json", "\"type\": \"ClearEffect\",",
                   "\"type\": \"ClearEffect\", \"count\": 1e8,");
       },
       scene("GripPlay"), 1, {}, {"(ClearEffect on 'ClearEffect').count: expected a number from 0 to 1000, got 1e+08"},
       {"scenes/GripPlay.json", "file"}},
      {"two billion solver iterations",
       [](AssetDir& a) { a.replace("scenes/GripPlay.json", "\"iterations\": 25", "\"iterations\": 2e9"); },
       scene("GripPlay"), 1, {}, {"iterations: expected a number from 1 to 1000, got 2e+09"},
       {"scenes/GripPlay.json", "file"}},
      {"a wall of 100000 by 100000",
       [](AssetDir& a) {
         a.replace("scenes/JumpPlay.json", "\"size\": [\n      10,\n      48,",
                   "\"size\": [\n      100000,\n      100000,");
       },
       scene("JumpPlay"), 1, {}, {"(RandomWall on 'Wall').size[0]: expected a number from 0 to 256, got 100000"},
       {"scenes/JumpPlay.json", "file"}},
      {"a controller without its camera",
       [](AssetDir& a) { a.replace("scenes/GripPlay.json", "\"mainCamera\": \"camera\",", ""); },
       scene("GripPlay"), 1, {}, {"(GameController1 on ", ").mainCamera: required, and missing"},
       {"scenes/GripPlay.json", "file"}},
      {"a tutorial without its finger",
       [](AssetDir& a) { a.replace("LevelData/Lv001.json", "\"finger\": \"tut_finger\",", ""); },
       scene("GripPlay"), 1, {}, {"Lv001.json: ", "(Tutorial on ", ").finger: required, and missing"},
       {"LevelData/Lv001.json", "file"}},
      {"a tutorial step with no hold",
       [](AssetDir& a) { a.replace("LevelData/Lv001.json", "\"block\": \"rf1\"", "\"block\": null"); },
       scene("GripPlay"), 1, {}, {"step 0: no block"}, {"LevelData/Lv001.json", "file"}},
      {"a tutorial step for a limb past the last",
       [](AssetDir& a) { a.replace("LevelData/Lv001.json", "\"position\": 3,", "\"position\": 4,"); },
       scene("GripPlay"), 1, {}, {"positions[0].position: expected a number from 0 to 3, got 4"},
       {"LevelData/Lv001.json", "file"}},
      {"a level with no start hold",
       [](AssetDir& a) { a.replace("LevelData/Lv001.json", "\"tag\": \"InitBlock\"", "\"tag\": \"\"", true); },
       scene("GripPlay"), 1, {},
       {"LevelData/Lv001: no hold is tagged \"InitBlock\", so the climber has nowhere to start"},
       {"LevelData/Lv001.json", "file"}},
      {"a start hold that is no Block",
       [](AssetDir& a) { a.replace("LevelData/Lv001.json", kBlueBlock, ""); }, scene("GripPlay"), 1, {},
       {"LevelData/Lv001: 'start_lh' is tagged \"InitBlock\" but is not a Block"},
       {"LevelData/Lv001.json", "file"}},
      {"a number too large for a double in a level",
       [](AssetDir& a) { a.replace("LevelData/Lv001.json", "-0.54,", "-1e400,"); }, scene("GripPlay"), 1,
       {}, {"Lv001.json: objects[0].children[0].position[0]: the number -1e400 is too large"},
       {"LevelData/Lv001.json", "file"}},
      {"no asset folder at all ends the run before its first frame",
       [](AssetDir& a) { fs::remove_all(a.path("")); }, scene("Title"), 1, {},
       {"no asset folder at "}, {"scenes", "absent"}},
  };
  for (const AssetCase& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = root / std::to_string(&c - cases);
    AssetDir assets(dir / "assets");
    c.damage(assets);
    std::vector<std::string> args = {"--assets", (dir / "assets").string(), "--data-dir",
                                     (dir / "data").string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandResult run = runBinary("handhold", args, {30, "", ""});
    EXPECT_EQ(run.code, c.code) << run.err;
    if (!fs::exists(dir / "assets")) {
      EXPECT_EQ(run.out, "") << "the run stopped before its first frame";
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    } else {
      EXPECT_THAT(run.last, ::testing::StartsWith("{\"scene\":")) << "the closing line";
      if (c.code != 0) {
        EXPECT_THAT(run.last, ::testing::Not(::testing::HasSubstr(errorsNone)));
      }
    }
    for (const std::string& p : c.printed) EXPECT_THAT(run.last, ::testing::HasSubstr(p));
    for (const std::string& e : c.errors) EXPECT_THAT(run.err, ::testing::HasSubstr(e));
    EXPECT_EQ(assets.kind(c.onDisk.first), c.onDisk.second) << c.onDisk.first;
    std::error_code ec;
    EXPECT_TRUE(!fs::exists(dir / "data" / "serialize_data") ||
                fs::is_empty(dir / "data" / "serialize_data", ec))
        << "a failed load stores nothing";
  }
}

}  // namespace
}  // namespace handhold::test
