/*
 * Decodes a WAV image by walking its chunks, remembering the format and a view of the sample
 * bytes, and checking both only after the walk. The two chunks may therefore come in either order,
 * and unknown ones are skipped. loadWav reads the file and passes its bytes on; the name field is
 * left for the caller to fill.
 */
#include "engine/audio/sound.h"

#include <cstring>
#include <optional>

#include "engine/platform/files.h"

namespace hh::audio {
namespace {

uint32_t le32(const uint8_t* p) {
  // The top byte is widened first, since shifting a promoted int by 24 could reach its sign bit.
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

struct Format {
  uint16_t tag = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
};

}  // namespace

Sound decodeWav(std::span<const uint8_t> bytes, const std::string& label) {
  auto fail = [&](const std::string& what) { return SoundError(label + ": " + what); };
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    throw fail("not a RIFF WAVE file");

  std::optional<Format> format;
  std::span<const uint8_t> data;
  bool haveData = false;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const uint8_t* head = bytes.data() + at;
    uint32_t size = le32(head + 4);
    // The loop condition guarantees at + 8 fits, so this subtraction cannot wrap, whatever size
    // the file claims.
    if (size > bytes.size() - at - 8)
      throw fail("chunk '" + std::string(reinterpret_cast<const char*>(head), 4) +
                 "' runs past the end");
    const uint8_t* body = head + 8;
    if (std::memcmp(head, "fmt ", 4) == 0) {
      if (size < 16) throw fail("fmt chunk too short");
      // Format lists bits before rate, so the offsets run 0, 2, 14, 4.
      format = Format{le16(body), le16(body + 2), le16(body + 14), le32(body + 4)};
    } else if (std::memcmp(head, "data", 4) == 0) {
      data = {body, size};
      haveData = true;
    }
    // A 5-byte chunk advances by 8 + 5 + 1 = 14. A missing final pad byte merely ends the loop.
    at += 8 + size + (size & 1);  // chunks are padded to an even size
  }
  if (!format) throw fail("no fmt chunk");
  if (!haveData) throw fail("no data chunk");
  if (format->tag != 1 || format->bits != 16 || format->channels != 1)
    throw fail("expected 16-bit mono PCM, got format " + std::to_string(format->tag) + ", " +
               std::to_string(format->bits) + "-bit, " + std::to_string(format->channels) +
               " channels");
  if (format->rate < 1000 || format->rate > 192000)
    throw fail("sample rate " + std::to_string(format->rate) + " out of range");

  Sound s;
  s.sampleRate = static_cast<int>(format->rate);
  // An odd last byte is dropped: 5 bytes give 2 samples.
  s.samples.resize(data.size() / 2);
  for (size_t i = 0; i < s.samples.size(); ++i)
    s.samples[i] = static_cast<int16_t>(le16(data.data() + 2 * i));
  return s;
}

Sound loadWav(const std::string& path) {
  // Effects are a second or two; a bigger file, a FIFO or a device is not read.
  constexpr size_t kMaxBytes = size_t{16} << 20;
  std::vector<uint8_t> bytes;
  try {
    bytes = files::readFile(path, kMaxBytes);
  } catch (const files::FileError& e) {
    // Rethrown as SoundError so that callers such as audio::find need to catch only one type.
    throw SoundError(e.what());
  }
  return decodeWav(bytes, path);
}

}  // namespace hh::audio
