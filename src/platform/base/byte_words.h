// Eight bytes of text looked at in one go, for the passes that run over every record.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

constexpr uint64_t WORD_LOW_BITS = 0x0101010101010101ull;
constexpr uint64_t WORD_HIGH_BITS = 0x8080808080808080ull;
constexpr int WORD_BYTES = 8;

static_assert(std::endian::native == std::endian::little,
              "the word scans take the lowest byte of a word as the first");

inline uint64_t load_word(const char* text) {
    uint64_t word = 0;
    std::memcpy(&word, text, WORD_BYTES);
    return word;
}

// The top bit of each byte that is zero. Bytes above the first zero may be marked falsely;
// the lowest mark is always true.
inline uint64_t zero_bytes(uint64_t word) {
    return (word - WORD_LOW_BITS) & ~word & WORD_HIGH_BITS;
}
