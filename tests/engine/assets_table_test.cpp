// Damaged, missing and hostile asset folders, met by the game as a modder or a damaged phone
// would: what each headless run prints, how it exits, and what is on disk after it.
// In this file:
//   AssetDir, AssetCase, scene                 a copy of the assets that a case damages; a case
//   DamagedAssetsNeverHangCrashOrPassForGood   missing files, odd file kinds, bad fields
//   repeat, nested .. pngHeader, BombCase      hostile documents and bare image headers
//   OversizedDocumentsAndImages*               nesting, value, member, object and image bounds,
//                                              under an address-space limit of 256 MiB
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace handhold::test {
namespace {

namespace fs = std::filesystem;

// A copy of the game's assets that a case damages.
class AssetDir {
 public:
  // Names built later must come from root_, since the root parameter has been moved from once the
  // body starts. Nothing here deletes the copy again; the folder's owner does that.
  explicit AssetDir(fs::path root) : root_(std::move(root)) {
    // fs::copy creates the destination folder itself but not its missing parents, so the case's
    // own folder has to exist first.
    fs::create_directories(root_.parent_path());
    fs::copy(HANDHOLD_ASSET_DIR, root_, fs::copy_options::recursive);
  }
  // An empty name gives the asset folder itself, which is how one case deletes the whole copy.
  // Names must be relative, because joining an absolute path would replace the root.
  fs::path path(const std::string& file) const { return root_ / file; }
  // Replaces the first (or every) occurrence of a text in a file; the text must be there.
  void replace(const std::string& file, const std::string& from, const std::string& to,
               bool all = false) {
    // An unreadable file comes back as an empty string, so it ends in the assertion below and not
    // in an empty file being written.
    std::string text = read(file);
    size_t at = text.find(from);
    // If an asset has been reformatted or edited and no longer holds the text, the case fails here
    // instead of running on undamaged assets. The file is written only after this check.
    ASSERT_NE(at, std::string::npos) << file << " has no " << from;
    do {
      text.replace(at, from.size(), to);
      // The search goes on after the inserted text, so a replacement that contains the searched
      // text is not replaced again and the loop ends.
      at = all ? text.find(from, at + to.size()) : std::string::npos;
    } while (at != std::string::npos);
    // The temporary stream is flushed and closed at the end of this statement, so the game started
    // afterwards sees the whole new text. Truncation matters when the replacement is shorter than
    // what it replaces.
    std::ofstream(path(file), std::ios::binary | std::ios::trunc) << text;
  }
  // fs::remove returns false for a name that was not there, so a case whose asset has been renamed
  // is reported here.
  void remove(const std::string& file) { ASSERT_TRUE(fs::remove(path(file))) << file; }
  void directory(const std::string& file) {
    remove(file);
    fs::create_directories(path(file));
  }
  void fifo(const std::string& file) {
    // The name has to be free, as mkfifo fails with EEXIST on an existing one. Opening a FIFO for
    // reading blocks until a writer appears, and none does here, so a loader that opens before it
    // looks at the kind of file would wait.
    remove(file);
    ASSERT_EQ(mkfifo(path(file).c_str(), 0644), 0);
  }
  void symlinkTo(const std::string& file, const std::string& target) {
    // The link is made whether or not its target exists or can be read; the target is given as an
    // absolute path by the case that uses this.
    remove(file);
    fs::create_symlink(target, path(file));
  }
  // A sparse file one byte past the loader's bound.
  void huge(const std::string& file) {
    remove(file);
    std::ofstream(path(file)) << "{";
    // 16 << 20 is 16777216, the number quoted in the expected message, so the file is 16777217
    // bytes long. The stream above is closed by now, and the bytes after its brace read as zeros.
    fs::resize_file(path(file), (size_t{16} << 20) + 1);
  }
  // "file", "directory", "pipe", "symlink" or "absent".
  std::string kind(const std::string& file) const {
    std::error_code ec;
    // symlink_status looks at the link and not at its target; following it would report the link
    // to /dev/zero as a device. With the error code a missing path gives a status instead of an
    // exception.
    const fs::file_status s = fs::symlink_status(path(file), ec);
    if (!fs::exists(s)) return "absent";
    if (fs::is_symlink(s)) return "symlink";
    if (fs::is_directory(s)) return "directory";
    if (fs::is_fifo(s)) return "pipe";
    // What is left counts as a file, sockets and devices included.
    return "file";
  }

 private:
  std::string read(const std::string& file) const {
    std::ifstream in(path(file), std::ios::binary);
    // The empty braces build the end-of-stream iterator, so this reads to the end of the file
    // without skipping white space.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path root_;
};

// One row of the damage table. The strings in printed and errors are looked for one by one as
// substrings, so their order does not matter, a message can be given in pieces around an object's
// name, and an empty list checks nothing.
struct AssetCase {
  const char* what;
  std::function<void(AssetDir&)> damage;
  std::vector<std::string> args;  // after --assets and --data-dir
  // A value other than 0 also makes the loop insist that the closing line does not report zero
  // errors.
  int code;
  std::vector<std::string> printed;            // in standard output's last line
  std::vector<std::string> errors;             // in standard error
  // Compared with what AssetDir::kind returns after the run; the file's contents are not compared.
  std::pair<std::string, std::string> onDisk;  // an asset file and its kind afterwards
};

// The loops append this list after the two folder options, so a row names just its scene and each
// such run asks for three frames.
std::vector<std::string> scene(const std::string& name) {
  return {"--headless", "--scene", name, "--frames", "3"};
}

// Has to match the level file byte for byte, indentation included, or replace fails. The trailing
// comma belongs to the text, so cutting it out leaves a valid JSON array and the run gets as far
// as the check on the start hold.
const char kBlueBlock[] = R"({
       "type": "Block",
       "defaultMat": "grip_hold_blue",
       "gripMat": "grip_hold_active",
       "isGoal": false
      },)";

// GoogleTest builds a new fixture for each test, so the two tests below do not share a folder.
class AssetsTable : public ::testing::Test {
 protected:
  TempDir temp{"assets"};
  // Initialised from temp, so it must stay declared after it.
  const fs::path root = temp.path();
};

// Each row gets a fresh copy of the assets, damages it, runs the game as a separate process and
// then checks the exit code, the last line of output, the error text and the disk. The undamaged
// first row is the control: it shows that the later failures come from the damage.
TEST_F(AssetsTable, DamagedAssetsNeverHangCrashOrPassForGood) {
  // Serves both ways: the control row must print it and failing rows must not. A count such as 10
  // does not match by accident, because the 0 has to follow the colon directly.
  const std::string errorsNone = "\"errors\":0";
  const AssetCase cases[] = {
      {"the game's own assets load without an error",
       [](AssetDir&) {},
       scene("GripPlay"),
       0,
       {errorsNone, "\"template\":\"LevelData/Lv001\""},
       {},
       {"scenes/GripPlay.json", "file"}},
      {"a missing scene file is an error, not an empty scene",
       [](AssetDir& a) { a.remove("scenes/JumpPlay.json"); },
       scene("JumpPlay"),
       1,
       {"\"errors\":1"},
       {"scene 'JumpPlay' failed to load", "JumpPlay.json: No such file"},
       {"scenes/JumpPlay.json", "absent"}},
      {"a directory in place of a scene",
       [](AssetDir& a) { a.directory("scenes/Title.json"); },
       scene("Title"),
       1,
       {"\"errors\":1"},
       {"Title.json is a directory, not a regular file"},
       {"scenes/Title.json", "directory"}},
      {"a FIFO in place of a scene fails at once",
       [](AssetDir& a) { a.fifo("scenes/GripPlay.json"); },
       scene("GripPlay"),
       1,
       {"\"errors\":1"},
       {"GripPlay.json is a pipe, not a regular file"},
       {"scenes/GripPlay.json", "pipe"}},
      {"a level that is a link to an endless device is not read",
       [](AssetDir& a) { a.symlinkTo("LevelData/Lv001.json", "/dev/zero"); },
       scene("GripPlay"),
       1,
       {"\"errors\":1"},
       {"Lv001.json is a device, not a regular file"},
       {"LevelData/Lv001.json", "symlink"}},
      {"a level past the size bound is not read",
       [](AssetDir& a) { a.huge("LevelData/Lv001.json"); },
       scene("GripPlay"),
       1,
       {},
       {"Lv001.json is larger than 16777216 bytes"},
       {"LevelData/Lv001.json", "file"}},
      {"a missing level file",
       [](AssetDir& a) { a.remove("LevelData/Lv001.json"); },
       scene("GripPlay"),
       1,
       {},
       {"Lv001.json: No such file"},
       {"LevelData/Lv001.json", "absent"}},
      {"a missing material names the material's file",
       [](AssetDir& a) { a.remove("materials/grip_hold_blue.json"); },
       scene("GripPlay"),
       1,
       {},
       {"Lv001.json: objects[0].children[0].components[0] (Block on 'start_lh').defaultMat",
        "grip_hold_blue.json: No such file"},
       {"materials/grip_hold_blue.json", "absent"}},
      {"a grip position past the last limb",
       [](AssetDir& a) {
         // The line break in the searched text pins the match to a value of exactly 1 at the end
         // of its line, so neither 10 nor a 1 followed by a comma is hit.
         a.replace("scenes/GripPlay.json", "\"position\": 1\n", "\"position\": 9\n");
       },
       scene("GripPlay"),
       1,
       {},
       {"(Grip on 'Hand.R').position: expected a number from 0 to 3, got 9"},
       {"scenes/GripPlay.json", "file"}},
      {"a clear effect of a hundred million pieces",
       [](AssetDir& a) {
         // The new member is slipped in right after the type, inside the same object. 1e8 is
         // printed back as 1e+08 in the message.
         a.replace("scenes/GripPlay.json", "\"type\": \"ClearEffect\",",
                   "\"type\": \"ClearEffect\", \"count\": 1e8,");
       },
       scene("GripPlay"),
       1,
       {},
       {"(ClearEffect on 'ClearEffect').count: expected a number from 0 to 1000, got 1e+08"},
       {"scenes/GripPlay.json", "file"}},
      {"two billion solver iterations",
       [](AssetDir& a) {
         // 2e9 still fits a 32-bit int, whose top is 2147483647, so it is the field's own range of
         // 1 to 1000 that has to refuse it.
         a.replace("scenes/GripPlay.json", "\"iterations\": 25", "\"iterations\": 2e9");
       },
       scene("GripPlay"),
       1,
       {},
       {"iterations: expected a number from 1 to 1000, got 2e+09"},
       {"scenes/GripPlay.json", "file"}},
      {"a wall of 100000 by 100000",
       [](AssetDir& a) {
         // The searched text spans lines and stops after the second comma, so the third element
         // stays. Both new values are out of range, and the message names the first, size[0].
         a.replace("scenes/JumpPlay.json", "\"size\": [\n      10,\n      48,",
                   "\"size\": [\n      100000,\n      100000,");
       },
       scene("JumpPlay"),
       1,
       {},
       {"(RandomWall on 'Wall').size[0]: expected a number from 0 to 256, got 100000"},
       {"scenes/JumpPlay.json", "file"}},
      {"a controller without its camera",
       [](AssetDir& a) { a.replace("scenes/GripPlay.json", "\"mainCamera\": \"camera\",", ""); },
       scene("GripPlay"),
       1,
       {},
       {"(GameController1 on ", ").mainCamera: required, and missing"},
       {"scenes/GripPlay.json", "file"}},
      {"a tutorial without its finger",
       [](AssetDir& a) { a.replace("LevelData/Lv001.json", "\"finger\": \"tut_finger\",", ""); },
       scene("GripPlay"),
       1,
       {},
       {"Lv001.json: ", "(Tutorial on ", ").finger: required, and missing"},
       {"LevelData/Lv001.json", "file"}},
      {"a tutorial step with no hold",
       [](AssetDir& a) {
         // The key stays and only its value becomes null, so the expected complaint is about the
         // step having no block, not about a missing field.
         a.replace("LevelData/Lv001.json", "\"block\": \"rf1\"", "\"block\": null");
       },
       scene("GripPlay"),
       1,
       {},
       {"step 0: no block"},
       {"LevelData/Lv001.json", "file"}},
      {"a tutorial step for a limb past the last",
       [](AssetDir& a) {
         // 4 is the first value past the allowed 0 to 3, so this row tests the edge of the range.
         a.replace("LevelData/Lv001.json", "\"position\": 3,", "\"position\": 4,");
       },
       scene("GripPlay"),
       1,
       {},
       {"positions[0].position: expected a number from 0 to 3, got 4"},
       {"LevelData/Lv001.json", "file"}},
      {"a level with no start hold",
       [](AssetDir& a) {
         // Replaces every occurrence, since the expected message says that no hold is tagged and a
         // single remaining tag would contradict it.
         a.replace("LevelData/Lv001.json", "\"tag\": \"InitBlock\"", "\"tag\": \"\"", true);
       },
       scene("GripPlay"),
       1,
       {},
       {"LevelData/Lv001: no hold is tagged \"InitBlock\", so the climber has nowhere to start"},
       {"LevelData/Lv001.json", "file"}},
      {"a start hold that is no Block",
       [](AssetDir& a) { a.replace("LevelData/Lv001.json", kBlueBlock, ""); },
       scene("GripPlay"),
       1,
       {},
       {"LevelData/Lv001: 'start_lh' is tagged \"InitBlock\" but is not a Block"},
       {"LevelData/Lv001.json", "file"}},
      {"a number too large for a double in a level",
       [](AssetDir& a) { a.replace("LevelData/Lv001.json", "-0.54,", "-1e400,"); },
       scene("GripPlay"),
       1,
       {},
       {"Lv001.json: objects[0].children[0].position[0]: the number -1e400 is too large"},
       {"LevelData/Lv001.json", "file"}},
      {"a joint tied to its own body names the object",
       [](AssetDir& a) {
         // The first joint tied to part_pelvis has to be the one on Chest; pointing it at
         // part_chest then ties that body to itself.
         a.replace("scenes/GripPlay.json", "\"connectedBody\": \"part_pelvis\"",
                   "\"connectedBody\": \"part_chest\"");
       },
       scene("GripPlay"),
       1,
       {"\"errors\":1"},
       {"(RagdollJoint on 'Chest').connectedBody: the joint's own body"},
       {"scenes/GripPlay.json", "file"}},
      {"no asset folder at all ends the run before its first frame",
       [](AssetDir& a) { fs::remove_all(a.path("")); },
       scene("Title"),
       1,
       {},
       {"no asset folder at "},
       {"scenes", "absent"}},
  };
  for (const AssetCase& c : cases) {
    SCOPED_TRACE(c.what);
    // c refers to the array element itself, so the subtraction gives the row's index. Looping over
    // copies would break this. The index keeps one row's assets and data apart from the next
    // row's.
    const fs::path dir = root / std::to_string(&c - cases);
    AssetDir assets(dir / "assets");
    // A failed ASSERT inside a helper returns from that helper only, so the game is still run and
    // the checks below still report under this row's trace.
    c.damage(assets);
    std::vector<std::string> args = {"--assets", (dir / "assets").string(), "--data-dir",
                                     (dir / "data").string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandResult run = runBinary("handhold", args, {30, "", ""});
    EXPECT_EQ(run.code, c.code) << run.err;
    // Only the row that deletes the whole folder comes this way. It expects no output at all, and
    // exactly one line break in the error text, meaning a single message.
    if (!fs::exists(dir / "assets")) {
      EXPECT_EQ(run.out, "") << "the run stopped before its first frame";
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    } else {
      // Failing rows must reach this closing line too, which shows that the run ended in an
      // orderly way and did not crash.
      EXPECT_THAT(run.last, ::testing::StartsWith("{\"scene\":")) << "the closing line";
      // Many failing rows list nothing in printed; this still catches a run that exits with 1
      // while reporting zero errors.
      if (c.code != 0) {
        EXPECT_THAT(run.last, ::testing::Not(::testing::HasSubstr(errorsNone)));
      }
    }
    for (const std::string& p : c.printed) EXPECT_THAT(run.last, ::testing::HasSubstr(p));
    for (const std::string& e : c.errors) EXPECT_THAT(run.err, ::testing::HasSubstr(e));
    // Shows that the run neither recreated a missing asset nor replaced an odd one: a deleted
    // scene is still absent, a pipe still a pipe.
    EXPECT_EQ(assets.kind(c.onDisk.first), c.onDisk.second) << c.onDisk.first;
    std::error_code ec;
    // Passes if the folder was never made or is empty. If it cannot be read, is_empty returns
    // false and the check fails. The control row is held to this as well.
    EXPECT_TRUE(!fs::exists(dir / "data" / "serialize_data") ||
                fs::is_empty(dir / "data" / "serialize_data", ec))
        << "a failed load stores nothing";
  }
}

// The separator goes before every piece but the first: repeat("0", 3, ",") gives 0,0,0. Reserving
// up front avoids regrowing strings of many megabytes; it counts one separator too many, which
// does no harm.
std::string repeat(const std::string& piece, size_t times, const std::string& between = "") {
  std::string out;
  out.reserve((piece.size() + between.size()) * times);
  for (size_t i = 0; i < times; ++i) out += (i ? between : "") + piece;
  return out;
}

// nested(2) gives {"a":{"a":0}}, so each level costs six bytes.
std::string nested(size_t depth) {
  return repeat("{\"a\":", depth) + "0" + std::string(depth, '}');
}

// The samples member is the first key, so the loop starts at 1 and adds keys - 1 more:
// objectOfKeys(3) has samples, k1 and k2. The empty samples array lets the row with 1024 members
// run as a replay and exit with 0.
std::string objectOfKeys(size_t keys) {
  std::string out = "{\"samples\":[]";
  for (size_t i = 1; i < keys; ++i) out += ",\"k" + std::to_string(i) + "\":0";
  return out + "}";
}

// The document holds n + 2 values, counting the outer object and the array. With 100001 objects
// that is 100003, far below the 500000 bound, so the limit on objects is what refuses it.
std::string sceneOfEmptyObjects(size_t n) {
  return "{\"objects\":[" + repeat("{}", n, ",") + "]}";
}

// The CRC-32 that PNG uses: start from all ones, feed in each byte lowest bit first, invert at the
// end.
uint32_t crc32(const std::string& bytes) {
  uint32_t c = 0xFFFFFFFFu;
  // The bytes are taken as unsigned, because a negative char would be sign-extended and disturb
  // the upper bits of c.
  for (unsigned char b : bytes) {
    c ^= b;
    // 0 - (c & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // mixed in only for a set bit.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// A PNG whose header claims width x height, with no pixel data: what a decoder would be asked
// to make room for is all that matters here.
std::string pngHeader(uint32_t width, uint32_t height) {
  // PNG stores integers with the high byte first: 2049 becomes the bytes 00 00 08 01.
  auto be32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 8), static_cast<char>(v)};
  };
  // The length counts the data alone, while the checksum covers type and data. With a wrong
  // checksum a decoder could refuse the file before it looked at the size.
  auto chunk = [&](const std::string& type, const std::string& data) {
    return be32(static_cast<uint32_t>(data.size())) + type + data + be32(crc32(type + data));
  };
  // The five bytes are bit depth 8, colour type 2 (RGB), then compression, filter and interlace,
  // all 0. The explicit length is needed because the text contains zero bytes and would otherwise
  // end after two.
  const std::string ihdr = be32(width) + be32(height) + std::string("\x08\x02\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IEND", "");
}

struct BombCase {
  const char* what;
  std::string file;  // in the case's folder; "assets/..." replaces an asset
  // A function and not a string, so each document is built only when its row runs and many
  // megabytes are not held for all rows at once.
  std::function<std::string()> text;
  std::vector<std::string> args;  // after --assets and --data-dir
  int code;
  // Left empty by rows that are expected to load.
  std::string error;  // in standard error
};

// The loop replaces @ with the path of the row's own file, which is not known until the row has
// its folder.
const std::vector<std::string> kReplayInCase = {"--headless", "--scene", "Title", "--replay", "@"};

// Hostile documents under 16 MiB, each refused by a limit checked while reading, under an
// address-space limit of 256 MiB: none may cost the memory or the time it claims.
TEST_F(AssetsTable, OversizedDocumentsAndImagesAreRefusedWithinBoundedMemory) {
  const std::string texture = "assets/textures/bomb.png";
  // The image rows show two separate limits. 2048 x 2048 is 4194304 pixels and passes, 2049 x 2048
  // is refused for its area with both sides well under 8192, and 8193 x 1 is refused for its side
  // alone.
  const BombCase cases[] = {
      {"16 MiB of [ as a replay", "r.json", [] { return std::string((size_t{16} << 20) - 1, '['); },
       kReplayInCase, 1, "r.json: not loaded: nested more than 512 deep"},
      {"10 MB of nested objects as a replay", "r.json", [] { return nested(10 << 20 >> 3); },
       kReplayInCase, 1, "not loaded: nested more than 512 deep"},
      {"nesting 512 deep is read (and then is no replay)", "r.json",
       [] { return std::string(512, '[') + std::string(512, ']'); }, kReplayInCase, 1,
       "r.json: expected an object"},
      {"nesting 513 deep is refused", "r.json",
       [] { return std::string(513, '[') + std::string(513, ']'); }, kReplayInCase, 1,
       "not loaded: nested more than 512 deep"},
      {"eight million numbers (16 MiB) as a replay", "r.json",
       [] { return "[" + repeat("0", (8 << 20) - 1, ",") + "]"; }, kReplayInCase, 1,
       "not loaded: more than 500000 values"},
      {"500000 values are read (and then are no replay)", "r.json",
       [] { return "{\"samples\":[" + repeat("0", 499998, ",") + "]}"; }, kReplayInCase, 1,
       "samples[0]: expected an object"},
      {"500001 values are refused", "r.json",
       [] { return "{\"samples\":[" + repeat("0", 499999, ",") + "]}"; }, kReplayInCase, 1,
       "not loaded: more than 500000 values"},
      {"an object of 1024 members is read",
       "r.json",
       [] { return objectOfKeys(1024); },
       {"--headless", "--scene", "Title", "--replay", "@", "--frames", "1"},
       0,
       ""},
      {"an object of 1025 members is refused", "r.json", [] { return objectOfKeys(1025); },
       kReplayInCase, 1, "not loaded: an object of more than 1024 members"},
      {"five million empty objects as a scene", "assets/scenes/Title.json",
       [] { return sceneOfEmptyObjects(5 << 20); }, scene("Title"), 1,
       "not loaded: more than 500000 values"},
      {"a scene of 100000 objects is built", "assets/scenes/Title.json",
       [] { return sceneOfEmptyObjects(100000); }, scene("Title"), 0, ""},
      {"a scene of 100001 objects is refused", "assets/scenes/Title.json",
       [] { return sceneOfEmptyObjects(100001); }, scene("Title"), 1,
       "Title.json: objects[100000]: more than 100000 objects and components in one file"},
      {"an image header of 16000 x 16000 names the file", texture,
       [] { return pngHeader(16000, 16000); }, scene("GripPlay"), 1,
       "textures/bomb.png: image of 16000x16000 pixels"},
      {"an image of 2049 x 2048 is refused from its header", texture,
       [] { return pngHeader(2049, 2048); }, scene("GripPlay"), 1,
       "textures/bomb.png: image of 2049x2048 pixels"},
      {"an image of 2048 x 2048 passes the header check (and has no pixels)", texture,
       [] { return pngHeader(2048, 2048); }, scene("GripPlay"), 1,
       "textures/bomb.png: no texture named 'bomb'"},
      {"an image of 8193 x 1 is refused", texture, [] { return pngHeader(8193, 1); },
       scene("GripPlay"), 1, "image of 8193x1 pixels; a texture is at most 8192 a side"},
  };
#if defined(__SANITIZE_ADDRESS__)
  const std::string limit;  // the sanitizer reserves far more address space than it uses
#else
  // ulimit -v counts in KiB, so 262144 is 256 MiB. It limits address space, so a huge allocation
  // fails even if its memory is never touched.
  const std::string limit = "ulimit -v 262144;";
#endif
  for (const BombCase& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = root / std::to_string(&c - cases);
    AssetDir assets(dir / "assets");
    if (c.file == texture) {
      fs::create_directories(dir / "assets" / "textures");
      // Points an existing reference at the new image; without it the scene would have no reason
      // to load bomb.png.
      assets.replace("scenes/GripPlay.json", "\"texture\": \"heart\"", "\"texture\": \"bomb\"");
    }
    // Has to come after the assets are copied, because some rows overwrite a scene in that copy.
    // The generated text is freed at the end of the statement, before the game starts.
    std::ofstream(dir / c.file, std::ios::binary | std::ios::trunc) << c.text();
    std::vector<std::string> args = {"--assets", (dir / "assets").string(), "--data-dir",
                                     (dir / "data").string()};
    for (const std::string& a : c.args) args.push_back(a == "@" ? (dir / c.file).string() : a);
    const CommandResult run = runBinary("handhold", args, {30, limit, ""});
    EXPECT_EQ(run.code, c.code) << run.err;
    if (!c.error.empty()) {
      EXPECT_THAT(run.err, ::testing::HasSubstr(c.error));
    }
    // Running out of memory could also end with a failing exit code, so this tells a refusal by a
    // limit apart from a failed allocation.
    EXPECT_THAT(run.err, ::testing::Not(::testing::HasSubstr("bad_alloc")));
    // Documents reach 16 MiB and each row has its own asset copy, so they are dropped row by row
    // and do not pile up on disk.
    fs::remove_all(dir);
  }
}

}  // namespace
}  // namespace handhold::test
