// The app's private files directory (<app> and <APP> its name, app_identity.h): --data-dir, else
// $<APP>_DATA_DIR, else $XDG_DATA_HOME/<app>/files, else ~/.local/share/<app>/files. And whole-file
// reads and writes that a FIFO, a device or a full disk cannot hang or fool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace hh::files {

// Canonical absolute path of the files directory, created if missing.
// Throws std::runtime_error when no directory can be determined or made.
std::string filesDirectory();
// Set by --data-dir; an empty text restores the environment lookup. The process's, not a
// world's: the store's shared instance, which lives for the process, reads it at every call.
void setFilesDirectoryOverride(const std::string& dir);

// Why a whole-file read or write failed; the message names the path.
class FileError : public std::runtime_error {
 public:
  enum class Kind {
    Missing,     // nothing at the path
    NotAllowed,  // a directory, FIFO, device or socket where a file was expected
    TooLarge,    // more than the caller's bound
    System,      // the file system refused: permissions, I/O error, full disk
  };
  FileError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

enum class Accept {
  RegularFile,
  RegularFileOrPipe,
  RegularFileNotLinked,  // a symlink in the file's place is refused, not followed
};

// The whole file, at most maxBytes. Opened without blocking and checked before the first read,
// so a FIFO or a device in place of the file fails at once instead of hanging or never ending.
// A pipe (accepted only when asked for) is read to its end, still bounded by maxBytes.
std::vector<uint8_t> readFile(const std::string& path, size_t maxBytes,
                              Accept accept = Accept::RegularFile);
std::string readText(const std::string& path, size_t maxBytes, Accept accept = Accept::RegularFile);

// Writes the bytes to a new temporary file next to path, one that no other process or earlier
// write uses, flushes it to the device and closes it (both checked); returns its path. On
// failure nothing is left behind. Throws FileError.
std::string writeTemporaryNextTo(const std::string& path, const void* data, size_t size);

// Where an output named by the user goes: path itself, or the file a symlink there points to.
// Only a regular file or nothing may be replaced: FileError (NotAllowed, naming the path) for a
// directory, pipe, device or socket there or behind the symlink, and for a symlink to nothing.
std::string outputTarget(const std::string& path);

// True when both paths name one file: the same file on disk (through any link), or, for a file
// not there yet, the same resolved path.
bool sameFile(const std::string& a, const std::string& b);

// Replaces the output file at path (see outputTarget) in one step: a temporary written as above,
// renamed over it. On failure the old file is untouched and the temporary removed. Throws
// FileError. Temporaries of the target that a killed writer left ("<path>.<pid>-<n>.tmp", its
// process gone or older than a minute) are removed first.
void writeFileReplacing(const std::string& path, const void* data, size_t size);

// Removes the temporaries of the outputs being written now (ReplacingFile's); safe in a signal
// handler. The next write of a target also removes the temporaries a killed writer left.
void removeLiveTemporaries();

// An output written in pieces, as writeFileReplacing writes it whole: into a temporary next to
// its target, renamed into place by commit(). Dropped without commit(), the temporary goes.
class ReplacingFile {
 public:
  // Checks the target and creates the temporary; FileError when either cannot be done.
  explicit ReplacingFile(const std::string& path);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  void write(const void* data, size_t size);  // FileError on a failed write
  // Flushes to the device and renames over the target; FileError, old file kept, on failure.
  void commit();

 private:
  void discard();
  std::string target_, temporary_;
  int fd_ = -1;
  int live_ = -1;  // its place among the temporaries a signal removes
};

}  // namespace hh::files
