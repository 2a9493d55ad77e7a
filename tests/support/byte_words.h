// Little-endian words read from file contents held in a string.
#pragma once

#include "platform/base/little_endian.h"

#include <cstddef>
#include <cstdint>
#include <string>

inline uint16_t word_at(const std::string& bytes, size_t at) {
    return load_16(reinterpret_cast<const uint8_t*>(bytes.data() + at));
}
