#include "catalog/content_hashes.h"
#include "catalog/data_paths.h"
#include "catalog/record_file.h"
#include "catalog/records.h"
#include "catalog/store.h"
#include "frame/error_handlers.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/disk_error.h"
#include "platform/terminal/keyboard.h"
#include "settings/drives.h"
#include "support/headless_session.h"
#include "support/record_builders.h"
#include "tui/quit_request.h"
#include "tui/window.h"

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Decodes each whole record, deleted ones included, so that slots can be checked by their
// position. A tail shorter than one record is left out.
std::vector<FileRecord> read_files(const std::string& bytes) {
    std::vector<FileRecord> records;
    for (size_t at = 0; at + FILE_RECORD_SIZE <= bytes.size(); at += FILE_RECORD_SIZE) {
        FileRecord record{};
        decode_file_record(reinterpret_cast<const uint8_t*>(bytes.data() + at), record);
        records.push_back(record);
    }
    return records;
}

using Store = HeadlessSession;

TEST_F(Store, RegisteredDisksAreFoundWithoutCaseAndDeletedOnesAreNot) {
    EXPECT_FALSE(is_disk_registered("AB12"));
    // The deleted word is 2 here and 7 in a later test: a value other than 0 marks a record as
    // deleted, not just 1.
    write_home_file("QM_DISKS.DAT", disk_bytes({.id = "OLD", .comment = "comment", .deleted = 2}) +
                                        disk_bytes({.id = "AB12", .comment = "comment"}));
    EXPECT_TRUE(is_disk_registered("ab12"));
    EXPECT_FALSE(is_disk_registered("OLD"));
    EXPECT_EQ(dos_open_file_count(), 0);
}

TEST_F(Store, FreeSlotsAreReusedInFileOrderThenTheFileGrows) {
    write_home_file("QM_FILES.DAT",
                    file_bytes({.name = "KEEP1", .disk_id = "A"}) +
                        file_bytes({.name = "GONE1", .disk_id = "A", .deleted = 1}) +
                        file_bytes({.name = "KEEP2", .disk_id = "A"}) +
                        file_bytes({.name = "GONE2", .disk_id = "A", .deleted = 7}));
    {
        RecordFile file;
        record_file_open(file, data_paths.files.c_str(), OPEN_READ_WRITE, FILE_RECORD_SIZE);
        uint8_t scratch[FILE_RECORD_SIZE];
        for (const char* name : {"NEW1", "NEW2", "NEW3"}) {
            // The search leaves the file positioned for the write that follows, so the two belong
            // together. NEW1 fills the second slot and makes it live, so the next search passes it
            // and stops at the fourth. The third finds no free slot and the write adds a fifth
            // record.
            find_free_slot(file, scratch);
            std::string bytes = file_bytes({.name = name, .disk_id = "B"});
            record_file_write(file, reinterpret_cast<const uint8_t*>(bytes.data()));
        }
        // Closed before the bytes are read back through another path below.
        record_file_close(file);
    }
    std::vector<FileRecord> records = read_files(read_home_file("QM_FILES.DAT"));
    ASSERT_EQ(records.size(), 5u);
    const char* expected[] = {"KEEP1", "NEW1", "KEEP2", "NEW2", "NEW3"};
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_STREQ(records[i].name, expected[i]);
        EXPECT_EQ(records[i].deleted, 0);
    }
}

TEST_F(Store, RemovingADiskMarksOnlyItsRecordsAndKeepsTheLengths) {
    write_home_file("QM_DISKS.DAT", disk_bytes({.id = "X1", .comment = "comment"}) +
                                        disk_bytes({.id = "ab12", .comment = "comment"}));
    write_home_file("QM_FILES.DAT", file_bytes({.name = "ONE", .disk_id = "AB12"}) +
                                        file_bytes({.name = "OTHER", .disk_id = "X1"}) +
                                        file_bytes({.name = "TWO", .disk_id = "ab12"}));
    // The record comes back as it was stored, with the ID in lower case, although it was asked for
    // in upper case.
    DiskRecord removed = remove_disk_record("AB12");
    EXPECT_STREQ(removed.disk_id, "ab12");
    EXPECT_STREQ(removed.comment, "comment");
    // The hashes are stored after the disk record is gone, so it is remove_disk_files that has to
    // drop the one for AB12.
    store_content_hashes({{"AB12", "\\", "ONE", 0, 0, 1}, {"X1", "\\", "OTHER", 0, 0, 2}});
    // A lambda without captures can reach this list only because it is static. A static list also
    // outlives the test run, so it is cleared first in case the test is repeated.
    static std::vector<std::string> shown;
    shown.clear();
    remove_disk_files("AB12", [](const char* name) { shown.emplace_back(name); });
    EXPECT_EQ(load_content_hashes(), (std::vector<ContentHash>{{"X1", "\\", "OTHER", 0, 0, 2}}));
    EXPECT_EQ(shown, (std::vector<std::string>{"ONE", "TWO"}));
    EXPECT_EQ(read_home_file("QM_DISKS.DAT").size(), 2 * DISK_RECORD_SIZE);
    EXPECT_FALSE(is_disk_registered("AB12"));
    EXPECT_TRUE(is_disk_registered("X1"));
    std::vector<FileRecord> files = read_files(read_home_file("QM_FILES.DAT"));
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].deleted, 1);
    EXPECT_EQ(files[1].deleted, 0);
    EXPECT_EQ(files[2].deleted, 1);
}

// A file cut short by a full disk, or by anything else, still reads as its whole records.
TEST_F(Store, APartialRecordAtTheEndReadsAsTheEndOfTheFile) {
    // The ten zero bytes begin with a deleted word of 0, so a reader that took them for a record
    // would see one in use.
    write_home_file("QM_DISKS.DAT",
                    disk_bytes({.id = "X1", .comment = "comment"}) + std::string(10, '\0'));
    bool abandoned = false;
    try {
        EXPECT_TRUE(is_disk_registered("X1"));
        // X1 may be found before the tail is reached; an ID that is not there makes the search
        // read up to the partial record.
        EXPECT_FALSE(is_disk_registered("ZZ"));
    } catch (const DiskOperationAbandoned&) {
        abandoned = true;
    }
    EXPECT_FALSE(abandoned);
    EXPECT_EQ(read_home_file("QM_DISKS.DAT").size(), DISK_RECORD_SIZE + 10) << "only writes cut";
    EXPECT_EQ(dos_open_file_count(), 0);
}

TEST_F(Store, RemovingAnUnknownDiskIsADiskError) {
    write_home_file("QM_DISKS.DAT", disk_bytes({.id = "X1", .comment = "comment"}));
    // The input is queued beforehand because the test gets no turn between the start of the call
    // and its exception.
    headless_push_pause();
    headless_push_key(KEY_ENTER);
    EXPECT_THROW(remove_disk_record("NOPE"), DiskOperationAbandoned);
    EXPECT_EQ(dos_open_file_count(), 0);
    EXPECT_EQ(read_home_file("QM_DISKS.DAT"), disk_bytes({.id = "X1", .comment = "comment"}));
}

// A catalogue past 2 GB (sparse here): records beyond the first 2 GB are read and written
// where they lie and counted.
TEST_F(Store, RecordsPastTwoGigabytesAreReachable) {
    // The largest signed 32-bit offset is 2147483647, and the last record lies beyond it, while
    // the record count itself still fits easily in 32 bits.
    constexpr uint32_t RECORDS = 17'000'000; // 2.26 GB of file records
    std::string path = home + "QM_FILES.DAT";
    // Growing a file with truncate adds zero bytes without writing them, so the file system can
    // keep it sparse. The product is worked out in 64 bits.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(uint64_t{RECORDS} * FILE_RECORD_SIZE)),
              0);
    std::string last = file_bytes({.name = "LAST.TXT", .disk_id = "FAR"});
    try {
        RecordFile file;
        record_file_open(file, data_paths.files.c_str(), OPEN_READ_WRITE, FILE_RECORD_SIZE);
        EXPECT_EQ(record_file_count(file), RECORDS);
        record_file_seek_record(file, RECORDS - 1);
        record_file_write(file, reinterpret_cast<const uint8_t*>(last.data()));
        uint8_t raw[FILE_RECORD_SIZE];
        // The write moved the position past the record, so it has to be sought again before
        // reading.
        record_file_seek_record(file, RECORDS - 1);
        ASSERT_TRUE(record_file_read(file, raw));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(raw), FILE_RECORD_SIZE), last);
        // The last record has just been read, so the next read must report the end of the file and
        // not an error.
        EXPECT_FALSE(record_file_read(file, raw));
        record_file_close(file);
    } catch (const DiskOperationAbandoned&) {
        // Turning the exception into a failure lets the test go on to the truncate that empties
        // the huge file.
        ADD_FAILURE() << "a disk error past 2 GB";
    }
    ::truncate(path.c_str(), 0);
}

} // namespace
