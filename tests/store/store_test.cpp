// The key-value store: cache states, applying, removing, clearing and failing writes.
// In this file:
//   state, onDisk, putFile                   an entry's state; a key's file apart from the cache
//   FreshInstall* .. SetWithoutApply*        defaults, key file names, set with and without apply
//   EntryTransitions .. PendingRemoval*      an entry's state changes; clean entries; removals
//   ApplyAllStops* .. AFailedDirectorySync*  failing writes, things in a key's place, temporaries
//   ClearAllData* .. DamagedFile*            clearing, unsupported values, types, damaged files
//   EncryptionAndCompression* .. FilePaths*  both layers, preload, instances, files directory
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "store_fixture.h"

namespace handhold::testing {
namespace {

namespace fs = std::filesystem;
using DS = DataSerializer;
using State = DS::EntryState;

// Asks the shared instance only. sharedInstance() is null until a store call has made the
// instance, so make such a call before using this helper.
State state(const std::string& key) {
  return DS::TestHooks::sharedInstance()->entryState(key);
}

// What the key's file holds, read apart from the store under test.
std::optional<int32_t> onDisk(const std::string& key) {
  // Goes to the file without touching a cache entry, so a test can tell what was saved from what
  // is merely remembered. A missing file gives nullopt, which stays distinct from a stored 0. The
  // type is fixed, so use it for int keys only.
  const std::string path = DS::GetFilePath(key);
  if (!fs::exists(path)) return std::nullopt;
  return DS::ReadFile<int32_t>(path, DS::DataSerializerConfig{});
}

// Writes a key's file through another instance, leaving the shared cache alone. Only the
// shared instance makes the directory, so it is made first.
void putFile(const std::string& key, int32_t v) {
  (void)DS::ExistsData(key);
  // The last argument makes the new instance write at once. Without it the value would stay in
  // that instance's own cache and no file would appear.
  DS::CreateInstance()->SetData(key, v, true);
}

class Store : public StoreTest {};

TEST_F(Store, FreshInstallReadsTheDefaultAndWritesNothing) {
  EXPECT_EQ(DS::GetData<int>("CurrentLevel", 1), 1);
  // The default handed back by GetData is not kept as an entry, so the key still does not exist
  // after being read.
  EXPECT_FALSE(DS::ExistsData("CurrentLevel"));
  EXPECT_EQ(state("CurrentLevel"), State::Absent);
  // Reading alone is enough to make the save folder, but it stays empty.
  EXPECT_TRUE(fs::is_directory(saveDir()));
  EXPECT_THAT(filesInSaveDir(), ::testing::IsEmpty());
  EXPECT_EQ(DS::GetData<int32_t>("CurrentLevel"), 0);
}

TEST_F(Store, KeyFileIsTheDigestOfTheKeyInsideSerializeData) {
  // sha256sum of the UTF-8 bytes of "CurrentLevel".
  EXPECT_EQ(
      DS::GetFilePath("CurrentLevel"),
      (saveDir() / "a814c30ef171fdb2b14afb53e19795cdadc8cb2606d57a8dfe50d2fe3a7d3a6e").string());
  // The digest is taken of the exact bytes, so two keys that differ only in case get two files,
  // each with its own value.
  DS::SetData("CurrentLevel", 2, true);
  DS::SetData("currentlevel", 3, true);
  EXPECT_EQ(filesInSaveDir().size(), 2u);
  EXPECT_EQ(onDisk("CurrentLevel"), 2);
  EXPECT_EQ(onDisk("currentlevel"), 3);
}

TEST_F(Store, SetWithApplyIsOnDiskAndLaterReadsComeFromTheCache) {
  DS::SetData("PlayLevel", int32_t{5}, true);
  const std::string path = DS::GetFilePath("PlayLevel");
  // DataToBytes returns the body and hands the flag byte back through this argument. The file is
  // the flag followed by the body, hence the insert at the front. The odd starting value would
  // show up in the comparison if the flag were not set.
  uint8_t flag = 0xEE;
  std::vector<uint8_t> expected = DS::DataToBytes(Value(5), DS::DataSerializerConfig{}, flag);
  expected.insert(expected.begin(), flag);
  EXPECT_EQ(readBytes(path), expected);
  writeBytes(path, {0xFF});  // a read of the file would now fail
  EXPECT_EQ(DS::GetData<int32_t>("PlayLevel", 1), 5);
  EXPECT_EQ(state("PlayLevel"), State::Clean);
}

TEST_F(Store, SetWithoutApplyLeavesTheDiskAlone) {
  DS::SetData("k", 5);
  EXPECT_TRUE(DS::ExistsData("k"));
  EXPECT_EQ(DS::GetData<int>("k", 1), 5);
  EXPECT_THAT(filesInSaveDir(), ::testing::IsEmpty());
  DS::TestHooks::resetInstance();  // the process ends without an apply
  EXPECT_EQ(DS::GetData<int>("k", 1), 1);
}

// Every transition of a cache entry: from a starting state, one event, then the entry's
// state and what the key's file holds.
TEST_F(Store, EntryTransitions) {
  const std::string k = "key";
  // Ways to bring the key into each starting state. "absent, file 1" uses putFile because SetData
  // would leave an entry in the shared cache. The comma operator runs its left side first, so
  // "dirty 2 over file 1" saves 1 and then changes only the cache.
  std::map<std::string, std::function<void()>> from = {
      {"absent, no file", [] {}},
      {"absent, file 1", [&] { putFile(k, 1); }},
      {"clean 1", [&] { DS::SetData(k, 1, true); }},
      {"dirty 2 over file 1", [&] { DS::SetData(k, 1, true), DS::SetData(k, 2); }},
      {"dirty 2, no file", [&] { DS::SetData(k, 2); }},
      {"removal pending, file 1", [&] { DS::SetData(k, 1, true), DS::RemoveData(k); }},
  };
  // None of the SetData and RemoveData events here applies, so they change the entry and leave the
  // file as it was. Only the Apply events and ClearAllData may touch the disk.
  std::map<std::string, std::function<void()>> events = {
      {"GetData", [&] { (void)DS::GetData<int>(k); }}, {"PreLoad", [&] { DS::PreLoad({k}); }},
      {"SetData 9", [&] { DS::SetData(k, 9); }},       {"RemoveData", [&] { DS::RemoveData(k); }},
      {"Apply(key)", [&] { DS::Apply(k); }},           {"Apply()", [] { DS::Apply(); }},
      {"ClearAllData", [] { DS::ClearAllData(); }},
  };
  struct Row {
    const char* from;
    const char* event;
    State to;
    std::optional<int32_t> file;
  };
  const std::optional<int32_t> none;
  // Apply(key) looks up a key that is not cached, so "absent, file 1" ends as Clean. RemoveData on
  // "dirty 2, no file" still leaves a pending removal: it is the entry that counts, even with
  // nothing on disk to delete.
  const Row rows[] = {
      {"absent, no file", "GetData", State::Absent, none},
      {"absent, file 1", "GetData", State::Clean, 1},
      {"absent, file 1", "PreLoad", State::Clean, 1},
      {"absent, no file", "PreLoad", State::Absent, none},
      {"absent, file 1", "Apply(key)", State::Clean, 1},
      {"absent, no file", "Apply(key)", State::Absent, none},
      {"absent, no file", "SetData 9", State::Dirty, none},
      {"absent, file 1", "SetData 9", State::Dirty, 1},
      {"clean 1", "SetData 9", State::Dirty, 1},
      {"dirty 2 over file 1", "SetData 9", State::Dirty, 1},
      {"removal pending, file 1", "SetData 9", State::Dirty, 1},
      {"absent, no file", "RemoveData", State::Absent, none},
      {"absent, file 1", "RemoveData", State::RemovalPending, 1},
      {"clean 1", "RemoveData", State::RemovalPending, 1},
      {"dirty 2, no file", "RemoveData", State::RemovalPending, none},
      {"dirty 2 over file 1", "Apply(key)", State::Clean, 2},
      {"dirty 2, no file", "Apply()", State::Clean, 2},
      {"removal pending, file 1", "Apply(key)", State::Absent, none},
      {"removal pending, file 1", "Apply()", State::Absent, none},
      {"clean 1", "Apply(key)", State::Clean, 1},
      {"clean 1", "ClearAllData", State::Absent, none},
      {"dirty 2 over file 1", "ClearAllData", State::Absent, none},
      {"removal pending, file 1", "ClearAllData", State::Absent, none},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.from) + " + " + r.event);
    // Both steps are needed between rows. The reset drops the shared cache, and the clearing by a
    // separate instance deletes the files. Without the second, a row starting at "absent, no file"
    // would find the file of the row before it.
    DS::TestHooks::resetInstance();
    DS::CreateInstance()->ClearAllData();
    // at() throws on a name that is not in the map, so a mistyped row fails instead of running an
    // empty function.
    from.at(r.from)();
    events.at(r.event)();
    EXPECT_EQ(state(k), r.to);
    EXPECT_EQ(onDisk(k), r.file);
  }
}

TEST_F(Store, CleanEntriesAreNotRewritten) {
  DS::SetData("a", 1, true);
  putFile("a", 77);  // changed behind the cache's back
  // Neither form of Apply may write a clean entry. If one did, the cached 1 would replace the 77
  // in the file.
  DS::Apply("a");
  DS::Apply();
  EXPECT_EQ(onDisk("a"), 77);
}

TEST_F(Store, PendingRemovalReadsAsTheTypeDefaultNotTheCallersDefault) {
  DS::SetData("k", 5, true);
  // Not applied, so the entry stays in the cache as a pending removal and the file still holds 5.
  // Until Apply the key counts as existing.
  DS::RemoveData("k");
  EXPECT_TRUE(DS::ExistsData("k"));
  EXPECT_EQ(DS::GetData<int>("k"), 0);
  // The caller's default is for keys with no entry and no file. A pending removal is still an
  // entry, so the 7 is ignored and the type's own default 0 comes back; after Apply below, the
  // same call gives 7.
  EXPECT_EQ(DS::GetData<int>("k", 7), 0);
  EXPECT_EQ(onDisk("k"), 5);
  DS::Apply("k");
  EXPECT_FALSE(DS::ExistsData("k"));
  EXPECT_EQ(DS::GetData<int>("k", 7), 7);
  DS::RemoveData("never stored", true);  // no entry, no file: nothing happens
  EXPECT_THAT(filesInSaveDir(), ::testing::IsEmpty());
}

TEST_F(Store, ApplyAllStopsAtTheFailingKey) {
  // Left unapplied, so all three are dirty when Apply() runs. The checks below rely on entries
  // being applied in key order: a, b, c, then the removal of d.
  for (const char* k : {"a", "b", "c"}) DS::SetData(k, 1);
  DS::SetData("d", 4, true);
  DS::RemoveData("d");
  DS::TestHooks::failWritesAfter(1);  // "a" is written, "b" fails
  EXPECT_THROW(DS::Apply(), StoreError);
  EXPECT_EQ(state("a"), State::Clean);
  // The failure ends the whole pass. The key that failed and those after it keep their states,
  // while "a" is already clean and on disk, so a later Apply() has only the rest to do.
  EXPECT_EQ(state("b"), State::Dirty);
  EXPECT_EQ(state("c"), State::Dirty);
  EXPECT_EQ(state("d"), State::RemovalPending);
  EXPECT_EQ(onDisk("a"), 1);
  EXPECT_EQ(onDisk("b"), std::nullopt);
  EXPECT_EQ(onDisk("d"), 4);

  // Also ends the limit set by failWritesAfter, so the retry can finish b, c and the removal of d.
  DS::TestHooks::failWrites(false);
  DS::Apply();
  for (const char* k : {"a", "b", "c"}) EXPECT_EQ(onDisk(k), 1) << k;
  EXPECT_EQ(onDisk("d"), std::nullopt);
  EXPECT_EQ(state("d"), State::Absent);
}

TEST_F(Store, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  DS::SetData("k", 1, true);
  const std::string path = DS::GetFilePath("k");
  const auto before = readBytes(path);
  // Drops earlier lines, so the count below covers the failing write alone.
  hh::log::clear();
  DS::TestHooks::failWrites(true);
  EXPECT_THROW(DS::SetData("k", 2, true), StoreError);
  EXPECT_EQ(readBytes(path), before);
  EXPECT_THAT(temporariesOf(path), ::testing::IsEmpty());
  // SetData threw, but the new value 2 is in the cache and marked dirty. The caller need not set
  // it again: a later Apply is enough.
  EXPECT_EQ(state("k"), State::Dirty);
  ASSERT_EQ(hh::log::lines().size(), 2u);
  EXPECT_EQ(hh::log::lines()[0].level, hh::log::Level::Error);
  EXPECT_EQ(hh::log::lines()[0].text, "Filed to write file : filepath=" + path);
  EXPECT_THAT(hh::log::lines()[1].text, ::testing::HasSubstr("injected"));

  DS::TestHooks::failWrites(false);
  DS::Apply("k");  // still dirty, so it is tried again
  EXPECT_EQ(onDisk("k"), 2);
}

TEST_F(Store, RealFileSystemFailuresAreLoggedAndCleanedUp) {
  struct Case {
    const char* what;
    // A function rather than a path, because a case may first have to put something on disk.
    std::function<std::string()> target;  // returns the file path to write
    Value value;
  };
  // Three places where a write can fail: a parent that is not a folder, a string whose bytes C0 80
  // are not valid UTF-8, and a folder that does not exist. WriteFile does not make missing
  // folders.
  const Case cases[] = {
      {"target's folder is a file",
       [&] {
         writeBytes(saveDir() / "plain", {1});
         return (saveDir() / "plain" / "f").string();
       },
       Value(1)},
      {"value cannot be encoded", [&] { return (saveDir() / "bad").string(); }, Value("\xC0\x80")},
      {"directory missing", [&] { return (root / "nowhere" / "f").string(); }, Value(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hh::log::clear();
    const std::string path = c.target();
    EXPECT_THROW(DS::WriteFile(c.value, path, DS::DataSerializerConfig{}), StoreError);
    EXPECT_THAT(temporariesOf(path), ::testing::IsEmpty());
    // A failed write logs two lines: the first names the file, the second gives the cause, whose
    // wording depends on the case.
    ASSERT_EQ(hh::log::lines().size(), 2u);
    EXPECT_EQ(hh::log::lines()[0].text, "Filed to write file : filepath=" + path);
    EXPECT_FALSE(hh::log::lines()[1].text.empty());
  }
}

TEST_F(Store, ADirectoryOrPipeInAKeysPlaceIsMovedAsideByTheWrite) {
  (void)DS::ExistsData("k");  // makes the directory
  const std::string path = DS::GetFilePath("k");
  // The inner folder makes the blocker non-empty, so a rename over it cannot succeed. It also
  // serves as a mark: finding x under the new name shows that the folder was moved whole.
  fs::create_directories(path + "/x");
  // Takes the first name, so the blocker has to go to .damaged-2.
  fs::create_directories(path + ".damaged-1");
  hh::log::clear();
  DS::WriteFile(Value(7), path, DS::DataSerializerConfig{});
  EXPECT_EQ(onDisk("k"), 7);
  EXPECT_TRUE(fs::is_directory(path + ".damaged-2/x")) << "the first free name";
  EXPECT_EQ(hh::log::errorCount(), 0);
  ASSERT_EQ(hh::log::lines().size(), 1u);
  EXPECT_THAT(hh::log::lines()[0].text, ::testing::EndsWith(".damaged-2: it was not a file"));

  // Opening a pipe can block until the other end is opened, so a store that tried to read or write
  // it could hang here. Numbering is per path: "p" starts at .damaged-1 although the key's file
  // has used two names.
  ASSERT_EQ(::mkfifo((saveDir() / "p").c_str(), 0644), 0);
  DS::WriteFile(Value(8), (saveDir() / "p").string(), DS::DataSerializerConfig{});
  EXPECT_TRUE(fs::is_fifo(saveDir() / "p.damaged-1"));
  EXPECT_TRUE(fs::is_regular_file(saveDir() / "p"));
}

// Anything but a folder where the save folder belongs would fail every save: the store moves it
// aside by the rule it moves a key's blocker aside, and saves into a new folder.
TEST_F(Store, AnythingButAFolderInTheSaveFoldersPlaceIsMovedAsideAndTheSaveGoesAhead) {
  // Only root is resolved. The last part may be missing or a link to nothing, and canonical()
  // fails on both.
  const fs::path folder = fs::canonical(root) / "serialize_data";
  struct Case {
    const char* what;
    std::function<void()> arrange;
    const char* aside;
  } cases[] = {
      {"a file",
       [&] {
         writeBytes(folder, {1, 2, 3});
       },
       "serialize_data.damaged-1"},
      {"a link to nothing", [&] { fs::create_symlink(root / "nowhere", folder); },
       "serialize_data.damaged-1"},
      {"a file, the first name taken",
       [&] {
         writeBytes(folder, {1, 2, 3});
         fs::create_directories(root / "serialize_data.damaged-1");
       },
       "serialize_data.damaged-2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The next store call must open the save folder anew, since that is when a blocker is found.
    // Emptying root also removes what the previous case moved aside, so numbering starts over.
    DS::TestHooks::resetInstance();
    for (const auto& e : fs::directory_iterator(root)) fs::remove_all(e.path());
    c.arrange();
    hh::log::clear();
    DS::SetData("k", Value(5), true);
    // symlink_status does not follow links, so a link to a folder would not pass as a real folder.
    // For the thing moved aside it matters the other way: a dangling link exists by this test but
    // not by plain exists().
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder)));
    EXPECT_EQ(onDisk("k"), 5);
    const fs::path aside = root / c.aside;
    EXPECT_TRUE(fs::exists(fs::symlink_status(aside))) << aside;
    if (fs::is_regular_file(fs::symlink_status(aside))) {
      EXPECT_EQ(readBytes(aside), (std::vector<uint8_t>{1, 2, 3})) << "kept whole";
    }
    EXPECT_EQ(hh::log::errorCount(), 0);
    ASSERT_EQ(hh::log::lines().size(), 1u);
    EXPECT_THAT(hh::log::lines()[0].text,
                ::testing::EndsWith(std::string(c.aside) + ": it was not a folder"));
  }
}

// The names for what is moved aside run out at .damaged-999: with one left the write goes on,
// with none it fails and the thing stays where it is.
TEST_F(Store, MovingAsideStopsAtTheLastFreeName) {
  (void)DS::ExistsData("k");
  const std::string path = DS::GetFilePath("k");
  struct Case {
    int taken;  // .damaged-1 to -taken already there
    bool written;
  };
  // With 998 names taken, .damaged-999 is still free and the write succeeds. With 999 taken there
  // is none left, so the write throws and the blocker keeps its place.
  for (Case c : {Case{998, true}, Case{999, false}}) {
    SCOPED_TRACE(c.taken);
    fs::remove_all(saveDir());
    // Also brings back the save folder just deleted, which WriteFile would not do itself.
    fs::create_directories(path + "/x");
    for (int n = 1; n <= c.taken; ++n) writeBytes(path + ".damaged-" + std::to_string(n), {1});
    hh::log::setEcho(false);
    bool threw = false;
    try {
      DS::WriteFile(Value(7), path, DS::DataSerializerConfig{});
    } catch (const std::exception&) {
      threw = true;
    }
    EXPECT_EQ(!threw, c.written);
    EXPECT_EQ(fs::is_directory(path + ".damaged-999/x"), c.written);
    EXPECT_EQ(fs::is_directory(path + "/x"), !c.written);
  }
}

// Temporaries of this store's pattern, what they are, and whether opening the folder keeps them.
TEST_F(Store, OpeningTheFolderRemovesOnlyItsOwnStaleTemporaries) {
  (void)DS::ExistsData("k");
  const std::string digest = fs::path(DS::GetFilePath("k")).filename().string();
  // Gets the id of a process that has ended. The waitpid is needed because an unreaped child still
  // holds its id and would look alive. The child leaves with _exit so that it does not run the
  // test program's exit handlers or flush its buffers a second time.
  pid_t dead = fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) _exit(0);
  ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
  const std::string live = std::to_string(::getpid()), gone = std::to_string(dead);
  struct Case {
    std::string name;
    int ageMillis;
    bool kept;
  };
  // A name is the store's own only if it is the full lowercase digest, a dot, process id, dash,
  // number and .tmp. Dropping one digit, an uppercase A, an x for the number or a further suffix
  // each makes it foreign, and it is kept even when an hour old. The two ages around one minute
  // leave half a second each way, so the folder must be opened within 500 ms of stamping the 59500
  // file.
  const Case cases[] = {
      {digest + "." + gone + "-1.tmp", 0, false},      // its writer is gone
      {digest + "." + live + "-1.tmp", 0, true},       // a write of a live process
      {digest + "." + live + "-2.tmp", 59500, true},   // just under a minute old
      {digest + "." + live + "-3.tmp", 60500, false},  // just over
      {"notes." + gone + "-1.tmp", 3600000, true},     // another program's
      {digest + ".tmp", 3600000, true},
      {digest.substr(1) + "." + gone + "-1.tmp", 3600000, true},
      {"A" + digest.substr(1) + "." + gone + "-1.tmp", 3600000, true},
      {digest + "." + gone + "-x.tmp", 3600000, true},
      {digest + "." + gone + "-1.tmp.bak", 3600000, true},
  };
  for (const Case& c : cases) {
    const fs::path p = saveDir() / c.name;
    writeBytes(p, {0xFF});
    fs::last_write_time(p,
                        fs::file_time_type::clock::now() - std::chrono::milliseconds(c.ageMillis));
  }
  // Its name matches and its writer is gone, so only its being a folder protects it.
  fs::create_directories(saveDir() / (digest + "." + gone + "-2.tmp") / "x");
  // Stale temporaries are removed when the shared instance opens the folder, so it has to be made
  // again after the files are laid out.
  DS::TestHooks::resetInstance();
  (void)DS::ExistsData("k");
  for (const Case& c : cases) EXPECT_EQ(fs::exists(saveDir() / c.name), c.kept) << c.name;
  EXPECT_TRUE(fs::is_directory(saveDir() / (digest + "." + gone + "-2.tmp") / "x"))
      << "only files go";
}

TEST_F(Store, LeftoverTemporaryIsNeverReadNorInTheWayOfTheNextWrite) {
  DS::SetData("k", 3, true);
  const std::string path = DS::GetFilePath("k");
  // What a writer killed mid-write leaves: the old fixed name, and a name of this process's
  // own next write (an earlier process with the same id).
  writeBytes(path + ".tmp", {0xFF, 0xFF});
  // These names may collide with the ones the next write would pick, so that write must neither
  // fail on them nor reuse them. They carry a live process id and are new, so the reopening below
  // keeps them.
  for (int n = 1; n <= 3; ++n)
    writeBytes(path + "." + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp", {0xFF});
  DS::TestHooks::resetInstance();
  EXPECT_EQ(DS::GetData<int>("k", 1), 3);
  DS::SetData("k", 4, true);
  EXPECT_EQ(onDisk("k"), 4);
  // The fixed name plus the three numbered ones; the write's own temporary is gone.
  EXPECT_EQ(temporariesOf(path).size(), 4u) << "another writer's temporary is left alone";
}

TEST_F(Store, AFailedDirectorySyncAfterTheRenameIsAWarningNotAFailedWrite) {
  DS::SetData("k", 1, true);
  hh::log::clear();
  // This step comes after the rename, when the new file is already in place. Reporting failure
  // then would leave the entry dirty although the file holds 2.
  DS::TestHooks::failDirectorySync(true);
  EXPECT_NO_THROW(DS::SetData("k", 2, true));
  DS::TestHooks::failDirectorySync(false);
  EXPECT_EQ(state("k"), State::Clean);
  EXPECT_EQ(onDisk("k"), 2);
  EXPECT_EQ(hh::log::errorCount(), 0);
  ASSERT_EQ(hh::log::lines().size(), 1u);
  EXPECT_THAT(hh::log::lines()[0].text,
              ::testing::StartsWith("warning: written, but cannot flush"));
}

TEST_F(Store, ClearAllDataDeletesEveryFileButNotSubdirectories) {
  DS::SetData("kept", 1, true);
  DS::SetData("dirty", 2);
  const fs::path dir = saveDir();
  // Clearing goes further than the removal of stale temporaries: files with foreign names go too.
  // Only subfolders and their contents stay.
  writeBytes(dir / "notes.txt", {1, 2, 3});
  writeBytes(DS::GetFilePath("kept") + ".tmp", {0});
  fs::create_directories(dir / "sub");
  writeBytes(dir / "sub" / "inner", {4});
  DS::ClearAllData();
  EXPECT_THAT(filesInSaveDir(), ::testing::ElementsAre("sub"));
  EXPECT_TRUE(fs::exists(dir / "sub" / "inner"));
  EXPECT_FALSE(DS::ExistsData("dirty"));
  EXPECT_FALSE(DS::ExistsData("kept"));
  DS::Apply();  // the dropped dirty entry is not written
  EXPECT_THAT(filesInSaveDir(), ::testing::ElementsAre("sub"));
}

TEST_F(Store, UnsupportedValuesAreRefusedAndChangeNothing) {
  struct Point {
    int x, y;
  };
  // Turns a refusal into its message and a normal return into "accepted". An exception of another
  // type is not caught and fails the test.
  auto refused = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const std::invalid_argument& e) {
      return std::string(e.what());
    }
    return std::string("accepted");
  };
  EXPECT_EQ(refused([] { DS::SetData("k", uint32_t{1}); }), "Argument object is not Serializable");
  EXPECT_EQ(refused([] { DS::SetData("k", std::vector<int>{1}); }),
            "Argument object is not Serializable");
  EXPECT_EQ(refused([] {
              DS::SetData("k", Point{1, 2}, true);
            }),
            "Argument object is not Serializable");
  EXPECT_EQ(refused([] { DS::SetData("k", 'c'); }), "Argument object is not Serializable");
  // For empty and null values only the refusal is checked, not the wording.
  EXPECT_NE(refused([] { DS::SetData("k", Value(), true); }), "accepted");
  EXPECT_NE(refused([] { DS::SetData("k", nullptr); }), "accepted");
  EXPECT_NE(refused([] { DS::SetData("k", static_cast<const char*>(nullptr)); }), "accepted");
  EXPECT_FALSE(DS::ExistsData("k"));
  EXPECT_THAT(filesInSaveDir(), ::testing::IsEmpty());
}

TEST_F(Store, EachTypeKeepsItsTypeThroughCacheAndFile) {
  DS::SetData("i", 7, true);
  DS::SetData("l", 7LL, true);  // long long is a 64-bit integer too
  DS::SetData("b", true, true);
  DS::SetData("f", 0.5f, true);
  DS::SetData("d", 0.5, true);
  DS::SetData("s", "text", true);
  // The first pass reads what SetData cached. The reset at its end drops the cache, so the second
  // pass decodes the files and must give the same types.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "from the cache" : "from the files");
    EXPECT_EQ(DS::GetData<int32_t>("i"), 7);
    EXPECT_EQ(DS::GetData<int64_t>("l"), 7);
    EXPECT_EQ(DS::GetData<bool>("b"), true);
    EXPECT_EQ(DS::GetData<float>("f"), 0.5f);
    EXPECT_EQ(DS::GetData<double>("d"), 0.5);
    EXPECT_EQ(DS::GetData<std::string>("s"), "text");
    // There is no conversion between types, not even a widening one: an int32_t 7 cannot be read
    // as int64_t, nor a float as double.
    EXPECT_THROW(DS::GetData<int64_t>("i"), InvalidCastError);
    EXPECT_THROW(DS::GetData<int32_t>("l"), InvalidCastError);
    EXPECT_THROW(DS::GetData<double>("f"), InvalidCastError);
    EXPECT_THROW(DS::GetData<std::string>("i"), InvalidCastError);
    EXPECT_EQ(DS::GetData<int32_t>("i"), 7);  // the failed cast left the entry alone
    DS::TestHooks::resetInstance();
  }
}

TEST_F(Store, DamagedFileFailsEveryLookupUntilReplaced) {
  const std::string path = DS::GetFilePath("k");
  fs::create_directories(saveDir());
  // An empty file lacks even the flag byte, {0} has a flag but no body, and the last has a body
  // that does not decode.
  for (const std::vector<uint8_t>& bad :
       {std::vector<uint8_t>{}, std::vector<uint8_t>{0}, {0, 0, 1, 2}}) {
    writeBytes(path, bad);
    DS::TestHooks::resetInstance();
    hh::log::clear();
    EXPECT_THROW(DS::GetData<int>("k", 1), FormatError);
    EXPECT_THROW(DS::PreLoad({"k"}), FormatError);
    // Removing and applying an uncached key read its file first, so they fail too and leave no
    // entry behind. A bad file therefore cannot be got rid of with RemoveData, but a new SetData
    // replaces it.
    EXPECT_THROW(DS::RemoveData("k"), FormatError);
    EXPECT_THROW(DS::Apply("k"), FormatError);
    EXPECT_EQ(state("k"), State::Absent);
    // A failed read is reported by the exception alone, unlike a failed write, which also logs.
    EXPECT_TRUE(hh::log::lines().empty());
  }
  DS::SetData("k", 6, true);  // never reads the bad file
  EXPECT_EQ(onDisk("k"), 6);
}

TEST_F(Store, EncryptionAndCompressionApplyToLaterWritesAndReads) {
  DS::EnableEncryption("");  // the empty key text is a key
  DS::SetData("secret", 11, true);
  // The first byte records the layers used: 1 for encryption, 2 for compression, and 3 = 1 + 2 for
  // both.
  EXPECT_EQ(readBytes(DS::GetFilePath("secret"))[0], 1);
  DS::EnableCompression();
  DS::SetData("both", 12, true);
  EXPECT_EQ(readBytes(DS::GetFilePath("both"))[0], 3);
  // nullopt turns encryption off, whereas the empty text above turned it on.
  DS::EnableEncryption(std::nullopt);
  DS::SetData("packed", 13, true);
  EXPECT_EQ(readBytes(DS::GetFilePath("packed"))[0], 2);
  DS::EnableCompression(false);

  DS::TestHooks::resetInstance();  // a new run: the configuration is not stored
  // Compression is off in this run, yet the file is read, because its flag byte and not the
  // configuration says how to unpack it. An encrypted file also needs the key, so "secret" fails
  // until the key is set again.
  EXPECT_EQ(DS::GetData<int>("packed"), 13);
  EXPECT_THROW(DS::GetData<int>("secret"), StoreError);
  DS::EnableEncryption("", std::nullopt);
  EXPECT_EQ(DS::GetData<int>("secret"), 11);
  EXPECT_EQ(DS::GetData<int>("both"), 12);
  DS::EnableEncryption("wrong");
  EXPECT_EQ(DS::GetData<int>("secret"), 11);  // cached values are not read again
}

TEST_F(Store, PreLoadCachesKeysThatHaveFiles) {
  putFile("first", 1);
  // A key without a file is skipped without an error and gets no entry.
  DS::PreLoad({"first", "second"});
  EXPECT_EQ(state("first"), State::Clean);
  EXPECT_EQ(state("second"), State::Absent);
}

TEST_F(Store, SeparateInstancesShareFilesNotCaches) {
  DS::SetData("shared", 1, true);
  auto other = DS::CreateInstance();
  // The setting belongs to this instance alone. The shared one can still read the compressed
  // "fresh" file below, while its own configuration stays unchanged.
  other->EnableCompression();
  EXPECT_EQ(other->GetData<int>("shared"), 1);
  other->SetData("shared", 2, true);
  other->SetData("fresh", 3, true);
  EXPECT_EQ(DS::GetData<int>("shared"), 1);  // already cached here
  EXPECT_EQ(DS::GetData<int>("fresh"), 3);   // not cached yet: read from other's file
  EXPECT_FALSE(DS::TestHooks::sharedInstance()->configuration().EnableCompression);
}

TEST_F(Store, NoFilesDirectoryMeansNoInstanceUntilThereIsOne) {
  // A plain file as the parent makes it impossible to create the files directory.
  writeBytes(root / "plainfile", {0});
  hh::files::setFilesDirectoryOverride((root / "plainfile" / "files").string());
  EXPECT_THROW(DS::GetData<int>("k", 1), std::runtime_error);
  // The failed attempt leaves nothing half made, so the next call tries again and succeeds once
  // the directory is usable.
  EXPECT_EQ(DS::TestHooks::sharedInstance(), nullptr);
  hh::files::setFilesDirectoryOverride(root.string());
  EXPECT_EQ(DS::GetData<int>("k", 1), 1);
  EXPECT_NE(DS::TestHooks::sharedInstance(), nullptr);
}

TEST_F(Store, FilePathsFollowTheFilesDirectoryAtEveryCall) {
  DS::SetData("k", 1, true);
  const fs::path other = root / "elsewhere";
  // Made by hand because the shared instance already exists and has opened its folder at the old
  // place.
  fs::create_directories(other / "serialize_data");
  hh::files::setFilesDirectoryOverride(other.string());
  EXPECT_EQ(fs::path(DS::GetFilePath("k")).parent_path(), fs::canonical(other) / "serialize_data");
  // The cached entry outlives the move, but the path is worked out anew, so this write lands in
  // the new folder. onDisk asks for the path again too and finds the 2 there.
  DS::SetData("k", 2, true);
  EXPECT_EQ(onDisk("k"), 2);
}

}  // namespace
}  // namespace handhold::testing
