// The key-value store. In this file:
//   file helpers   durable rename, bounded reads of key files, "exists" that errs on present
//   codec          a value to and from its bytes, the write (a temporary of its own, then rename)
//   facade         DataSerializer's static calls, each on the shared instance
//   instance       the cache of values, reading on first use, writing on Apply
#include "store/data_serializer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/platform/files.h"
#include "engine/platform/host.h"
#include "engine/platform/log.h"
#include "store/nrbf.h"
#include "store/write_faults.h"

namespace fs = std::filesystem;

namespace handhold {
namespace {

constexpr char kSaveDirectory[] = "serialize_data";

// Makes the rename itself durable. The new file is already in place, so a failure here only
// weakens the guarantee across a power cut; it is a warning, not a failed write.
void syncDirectoryOf(const std::string& path) {
  std::string dir = fs::path(path).parent_path().string();
  if (dir.empty()) dir = ".";
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int error = fd < 0 ? errno : 0;
  if (fd >= 0) {
    if (write_faults::directorySyncFails()) {
      error = EIO;
    } else if (::fsync(fd) != 0 && errno != EINVAL) {
      error = errno;
    }
    ::close(fd);
  }
  if (error != 0)
    hh::log::debug("warning: written, but cannot flush directory " + dir + ": " +
                   std::strerror(error));
  hh::host::filesChanged();
}

// A key file's bytes, at most maxBytes. Only a regular file is read, and it is checked before
// the first byte, so a FIFO or device in its place cannot block the game; such a thing reads as
// damaged, and so does one the open itself refuses for what it is (a socket: ENXIO).
// Returns false when the file vanished in between.
bool readKeyFile(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes) {
  using hh::files::FileError;
  try {
    // A symlink in a key's place is not followed: the store reads only its own files.
    out = hh::files::readFile(path, maxBytes, hh::files::Accept::RegularFileNotLinked);
    return true;
  } catch (const FileError& e) {
    switch (e.kind()) {
      case FileError::Kind::Missing:
        return false;
      case FileError::Kind::NotAllowed:
      case FileError::Kind::TooLarge:
        throw FormatError(std::string("damaged key file: ") + e.what());
      case FileError::Kind::System:
        break;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
      throw FormatError(std::string("damaged key file: not a regular file: ") + e.what());
    throw FileSystemError(e.what());
  }
}

// Room for the flag byte, a cipher block of padding and a gzip header and trailer around a
// payload of maxBytes.
constexpr size_t kLayerBytes = 256;

// The advisory lock every read-modify-write of a key holds, on a file beside the save folder.
class SaveLock {
 public:
  explicit SaveLock(const std::string& saveFolder) {
    const std::string path = saveFolder + ".lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd_ < 0)
      throw FileSystemError("cannot open the save lock " + path + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd_);
      throw FileSystemError("the save lock " + path + " is not a regular file");
    }
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      // A file system without locks (some network mounts; a browser's, one page to a process)
      // still saves: the merge then guards against all but a write in the same moment.
      if (errno == ENOSYS || errno == EOPNOTSUPP || errno == ENOLCK) break;
      const int error = errno;
      ::close(fd_);
      throw FileSystemError("cannot lock " + path + ": " + std::strerror(error));
    }
  }
  ~SaveLock() { ::close(fd_); }  // closing releases the lock
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;

 private:
  int fd_ = -1;
};
// Something is at the path, or the file system will not say: a path it refuses to look at
// (permissions, a symlink loop, an I/O error) may still hold a value, so it is not absent.
bool fileExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

// A directory, pipe, device or socket where a key file belongs: no write can replace it and no
// unlink remove it, so it is moved aside, kept for whoever wants to look at it.
bool blocksTheKey(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  return !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode);
}

// Renames what stands at the path to "<path>.damaged-N", the first N free; `belongs` says what
// should have stood there ("a file").
std::string moveAside(const std::string& path, const char* belongs = "a file") {
  constexpr int kAsideNames = 999;  // .damaged-1 to .damaged-999; past them the write fails
  for (int n = 1; n <= kAsideNames; ++n) {
    const std::string aside = path + ".damaged-" + std::to_string(n);
    if (fileExists(aside)) continue;
    if (::rename(path.c_str(), aside.c_str()) != 0)
      throw FileSystemError("cannot move " + path + " aside to " + aside + ": " +
                            std::strerror(errno));
    hh::log::debug("moved " + path + " aside to " + aside + ": it was not " + belongs);
    hh::host::filePutAside(aside);
    return aside;
  }
  throw FileSystemError("cannot move " + path + " aside: no free .damaged-N name");
}

// "<64 hex digits>.<pid>-<n>.tmp", the name of a key file's temporary; the writer's pid, or 0.
long temporaryWriter(const std::string& name) {
  constexpr size_t kDigest = 64;
  if (name.size() < kDigest + 8 || !name.ends_with(".tmp") || name[kDigest] != '.') return 0;
  for (size_t i = 0; i < kDigest; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(name[i])) ||
        std::isupper(static_cast<unsigned char>(name[i])))
      return 0;
  const std::string middle = name.substr(kDigest + 1, name.size() - kDigest - 5);
  const size_t dash = middle.find('-');
  if (dash == 0 || dash == std::string::npos || dash + 1 == middle.size()) return 0;
  for (size_t i = 0; i < middle.size(); ++i)
    if (i != dash && !std::isdigit(static_cast<unsigned char>(middle[i]))) return 0;
  if (dash > 9) return 0;
  return std::stol(middle.substr(0, dash));
}

// Temporaries left by a writer that was killed: nothing else would ever remove them. One is
// stale when its process is gone, or when it is older than any write takes (the process id may
// have been reused). Only the store's own names go; another program's files stay.
void removeStaleTemporaries(const std::string& dir) {
  constexpr auto kOldest = std::chrono::minutes(1);
  std::error_code ec;
  int removed = 0;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const long pid = temporaryWriter(it->path().filename().string());
    if (pid <= 0) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const bool gone = ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
    // To the nanosecond: whole seconds would make a file up to a second older than it is.
    const auto written = std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec) +
                         std::chrono::duration_cast<std::chrono::system_clock::duration>(
                             std::chrono::nanoseconds(st.st_mtim.tv_nsec));
    const auto age = std::chrono::system_clock::now() - written;
    if (!gone && age < kOldest) continue;
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  if (removed > 0)
    hh::log::debug("removed " + std::to_string(removed) + " stale temporary files from " + dir);
}

}  // namespace

std::unique_ptr<DataSerializer::DataSerializerImpl> DataSerializer::_instance;

// ---------------------------------------------------------------- codec

std::vector<uint8_t> DataSerializer::DataToBytes(const Value& data,
                                                 const DataSerializerConfig& config,
                                                 uint8_t& flag) {
  flag = 0;
  std::vector<uint8_t> bytes = nrbf::encode(data);
  if (config.EnableCompression) {
    bytes = GZipUtilPlugin::Compress(bytes);
    flag |= static_cast<uint8_t>(Flags::Compress);
  }
  if (config.CryptKey) {
    bytes = CryptoUtil::Encrypt(bytes, *config.CryptKey, config.CryptIv);
    flag |= static_cast<uint8_t>(Flags::Crypt);
  }
  return bytes;
}

std::vector<uint8_t> DataSerializer::DataToBytes(const Value& data,
                                                 const DataSerializerConfig& config) {
  uint8_t flag = 0;
  return DataToBytes(data, config, flag);
}

void DataSerializer::WriteFile(const Value& data, const std::string& filePath,
                               const DataSerializerConfig& config) {
  // Each write has a temporary of its own: two processes writing one key never share one.
  std::string tmpPath;
  try {
    uint8_t flag = 0;
    std::vector<uint8_t> payload = DataToBytes(data, config, flag);
    std::vector<uint8_t> image;
    image.reserve(payload.size() + 1);
    image.push_back(flag);
    image.insert(image.end(), payload.begin(), payload.end());
    try {
      tmpPath = hh::files::writeTemporaryNextTo(filePath, image.data(), image.size());
    } catch (const hh::files::FileError& e) {
      throw FileSystemError(e.what());
    }
    write_faults::beforeRename(tmpPath);
    if (blocksTheKey(filePath)) moveAside(filePath);
    if (::rename(tmpPath.c_str(), filePath.c_str()) != 0)
      throw FileSystemError("cannot rename " + tmpPath + " to " + filePath + ": " +
                            std::strerror(errno));
  } catch (const std::exception& e) {
    // The interface's own words, its slip included: logs are matched against this line.
    hh::log::error("Filed to write file : filepath=" + filePath);
    hh::log::error(e.what());
    if (!tmpPath.empty()) ::unlink(tmpPath.c_str());
    throw;
  }
  syncDirectoryOf(filePath);
}

std::string DataSerializer::RemoveFile(const std::string& filePath) {
  if (blocksTheKey(filePath)) return moveAside(filePath);
  if (::unlink(filePath.c_str()) != 0 && errno != ENOENT)
    throw FileSystemError("cannot remove " + filePath + ": " + std::strerror(errno));
  return "";
}

Value DataSerializer::bytesToValue(std::span<const uint8_t> bytes,
                                   const DataSerializerConfig& config, size_t maxBytes) {
  if (bytes.empty()) throw FormatError("empty key file: no flag byte");
  const size_t layered = std::min(kMaxFileBytes, maxBytes + kLayerBytes);
  if (bytes.size() > layered)
    throw FormatError("key file of " + std::to_string(bytes.size()) + " bytes, more than " +
                      std::to_string(layered) + " for the value asked for");
  // Each layer's output is kept only where a layer makes one; a plain file is read in place.
  std::span<const uint8_t> payload = bytes.subspan(1);
  std::vector<uint8_t> decrypted, uncompressed;
  const uint8_t flag = bytes[0];
  const bool encrypted = flag & static_cast<uint8_t>(Flags::Crypt);
  if (encrypted && config.CryptKey)
    payload = decrypted = CryptoUtil::Decrypt(payload, *config.CryptKey, config.CryptIv);
  try {
    if (flag & static_cast<uint8_t>(Flags::Compress))
      payload = uncompressed = GZipUtilPlugin::Uncompress(payload, maxBytes);
    return nrbf::decode(payload);
  } catch (const StoreError& e) {
    // Without a key the ciphertext goes on to the next layer and fails there; say why.
    if (encrypted && !config.CryptKey)
      throw CryptoError(std::string("encrypted file and no key configured (") + e.what() + ")");
    throw;
  }
}

Value DataSerializer::readFileValue(const std::string& filePath, const DataSerializerConfig& config,
                                    size_t maxBytes) {
  std::vector<uint8_t> bytes;
  const size_t layered = std::min(kMaxFileBytes, maxBytes + kLayerBytes);
  if (!fileExists(filePath) || !readKeyFile(filePath, bytes, layered)) return Value();
  return bytesToValue(bytes, config, maxBytes);
}

// ---------------------------------------------------------------- facade

std::string DataSerializer::dataDirectory() {
  return hh::files::filesDirectory();
}

std::string DataSerializer::savePath() {
  return (fs::path(dataDirectory()) / kSaveDirectory).string();
}

std::string DataSerializer::GetFilePath(const std::string& key) {
  return (fs::path(savePath()) / CryptoUtil::Hash(key, CryptoUtil::HashAlgorithm::SHA256)).string();
}

DataSerializer::DataSerializerImpl& DataSerializer::instance() {
  if (!_instance) {
    auto impl = std::make_unique<DataSerializerImpl>(std::make_shared<DataSerializerConfig>());
    const std::string dir = savePath();
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
      // Something else where the folder belongs would fail every save: kept, out of the way.
      if (fs::exists(fs::symlink_status(dir, ec))) moveAside(dir, "a folder");
      fs::create_directories(dir, ec);
      if (ec) throw StoreError("cannot create " + dir + ": " + ec.message());
    }
    removeStaleTemporaries(dir);
    _instance = std::move(impl);
  }
  return *_instance;
}

std::unique_ptr<DataSerializer::DataSerializerImpl> DataSerializer::CreateInstance() {
  return std::make_unique<DataSerializerImpl>(std::make_shared<DataSerializerConfig>());
}

void DataSerializer::SetData(const std::string& key, const Value& data, bool withApply) {
  instance().SetData(key, data, withApply);
}
std::string DataSerializer::GetData(const std::string& key, const std::string& defaultValue,
                                    size_t maxBytes) {
  return instance().GetData<std::string>(key, defaultValue, maxBytes);
}
Value DataSerializer::UpdateData(const std::string& key, const Merge& merge, size_t maxBytes) {
  return instance().UpdateData(key, merge, maxBytes);
}
bool DataSerializer::ExistsData(const std::string& key) {
  return instance().ExistsData(key);
}
Value DataSerializer::StoredData(const std::string& key) {
  return instance().StoredData(key);
}
void DataSerializer::RemoveData(const std::string& key, bool withApply) {
  instance().RemoveData(key, withApply);
}
void DataSerializer::ClearAllData() {
  instance().ClearAllData();
}
void DataSerializer::Apply() {
  instance().Apply();
}
void DataSerializer::Apply(const std::string& key) {
  instance().Apply(key);
}
void DataSerializer::PreLoad(const std::vector<std::string>& keys) {
  instance().PreLoad(keys);
}
void DataSerializer::EnableEncryption(const std::optional<std::string>& key,
                                      const std::optional<std::string>& iv) {
  instance().EnableEncryption(key, iv);
}
void DataSerializer::EnableCompression(bool enable) {
  instance().EnableCompression(enable);
}

void DataSerializer::TestHooks::resetInstance() {
  _instance.reset();
}
DataSerializer::DataSerializerImpl* DataSerializer::TestHooks::sharedInstance() {
  return _instance.get();
}

// ---------------------------------------------------------------- instance

DataSerializer::DataSerializerImpl::DataSerializerImpl(std::shared_ptr<DataSerializerConfig> cfg)
    : config(std::move(cfg)) {
  if (!config) throw std::invalid_argument("DataSerializerImpl needs a configuration");
}

DataSerializer::CacheData* DataSerializer::DataSerializerImpl::getCacheData(const std::string& key,
                                                                            size_t maxBytes) {
  if (auto it = cacheDict.find(key); it != cacheDict.end()) return &it->second;
  if (!ExistsData(key)) return nullptr;  // a miss is not cached
  Value v = readFile(key, maxBytes);
  if (v.isNone()) return nullptr;  // removed since it was seen: a miss too
  return &cacheDict.insert_or_assign(key, CacheData(std::move(v), true)).first->second;
}

Value DataSerializer::DataSerializerImpl::readFile(const std::string& key, size_t maxBytes) {
  return DataSerializer::readFileValue(GetFilePath(key), *config, maxBytes);
}

const Value* DataSerializer::DataSerializerImpl::lookupValue(const std::string& key,
                                                             size_t maxBytes) {
  CacheData* entry = getCacheData(key, maxBytes);
  if (!entry || entry->Disabled) return nullptr;
  return &entry->Data;
}

void DataSerializer::DataSerializerImpl::SetData(const std::string& key, const Value& data,
                                                 bool withApply) {
  if (data.isNone()) throw std::invalid_argument("Value cannot be null");
  if (auto it = cacheDict.find(key); it != cacheDict.end())
    it->second.ChangeData(data);
  else
    cacheDict.emplace(key, CacheData(data, false));
  if (withApply) Apply(key);
}

Value DataSerializer::DataSerializerImpl::UpdateData(const std::string& key, const Merge& merge,
                                                     size_t maxBytes) {
  SaveLock lock(savePath());
  Value stored;
  try {
    stored = readFile(key, maxBytes);
  } catch (const FileSystemError&) {
    throw;  // what the file holds is unknown: merging with nothing could lower it
  } catch (const StoreError& e) {
    hh::log::error("cannot read \"" + key + "\", merging with nothing: " + e.what());
  }
  Value merged = merge(stored);
  if (merged.isNone() || merged == stored) {
    if (!stored.isNone()) cacheDict.insert_or_assign(key, CacheData(stored, true));
    return stored;
  }
  SetData(key, merged, false);
  Apply(key);
  return merged;
}

Value DataSerializer::DataSerializerImpl::StoredData(const std::string& key) {
  if (auto it = cacheDict.find(key); it != cacheDict.end() && it->second.Saved)
    return it->second.Disabled ? Value() : it->second.Data;
  return readFile(key, kMaxFileBytes);
}

bool DataSerializer::DataSerializerImpl::ExistsData(const std::string& key) const {
  if (cacheDict.count(key)) return true;
  return fileExists(GetFilePath(key));
}

void DataSerializer::DataSerializerImpl::RemoveData(const std::string& key, bool withApply) {
  CacheData* entry = getCacheData(key);
  if (!entry) return;
  entry->Saved = false;
  entry->Disabled = true;
  if (withApply) Apply(key);
}

void DataSerializer::DataSerializerImpl::ClearAllData() {
  const std::string dir = savePath();
  std::error_code ec;
  if (fs::is_directory(dir, ec)) {
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) continue;
      std::error_code rm;
      fs::remove(it->path(), rm);
      if (rm) throw StoreError("cannot delete " + it->path().string() + ": " + rm.message());
    }
    if (ec) throw StoreError("cannot list " + dir + ": " + ec.message());
  }
  cacheDict.clear();
}

void DataSerializer::DataSerializerImpl::EnableEncryption(const std::optional<std::string>& key,
                                                          const std::optional<std::string>& iv) {
  config->CryptKey = key;
  config->CryptIv = iv;
}

void DataSerializer::DataSerializerImpl::EnableCompression(bool enable) {
  config->EnableCompression = enable;
}

void DataSerializer::DataSerializerImpl::applyEntry(std::map<std::string, CacheData>::iterator it) {
  CacheData& entry = it->second;
  if (entry.Saved) return;
  if (entry.Disabled) {
    RemoveFile(GetFilePath(it->first));
    cacheDict.erase(it);
    return;
  }
  WriteFile(entry.Data, GetFilePath(it->first), *config);
  entry.Saved = true;
}

void DataSerializer::DataSerializerImpl::Apply(const std::string& key) {
  if (!getCacheData(key)) return;
  applyEntry(cacheDict.find(key));
}

void DataSerializer::DataSerializerImpl::Apply() {
  std::vector<std::string> keys;
  keys.reserve(cacheDict.size());
  for (const auto& [key, entry] : cacheDict) keys.push_back(key);
  for (const std::string& key : keys) {
    auto it = cacheDict.find(key);
    if (it != cacheDict.end()) applyEntry(it);
  }
}

void DataSerializer::DataSerializerImpl::PreLoad(const std::vector<std::string>& keys) {
  for (const std::string& key : keys) (void)GetData<Value>(key);
}

DataSerializer::EntryState DataSerializer::DataSerializerImpl::entryState(
    const std::string& key) const {
  auto it = cacheDict.find(key);
  if (it == cacheDict.end()) return EntryState::Absent;
  if (it->second.Disabled) return EntryState::RemovalPending;
  return it->second.Saved ? EntryState::Clean : EntryState::Dirty;
}

}  // namespace handhold
