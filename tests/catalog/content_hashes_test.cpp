#include "catalog/catalogue_lock.h"
#include "catalog/content_hashes.h"
#include "catalog/data_paths.h"
#include "platform/disk/dos/dos_files.h"
#include "support/headless_session.h"
#include "support/record_builders.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using ContentHashes = HeadlessSession;

ContentHash hash_of(const char* disk_id, const char* dir_path, const char* name, uint32_t size,
                    uint16_t date, uint64_t value) {
    return {disk_id, dir_path, name, size, date, value};
}

// The first and third entries differ only in the disk ID, so a forget or prune that matched on
// name, size and date alone would hit the wrong disk. Tests refer to these entries by index, so
// their order and values must stay as they are.
const std::vector<ContentHash> SAMPLE = {
    hash_of("T001", "\\", "GAME.EXE", 1000, 0x2A21, 0x1122334455667788),
    hash_of("T001", "\\DOCS\\", "READ.ME", 20, 0x2A22, 2),
    hash_of("T002", "\\", "GAME.EXE", 1000, 0x2A21, 0x1122334455667788),
};

TEST_F(ContentHashes, RecordsAreLaidOutFieldByFieldLittleEndian) {
    uint8_t raw[HASH_RECORD_SIZE];
    encode_hash_record(SAMPLE[0], raw);
    EXPECT_EQ(raw[0], 0);
    EXPECT_EQ(raw[1], 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(raw + HASH_DISK_ID), "T001");
    EXPECT_STREQ(reinterpret_cast<const char*>(raw + HASH_DIR_PATH), "\\");
    EXPECT_STREQ(reinterpret_cast<const char*>(raw + HASH_NAME), "GAME.EXE");
    // 1000 is 0x03E8, so the low byte 0xE8 comes first and 0x03 follows it.
    EXPECT_EQ(raw[HASH_SIZE], 1000 & 0xFF);
    EXPECT_EQ(raw[HASH_SIZE + 1], 1000 >> 8);
    EXPECT_EQ(raw[HASH_DATE], 0x21);
    EXPECT_EQ(raw[HASH_VALUE], 0x88);
    EXPECT_EQ(raw[HASH_VALUE + 7], 0x11);
    // The hash value is the last field: its eight bytes end exactly where the record ends, with no
    // padding after them.
    EXPECT_EQ(HASH_VALUE + 8, static_cast<int>(HASH_RECORD_SIZE));
    ContentHash back;
    ASSERT_TRUE(decode_hash_record(raw, back));
    EXPECT_EQ(back, SAMPLE[0]);
    raw[0] = 2; // any nonzero deleted word
    EXPECT_FALSE(decode_hash_record(raw, back));
}

TEST_F(ContentHashes, WithoutTheFileNothingIsThereAndForgettingMakesNoFile) {
    EXPECT_TRUE(load_content_hashes().empty());
    // Each of these calls has nothing to change here, and none may create the file as a side
    // effect of opening it.
    forget_disk_hashes("T001");
    forget_file_hash("T001", "\\", "GAME.EXE");
    prune_content_hashes();
    EXPECT_FALSE(std::filesystem::exists(home + HASHES_FILE_NAME));
    EXPECT_EQ(dos_open_file_count(), 0);
}

TEST_F(ContentHashes, StoredHashesComeBackAndForgettingDropsExactlyTheNamedOnes) {
    store_content_hashes(SAMPLE);
    EXPECT_EQ(load_content_hashes(), SAMPLE);
    EXPECT_EQ(std::filesystem::file_size(home + HASHES_FILE_NAME), 3 * HASH_RECORD_SIZE);

    // The second entry is on T001 too, so this shows that directory and name narrow the match:
    // SAMPLE[0] on the same disk stays.
    forget_file_hash("t001", "\\DOCS\\", "READ.ME");
    EXPECT_EQ(load_content_hashes(), (std::vector<ContentHash>{SAMPLE[0], SAMPLE[2]}));
    forget_disk_hashes("t002"); // disk IDs without regard to case
    EXPECT_EQ(load_content_hashes(), (std::vector<ContentHash>{SAMPLE[0]}));
    // Deleting only marks: the file keeps its length until it is pruned.
    EXPECT_EQ(std::filesystem::file_size(home + HASHES_FILE_NAME), 3 * HASH_RECORD_SIZE);
    // SAMPLE[0] is the one live record and lies first, so the new one loads after it whether it
    // takes a marked slot or goes at the end.
    store_content_hashes({SAMPLE[1]});
    EXPECT_EQ(load_content_hashes(), (std::vector<ContentHash>{SAMPLE[0], SAMPLE[1]}));
    EXPECT_EQ(dos_open_file_count(), 0);
}

TEST_F(ContentHashes, ARecordCutShortByAKillIsIgnoredAndCutAwayByTheNextStore) {
    store_content_hashes({SAMPLE[0]});
    std::string bytes = read_home_file(HASHES_FILE_NAME);
    uint8_t raw[HASH_RECORD_SIZE];
    encode_hash_record(SAMPLE[1], raw);
    // The file now holds one whole record and the first 40 bytes of a second, as if writing had
    // stopped midway.
    write_home_file(HASHES_FILE_NAME, bytes + std::string(reinterpret_cast<char*>(raw), 40));
    EXPECT_EQ(load_content_hashes(), (std::vector<ContentHash>{SAMPLE[0]}));
    // The new record has to start on a record boundary. Written straight after the 40 stray bytes
    // it would be out of step and unreadable, and the length below would not be exactly two
    // records.
    store_content_hashes({SAMPLE[2]});
    EXPECT_EQ(load_content_hashes(), (std::vector<ContentHash>{SAMPLE[0], SAMPLE[2]}));
    EXPECT_EQ(std::filesystem::file_size(home + HASHES_FILE_NAME), 2 * HASH_RECORD_SIZE);
}

TEST_F(ContentHashes, PruneKeepsOnlyHashesThatStillFitAFileRecordInUse) {
    write_home_file(
        "QM_FILES.DAT",
        file_bytes({.name = "GAME.EXE", .disk_id = "t001", .size = 1000, .date = 0x2A21}) +
            file_bytes({.name = "READ.ME",
                        .disk_id = "T001",
                        .size = 21,
                        .date = 0x2A22,
                        .dir_path = "\\DOCS\\"}) +
            file_bytes({.name = "GAME.EXE",
                        .disk_id = "T002",
                        .size = 1000,
                        .date = 0x2A21,
                        .deleted = 1}) +
            file_bytes({.name = "NEW.TXT", .disk_id = "T003", .size = 5}));
    std::vector<ContentHash> hashes = SAMPLE;
    hashes.push_back(hash_of("T003", "\\", "NEW.TXT", 5, 0, 9));
    store_content_hashes(hashes);
    forget_disk_hashes("T003");
    std::filesystem::permissions(home + HASHES_FILE_NAME, std::filesystem::perms(0640));

    prune_content_hashes();
    // GAME.EXE of T001 fits (its record's ID in lower case all the same); READ.ME changed
    // size, T002's file is deleted, and T003's hash was forgotten.
    EXPECT_EQ(load_content_hashes(), (std::vector<ContentHash>{SAMPLE[0]}));
    EXPECT_EQ(std::filesystem::file_size(home + HASHES_FILE_NAME), HASH_RECORD_SIZE);
    EXPECT_EQ(std::filesystem::status(home + HASHES_FILE_NAME).permissions(),
              std::filesystem::perms(0640));
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(home)) {
        entries += entry.path().filename() != "QM_DISKS.DAT" &&
                   entry.path().filename() != "QM_FILES.DAT" &&
                   entry.path().filename() != "QM_PROGS.DAT" &&
                   entry.path().filename() != HASHES_FILE_NAME &&
                   entry.path().filename() != LOCK_FILE_NAME;
    }
    EXPECT_EQ(entries, 0u) << "no work file is left";
    EXPECT_EQ(dos_open_file_count(), 0);
}

// A side file that the prune would write again byte for byte is left as it is, not even
// replaced; a stray byte or a cut record still has it written again, cleanly.
TEST_F(ContentHashes, PruneLeavesAFileWithNothingToDropUntouched) {
    write_home_file(
        "QM_FILES.DAT",
        file_bytes({.name = "GAME.EXE", .disk_id = "T001", .size = 1000, .date = 0x2A21}) +
            file_bytes({.name = "GAME.EXE", .disk_id = "T002", .size = 1000, .date = 0x2A21}));
    uint8_t raw[HASH_RECORD_SIZE];
    std::string clean;
    for (const ContentHash& hash : {SAMPLE[0], SAMPLE[2]}) {
        encode_hash_record(hash, raw);
        clean.append(reinterpret_cast<const char*>(raw), HASH_RECORD_SIZE);
    }
    std::string stray = clean;
    stray[HASH_NAME + FILE_NAME_SIZE - 2] = 'X'; // after the name's NUL
    struct Case {
        const char* what;
        std::string bytes;
        bool rewritten;
    };
    const Case cases[] = {
        {"every hash fits", clean, false},
        {"a byte after a text's end", stray, true},
        {"a record cut short", clean + clean.substr(0, 40), true},
    };
    for (const Case& c : cases) {
        write_home_file(HASHES_FILE_NAME, c.bytes);
        struct stat old_stat {};
        ASSERT_EQ(stat((home + HASHES_FILE_NAME).c_str(), &old_stat), 0);
        prune_content_hashes();
        struct stat new_stat {};
        ASSERT_EQ(stat((home + HASHES_FILE_NAME).c_str(), &new_stat), 0);
        EXPECT_EQ(read_home_file(HASHES_FILE_NAME), clean) << c.what;
        EXPECT_EQ(new_stat.st_ino != old_stat.st_ino, c.rewritten) << c.what;
    }
    EXPECT_EQ(dos_open_file_count(), 0);
}

TEST_F(ContentHashes, AHashFitsItsRecordOnlyWhileSizeAndDateAreTheSame) {
    // Zeroing the record leaves its deleted word at 0, which makes it a record in use until the
    // last step sets it.
    FileRecord record{};
    copy_text_field(record.name, "GAME.EXE", FILE_NAME_SIZE);
    copy_text_field(record.disk_id, "t001", DISK_ID_SIZE);
    copy_text_field(record.dir_path, "\\", DIR_PATH_SIZE);
    record.size = 1000;
    record.date = 0x2A21;
    EXPECT_TRUE(hash_fits_record(SAMPLE[0], record));
    record.date = 0x2A22;
    EXPECT_FALSE(hash_fits_record(SAMPLE[0], record));
    // The matching date goes back first, so that the deleted mark alone is the reason for the
    // refusal.
    record.date = 0x2A21;
    record.deleted = 1;
    EXPECT_FALSE(hash_fits_record(SAMPLE[0], record));
}

} // namespace
