// Runs the game's programs as a player or a script would, and reads the closing JSON line.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace handhold::test {

struct CommandResult {
  int code = -1;     // the exit code; -1 when the command did not exit normally
  std::string out;   // everything written to standard output
  std::string last;  // the last line of it, without the newline
};

// The argument in single quotes for the shell, so a path with spaces or quotes stays one word.
inline std::string shellQuoted(const std::string& arg) {
  std::string out = "'";
  for (char ch : arg) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

// Runs a shell command line; standard error is left alone (redirect it in the line).
inline CommandResult runCommand(const std::string& commandLine) {
  CommandResult r;
  FILE* p = popen(commandLine.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::string trimmed = r.out;
  while (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
  r.last = trimmed.substr(trimmed.rfind('\n') == std::string::npos ? 0 : trimmed.rfind('\n') + 1);
  return r;
}

// Runs one of the built programs ("handhold", "handhold-save") with the arguments; standard
// error goes to `errFile` when given, else nowhere.
inline CommandResult runBinary(const std::string& program, const std::vector<std::string>& args,
                               const std::string& errFile = "") {
  std::string line = shellQuoted(std::string(HANDHOLD_BINARY_DIR) + "/" + program);
  for (const std::string& a : args) line += " " + shellQuoted(a);
  line += " 2>" + (errFile.empty() ? std::string("/dev/null") : shellQuoted(errFile));
  return runCommand(line);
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
