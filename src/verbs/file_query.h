// The search filters of `tamsolin files` beyond the Find files rules: a part of a name or
// path, a full glob, size and date bounds, attributes. They test a file record where it
// lies, with its long name, long folder and attributes when the catalogue knows them.
#pragma once

#include "browse/match.h"
#include "catalog/records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The attributes a search may ask for, as the letters of --attributes name them.
constexpr uint8_t ATTRIBUTE_READ_ONLY = 0x01;
constexpr uint8_t ATTRIBUTE_HIDDEN = 0x02;
constexpr uint8_t ATTRIBUTE_SYSTEM = 0x04;
constexpr uint8_t ATTRIBUTE_ARCHIVE = 0x20;

struct FileQuery {
    std::string contains; // folded; looked for when has_contains
    bool has_contains = false;
    // An ASCII text, as most are, is looked for where the names lie, eight bytes at a time.
    bool contains_ascii = false;
    MatchKey contains_key{};
    bool in_path = false; // contains looks in the whole path (folder and name)
    std::string glob;     // folded; matched when has_glob
    bool has_glob = false;
    std::optional<uint64_t> larger;  // bytes: only files of more
    std::optional<uint64_t> smaller; // bytes: only files of fewer
    std::optional<uint32_t> newer;   // YYYYMMDD: only files dated later
    std::optional<uint32_t> older;   // YYYYMMDD: only files dated earlier
    uint8_t attributes = 0;          // every one of these must be set
};

// What is known of one file: the record where it lies, and from beside it the long name and
// the long folder path (empty when none is kept) and the attributes (none when not kept).
struct FileFacts {
    const uint8_t* record;
    std::string_view long_name;
    std::string_view long_folder;
    std::optional<uint8_t> attributes;
};

// Sets the text --contains looks for (UTF-8).
void set_contains_text(FileQuery& query, std::string_view utf8);

// The record's text fields are in the internal code page; the long ones in UTF-8.
bool file_query_passes(const FileQuery& query, const FileFacts& file);
// False when the short name in a record's name field rules out a file without a long name
// before the rest of its record is known: a cheap first look for many such files.
bool file_query_name_may_pass(const FileQuery& query, const uint8_t name[FILE_NAME_SIZE]);
// False when no short name cut from `source` (its base and extension each a run of it, as an
// 8+3 name is cut from a long one) can pass --contains: a text without a "." that `source`
// does not hold is in no such name. A first look cheaper still, without the name made.
bool file_query_source_may_pass(const FileQuery& query, std::string_view source);
// True when the query lets every file through.
bool file_query_is_empty(const FileQuery& query);

// The command-line forms; each gives nullopt for a text that is not one, with the reason
// (one line, no newline) in `why`.
// Bytes: digits, with K or M after them for KB or MB (of 1024).
std::optional<uint64_t> parse_size_text(std::string_view text, std::string& why);
// A day as YYYY-MM-DD, given back as the number YYYYMMDD.
std::optional<uint32_t> parse_date_text(std::string_view text, std::string& why);
// Letters r, h, s and a (either case) as the attribute bits.
std::optional<uint8_t> parse_attribute_letters(std::string_view text, std::string& why);
