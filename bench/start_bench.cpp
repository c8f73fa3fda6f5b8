// Start-up of the game program itself, as a player or a script meets it: a headless run to its
// exit, and a windowed run to its first shown frame. Each iteration starts a new process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_folder.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string dataDir() {
  return handhold::bench::benchFolder().string();
}

// The game with these options, its stdout dropped and its stderr on `errFd` (or dropped).
pid_t spawnGame(std::vector<std::string> args, int errFd, bool verbose) {
  args.insert(args.begin(), HANDHOLD_GAME_BINARY);
  args.insert(args.end(), {"--data-dir", dataDir()});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("HANDHOLD_LOG=", 0) != 0) envText.emplace_back(*e);
  if (verbose) envText.emplace_back("HANDHOLD_LOG=verbose");
  std::vector<char*> envp;
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (errFd >= 0)
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  else
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

bool exitedCleanly(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Launch to exit of `--headless --frames 1`: loading, the title scene, one frame, the closing line.
void BM_HeadlessStart(benchmark::State& state) {
  for (auto _ : state) {
    const pid_t pid = spawnGame({"--headless", "--frames", "1"}, -1, false);
    if (pid < 0 || !exitedCleanly(pid)) {
      state.SkipWithError("the headless run failed");
      return;
    }
  }
}
BENCHMARK(BM_HeadlessStart)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reads the child's stderr until its first-frame line; false when it ends without one.
bool waitForFirstFrame(int fd) {
  std::string seen;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    seen.append(buffer, static_cast<size_t>(n));
    if (seen.find("first frame shown after") != std::string::npos) return true;
  }
}

// Launch to the first frame on screen (the swap's return), untimed after it. Needs a display:
// DISPLAY (Xvfb) or SDL_VIDEODRIVER=offscreen.
void BM_WindowFirstFrame(benchmark::State& state) {
  if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER") &&
      !std::getenv("WAYLAND_DISPLAY")) {
    state.SkipWithError("no display: set DISPLAY (Xvfb) or SDL_VIDEODRIVER=offscreen");
    return;
  }
  for (auto _ : state) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    const auto start = Clock::now();
    const pid_t pid = spawnGame({"--frames", "1"}, pipeFds[1], true);
    close(pipeFds[1]);
    const bool shown = pid >= 0 && waitForFirstFrame(pipeFds[0]);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    // Read to the end, so the run never writes into a closed pipe.
    char rest[4096];
    while (read(pipeFds[0], rest, sizeof rest) > 0) {
    }
    close(pipeFds[0]);
    const bool clean = pid >= 0 && exitedCleanly(pid);
    if (!shown || !clean) {
      state.SkipWithError("the windowed run showed no frame or failed");
      return;
    }
  }
}
BENCHMARK(BM_WindowFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
