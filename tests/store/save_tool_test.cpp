// The handhold-save inspector, run as a program against a scratch files directory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>

#include "store_fixture.h"
#include "support/run_binary.h"

namespace handhold::testing {
namespace {

// The code is -1 when the pipe could not be opened or the shell did not exit normally, so it can
// never pass for a real exit status.
struct Result {
  int code;
  std::string out;
};

class SaveTool : public StoreTest {
 protected:
  // A skip raised here also keeps the test body from running, so a build without the tool reports
  // skipped tests, not failures.
  void SetUp() override {
    StoreTest::SetUp();
    tool = HANDHOLD_BINARY_DIR "/handhold-save";
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "handhold-save is not built at " << tool;
  }
  // The arguments go to the shell as they stand, so a caller must quote any value with a space in
  // it, as in 'two words'. Standard error is merged into the output, which lets one string show
  // everything the tool printed.
  Result run(const std::string& args) {
    std::string cmd = tool + " --data-dir '" + root.string() + "' " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {-1, ""};
    std::string out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    // Closed only after the read loop has met end of file, so the tool is never cut off while it
    // still has output to write.
    int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
  }
  std::string tool;
};

TEST_F(SaveTool, SetThenGetEachType) {
  struct Case {
    const char* type;
    const char* value;
    const char* printed;
  };
  const Case cases[] = {
      {"int32", "-5", "int32 -5"},          {"int64", "9000000000", "int64 9000000000"},
      {"bool", "true", "bool true"},        {"float", "0.1", "float 0.1"},
      {"double", "1e300", "double 1e+300"}, {"string", "'two words'", "string two words"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Both passes write the same key, so each set also replaces a value of another type or
    // layering. After the last case K holds the encrypted string, which the checks after the loop
    // rely on.
    for (const char* layers : {"", "--gzip --key k --iv v"}) {
      ASSERT_EQ(run(std::string(layers) + " set K " + c.type + " " + c.value).code, 0);
      Result r = run(std::string(layers) + " get K");
      EXPECT_EQ(r.code, 0);
      EXPECT_EQ(r.out, std::string(c.printed) + "\n");
    }
  }
  // What the tool wrote, the store reads.
  EXPECT_THROW(DataSerializer::GetData<std::string>("K"), CryptoError);  // written encrypted
  // Must match the key and iv of the last pass above, and must come after the read that is
  // expected to throw.
  DataSerializer::EnableEncryption("k", "v");
  EXPECT_EQ(DataSerializer::GetData<std::string>("K"), "two words");
}

TEST_F(SaveTool, FailuresExitNonZeroWithOneLine) {
  // Stored encrypted first, so that the first two cases fail on the key and not because K is
  // absent.
  ASSERT_EQ(run("--key secret set K int32 1").code, 0);
  const char* bad[] = {
      "get K",                    // encrypted, no key
      "--key other get K",        // wrong key
      "get Missing",              // nothing stored
      "set K int32 99999999999",  // out of range
      "set K bool yes",           //
      "set K short 1",            // unknown type
      "frobnicate",               //
      "get",                      // missing argument
      "--nonsense get K",         //
      "dump /nonexistent/file",   //
  };
  for (const char* args : bad) {
    SCOPED_TRACE(args);
    Result r = run(args);
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    EXPECT_THAT(r.out, ::testing::StartsWith("handhold-save: "));
  }
}

TEST_F(SaveTool, PathRmAndDump) {
  ASSERT_EQ(run("set PlayLevel int32 3").code, 0);
  Result path = run("path PlayLevel");
  ASSERT_EQ(path.code, 0);
  // Drops the newline that ends the printed path; left in, it would spoil the comparison and the
  // file name given to dump.
  const std::string file = path.out.substr(0, path.out.size() - 1);
  EXPECT_EQ(file, DataSerializer::GetFilePath("PlayLevel"));
  Result dump = run("dump '" + file + "'");
  EXPECT_EQ(dump.code, 0);
  EXPECT_THAT(dump.out, ::testing::HasSubstr("flag: 0 (plain)"));
  EXPECT_THAT(dump.out,
              ::testing::HasSubstr("SystemClassWithMembersAndTypes id=1 class=System.Int32"));
  EXPECT_THAT(dump.out, ::testing::HasSubstr("MessageEnd"));
  EXPECT_THAT(dump.out, ::testing::EndsWith("value: int32 3\n"));

  // With the file damaged, dump and get must both fail, yet the set that follows must still
  // replace it.
  writeBytes(file, {0, 0, 1});
  EXPECT_NE(run("dump '" + file + "'").code, 0);
  EXPECT_NE(run("get PlayLevel").code, 0);
  ASSERT_EQ(run("set PlayLevel int32 4").code, 0);
  ASSERT_EQ(run("rm PlayLevel").code, 0);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(run("--help").code, 0);
}

}  // namespace
}  // namespace handhold::testing

namespace handhold::testing {
namespace {

// A key removed while get reads it is reported as one never stored: "no value stored", exit 1,
// never a value of type none (1 in some 250 reads before).
TEST_F(SaveTool, GetRacingARemovalReportsTheKeyAsAbsent) {
  const std::string t = "'" + tool + "' --data-dir '" + root.string() + "'";
  // Each get yields two lines, its output and then its exit code, so 1000 rounds give 1000 pairs.
  // The set and rm loop runs in the background until it is killed by its saved process id.
  const std::string line = "(while :; do " + t + " set K int32 3; " + t +
                           " rm K; done) & churn=$!; for i in $(seq 1000); do " + t +
                           " get K 2>&1; echo \"code $?\"; done; kill $churn; wait";
  const std::string out =
      handhold::test::runCommand(line, handhold::test::RunOptions().timeLimit(120)).out;
  int present = 0, absent = 0, other = 0;
  std::istringstream lines(out);
  // Lines are taken in pairs; a get that printed an extra line would shift the pairs after it and
  // be counted under other.
  for (std::string value, code; std::getline(lines, value) && std::getline(lines, code);) {
    if (value == "int32 3" && code == "code 0")
      ++present;
    else if (value == "handhold-save: no value stored for K" && code == "code 1")
      ++absent;
    else
      ++other, ADD_FAILURE() << value << " / " << code;
  }
  // The sum also catches a run cut short, which would leave other at 0. How the 1000 split between
  // present and absent depends on timing, so it is not checked.
  EXPECT_EQ(present + absent, 1000);
  EXPECT_EQ(other, 0);
}

}  // namespace
}  // namespace handhold::testing
