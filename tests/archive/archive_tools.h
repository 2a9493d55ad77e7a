// Archives made by the real tools in a scratch folder, the tools' own listings of them, and
// a small ZOO writer (no zoo archiver is at hand; lsar reads what it writes).
#pragma once

#include "archive_headers/archive_entry.h"

#include <cstdint>
#include <string>
#include <vector>

// One member as an archiver lists it.
struct ListedMember {
    std::string name; // as the tool shows it, path included
    int64_t packed;
    int64_t normal;
    int year;
    int month;
    int day;
};

// The sample files, all dated 1993-01-01 10:00, in `folder`: readme.txt (text that packs
// well), data.bin (random bytes that do not), empty.dat (empty) and noext.
void make_sample_files(const std::string& folder);
const std::vector<std::string>& sample_names();

std::vector<ListedMember> unzip_listing(const std::string& archive);
std::vector<ListedMember> arj_listing(const std::string& archive);
std::vector<ListedMember> arc_listing(const std::string& archive);
std::vector<ListedMember> lha_listing(const std::string& archive);
std::vector<ListedMember> lsar_listing(const std::string& archive);

// The rows match the listing one by one: name in the 8+3 columns, both sizes, the ratio
// and the date.
void expect_rows_match(const std::vector<ArchiveEntry>& rows,
                       const std::vector<ListedMember>& listed);
// "readme  .txt" for "dir/README.TXT".
std::string column_name(const std::string& name);

struct ZooMember {
    std::string name;
    std::string packed_bytes; // stored as they are
    uint32_t normal_size;
    uint16_t date;
};
std::string make_zoo(const std::vector<ZooMember>& members);

// One LZH member under a level 2 or 3 header, which no archiver here writes at level 3:
// the name in an extended header of type 01h after a folder "dir" in one of type 02h, then
// `packed` bytes of stored data, dated 1993-01-01. `whole_size` replaces the header's own
// size field when it is not 0.
std::string lzh_later_level_member(int level, const std::string& name, uint32_t packed,
                                   uint32_t whole_size = 0);

void write_file(const std::string& path, const std::string& bytes);
