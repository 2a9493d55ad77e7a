#include "catalog/data_paths.h"
#include "catalog/record_file.h"
#include "catalog/records.h"
#include "catalog/store.h"
#include "frame/error_handlers.h"
#include "platform/disk_error.h"
#include "platform/dos_files.h"
#include "platform/keyboard.h"
#include "settings/drives.h"
#include "support/headless_session.h"
#include "tui/quit_request.h"
#include "tui/window.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string disk_bytes(const char* id, uint16_t deleted = 0) {
    DiskRecord disk{};
    disk.deleted = deleted;
    copy_text_field(disk.disk_id, id, DISK_ID_SIZE);
    copy_text_field(disk.comment, "comment", DISK_COMMENT_SIZE);
    uint8_t raw[DISK_RECORD_SIZE];
    encode_disk_record(disk, raw);
    return std::string(reinterpret_cast<char*>(raw), DISK_RECORD_SIZE);
}

std::string file_bytes(const char* id, const char* name, uint16_t deleted = 0) {
    FileRecord file{};
    file.deleted = deleted;
    copy_text_field(file.disk_id, id, DISK_ID_SIZE);
    copy_text_field(file.name, name, FILE_NAME_SIZE);
    copy_text_field(file.dir_path, "\\", DIR_PATH_SIZE);
    uint8_t raw[FILE_RECORD_SIZE];
    encode_file_record(file, raw);
    return std::string(reinterpret_cast<char*>(raw), FILE_RECORD_SIZE);
}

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
    write_home_file("QM_DISKS.DAT", disk_bytes("OLD", 2) + disk_bytes("AB12"));
    EXPECT_TRUE(is_disk_registered("ab12"));
    EXPECT_FALSE(is_disk_registered("OLD"));
    EXPECT_EQ(dos_open_file_count(), 0);
}

TEST_F(Store, FreeSlotsAreReusedInFileOrderThenTheFileGrows) {
    write_home_file("QM_FILES.DAT", file_bytes("A", "KEEP1") + file_bytes("A", "GONE1", 1) +
                                        file_bytes("A", "KEEP2") + file_bytes("A", "GONE2", 7));
    {
        RecordFile file;
        record_file_open(file, data_paths.files.c_str(), OPEN_READ_WRITE, FILE_RECORD_SIZE);
        uint8_t scratch[FILE_RECORD_SIZE];
        for (const char* name : {"NEW1", "NEW2", "NEW3"}) {
            find_free_slot(file, scratch);
            std::string bytes = file_bytes("B", name);
            record_file_write(file, reinterpret_cast<const uint8_t*>(bytes.data()));
        }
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
    write_home_file("QM_DISKS.DAT", disk_bytes("X1") + disk_bytes("ab12"));
    write_home_file("QM_FILES.DAT", file_bytes("AB12", "ONE") + file_bytes("X1", "OTHER") +
                                        file_bytes("ab12", "TWO"));
    remove_disk_record("AB12");
    EXPECT_STREQ(disk_record_buffer.disk_id, "ab12");
    EXPECT_STREQ(disk_record_buffer.comment, "comment");
    static std::vector<std::string> shown;
    shown.clear();
    remove_disk_files("AB12", [](const char* name) { shown.emplace_back(name); });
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

TEST_F(Store, APartialRecordIsADiskErrorAndTheFileIsClosed) {
    write_home_file("QM_DISKS.DAT", disk_bytes("X1") + std::string(10, '\0'));
    std::string message;
    headless_push_action([&] { message = row_text(11); });
    headless_push_char(13); // closes the message box
    bool abandoned = false;
    try {
        is_disk_registered("ZZ");
    } catch (const DiskOperationAbandoned&) {
        abandoned = true;
    }
    EXPECT_TRUE(abandoned);
    EXPECT_NE(message.find(" Disk operation error !"), std::string::npos) << message;
    EXPECT_EQ(dos_open_file_count(), 0);
}

TEST_F(Store, RemovingAnUnknownDiskIsADiskError) {
    write_home_file("QM_DISKS.DAT", disk_bytes("X1"));
    headless_push_pause();
    headless_push_char(13);
    EXPECT_THROW(remove_disk_record("NOPE"), DiskOperationAbandoned);
    EXPECT_EQ(dos_open_file_count(), 0);
    EXPECT_EQ(read_home_file("QM_DISKS.DAT"), disk_bytes("X1"));
}

} // namespace
