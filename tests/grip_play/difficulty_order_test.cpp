// Difficulty rises along the play order under hurried play too: on the tests' own seeded table of
// hurried runs (the frame-rate table's, longer), the share of runs that clear a level does not
// rise, and the share that fall does not drop, from each level to the next in the order
// 1, 3, 5, 2, 4. Every fall a break causes in the table comes after 0.3 s (15 steps) of the
// breaking cue without a gap; falls from a dead end, where nothing broke, are counted apart.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "engine/platform/log.h"
#include "grip_play/support/hurried_table.h"

namespace handhold::test {
namespace {

constexpr int kPlayOrder[] = {1, 3, 5, 2, 4};
// Falls are a few in a hundred hurried runs even on the last levels: a table this long keeps
// each level's count apart from its neighbours'.
constexpr int kRunsPerLevel = 150;
constexpr int kBreakingSteps = 15;  // 0.3 s of 0.02 s steps

struct Shares {
  int cleared = 0;
  int fell = 0;
};

// The next level in the play order is no easier: it clears no more runs and falls in no fewer
// (the same number of runs each).
bool noEasier(Shares before, Shares next) {
  return next.cleared <= before.cleared && next.fell >= before.fell;
}

TEST(DifficultyOrder, TheComparisonTakesEqualAsNoEasierAndOneRunEitherWayAsEasier) {
  struct Case {
    Shares before, next;
    bool noEasier;
  } cases[] = {
      {{20, 3}, {20, 3}, true},  {{20, 3}, {19, 3}, true},  {{20, 3}, {20, 4}, true},
      {{20, 3}, {21, 3}, false}, {{20, 3}, {20, 2}, false}, {{20, 3}, {25, 0}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(noEasier(c.before, c.next), c.noEasier)
        << c.before.cleared << "/" << c.before.fell << " then " << c.next.cleared << "/"
        << c.next.fell;
}

// What a level's table shows, in plain integers so a child process can hand it over a pipe.
struct LevelRuns {
  int cleared = 0;
  int fell = 0;
  int deadEnds = 0;
  int breaks = 0;
  int cueSteps[kRunsPerLevel] = {};  // before each fall a break caused, in run order
};

LevelRuns playTable(int level) {
  const Pace sixty{"1/60 s", {1.0f / 60}};
  LevelRuns out;
  const std::vector<Hurry> table =
      hurriedTable(kHurriedSeed + static_cast<uint32_t>(level), kRunsPerLevel);
  for (const Hurry& hurry : table) {
    const StepFigures f = playHurried(level, HurriedPlayer(level, hurry).play(), sixty);
    out.cleared += f.outcome == "cleared";
    out.fell += f.outcome == "fallen";
    if (f.outcome != "fallen") continue;
    if (f.broke)
      out.cueSteps[out.breaks++] = f.cueSteps;
    else
      ++out.deadEnds;
  }
  return out;
}

// Each level's table in a process of its own, all at once; false if one did not report.
bool playTables(std::map<int, LevelRuns>& out) {
  std::map<int, std::pair<pid_t, int>> children;  // level: pid, read end
  for (int level : kPlayOrder) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      hh::log::setEcho(false);
      const LevelRuns r = playTable(level);
      const bool whole = write(fds[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
      _exit(whole ? 0 : 1);
    }
    close(fds[1]);
    if (pid < 0) return false;
    children[level] = {pid, fds[0]};
  }
  bool all = true;
  for (auto& [level, child] : children) {
    LevelRuns r;
    size_t got = 0;
    for (ssize_t n; got < sizeof r && (n = read(child.second, reinterpret_cast<char*>(&r) + got,
                                                sizeof r - got)) > 0;)
      got += static_cast<size_t>(n);
    close(child.second);
    int status = 0;
    waitpid(child.first, &status, 0);
    all = all && got == sizeof r && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    out[level] = r;
  }
  return all;
}

TEST(DifficultyOrder, HurriedRunsClearNoMoreAndFallNoLessAlongThePlayOrder) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "750 hurried runs take over the test's time under the sanitizers";
#endif
  std::map<int, LevelRuns> runs;
  ASSERT_TRUE(playTables(runs)) << "a level's table did not come back";
  for (int level : kPlayOrder) {
    const LevelRuns& r = runs[level];
    std::vector<int> cues(r.cueSteps, r.cueSteps + r.breaks);
    std::sort(cues.begin(), cues.end());
    for (int steps : cues) EXPECT_GE(steps, kBreakingSteps) << "level " << level;
    std::printf(
        "level %d: %d of %d cleared, %d fell (%d breaks, %d dead ends); cue before a break "
        "least %d median %d steps\n",
        level, r.cleared, kRunsPerLevel, r.fell, r.breaks, r.deadEnds,
        cues.empty() ? -1 : cues.front(), cues.empty() ? -1 : cues[cues.size() / 2]);
  }
  for (size_t i = 1; i < std::size(kPlayOrder); ++i) {
    const LevelRuns &before = runs[kPlayOrder[i - 1]], &next = runs[kPlayOrder[i]];
    EXPECT_TRUE(noEasier({before.cleared, before.fell}, {next.cleared, next.fell}))
        << "level " << kPlayOrder[i] << " (" << next.cleared << " cleared, " << next.fell
        << " fell) after level " << kPlayOrder[i - 1] << " (" << before.cleared << ", "
        << before.fell << ")";
  }
}

}  // namespace
}  // namespace handhold::test
