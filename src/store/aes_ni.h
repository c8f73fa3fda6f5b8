// AES-256-CBC with PKCS#7 padding on the processor's AES instructions, for x86-64 processors
// that have them: OpenSSL 3 spends some 200 ns setting up a cipher through its providers,
// several times what a key file's value costs to encrypt. Each call expands its key afresh on
// its own stack; nothing of one call is kept for the next. The bytes are OpenSSL's, to the bit.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#if defined(__x86_64__) && !defined(__EMSCRIPTEN__)
#define HANDHOLD_AES_NI 1

namespace handhold::aes_ni {

// Whether this processor can take the calls below.
bool available();

std::vector<uint8_t> encrypt(std::span<const uint8_t> data, const uint8_t (&key)[32],
                             const uint8_t (&iv)[16]);
// Nothing when the padding is wrong (a wrong key or damaged data). The data is a whole
// number of blocks, at least one.
std::optional<std::vector<uint8_t>> decrypt(std::span<const uint8_t> data, const uint8_t (&key)[32],
                                            const uint8_t (&iv)[16]);

}  // namespace handhold::aes_ni

#endif
