#include "register/descriptions.h"

#include "platform/base/ascii_text.h"

namespace {

constexpr char CTRL_D = 0x04; // other programs' data follows on the line
constexpr char CTRL_Z = 0x1A; // the end of a DOS text file
constexpr char QUOTE = '"';

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The text up to a DOS end-of-file mark.
std::string_view before_end_mark(std::string_view bytes) {
    size_t end = bytes.find(CTRL_Z);
    return end == std::string_view::npos ? bytes : bytes.substr(0, end);
}

// Calls `take` with every line, its line end taken off.
template <typename Take>
void for_each_line(std::string_view bytes, Take take) {
    bytes = before_end_mark(bytes);
    while (!bytes.empty()) {
        size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        take(line);
    }
}

// Tabs and other control characters would show as symbols in a comment.
std::string blanked_controls(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = ' ';
        }
    }
    return out;
}

} // namespace

std::vector<FileDescription> parse_descriptions(std::string_view bytes) {
    std::vector<FileDescription> descriptions;
    for_each_line(bytes, [&](std::string_view line) {
        line = line.substr(0, line.find(CTRL_D));
        while (!line.empty() && is_blank(line.front())) {
            line.remove_prefix(1);
        }
        std::string_view name;
        if (!line.empty() && line.front() == QUOTE) {
            size_t close = line.find(QUOTE, 1);
            if (close == std::string_view::npos) {
                return; // a name without its end is no line of this file
            }
            name = line.substr(1, close - 1);
            line.remove_prefix(close + 1);
        } else {
            size_t blank = line.find_first_of(" \t");
            name = line.substr(0, blank);
            line.remove_prefix(blank == std::string_view::npos ? line.size() : blank);
        }
        std::string text = blanked_controls(trim(line));
        std::string_view kept = trim(text);
        if (!name.empty() && !kept.empty()) {
            descriptions.push_back({std::string(name), std::string(kept)});
        }
    });
    return descriptions;
}

const FileDescription* description_of(const std::vector<FileDescription>& descriptions,
                                      std::string_view name) {
    const FileDescription* found = nullptr;
    std::string wanted = to_upper_ascii(std::string(name));
    for (const FileDescription& description : descriptions) {
        if (to_upper_ascii(description.name) == wanted) {
            found = &description;
        }
    }
    return found;
}

std::string first_description_line(std::string_view bytes) {
    std::string first;
    for_each_line(bytes, [&](std::string_view line) {
        if (first.empty()) {
            std::string text = blanked_controls(line);
            first = trim(text);
        }
    });
    return first;
}

std::string cut_at_word(std::string_view text, size_t limit) {
    if (text.size() <= limit) {
        return std::string(text);
    }
    // A blank at the limit itself means the first `limit` characters end with a word.
    size_t reach = limit > WORD_CUT_REACH ? limit - WORD_CUT_REACH : 0;
    for (size_t at = limit; at > reach; --at) {
        if (is_blank(text[at]) && !is_blank(text[at - 1])) {
            return std::string(trim(text.substr(0, at)));
        }
    }
    return std::string(text.substr(0, limit));
}
