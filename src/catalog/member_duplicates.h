// Members of indexed archives that stand as plain files on other disks, by the 8+3 name, the
// size and the date: each group the plain files of one such name, size and date (by disk,
// folder and name) and the members (by disk, archive and name), with a file and a member
// on two disks at least. Ordered by name, size and date.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MemberDuplicate {
    std::string disk_id;
    std::string archive_path; // of a member its archive's path, of a file its folder
    std::string name;         // a member's 8+3 name in upper case
    uint32_t size = 0;
    uint16_t date = 0;
};
struct MemberDuplicateGroup {
    std::vector<MemberDuplicate> files;
    std::vector<MemberDuplicate> members;
};

// Every file and member is first known by a 64-bit key of its name, size and date, a few
// bytes each, so that only those whose key a member and a file share are held in full and
// grouped exactly. key_bits: how many bits of that key count; fewer make different files
// meet on one key (a test's way to show that the exact grouping parts them again).
constexpr int MEMBER_KEY_BITS = 64;
std::vector<MemberDuplicateGroup> find_member_duplicates(int key_bits = MEMBER_KEY_BITS);
