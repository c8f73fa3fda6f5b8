// A key is decoded only as far as the type asked for allows: a number or a bool never decodes
// (or inflates) a long string stored in its place, a replay key stops at its own bound.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "store_fixture.h"

namespace handhold::testing {
namespace {

using DS = DataSerializer;

class BoundedDecode : public StoreTest {};

TEST_F(BoundedDecode, AKeyDecodesNoMoreThanItsTypeAllows) {
  struct Case {
    const char* what;
    Value stored;
    bool gzip;
    std::function<std::string()> read;
    std::string outcome;  // the value read, or a part of the error
  };
  auto asFloat = [] { return std::to_string(DS::GetData<float>("k", 0.0f)); };
  auto asBool = [] { return std::string(DS::GetData<bool>("k", true) ? "true" : "false"); };
  auto asText = [] { return std::to_string(DS::GetData<std::string>("k", "").size()); };
  auto asReplay = [] { return std::to_string(DS::GetData("k", "", 65536).size()); };
  // The file of a string of n bytes holds n + 24 bytes and the length's own (1 byte below 128,
  // 2 below 16384, then 3).
  const Case cases[] = {
      {"a float reads", Value(2.5f), false, asFloat, "2.500000"},
      {"a bool reads", Value(false), false, asBool, "false"},
      {"a 64 MiB string in a float's place, gzipped, is refused before it inflates",
       Value(std::string(64u << 20, 'a')), true, asFloat, "larger than 1280 bytes"},
      {"a 64 MiB string in a bool's place, plain, is refused before it is read",
       Value(std::string(1u << 20, 'a')), false, asBool, "larger than 1280 bytes"},
      {"a string of a 1280-byte file read as a float reaches the type check",
       Value(std::string(1254, 'a')), false, asFloat, "Specified cast is not valid"},
      {"a string of a 1281-byte file read as a float is refused as too long",
       Value(std::string(1255, 'a')), false, asFloat, "larger than 1280 bytes"},
      {"a string of 1 MiB reads as a string", Value(std::string(1u << 20, 'a')), false, asText,
       "1048576"},
      {"a replay key in a file of 65792 bytes reads", Value(std::string(65765, 'r')), false,
       asReplay, "65765"},
      {"a replay key one byte longer is refused", Value(std::string(65766, 'r')), false, asReplay,
       "larger than 65792 bytes"},
      {"a replay key gzipped past 64 KiB is refused as it inflates", Value(std::string(65537, 'r')),
       true, asReplay, "expands past 65536 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DS::TestHooks::resetInstance();
    std::filesystem::create_directories(saveDir());
    DS::DataSerializerConfig config;
    config.EnableCompression = c.gzip;
    DS::WriteFile(c.stored, DS::GetFilePath("k"), config);
    DS::TestHooks::resetInstance();
    std::string got;
    try {
      got = c.read();
    } catch (const std::exception& e) {
      got = e.what();
    }
    EXPECT_THAT(got, ::testing::HasSubstr(c.outcome));
  }
}

}  // namespace
}  // namespace handhold::testing
