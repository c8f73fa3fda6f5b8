// Runs one of the built programs as a player or a script would, with a time limit so a run
// that hangs fails its test instead of stopping the suite, and keeps both of its outputs.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace hh::testing {

struct ProgramRun {
  int code = -1;     // exit code; 124 when the time limit stopped it, -1 for a signal
  std::string out;   // standard output
  std::string err;   // standard error
  // The last line of standard output: the headless closing line.
  std::string lastLine() const {
    std::string t = out;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    size_t nl = t.rfind('\n');
    return nl == std::string::npos ? t : t.substr(nl + 1);
  }
};

inline std::string quotedForShell(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// program: "handhold" or "handhold-save" from the build directory. prefix: shell text put
// before the program (limits such as "ulimit -f 1;").
inline ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                             int seconds = 60, const std::string& prefix = "") {
  char errTemplate[] = "/tmp/handhold-stderr-XXXXXX";
  int errFd = mkstemp(errTemplate);
  if (errFd >= 0) close(errFd);
  std::string line = prefix + " exec timeout " + std::to_string(seconds) + " " +
                     quotedForShell(std::string(HANDHOLD_BINARY_DIR) + "/" + program);
  for (const std::string& a : args) line += " " + quotedForShell(a);
  line += " 2>" + quotedForShell(errTemplate) + " </dev/null";
  ProgramRun r;
  if (FILE* p = popen(("sh -c " + quotedForShell(line)).c_str(), "r")) {
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::ifstream in(errTemplate, std::ios::binary);
  r.err.assign(std::istreambuf_iterator<char>(in), {});
  std::filesystem::remove(errTemplate);
  return r;
}

}  // namespace hh::testing
