#include "store/data_serializer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/platform/files.h"
#include "engine/platform/log.h"
#include "store/nrbf.h"

namespace fs = std::filesystem;

namespace handhold {
namespace {

constexpr char kSaveDirectory[] = "serialize_data";
// No key file legitimately comes near this; a bigger one is not read into memory.
constexpr off_t kMaxFileSize = off_t{64} << 20;

// Test fault injection: -1 off, otherwise the number of writes still allowed to succeed.
int gWritesBeforeFailure = -1;

[[noreturn]] void throwErrno(const std::string& what, const std::string& path) {
  throw StoreError(what + " " + path + ": " + std::strerror(errno));
}

// Writes the whole buffer and flushes it to the device, so the rename that follows can
// never publish a file whose data is not on disk yet.
void writeDurably(const std::string& path, const std::vector<uint8_t>& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throwErrno("cannot create", path);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      ::close(fd);
      errno = e;
      throwErrno("cannot write", path);
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) {
    int e = errno;
    ::close(fd);
    errno = e;
    throwErrno("cannot flush", path);
  }
  if (::close(fd) != 0) throwErrno("cannot close", path);
}

// Makes the rename itself durable.
void syncDirectoryOf(const std::string& path) {
  std::string dir = fs::path(path).parent_path().string();
  if (dir.empty()) dir = ".";
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throwErrno("cannot open directory", dir);
  if (::fsync(fd) != 0 && errno != EINVAL) {
    int e = errno;
    ::close(fd);
    errno = e;
    throwErrno("cannot flush directory", dir);
  }
  ::close(fd);
}

std::vector<uint8_t> readWhole(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throwErrno("cannot open", path);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throwErrno("cannot stat", path);
  if (!S_ISREG(st.st_mode)) throw StoreError("not a regular file: " + path);
  if (st.st_size > kMaxFileSize)
    throw FormatError("key file too large (" + std::to_string(st.st_size) + " bytes): " + path);
  std::vector<uint8_t> out(static_cast<size_t>(st.st_size));
  size_t done = 0;
  for (;;) {
    if (done == out.size()) {
      // The file may have grown since the stat; take at most the limit.
      if (out.size() >= static_cast<size_t>(kMaxFileSize)) break;
      out.resize(std::min(out.size() + 4096, static_cast<size_t>(kMaxFileSize)));
    }
    ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throwErrno("cannot read", path);
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  out.resize(done);
  return out;
}

bool fileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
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
  const std::string tmpPath = filePath + ".tmp";
  try {
    uint8_t flag = 0;
    std::vector<uint8_t> payload = DataToBytes(data, config, flag);
    std::vector<uint8_t> image;
    image.reserve(payload.size() + 1);
    image.push_back(flag);
    image.insert(image.end(), payload.begin(), payload.end());
    writeDurably(tmpPath, image);
    if (gWritesBeforeFailure == 0)
      throw StoreError("write failure injected for a test: " + tmpPath);
    if (gWritesBeforeFailure > 0) --gWritesBeforeFailure;
    if (::rename(tmpPath.c_str(), filePath.c_str()) != 0)
      throwErrno("cannot rename " + tmpPath + " to", filePath);
    syncDirectoryOf(filePath);
  } catch (const std::exception& e) {
    hh::log::error("Filed to write file : filepath=" + filePath);
    hh::log::error(e.what());
    ::unlink(tmpPath.c_str());
    throw;
  }
}

Value DataSerializer::bytesToValue(std::span<const uint8_t> bytes,
                                   const DataSerializerConfig& config) {
  if (bytes.empty()) throw FormatError("empty key file: no flag byte");
  std::vector<uint8_t> payload(bytes.begin() + 1, bytes.end());
  const uint8_t flag = bytes[0];
  const bool encrypted = flag & static_cast<uint8_t>(Flags::Crypt);
  if (encrypted && config.CryptKey)
    payload = CryptoUtil::Decrypt(payload, *config.CryptKey, config.CryptIv);
  try {
    if (flag & static_cast<uint8_t>(Flags::Compress)) payload = GZipUtilPlugin::Uncompress(payload);
    return nrbf::decode(payload);
  } catch (const StoreError& e) {
    // Without a key the ciphertext goes on to the next layer and fails there; say why.
    if (encrypted && !config.CryptKey)
      throw CryptoError(std::string("encrypted file and no key configured (") + e.what() + ")");
    throw;
  }
}

Value DataSerializer::readFileValue(const std::string& filePath,
                                    const DataSerializerConfig& config) {
  if (!fileExists(filePath)) return Value();
  return bytesToValue(readWhole(filePath), config);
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
      fs::create_directories(dir, ec);
      if (ec) throw StoreError("cannot create " + dir + ": " + ec.message());
    }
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
bool DataSerializer::ExistsData(const std::string& key) {
  return instance().ExistsData(key);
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

void DataSerializer::TestHooks::failWrites(bool on) {
  gWritesBeforeFailure = on ? 0 : -1;
}
void DataSerializer::TestHooks::failWritesAfter(int n) {
  gWritesBeforeFailure = n < 0 ? 0 : n;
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

DataSerializer::CacheData* DataSerializer::DataSerializerImpl::getCacheData(
    const std::string& key) {
  if (auto it = cacheDict.find(key); it != cacheDict.end()) return &it->second;
  if (!ExistsData(key)) return nullptr;  // a miss is not cached
  Value v = readFile(key);
  return &cacheDict.insert_or_assign(key, CacheData(std::move(v), true)).first->second;
}

Value DataSerializer::DataSerializerImpl::readFile(const std::string& key) {
  return DataSerializer::readFileValue(GetFilePath(key), *config);
}

const Value* DataSerializer::DataSerializerImpl::lookupValue(const std::string& key) {
  CacheData* entry = getCacheData(key);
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
    const std::string path = GetFilePath(it->first);
    std::error_code ec;
    fs::remove(path, ec);  // a file that is not there is no error
    if (ec) throw StoreError("cannot delete " + path + ": " + ec.message());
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
