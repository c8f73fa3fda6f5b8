// The game's persistent key-value store: one file per key under "serialize_data" in the
// app's files directory, cached in memory, written only when applied.
//
//   DataSerializer::SetData("PlayLevel", int32_t{3}, true);      // on disk before it returns
//   int level = DataSerializer::GetData<int32_t>("PlayLevel", 1);
//
// Values are int32, int64, bool, float, double or string, and come back with the type they
// were stored with. Errors are exceptions: StoreError (and its FormatError, CryptoError,
// CompressionError for a file's content, FileSystemError for a file that could not be read or
// written) for the store, InvalidCastError for a value asked for as another type,
// std::invalid_argument for a value that cannot be stored.
//
// The shared instance, when it is made, removes the temporaries of writes that a killed process
// left in the folder ("<digest>.<pid>-<n>.tmp", its process gone or older than a minute).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/crypto_util.h"
#include "store/gzip_util.h"
#include "store/value.h"
#include "store/zip_util.h"

namespace handhold {

// Upper camel case operations (SetData, GetData, Apply) are the interface's own names.
class DataSerializer {
 public:
  class DataSerializerConfig {
   public:
    // Set (even to the empty text) means values are encrypted on write.
    std::optional<std::string> CryptKey;
    // None means the IV is derived from the key.
    std::optional<std::string> CryptIv;
    bool EnableCompression = false;
  };

  // Cache states, as seen by the inspector and by tests.
  enum class EntryState { Absent, Clean, Dirty, RemovalPending };

  class DataSerializerImpl;

  // ---- Store facade: every call goes to the shared instance, made on first use. ----
  static void SetData(const std::string& key, const Value& data, bool withApply = false);
  // Any T: the supported ones are stored with their type, the others are refused at run
  // time with std::invalid_argument("Argument object is not Serializable").
  template <class T>
  static void SetData(const std::string& key, const T& data, bool withApply = false);
  template <class T>
  static T GetData(const std::string& key);
  template <class T>
  static T GetData(const std::string& key, const T& defaultValue);
  // A string key whose file is refused past maxBytes decoded (a replay kept in a key).
  static std::string GetData(const std::string& key, const std::string& defaultValue,
                             size_t maxBytes);
  // Read-modify-write against what another process may have stored meanwhile: under an
  // advisory lock on a file beside the save folder (ClearAllData empties the folder, so the
  // lock cannot live inside it), re-reads the key's file past the cache (absent or damaged:
  // none), hands it to merge and writes what merge returns, unless that is none or what is
  // stored. The cache then holds the result, also when its write failed (and rethrew).
  using Merge = std::function<Value(const Value& stored)>;
  static Value UpdateData(const std::string& key, const Merge& merge,
                          size_t maxBytes = kMaxFileBytes);
  static bool ExistsData(const std::string& key);
  // What the key's file holds now: the cache's value when it was written or read and not changed
  // since, else a fresh read of the file (not cached); none when there is no file.
  static Value StoredData(const std::string& key);
  static void RemoveData(const std::string& key, bool withApply = false);
  static void ClearAllData();
  static void Apply();
  static void Apply(const std::string& key);
  static void PreLoad(const std::vector<std::string>& keys);
  static void EnableEncryption(const std::optional<std::string>& key,
                               const std::optional<std::string>& iv = std::nullopt);
  static void EnableCompression(bool enable = true);
  static std::string GetFilePath(const std::string& key);
  // A separate instance with its own cache and default configuration.
  static std::unique_ptr<DataSerializerImpl> CreateInstance();

  // ---- Codec: one value to and from the bytes of its key file. ----
  // No key file legitimately comes near this; a bigger one is damaged and is not read.
  static constexpr size_t kMaxFileBytes = size_t{64} << 20;
  // A number or a bool is a few dozen bytes: a key read as one is refused past this, before a
  // long string in its place is decoded (or inflated).
  static constexpr size_t kMaxScalarBytes = 1024;
  // What reading a key as T may decode.
  template <class T>
  static constexpr size_t maxBytesFor() {
    using D = detail::Decayed<T>;
    if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, Value>)
      return kMaxFileBytes;
    else
      return kMaxScalarBytes;
  }

  // Replaces the file through a temporary "<filePath>.<writer>.tmp" of this write alone,
  // flushed to disk before the rename; on failure logs two error lines, removes the temporary
  // file and rethrows. The old file stays. Once the rename is done the write has succeeded: a
  // failed sync of the directory after it is only a logged warning.
  // A directory, pipe or device in the file's place is first moved aside to
  // "<filePath>.damaged-N", with one log line.
  static void WriteFile(const Value& data, const std::string& filePath,
                        const DataSerializerConfig& config);
  // Removes a key file without reading it (a damaged one too; one that is not a file is moved
  // aside as WriteFile does, and its new path returned). No file is no error; FileSystemError
  // when it cannot go.
  static std::string RemoveFile(const std::string& filePath);
  // The payload without the flag byte; flag receives the flag byte.
  static std::vector<uint8_t> DataToBytes(const Value& data, const DataSerializerConfig& config,
                                          uint8_t& flag);
  static std::vector<uint8_t> DataToBytes(const Value& data, const DataSerializerConfig& config);
  // The type's default when there is no file. Anything but a regular file at the path reads
  // as a damaged file (FormatError); a read the file system refuses is a FileSystemError.
  template <class T>
  static T ReadFile(const std::string& filePath, const DataSerializerConfig& config);
  // bytes: a whole file image, flag byte first.
  template <class T>
  static T BytesToData(std::span<const uint8_t> bytes, const DataSerializerConfig& config);

  // Decoding without the type conversion (what BytesToData<Value> and ReadFile<Value> do).
  // maxBytes bounds the file and every layer decoded from it (FormatError past it).
  static Value bytesToValue(std::span<const uint8_t> bytes, const DataSerializerConfig& config,
                            size_t maxBytes = kMaxFileBytes);
  static Value readFileValue(const std::string& filePath, const DataSerializerConfig& config,
                             size_t maxBytes = kMaxFileBytes);

  // ---- For tests only. ----
  struct TestHooks {
    // Makes every following WriteFile fail after its temporary file is written and before
    // the rename, as a full disk would; off again with false.
    static void failWrites(bool on);
    // Lets the next n writes succeed, then fails every write until failWrites(false).
    static void failWritesAfter(int n);
    // Makes the directory sync after each rename fail, as some file systems do.
    static void failDirectorySync(bool on);
    // Drops the shared instance (cache and configuration) so the next call starts afresh.
    static void resetInstance();
    // The shared instance if it has been made, without making it.
    static DataSerializerImpl* sharedInstance();
  };

 private:
  enum class Flags : uint8_t { Crypt = 1, Compress = 2 };

  class CacheData {
   public:
    explicit CacheData(Value data, bool saved = false) : Data(std::move(data)), Saved(saved) {}
    void ChangeData(Value data) {
      Data = std::move(data);
      Saved = false;
      Disabled = false;
    }
    Value Data;
    bool Saved = false;
    bool Disabled = false;
  };

  static DataSerializerImpl& instance();
  static std::string dataDirectory();
  static std::string savePath();

  // The process's, not a world's, by design: it lives for the whole process and owns its cache.
  static std::unique_ptr<DataSerializerImpl> _instance;
};

class DataSerializer::DataSerializerImpl {
 public:
  // The configuration is shared, not copied: changes to it apply from the next file access.
  explicit DataSerializerImpl(std::shared_ptr<DataSerializerConfig> config);

  void SetData(const std::string& key, const Value& data, bool withApply = false);
  template <class T>
  void SetData(const std::string& key, const T& data, bool withApply = false) {
    SetData(key, toValue(data), withApply);
  }
  template <class T>
  T GetData(const std::string& key) {
    const Value* v = lookupValue(key, maxBytesFor<T>());
    if (!v) return T{};
    return detail::valueAs<T>(*v);
  }
  // A key that vanishes between the look and the read is as absent as one never there.
  template <class T>
  T GetData(const std::string& key, const T& defaultValue, size_t maxBytes = maxBytesFor<T>()) {
    if (!ExistsData(key)) return defaultValue;
    const CacheData* entry = getCacheData(key, maxBytes);
    if (!entry) return defaultValue;
    if (entry->Disabled) return T{};  // a pending removal reads as the type's default
    return detail::valueAs<T>(entry->Data);
  }
  Value UpdateData(const std::string& key, const Merge& merge, size_t maxBytes = kMaxFileBytes);
  Value StoredData(const std::string& key);
  bool ExistsData(const std::string& key) const;
  void RemoveData(const std::string& key, bool withApply = false);
  void ClearAllData();
  void EnableEncryption(const std::optional<std::string>& key,
                        const std::optional<std::string>& iv = std::nullopt);
  void EnableCompression(bool enable = true);
  void Apply();
  void Apply(const std::string& key);
  void PreLoad(const std::vector<std::string>& keys);

  // The key's cache state, without touching the file.
  EntryState entryState(const std::string& key) const;
  const DataSerializerConfig& configuration() const { return *config; }

  template <class T>
  static Value toValue(const T& data);

 private:
  CacheData* getCacheData(const std::string& key, size_t maxBytes = kMaxFileBytes);
  Value readFile(const std::string& key, size_t maxBytes);
  // The entry's value, or null for no entry or a pending removal.
  const Value* lookupValue(const std::string& key, size_t maxBytes);
  void applyEntry(std::map<std::string, CacheData>::iterator it);

  std::shared_ptr<DataSerializerConfig> config;
  std::map<std::string, CacheData> cacheDict;
};

template <class T>
Value DataSerializer::DataSerializerImpl::toValue(const T& data) {
  using D = detail::Decayed<T>;
  if constexpr (std::is_same_v<D, Value>) {
    return data;
  } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
    throw std::invalid_argument("Value cannot be null");
  } else {
    using S = detail::StoredTypeOf<T>;
    if constexpr (std::is_void_v<S>) {
      throw std::invalid_argument("Argument object is not Serializable");
    } else if constexpr (std::is_same_v<S, std::string>) {
      if constexpr (std::is_pointer_v<std::remove_cvref_t<T>>) {
        if (data == nullptr) throw std::invalid_argument("Value cannot be null");
      }
      return Value(std::string(data));
    } else {
      return Value(static_cast<S>(data));
    }
  }
}

template <class T>
void DataSerializer::SetData(const std::string& key, const T& data, bool withApply) {
  instance().SetData(key, DataSerializerImpl::toValue(data), withApply);
}

template <class T>
T DataSerializer::GetData(const std::string& key) {
  return instance().GetData<T>(key);
}

template <class T>
T DataSerializer::GetData(const std::string& key, const T& defaultValue) {
  return instance().GetData<T>(key, defaultValue);
}

template <class T>
T DataSerializer::ReadFile(const std::string& filePath, const DataSerializerConfig& config) {
  Value v = readFileValue(filePath, config, maxBytesFor<T>());
  if (v.isNone()) return T{};
  return detail::valueAs<T>(v);
}

template <class T>
T DataSerializer::BytesToData(std::span<const uint8_t> bytes, const DataSerializerConfig& config) {
  return detail::valueAs<T>(bytesToValue(bytes, config, maxBytesFor<T>()));
}

}  // namespace handhold
