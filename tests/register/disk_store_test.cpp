#include "register/disk_store.h"

#include "catalog/records.h"
#include "catalog/store.h"
#include "register_session.h"
#include "support/fat_tools.h"
#include "support/record_builders.h"

#include <string>

namespace {

using DiskStore = RegisterSession;

// Measuring again after a file left the diskette: the previous comment is offered (or an
// empty one) and the first slot free once the old record goes takes the new one.
TEST_F(DiskStore, ThePreviousCommentIsOfferedAndTheFreedSlotIsReused) {
    make_image(1440);
    put_file("::/FILE.BIN", std::string(5000, 'f'));
    write_home_file("QM_DISKS.DAT", disk_bytes({.id = "X", .comment = "x", .deleted = 1}) +
                                        disk_bytes({.id = "AB", .comment = "kept"}));
    struct Case {
        int keep_comment;
        std::string typed;
        const char* stored;
    };
    const Case cases[] = {
        {1, "\r", "kept"},
        {1, "\x1b", "kept"},
        {1, "new\r", "new"},
        {0, "\r", ""},
    };
    for (const Case& c : cases) {
        char comment[DISK_COMMENT_SIZE] = "";
        if (c.keep_comment) {
            previous_disk_comment("AB", comment);
        }
        DiskRecord record = measure_disk_record("AB", comment);
        look_at_row(12);
        keys(c.typed);
        ask_disk_comment(record);
        replace_disk_record("AB", record);
        std::vector<DiskRecord> disks = disk_records();
        ASSERT_EQ(disks.size(), 2u);
        EXPECT_EQ(disks[0].deleted, 0) << "the first free slot is taken";
        EXPECT_STREQ(disks[0].disk_id, "AB");
        EXPECT_STREQ(disks[0].comment, c.stored) << c.typed;
        EXPECT_EQ(disks[0].capacity_kb, 1440);
        EXPECT_EQ(disks[0].free_bytes, mdir_free_bytes(image));
        EXPECT_EQ(disks[1].deleted, 1);
        EXPECT_TRUE(contains(seen.back(), "Comment for disk AB"));
        EXPECT_EQ(read_home_file("QM_JRNL.DAT"), "") << "the journal goes once the record is in";
        // The next round removes the record just stored.
        write_home_file("QM_DISKS.DAT", disk_bytes({.id = "X", .comment = "x", .deleted = 1}) +
                                            disk_bytes({.id = "AB", .comment = "kept"}));
    }
}

TEST_F(DiskStore, CapacityIsTheBootSectorsTotalSectorCountHalvedUpToTheFieldsLargest) {
    struct Case {
        int kilobytes;
        int fat_bits;
        const char* options;
        uint16_t capacity;
    };
    const Case cases[] = {
        {360, 12, "", 360},
        {2880, 12, "", 2880},
        {20480, 16, "", 20480},
        // More than 65535 sectors: the 16-bit count is 0 and the 32-bit one holds them.
        {40960, 16, "", 40960},
        // More kilobytes than the record holds.
        {102400, 16, "", 65535},
        // 1024-byte sectors: half the count is no longer kilobytes.
        {1440, 12, "-S 1024", 720},
    };
    for (const Case& c : cases) {
        make_image(c.kilobytes, c.fat_bits, c.options);
        EXPECT_EQ(read_disk_capacity(1), c.capacity) << c.kilobytes << c.options;
    }
}

} // namespace
