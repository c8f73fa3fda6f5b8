// The files directory and safe whole-file reads and writes. In this file:
//   chosenDirectory, filesDirectory      --data-dir, the app's setting, XDG, HOME
//   readFile, readText                   bounded reads that a FIFO or device cannot hang
//   createTemporary ... renameOver       a temporary beside the target, flushed, renamed over
//   noteLive ... removeLiveTemporaries   temporaries of this process, and stale ones of others
//   outputTarget, sameFile               where a user-named output really goes
//   writeFileReplacing, ReplacingFile    a whole file, or one written in pieces
#include "engine/platform/files.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "engine/platform/app_identity.h"

namespace hh::files {
namespace {
std::string gOverride;

std::filesystem::path chosenDirectory() {
  if (!gOverride.empty()) return gOverride;
  const std::string& name = app::name();
  if (name.empty()) throw std::runtime_error("no files directory: the app has not given its name");
  if (const char* d = app::setting("DATA_DIR")) return d;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
    return std::filesystem::path(x) / name / "files";
  if (const char* h = std::getenv("HOME"); h && *h)
    return std::filesystem::path(h) / ".local" / "share" / name / "files";
  throw std::runtime_error("no files directory: set " + app::settingName("DATA_DIR") + " or HOME");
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
  if (std::filesystem::is_symlink(dir, ec) && !std::filesystem::exists(dir, ec))
    throw std::runtime_error("files directory " + dir.string() + " is a symlink to " +
                             std::filesystem::read_symlink(dir, ec).string() +
                             ", which is not there");
  std::filesystem::create_directories(dir, ec);
  if (ec)
    throw std::runtime_error("cannot create files directory " + dir.string() + ": " + ec.message());
  auto canonical = std::filesystem::canonical(dir, ec);
  if (ec)
    throw std::runtime_error("cannot resolve files directory " + dir.string() + ": " +
                             ec.message());
  return canonical.string();
}

void setFilesDirectoryOverride(const std::string& dir) {
  gOverride = dir;
}

std::vector<uint8_t> readFile(const std::string& path, size_t maxBytes, Accept accept) {
  // O_NONBLOCK: opening a FIFO with no writer must not wait for one.
  const int noFollow = accept == Accept::RegularFileNotLinked ? O_NOFOLLOW : 0;
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | noFollow));
  if (fd.get() < 0) {
    int e = errno;
    if (e == ENOENT || e == ENOTDIR) fail(FileError::Kind::Missing, "no file at", path, e);
    if (e == ELOOP && noFollow)
      throw FileError(FileError::Kind::NotAllowed, path + " is a symlink, not a regular file");
    fail(FileError::Kind::System, "cannot open", path, e);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) failSystem("cannot stat", path);
  const bool pipe = S_ISFIFO(st.st_mode) && accept == Accept::RegularFileOrPipe;
  if (!S_ISREG(st.st_mode) && !pipe)
    throw FileError(FileError::Kind::NotAllowed,
                    path + " is " + kindOfFile(st.st_mode) + ", not a regular file");
  if (S_ISREG(st.st_mode) && static_cast<uintmax_t>(st.st_size) > maxBytes)
    throw FileError(FileError::Kind::TooLarge,
                    path + " is larger than " + std::to_string(maxBytes) + " bytes");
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

namespace {

// A new temporary next to path, open for writing: O_EXCL, so a name some other writer holds
// (even one from an earlier process with the same id) is never shared.
int createTemporary(const std::string& path, std::string& tmp) {
  for (int attempt = 0;; ++attempt) {
    tmp =
        path + "." + std::to_string(::getpid()) + "-" + std::to_string(++gTemporaryCount) + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) return fd;
    if (errno != EEXIST || attempt >= 100) failSystem("cannot create", tmp);
  }
}

// Flushed before the caller's rename, so a rename can never publish data not yet on disk.
void flushAndClose(FileDescriptor& fd, const std::string& tmp) {
  if (::fsync(fd.get()) != 0) failSystem("cannot flush", tmp);
  if (fd.close() != 0) failSystem("cannot close", tmp);
}

[[noreturn]] void refuse(const std::string& path, const std::string& what) {
  throw FileError(FileError::Kind::NotAllowed, path + " is " + what + ", not a regular file");
}

void renameOver(const std::string& tmp, const std::string& target) {
  // Checked again at the last moment: something may have taken the target's place meanwhile.
  try {
    outputTarget(target);
  } catch (...) {
    ::unlink(tmp.c_str());
    throw;
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    fail(FileError::Kind::System, "cannot replace", target, e);
  }
}

// The temporaries of outputs being written now, kept where a signal handler can reach them
// without allocating: a run ended by a signal removes them rather than leaving them for good.
constexpr int kLiveSlots = 8;
char gLive[kLiveSlots][4096];
volatile std::sig_atomic_t gLiveUsed[kLiveSlots];

int noteLive(const std::string& tmp) {
  if (tmp.size() >= sizeof gLive[0]) return -1;
  for (int i = 0; i < kLiveSlots; ++i) {
    if (gLiveUsed[i]) continue;
    std::memcpy(gLive[i], tmp.c_str(), tmp.size() + 1);
    gLiveUsed[i] = 1;
    return i;
  }
  return -1;
}

void forgetLive(int slot) {
  if (slot >= 0) gLiveUsed[slot] = 0;
}

// The writer's pid of "<name>.<pid>-<n>.tmp", a temporary of the file called name; 0 for
// anything else.
long temporaryWriter(const std::string& file, const std::string& name) {
  if (!file.starts_with(name + ".") || !file.ends_with(".tmp")) return 0;
  const std::string middle = file.substr(name.size() + 1, file.size() - name.size() - 5);
  const size_t dash = middle.find('-');
  if (dash == 0 || dash == std::string::npos || dash + 1 == middle.size() || dash > 9) return 0;
  for (size_t i = 0; i < middle.size(); ++i)
    if (i != dash && !std::isdigit(static_cast<unsigned char>(middle[i]))) return 0;
  return std::stol(middle.substr(0, dash));
}

// Temporaries of the target that a killed run left: its process is gone, or the file is older
// than any write takes (the id may have been reused). Another program's files stay.
void removeStaleTemporariesOf(const std::string& target) {
  namespace fs = std::filesystem;
  const fs::path path(target);
  const std::string name = path.filename().string();
  fs::path dir = path.parent_path();
  if (dir.empty()) dir = ".";
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const long pid = temporaryWriter(it->path().filename().string(), name);
    if (pid <= 0 || pid == ::getpid()) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const bool gone = ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
    const auto age =
        std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(st.st_mtime);
    if (gone || age >= std::chrono::minutes(1)) ::unlink(it->path().c_str());
  }
}

}  // namespace

void removeLiveTemporaries() {
  for (int i = 0; i < kLiveSlots; ++i)
    if (gLiveUsed[i]) ::unlink(gLive[i]);
}

std::string writeTemporaryNextTo(const std::string& path, const void* data, size_t size) {
  std::string tmp;
  FileDescriptor fd(createTemporary(path, tmp));
  try {
    writeAll(fd.get(), data, size, tmp);
    flushAndClose(fd, tmp);
  } catch (...) {
    ::unlink(tmp.c_str());
    throw;
  }
  return tmp;
}

std::string outputTarget(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return path;
    failSystem("cannot look at", path);
  }
  std::string target = path;
  if (S_ISLNK(st.st_mode)) {
    std::error_code ec;
    auto resolved = std::filesystem::canonical(path, ec);
    if (ec) {
      if (ec == std::errc::no_such_file_or_directory) refuse(path, "a symlink to nothing");
      throw FileError(FileError::Kind::System, "cannot resolve " + path + ": " + ec.message());
    }
    target = resolved.string();
    if (::stat(target.c_str(), &st) != 0) failSystem("cannot look at", target);
  }
  if (!S_ISREG(st.st_mode)) refuse(path, kindOfFile(st.st_mode));
  return target;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  std::error_code ea, eb;
  auto ra = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ea), ea);
  auto rb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, eb), eb);
  return !ea && !eb && ra == rb;
}

void writeFileReplacing(const std::string& path, const void* data, size_t size) {
  const std::string target = outputTarget(path);
  removeStaleTemporariesOf(target);
  renameOver(writeTemporaryNextTo(target, data, size), target);
}

ReplacingFile::ReplacingFile(const std::string& path) : target_(outputTarget(path)) {
  removeStaleTemporariesOf(target_);
  fd_ = createTemporary(target_, temporary_);
  live_ = noteLive(temporary_);
}

ReplacingFile::~ReplacingFile() {
  discard();
}

void ReplacingFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  fd_ = -1;
  temporary_.clear();
  forgetLive(live_);
  live_ = -1;
}

void ReplacingFile::write(const void* data, size_t size) {
  if (fd_ < 0)
    throw FileError(FileError::Kind::System, "cannot write " + target_ + ": already closed");
  writeAll(fd_, data, size, temporary_);
}

void ReplacingFile::commit() {
  try {
    FileDescriptor fd(fd_);
    fd_ = -1;
    flushAndClose(fd, temporary_);
    renameOver(temporary_, target_);
    temporary_.clear();
    forgetLive(live_);
    live_ = -1;
  } catch (...) {
    discard();
    throw;
  }
}

}  // namespace hh::files
