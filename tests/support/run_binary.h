// Runs the game's programs as a player or a script would: with a time limit, so a run that
// hangs fails its test instead of stopping the suite, keeping both outputs and the closing
// JSON line.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace handhold::test {

struct CommandResult {
  int code = -1;     // the exit code; 124 when the time limit stopped it, -1 for a signal
  std::string out;   // everything written to standard output
  std::string err;   // everything written to standard error
  std::string last;  // the last line of standard output (the headless closing line)
};

// RunOptions().timeLimit(30).errorsTo(file)
struct RunOptions {
  int seconds = 60;     // time limit
  std::string prefix;   // shell text before the program, e.g. limits: "ulimit -f 1;"
  std::string errFile;  // also keep standard error in this file

  RunOptions& timeLimit(int s) { return seconds = s, *this; }
  RunOptions& before(std::string shellText) { return prefix = std::move(shellText), *this; }
  RunOptions& errorsTo(std::string file) { return errFile = std::move(file), *this; }
};

// The argument in single quotes for the shell, so a path with spaces or quotes stays one word.
inline std::string shellQuoted(const std::string& arg) {
  std::string out = "'";
  for (char ch : arg) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

// The last line of a program's output, without its newline.
inline std::string lastLineOf(std::string out) {
  while (!out.empty() && out.back() == '\n') out.pop_back();
  size_t nl = out.rfind('\n');
  return nl == std::string::npos ? out : out.substr(nl + 1);
}

// Runs a shell command line under the time limit, with no standard input.
inline CommandResult runCommand(const std::string& commandLine, const RunOptions& options = {}) {
  char errTemplate[] = "/tmp/handhold-stderr-XXXXXX";
  int errFd = mkstemp(errTemplate);
  if (errFd >= 0) close(errFd);
  std::string line = options.prefix + " exec timeout " + std::to_string(options.seconds) +
                     " sh -c " + shellQuoted(commandLine) + " 2>" + shellQuoted(errTemplate) +
                     " </dev/null";
  CommandResult r;
  if (FILE* p = popen(("sh -c " + shellQuoted(line)).c_str(), "r")) {
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  {
    std::ifstream in(errTemplate, std::ios::binary);
    r.err.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::remove(errTemplate);
  if (!options.errFile.empty()) std::ofstream(options.errFile, std::ios::binary) << r.err;
  r.last = lastLineOf(r.out);
  return r;
}

// Runs one of the built programs ("handhold", "handhold-save") with the arguments.
inline CommandResult runBinary(const std::string& program, const std::vector<std::string>& args,
                               const RunOptions& options = {}) {
  std::string line = "exec " + shellQuoted(std::string(HANDHOLD_BINARY_DIR) + "/" + program);
  for (const std::string& a : args) line += " " + shellQuoted(a);
  return runCommand(line, options);
}

// One top-level field of a flat JSON line: a string without its quotes, an array without its
// brackets, anything else as written; empty when absent.
inline std::string field(const std::string& line, const std::string& key) {
  const std::string k = "\"" + key + "\":";
  size_t at = line.find(k);
  if (at == std::string::npos) return "";
  at += k.size();
  if (at >= line.size()) return "";
  if (line[at] == '"') {
    size_t end = line.find('"', at + 1);
    return end == std::string::npos ? "" : line.substr(at + 1, end - at - 1);
  }
  if (line[at] == '[') {
    size_t end = line.find(']', at);
    return end == std::string::npos ? "" : line.substr(at + 1, end - at - 1);
  }
  return line.substr(at, line.find_first_of(",}", at) - at);
}

}  // namespace handhold::test
