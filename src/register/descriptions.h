// The descriptions that diskettes of the BBS and shareware years carry: DESCRIPT.ION in a
// folder, one line per file ("NAME description", a name with blanks in quotes, extra data
// of other programs after a Ctrl-D), and FILE_ID.DIZ in the root, whose first non-empty
// line describes the whole disk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

constexpr const char* DESCRIPTIONS_FILE_NAME = "DESCRIPT.ION";
constexpr const char* DISK_DESCRIPTION_FILE_NAME = "FILE_ID.DIZ";
// A cut looks this far back from the limit for the end of a word.
constexpr size_t WORD_CUT_REACH = 12;

struct FileDescription {
    std::string name; // as the line gives it, without quotes
    std::string text; // the file's bytes, blanks trimmed, controls made blanks
};

std::vector<FileDescription> parse_descriptions(std::string_view bytes);
// The description of a file of that name (compared without regard to ASCII case), the last
// line for it winning as in the programs that write the file; null when there is none.
const FileDescription* description_of(const std::vector<FileDescription>& descriptions,
                                      std::string_view name);
// The same for a long name in UTF-8, the descriptions' names read as description_to_internal
// reads their text.
const FileDescription* description_of_long_name(const std::vector<FileDescription>& descriptions,
                                                std::string_view long_name);
// The first line that holds more than blanks, trimmed; empty when there is none.
std::string first_description_line(std::string_view bytes);
// At most `limit` characters: a longer text is cut after the last whole word that ends
// within WORD_CUT_REACH of the limit, or at the limit when no word ends there.
std::string cut_at_word(std::string_view text, size_t limit);
// A description's bytes in the internal code page, cut to `limit`: UTF-8 as it is, any
// other text read as code page 437, as DOS wrote it. False, with the first character the
// page cannot hold in `refused`, when there is one; nothing is taken then.
bool description_to_internal(std::string_view bytes, size_t limit, std::string& out,
                             char32_t& refused);
