// handhold-save: reads, writes and explains the store's key files.
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/app_info.h"
#include "engine/platform/app_identity.h"
#include "engine/platform/files.h"
#include "engine/platform/log.h"
#include "store/data_serializer.h"
#include "store/nrbf.h"

using handhold::DataSerializer;
using handhold::Value;

namespace {

// Turns one command line into a single action on the store, or on one named key file. Arguments
// are first sorted into options and positional words, then the chosen command checks its own
// argument count before acting. The dump command opens a file layer by layer itself, while the
// others go through DataSerializer, whose directory, key and compression are set up first.
// Failures travel as exceptions to main, which turns them into one line on standard error and an
// exit code.
constexpr char kUsage[] =
    "usage: handhold-save [options] COMMAND\n"
    "commands:\n"
    "  get KEY                 print the stored value as TYPE VALUE\n"
    "  set KEY TYPE VALUE      store a value (TYPE: int32 int64 bool float double string)\n"
    "  rm KEY                  remove a key's file without reading it (a damaged or\n"
    "                          encrypted one too)\n"
    "  path KEY                print the key's file path\n"
    "  dump FILE               explain a key file: flag byte, layers, records, value\n"
    "options:\n"
    "  --data-dir DIR          the app's files directory (the store uses DIR/serialize_data)\n"
    "  --key TEXT              cipher key text (files are encrypted on write when given)\n"
    "  --iv TEXT               cipher IV text (default: derived from the key)\n"
    "  --gzip                  compress on write\n"
    "  --version               the version of the tool\n"
    "  --help                  this text\n";

// Marks a mistake in the command line itself. It derives from std::runtime_error, so main has to
// catch it before std::exception for it to end in exit code 2 rather than 1.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The whole text has to be the number. "12x" stops at the x, so ptr falls short of the end and it
// is refused; "3000000000" as int32 is refused through ec because it is out of range. Leading
// spaces and a leading plus sign are refused too.
template <class N>
N parseNumber(const std::string& text, const std::string& type) {
  N n{};
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || ptr != text.data() + text.size() || text.empty())
    throw UsageError("not a valid " + type + ": " + text);
  return n;
}

// The type word picks the C++ type the Value is built from, so "5" as int32 and "5" as int64 give
// different kinds of value.
Value parseValue(const std::string& type, const std::string& text) {
  if (type == "int32") return Value(parseNumber<int32_t>(text, type));
  if (type == "int64") return Value(parseNumber<int64_t>(text, type));
  if (type == "float") return Value(parseNumber<float>(text, type));
  if (type == "double") return Value(parseNumber<double>(text, type));
  if (type == "string") return Value(text);
  if (type == "bool") {
    if (text == "true") return Value(true);
    if (text == "false") return Value(false);
    throw UsageError("not a valid bool (true or false): " + text);
  }
  throw UsageError("unknown type " + type + " (int32 int64 bool float double string)");
}

// Two lower-case digits a byte with spaces between, so {0x00, 0x1f} gives "00 1f". The dots appear
// only when bytes beyond max were left out.
std::string hexBytes(const std::vector<uint8_t>& b, size_t max) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < b.size() && i < max; ++i) {
    if (i) s += ' ';
    s += kHex[b[i] >> 4];
    s += kHex[b[i] & 15];
  }
  if (b.size() > max) s += " ...";
  return s;
}

// A stored text may hold anything; a terminal is shown none of its control characters.
std::string escapeControls(const std::string& text) {
  std::string out;
  // Read as unsigned, so bytes from 0x80 up don't turn negative and fall under the 0x20 test;
  // UTF-8 letters pass through unchanged.
  for (unsigned char c : text) {
    // Doubled, so that a stored backslash followed by an n can be told from a real newline, which
    // prints as a single backslash and n.
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Prints each layer before opening it, so when one fails the output already shows how far the file
// could be read.
int dump(const std::string& file, const DataSerializer::DataSerializerConfig& cfg) {
  std::vector<uint8_t> bytes;
  try {
    bytes = hh::files::readFile(file, DataSerializer::kMaxFileBytes);
  } catch (const hh::files::FileError& e) {
    throw handhold::StoreError(e.what());
  }
  if (bytes.empty()) throw handhold::FormatError("empty key file: no flag byte");
  const uint8_t flag = bytes[0];
  // A file name may hold anything a terminal would act on.
  std::printf("file: %s (%zu bytes)\n", escapeControls(file).c_str(), bytes.size());
  std::string layers = (flag & 3) == 0   ? "plain"
                       : (flag & 3) == 1 ? "encrypted"
                       : (flag & 3) == 2 ? "compressed"
                                         : "compressed, then encrypted";
  // Only the low two bits choose layers: a flag of 7 reads as 3, "compressed, then encrypted",
  // with this note added.
  if (flag & ~3) layers += ", other bits ignored";
  std::printf("flag: %u (%s)\n", flag, layers.c_str());
  std::vector<uint8_t> payload(bytes.begin() + 1, bytes.end());
  // Encryption is the outer layer, so it comes off before gzip; with flag 3 the gzip data only
  // appears once decrypted.
  if (flag & 1) {
    if (!cfg.CryptKey) throw handhold::CryptoError("the file is encrypted: give --key (and --iv)");
    std::printf("layer: AES-256-CBC, %zu bytes\n", payload.size());
    payload = handhold::CryptoUtil::Decrypt(payload, *cfg.CryptKey, cfg.CryptIv);
  }
  if (flag & 2) {
    std::printf("layer: gzip, %zu bytes\n", payload.size());
    payload = handhold::GZipUtilPlugin::Uncompress(payload);
  }
  std::printf("layer: MS-NRBF, %zu bytes: %s\n", payload.size(), hexBytes(payload, 64).c_str());
  // Declared outside the try so that the handler can still list the records gathered before
  // decoding failed.
  std::vector<handhold::nrbf::Record> records;
  Value v;
  try {
    v = handhold::nrbf::decode(payload, &records);
  } catch (...) {
    for (const auto& r : records)
      std::printf("  @%zu %s\n", r.offset, escapeControls(r.text).c_str());
    // Rethrows the same exception with its type intact, so main reports the real cause after the
    // partial listing.
    throw;
  }
  for (const auto& r : records)
    std::printf("  @%zu %s\n", r.offset, escapeControls(r.text).c_str());
  std::printf("value: %s %s\n", v.typeName().c_str(), escapeControls(v.toString()).c_str());
  return 0;
}

// A value that does not decode is reported with its file, for the user to look at or remove.
Value readKey(const std::string& key) {
  try {
    return DataSerializer::GetData<Value>(key);
  } catch (const handhold::StoreError& e) {
    const std::string path = DataSerializer::GetFilePath(key);
    const std::string what = e.what();
    // The path is put in front only when the message doesn't already contain it, so it isn't named
    // twice.
    throw handhold::StoreError(what.find(path) == std::string::npos ? path + ": " + what : what);
  }
}

// Options may stand before, between or after the positional words, and a repeated one takes its
// last value. Help and version return at once, leaving later arguments unchecked.
int run(const std::vector<std::string>& args) {
  std::vector<std::string> pos;
  std::optional<std::string> dataDir, key, iv;
  bool gzip = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i past the value so the loop doesn't read it again. The next word is taken whatever it
    // looks like: "--key --gzip" makes "--gzip" the key.
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      return args[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--version") {
      std::printf("handhold-save %s\n", HANDHOLD_VERSION);
      return 0;
    } else if (a == "--data-dir") {
      // An unset variable in a script must not reach the player's own saves.
      dataDir = value();
      if (dataDir->empty()) throw UsageError("--data-dir needs a value, got an empty text");
    } else if (a == "--key") {
      key = value();
    } else if (a == "--iv") {
      iv = value();
    } else if (a == "--gzip") {
      gzip = true;
    } else if (a.size() > 1 && a[0] == '-' && a.rfind("--", 0) == 0 && a != "--") {
      throw UsageError("unknown option " + a);
    } else {
      // Words with a single dash land here as well, which lets "set KEY int32 -5" store a negative
      // number.
      pos.push_back(a);
    }
  }
  if (pos.empty()) throw UsageError("no command (try --help)");
  const std::string& cmd = pos[0];
  // n leaves out the command word itself: set wants 3, so pos must hold 4.
  auto want = [&](size_t n) {
    if (pos.size() != n + 1) throw UsageError(cmd + " takes " + std::to_string(n) + " argument(s)");
  };
  if (iv && !key) throw UsageError("--iv needs --key");

  DataSerializer::DataSerializerConfig cfg;
  cfg.CryptKey = key;
  cfg.CryptIv = iv;
  cfg.EnableCompression = gzip;

  // Handled before any store setup because it works on the file path as given; cfg serves this
  // command alone.
  if (cmd == "dump") {
    want(1);
    return dump(pos[1], cfg);
  }
  if (cmd != "get" && cmd != "set" && cmd != "rm" && cmd != "path")
    throw UsageError("unknown command " + cmd);
  // The game's own files folder when no other is given.
  hh::app::setName(handhold::kAppName);
  // Has to precede the first DataSerializer call below, so that key paths are worked out under the
  // chosen directory.
  if (dataDir) hh::files::setFilesDirectoryOverride(*dataDir);
  if (cmd == "path") {
    want(1);
    std::printf("%s\n", escapeControls(DataSerializer::GetFilePath(pos[1])).c_str());
    return 0;
  }
  if (key) DataSerializer::EnableEncryption(key, iv);
  DataSerializer::EnableCompression(gzip);
  if (cmd == "get") {
    want(1);
    // A file removed between the look and the read is as absent as one never there.
    Value v = DataSerializer::ExistsData(pos[1]) ? readKey(pos[1]) : Value();
    if (v.isNone()) throw handhold::StoreError("no value stored for " + pos[1]);
    std::printf("%s %s\n", v.typeName().c_str(), escapeControls(v.toString()).c_str());
  } else if (cmd == "set") {
    want(3);
    // The value is parsed before SetData is entered, so a bad type or number throws with nothing
    // stored.
    DataSerializer::SetData(pos[1], parseValue(pos[2], pos[3]), true);
  } else {
    want(1);
    // The file goes without being decoded, so a key that no longer reads can still be removed.
    const std::string path = DataSerializer::GetFilePath(pos[1]);
    const std::string aside = DataSerializer::RemoveFile(path);
    // A non-empty result is where the thing at that path was moved. It is only a notice, and the
    // command still exits with 0.
    if (!aside.empty())
      std::fprintf(stderr, "handhold-save: %s was not a file; moved aside to %s\n",
                   escapeControls(path).c_str(), escapeControls(aside).c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  hh::log::setEcho(false);  // errors are reported once, below
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& e) {
    // A message may quote a key, a path or a value given on the command line.
    std::fprintf(stderr, "handhold-save: %s\n", escapeControls(e.what()).c_str());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "handhold-save: %s\n", escapeControls(e.what()).c_str());
    return 1;
  }
}
