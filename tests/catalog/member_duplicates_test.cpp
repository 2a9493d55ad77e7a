// Members of indexed archives found again as plain files on other disks, from a catalogue of
// file records and an index stored by the index's own writer: with the full keys, and with
// keys cut to a bit or none, so that every file and member meets every other on one key and
// only the exact grouping after it keeps the groups apart.
#include "catalog/archive_index.h"
#include "catalog/member_duplicates.h"
#include "support/headless_session.h"
#include "support/record_builders.h"

#include <string>
#include <vector>

namespace {

using MemberDuplicates = HeadlessSession;

constexpr uint16_t DAY_ONE = 0x1A21;
constexpr uint16_t DAY_TWO = 0x1C45;

struct Archive {
    uint32_t record; // the number of its file record
    std::vector<IndexedMember> members;
};

std::string place(const MemberDuplicate& one) {
    return one.disk_id + ":" + one.archive_path;
}

// A group as "NAME SIZE: FILE-PLACES | MEMBER-PLACES".
std::vector<std::string> pictures(const std::vector<MemberDuplicateGroup>& groups) {
    std::vector<std::string> texts;
    for (const MemberDuplicateGroup& group : groups) {
        const MemberDuplicate& first = group.files.front();
        std::string text = first.name + " " + std::to_string(first.size) + ":";
        for (const MemberDuplicate& file : group.files) {
            text += " " + place(file);
        }
        text += " |";
        for (const MemberDuplicate& member : group.members) {
            text += " " + place(member);
        }
        texts.push_back(text);
    }
    return texts;
}

TEST_F(MemberDuplicates, GroupsStayApartWhateverTheirKeysShare) {
    const std::vector<FileFields> files{
        {.name = "S.ZIP", .disk_id = "A1", .size = 9000, .date = DAY_ONE, .dir_path = "\\GAMES\\"},
        {.name = "README.TXT", .disk_id = "A1", .size = 100, .date = DAY_ONE},
        {.name = "A2.ARJ", .disk_id = "A2", .size = 800, .date = DAY_ONE},
        {.name = "DOOM.WAD",
         .disk_id = "A2",
         .size = 5000,
         .date = DAY_TWO,
         .dir_path = "\\DOOM\\"},
        {.name = "README.TXT", .disk_id = "A2", .size = 100, .date = DAY_ONE},
        {.name = "SETUP.EXE", .disk_id = "A2", .size = 300, .date = DAY_TWO},
        // The member of this name lies on this disk, its one copy elsewhere is deleted: no
        // group.
        {.name = "NOTES.TXT", .disk_id = "A2", .size = 7, .date = DAY_ONE},
        {.name = "NOTES.TXT", .disk_id = "A3", .size = 7, .date = DAY_ONE, .deleted = 1},
        // Another size, another date: not the same as a member.
        {.name = "SETUP.EXE", .disk_id = "A3", .size = 301, .date = DAY_TWO},
        {.name = "DOOM.WAD", .disk_id = "A3", .size = 5000, .date = DAY_ONE},
        {.name = "README.TXT", .disk_id = "a3", .size = 100, .date = DAY_ONE, .dir_path = "\\Y\\"},
    };
    const std::vector<Archive> archives{
        {0,
         {{"docs/readme.txt", 100, 60, "deflate", DAY_ONE, 0},
          {"DOOM.WAD", 5000, 2000, "deflate", DAY_TWO, 0},
          {"SETUP.EXE", 300, 200, "deflate", DAY_TWO, 0}}},
        {2, {{"SETUP.EXE", 300, 200, "lh5", DAY_TWO, 0}, {"notes.txt", 7, 7, "lh0", DAY_ONE, 0}}},
    };
    std::string bytes;
    for (const FileFields& fields : files) {
        bytes += file_bytes(fields);
    }
    write_home_file("QM_FILES.DAT", bytes);
    for (const Archive& archive : archives) {
        const auto* raw =
            reinterpret_cast<const uint8_t*>(bytes.data()) + archive.record * FILE_RECORD_SIZE;
        store_archive_index(
            files[archive.record].disk_id,
            {archive_side_entry(archive.record, raw, {ArchiveNote::READ, archive.members})});
    }

    const std::vector<std::string> expected{
        "DOOM.WAD 5000: A2:\\DOOM\\ | A1:\\GAMES\\S.ZIP",
        "README.TXT 100: A1:\\ A2:\\ A3:\\Y\\ | A1:\\GAMES\\S.ZIP",
        "SETUP.EXE 300: A2:\\ | A1:\\GAMES\\S.ZIP A2:\\A2.ARJ",
    };
    for (int key_bits : {MEMBER_KEY_BITS, 1, 0}) {
        EXPECT_EQ(pictures(find_member_duplicates(key_bits)), expected) << key_bits << " bits";
    }
}

} // namespace
