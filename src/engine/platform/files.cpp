#include "engine/platform/files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace hh::files {
namespace {
std::string gOverride;
std::string gAppName;

std::filesystem::path chosenDirectory() {
  if (!gOverride.empty()) return gOverride;
  if (const char* d = std::getenv("HANDHOLD_DATA_DIR"); d && *d) return d;
  if (gAppName.empty()) throw std::runtime_error("no files directory: the app has not given its name");
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
    return std::filesystem::path(x) / gAppName / "files";
  if (const char* h = std::getenv("HOME"); h && *h)
    return std::filesystem::path(h) / ".local" / "share" / gAppName / "files";
  throw std::runtime_error("no files directory: set HANDHOLD_DATA_DIR or HOME");
}

[[noreturn]] void fail(FileError::Kind kind, const std::string& what, const std::string& path,
                       int error) {
  throw FileError(kind, what + " " + path + ": " + std::strerror(error));
}

[[noreturn]] void failSystem(const std::string& what, const std::string& path) {
  fail(FileError::Kind::System, what, path, errno);
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  void swap(FileDescriptor& other) { std::swap(fd_, other.fd_); }
  // Closes now and reports the result: a failed close can mean the data never reached the disk.
  int close() {
    int r = ::close(fd_);
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};

const char* kindOfFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

void writeAll(int fd, const void* data, size_t size, const std::string& path) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failSystem("cannot write", path);
    done += static_cast<size_t>(n);
  }
}

// One counter per process; with the process id it makes each temporary name new.
unsigned long gTemporaryCount = 0;

void waitUntilReadable(int fd, const std::string& path) {
  pollfd p{.fd = fd, .events = POLLIN, .revents = 0};
  while (::poll(&p, 1, -1) < 0)
    if (errno != EINTR) failSystem("cannot wait for", path);
}
}  // namespace

std::string filesDirectory() {
  std::filesystem::path dir = chosenDirectory();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) throw std::runtime_error("cannot create files directory " + dir.string() + ": " + ec.message());
  auto canonical = std::filesystem::canonical(dir, ec);
  if (ec) throw std::runtime_error("cannot resolve files directory " + dir.string() + ": " + ec.message());
  return canonical.string();
}

void setFilesDirectoryOverride(const std::string& dir) { gOverride = dir; }
void setAppName(const std::string& name) { gAppName = name; }

std::vector<uint8_t> readFile(const std::string& path, size_t maxBytes, Accept accept) {
  // O_NONBLOCK: opening a FIFO with no writer must not wait for one.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    int e = errno;
    if (e == ENOENT || e == ENOTDIR) fail(FileError::Kind::Missing, "no file at", path, e);
    fail(FileError::Kind::System, "cannot open", path, e);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) failSystem("cannot stat", path);
  const bool pipe = S_ISFIFO(st.st_mode) && accept == Accept::RegularFileOrPipe;
  if (!S_ISREG(st.st_mode) && !pipe)
    throw FileError(FileError::Kind::NotAllowed,
                    path + " is " + kindOfFile(st.st_mode) + ", not a regular file");
  if (S_ISREG(st.st_mode) && static_cast<uintmax_t>(st.st_size) > maxBytes)
    throw FileError(FileError::Kind::TooLarge, path + " is larger than " +
                                                   std::to_string(maxBytes) + " bytes");
  // Room for one byte more than the file holds, so the read that sees its end needs no resize.
  std::vector<uint8_t> out(S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) + 1 : 0);
  size_t done = 0;
  for (;;) {
    // One byte past the bound tells a file that grew, or a long pipe, from one that fits.
    if (done == out.size()) out.resize(std::min(out.size() + 65536, maxBytes + 1));
    // A pipe is read to its end as its writer produces it. Poll waits for the writer of a named
    // one, where a read would see an empty pipe, and reports the end once the writer has come
    // and gone, even when it wrote everything and left before this read began.
    if (pipe) waitUntilReadable(fd.get(), path);
    ssize_t n = ::read(fd.get(), out.data() + done, out.size() - done);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) failSystem("cannot read", path);
    if (n == 0) break;
    done += static_cast<size_t>(n);
    if (done > maxBytes)
      throw FileError(FileError::Kind::TooLarge,
                      path + " is larger than " + std::to_string(maxBytes) + " bytes");
  }
  out.resize(done);
  return out;
}

std::string readText(const std::string& path, size_t maxBytes, Accept accept) {
  std::vector<uint8_t> bytes = readFile(path, maxBytes, accept);
  return std::string(bytes.begin(), bytes.end());
}

std::string writeTemporaryNextTo(const std::string& path, const void* data, size_t size) {
  std::string tmp;
  int raw = -1;
  // O_EXCL: a name some other writer holds (even one from an earlier process with the same
  // id) is never shared; try the next one.
  for (int attempt = 0; raw < 0; ++attempt) {
    tmp = path + "." + std::to_string(::getpid()) + "-" + std::to_string(++gTemporaryCount) + ".tmp";
    raw = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (raw < 0 && (errno != EEXIST || attempt >= 100)) failSystem("cannot create", tmp);
  }
  FileDescriptor fd(raw);
  try {
    writeAll(fd.get(), data, size, tmp);
    // Flushed before the caller's rename, so a rename can never publish data not yet on disk.
    if (::fsync(fd.get()) != 0) failSystem("cannot flush", tmp);
    if (fd.close() != 0) failSystem("cannot close", tmp);
  } catch (...) {
    ::unlink(tmp.c_str());
    throw;
  }
  return tmp;
}

void writeFileReplacing(const std::string& path, const void* data, size_t size) {
  const std::string tmp = writeTemporaryNextTo(path, data, size);
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    fail(FileError::Kind::System, "cannot replace", path, e);
  }
}

}  // namespace hh::files
