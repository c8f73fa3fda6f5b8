// A named pipe given as a replay: however the writer's open, write and close fall around the
// reader's own steps, the reader gets the whole text and returns.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/platform/files.h"
#include "support/temp_dir.h"

namespace hh {
namespace {

namespace fs = std::filesystem;

// A writer already waiting in open() when the reader arrives writes a small text (it fits the
// pipe's buffer) and leaves at once: often before the reader's first read.
int readsThatGetTheWholeText(const std::string& path, const std::string& text, int rounds) {
  int whole = 0;
  for (int i = 0; i < rounds; ++i) {
    std::thread writer([&] {
      int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) std::_Exit(3);
      if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::_Exit(4);
      ::close(fd);
    });
    ::usleep(200);  // the writer blocks in open() until a reader comes
    whole += files::readText(path, 1 << 20, files::Accept::RegularFileOrPipe) == text;
    writer.join();
  }
  return whole;
}

TEST(NamedPipe, AWriterThatLeavesBeforeTheReadStillGivesItsWholeTextAndTheReadEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The death test's child runs this body again in a process of its own, with a folder of its
  // own, which it removes before it exits.
  handhold::test::TempDir dir("pipe");
  const std::string path = (dir / "replay").string();
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const std::string text(9000, 'r');
  // A read that waits for a writer who has come and gone would never end: the alarm ends it.
  EXPECT_EXIT(
      {
        ::alarm(60);
        const bool whole = readsThatGetTheWholeText(path, text, 300) == 300;
        dir.remove();
        std::_Exit(whole ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace hh
