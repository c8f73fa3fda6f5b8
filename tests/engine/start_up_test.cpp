// What the program loads as it starts: a headless run (a test, a script, a replay check) must
// not pay for the window system and the sound server it never uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace {

using handhold::test::CommandResult;
using handhold::test::runBinary;

// The libraries of a window, its GL driver and the sound: SDL and what it brings in.
const std::vector<std::string> kWindowAndSoundLibraries = {"libSDL2-2.0.so",       "libX11.so",
                                                           "libwayland-client.so", "libpulse.so",
                                                           "libasound.so",         "libEGL.so"};

// The shared objects the run loaded, as the dynamic loader reports them.
std::vector<std::string> loadedOf(const CommandResult& r) {
  std::vector<std::string> found;
  for (const std::string& lib : kWindowAndSoundLibraries)
    if (r.err.find("file=" + lib) != std::string::npos) found.push_back(lib);
  return found;
}

TEST(StartUp, OnlyAWindowedRunLoadsTheWindowAndSoundLibraries) {
  handhold::test::TempDir data("start-up");
  const std::string traced = "LD_DEBUG=files; export LD_DEBUG;";
  const CommandResult headless =
      runBinary("handhold", {"--headless", "--frames", "2", "--data-dir", data.path().string()},
                {60, traced, ""});
  ASSERT_EQ(headless.code, 0) << headless.err.substr(0, 2000);
  ASSERT_NE(headless.err.find("file=libstdc++"), std::string::npos)
      << "the loader's report is missing, so nothing here can be seen";
  EXPECT_EQ(loadedOf(headless), std::vector<std::string>{});

  // The same check sees SDL when a window is made (offscreen: no display needed).
  const CommandResult windowed =
      runBinary("handhold", {"--frames", "2", "--data-dir", data.path().string()},
                {60,
                 traced + "SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}; SDL_AUDIODRIVER=dummy;"
                          "ASAN_OPTIONS=detect_leaks=0; export SDL_VIDEODRIVER SDL_AUDIODRIVER "
                          "ASAN_OPTIONS;",
                 ""});
  if (windowed.code != 0) GTEST_SKIP() << "no window can be made here";
  const std::vector<std::string> loaded = loadedOf(windowed);
  EXPECT_NE(std::find(loaded.begin(), loaded.end(), "libSDL2-2.0.so"), loaded.end());
}

}  // namespace
