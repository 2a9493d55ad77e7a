/*
 * Matches long names against descriptions and brings description text into the internal code page,
 * deciding for each string whether its bytes are UTF-8 or code page 437.
 */
#include "register/descriptions.h"

#include "platform/base/ascii_text.h"
#include "platform/terminal/cp437_utf8.h"

namespace {

// One sequence that does not decode makes the whole text count as code page 437; empty text passes
// as UTF-8.
bool is_utf8(std::string_view bytes) {
    size_t at = 0;
    char32_t code_point = 0;
    while (at < bytes.size()) {
        if (!next_utf8_character(bytes, at, code_point)) {
            return false;
        }
    }
    return true;
}

std::string cp437_as_utf8(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        auto byte = static_cast<uint8_t>(c);
        out += byte < 0x80 ? std::string(1, c) : std::string(screen_glyph(byte, 0));
    }
    return out;
}

} // namespace

const FileDescription* description_of_long_name(const std::vector<FileDescription>& descriptions,
                                                std::string_view long_name) {
    const FileDescription* found = nullptr;
    std::string wanted = to_upper_ascii(std::string(long_name));
    for (const FileDescription& description : descriptions) {
        std::string name =
            is_utf8(description.name) ? description.name : cp437_as_utf8(description.name);
        if (to_upper_ascii(name) == wanted) {
            // The loop goes on after a match, so a later line for the same name replaces an
            // earlier one.
            found = &description;
        }
    }
    return found;
}

bool description_to_internal(std::string_view bytes, size_t limit, std::string& out,
                             char32_t& refused) {
    std::string internal;
    if (!utf8_to_internal(is_utf8(bytes) ? std::string(bytes) : cp437_as_utf8(bytes), internal,
                          refused)) {
        return false;
    }
    // Cutting after the conversion makes `limit` count bytes of the internal page, not of UTF-8.
    out = cut_at_word(internal, limit);
    return true;
}
