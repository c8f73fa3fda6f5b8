// A private files directory per test, and a fresh shared store instance over it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/platform/files.h"
#include "engine/platform/log.h"
#include "store/data_serializer.h"
#include "support/temp_dir.h"

namespace handhold::testing {

// Gives each store test a private files directory and a shared DataSerializer that starts empty,
// with helpers that read, plant and list files apart from the store. SetUp points the files
// directory at the temporary root and clears the shared instance, the injected write failures and
// the log; TearDown undoes this, because the state belongs to the process and not to the test. A
// fixture that overrides SetUp has to call this one before it uses the store.
inline std::vector<uint8_t> readBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Errors are not reported, so the parent directory must exist beforehand.
inline void writeBytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Temporary files of writes of the file at p ("<p>.<writer>.tmp") still in its directory.
inline std::vector<std::string> temporariesOf(const std::filesystem::path& p) {
  std::vector<std::string> found;
  std::error_code ec;
  const std::string prefix = p.filename().string() + ".";
  // With the error code, a missing directory gives an empty list instead of an exception.
  for (std::filesystem::directory_iterator it(p.parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The prefix ends in a dot that ".tmp" may share, so "<p>.tmp" without a writer counts too.
    if (name.starts_with(prefix) && name.ends_with(".tmp")) found.push_back(name);
  }
  return found;
}

// A missing file marks the test as failed but still returns, with no bytes.
inline std::vector<uint8_t> refFile(const std::string& name) {
  auto p = std::filesystem::path(HANDHOLD_TEST_DATA "/store") / name;
  if (!std::filesystem::exists(p)) ADD_FAILURE() << "missing reference file " << p;
  return readBytes(p);
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hh::files::setFilesDirectoryOverride(root.string());
    DataSerializer::TestHooks::resetInstance();
    DataSerializer::TestHooks::failWrites(false);
    hh::log::setEcho(false);
    hh::log::clear();
  }
  void TearDown() override {
    DataSerializer::TestHooks::resetInstance();
    DataSerializer::TestHooks::failWrites(false);
    hh::files::setFilesDirectoryOverride("");
  }
  std::filesystem::path saveDir() const {
    // Resolving links makes this path comparable with those from GetFilePath. The root must exist.
    return std::filesystem::canonical(root) / "serialize_data";
  }
  std::vector<std::string> filesInSaveDir() const {
    std::vector<std::string> names;
    // Throws when serialize_data has not been made yet, so the store must have been used first.
    for (const auto& e : std::filesystem::directory_iterator(saveDir()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  handhold::test::TempDir temp{"store"};
  // Declared after temp, because members are initialised in that order and this one reads temp.
  const std::filesystem::path root = temp.path();
};

}  // namespace handhold::testing
