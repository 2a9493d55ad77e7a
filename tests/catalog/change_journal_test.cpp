// The journal of a disk's replacement: its bytes, and what the next start makes of it.
#include "catalog/change_journal.h"

#include "catalog/content_hashes.h"
#include "catalog/records.h"
#include "platform/disk/medium/disk_error.h"
#include "platform/terminal/keyboard.h"
#include "support/headless_session.h"
#include "support/key_script.h"
#include "support/record_builders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Kept outside the fixture because the callback is a plain function and cannot reach a fixture's
// members. SetUp clears it, or names from an earlier test would remain.
std::vector<std::string> shown;

void remember_name(const char* name) {
    shown.emplace_back(name);
}

struct ChangeJournal : HeadlessSession {
    // Disk AB in slot 1 with files at 0 and 2; a free disk slot 0; another disk's file at 1.
    void SetUp() override {
        HeadlessSession::SetUp();
        shown.clear();
        write_home_file("QM_DISKS.DAT", disk_bytes({.id = "X", .deleted = 1}) +
                                            disk_bytes({.id = "AB", .comment = "old"}) +
                                            disk_bytes({.id = "CD", .comment = "other"}));
        write_home_file("QM_FILES.DAT", file_bytes({.name = "OLD1", .disk_id = "AB"}) +
                                            file_bytes({.name = "KEEP", .disk_id = "CD"}) +
                                            file_bytes({.name = "OLD2", .disk_id = "AB"}));
    }

    // A scan's new records, uncommitted: one in slot 1, one appended; their numbers go to
    // the change.
    void store_new_files(std::vector<uint32_t>& numbers) const {
        std::string files = read_home_file("QM_FILES.DAT");
        // Slot 1 held KEEP, so disk CD has no live file once this has run. The free slot is
        // overwritten in place and the second record goes to the end, as slot 3.
        files.replace(FILE_RECORD_SIZE, FILE_RECORD_SIZE,
                      file_bytes({.name = "NEW1", .disk_id = "AB", .deleted = RECORD_UNCOMMITTED}));
        write_home_file(
            "QM_FILES.DAT",
            files + file_bytes({.name = "NEW2", .disk_id = "AB", .deleted = RECORD_UNCOMMITTED}));
        // Kept in rising order, since decode_journal refuses new record numbers that fall.
        numbers = {1, 3};
    }

    std::vector<std::string> live_files() const {
        std::vector<std::string> names;
        std::string bytes = read_home_file("QM_FILES.DAT");
        // The file's length must be a whole number of records, because the decoder is given just a
        // pointer and no remaining length.
        for (size_t at = 0; at < bytes.size(); at += FILE_RECORD_SIZE) {
            FileRecord record{};
            decode_file_record(reinterpret_cast<const uint8_t*>(bytes.data() + at), record);
            // An uncommitted record has a nonzero mark here, so it does not count as live until
            // the commit clears it.
            if (record.deleted == 0) {
                names.push_back(std::string(record.disk_id) + ":" + record.name);
            }
        }
        return names;
    }

    std::vector<std::string> live_disks() const {
        std::vector<std::string> disks;
        std::string bytes = read_home_file("QM_DISKS.DAT");
        for (size_t at = 0; at < bytes.size(); at += DISK_RECORD_SIZE) {
            DiskRecord record{};
            decode_disk_record(reinterpret_cast<const uint8_t*>(bytes.data() + at), record);
            // A free slot stays in the result as "-", so a position in the vector is a slot number
            // and the tests can tell where a record was put. The file list above drops free slots
            // instead.
            disks.push_back(record.deleted ? "-"
                                           : std::string(record.disk_id) + ":" + record.comment);
        }
        return disks;
    }

    bool journal_exists() const { return std::filesystem::exists(home + "QM_JRNL.DAT"); }
};

TEST_F(ChangeJournal, TheOldEntryIsFoundWithoutCase) {
    DiskReplacement change = describe_disk_entry("ab");
    // Slot 0 is free and holds X, so the entry is found at 1; the file numbers are likewise
    // positions in the file, with CD's record 1 left out.
    EXPECT_EQ(change.old_disk_record, 1u);
    EXPECT_EQ(change.old_files, (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(describe_disk_entry("NONE").old_disk_record, NO_RECORD);
}

TEST_F(ChangeJournal, ACommitPutsTheNewRecordInTheFirstFreeSlotAndDropsTheOldEntry) {
    DiskReplacement change = describe_disk_entry("AB");
    // The journal is written before any new record is stored. A stop in between then leaves a note
    // of what has to be taken back.
    begin_disk_replacement(change);
    EXPECT_TRUE(journal_exists());
    store_new_files(change.new_files);
    // Until the commit the catalogue still shows the old files, although the new records are
    // already in the file.
    EXPECT_EQ(live_files(), (std::vector<std::string>{"AB:OLD1", "AB:OLD2"}));
    // Just the comment is set. The result "AB:new" shows that the commit takes the disk's id from
    // the change.
    DiskRecord record{};
    copy_text_field(record.comment, "new", DISK_COMMENT_SIZE);
    commit_disk_replacement(change, record, remember_name);
    EXPECT_FALSE(journal_exists());
    EXPECT_EQ(live_disks(), (std::vector<std::string>{"AB:new", "-", "CD:other"}));
    EXPECT_EQ(live_files(), (std::vector<std::string>{"AB:NEW1", "AB:NEW2"}));
    // On a commit the callback receives the names of the dropped files; on a rollback it receives
    // those of the new ones.
    EXPECT_EQ(shown, (std::vector<std::string>{"OLD1", "OLD2"}));
}

TEST_F(ChangeJournal, AChangeNotCommittedIsTakenBackAtTheNextStart) {
    DiskReplacement change = describe_disk_entry("AB");
    begin_disk_replacement(change);
    store_new_files(change.new_files); // then the kill
    EXPECT_EQ(settle_unfinished_change(remember_name), Recovery::ROLLED_BACK);
    EXPECT_FALSE(journal_exists());
    EXPECT_EQ(live_disks(), (std::vector<std::string>{"-", "AB:old", "CD:other"}));
    EXPECT_EQ(live_files(), (std::vector<std::string>{"AB:OLD1", "AB:OLD2"}));
    EXPECT_EQ(shown, (std::vector<std::string>{"NEW1", "NEW2"}));
    EXPECT_EQ(settle_unfinished_change(remember_name), Recovery::NOTHING);
}

// A change that stores no file records of its own (the disk record measured again after a
// deletion) is taken back without touching the disk's files, whether or not it names them.
TEST_F(ChangeJournal, ATakeBackDropsOnlyTheRecordsTheChangeStored) {
    std::string files = read_home_file("QM_FILES.DAT");
    for (bool names_old_files : {false, true}) {
        write_home_file("QM_FILES.DAT", files);
        shown.clear();
        DiskReplacement change;
        copy_text_field(change.disk_id, "AB", DISK_ID_SIZE);
        change.old_disk_record = 1;
        if (names_old_files) {
            change.old_files = {0};
        }
        begin_disk_replacement(change); // then the kill
        EXPECT_EQ(settle_unfinished_change(remember_name), Recovery::ROLLED_BACK);
        EXPECT_EQ(live_files(), (std::vector<std::string>{"AB:OLD1", "CD:KEEP", "AB:OLD2"}))
            << names_old_files;
        EXPECT_EQ(live_disks(), (std::vector<std::string>{"-", "AB:old", "CD:other"}));
        EXPECT_TRUE(shown.empty()) << names_old_files;
    }
}

// The disk record measured again is put in place with the disk's files and their content
// hashes as they were; a change that replaces the file list takes the old hashes with it.
TEST_F(ChangeJournal, TheOldHashesGoOnlyWithTheOldFileList) {
    const ContentHash old1{"AB", "\\", "OLD1", 0, 0, 1};
    const ContentHash keep{"CD", "\\", "KEEP", 0, 0, 2};
    store_content_hashes({old1, keep});
    DiskReplacement measured;
    copy_text_field(measured.disk_id, "AB", DISK_ID_SIZE);
    measured.old_disk_record = 1;
    begin_disk_replacement(measured);
    DiskRecord record{};
    copy_text_field(record.comment, "measured", DISK_COMMENT_SIZE);
    commit_disk_replacement(measured, record, remember_name);
    EXPECT_EQ(live_files(), (std::vector<std::string>{"AB:OLD1", "CD:KEEP", "AB:OLD2"}));
    EXPECT_EQ(load_content_hashes(), (std::vector<ContentHash>{old1, keep}));

    DiskReplacement replaced = describe_disk_entry("AB");
    begin_disk_replacement(replaced);
    store_new_files(replaced.new_files);
    commit_disk_replacement(replaced, record, remember_name);
    EXPECT_EQ(live_files(), (std::vector<std::string>{"AB:NEW1", "AB:NEW2"}));
    EXPECT_EQ(load_content_hashes(), (std::vector<ContentHash>{keep}));
}

// A kill at any step of putting a committed change in place: the next start does it again,
// and doing it again changes nothing more.
TEST_F(ChangeJournal, ACommittedChangeIsCompletedAtTheNextStartHoweverFarItGot) {
    DiskReplacement change = describe_disk_entry("AB");
    store_new_files(change.new_files);
    std::string files = read_home_file("QM_FILES.DAT");
    std::string disks = read_home_file("QM_DISKS.DAT");
    change.old_files = {0, 2};
    change.state = JournalState::COMMITTED;
    change.new_disk_slot = 0;
    DiskRecord record{};
    copy_text_field(record.disk_id, "AB", DISK_ID_SIZE);
    copy_text_field(record.comment, "new", DISK_COMMENT_SIZE);
    encode_disk_record(record, change.new_disk);
    std::vector<uint8_t> journal = encode_journal(change);
    std::string journal_bytes(journal.begin(), journal.end());
    for (int settles = 1; settles <= 2; ++settles) {
        write_home_file("QM_FILES.DAT", files);
        write_home_file("QM_DISKS.DAT", disks);
        for (int round = 0; round < settles; ++round) {
            write_home_file("QM_JRNL.DAT", journal_bytes);
            EXPECT_EQ(settle_unfinished_change(remember_name), Recovery::COMPLETED);
        }
        EXPECT_FALSE(journal_exists());
        EXPECT_EQ(live_disks(), (std::vector<std::string>{"AB:new", "-", "CD:other"})) << settles;
        EXPECT_EQ(live_files(), (std::vector<std::string>{"AB:NEW1", "AB:NEW2"})) << settles;
    }
}

// A removal names no new record: its files go, then its disk record, and a journal of it
// left by a kill is completed at the next start, as often as it comes.
TEST_F(ChangeJournal, ARemovalDropsTheWholeEntryAndIsCompletedAtTheNextStart) {
    DiskReplacement change = describe_disk_entry("AB");
    std::string files = read_home_file("QM_FILES.DAT");
    std::string disks = read_home_file("QM_DISKS.DAT");
    commit_disk_removal(change, remember_name);
    EXPECT_FALSE(journal_exists());
    EXPECT_EQ(live_disks(), (std::vector<std::string>{"-", "-", "CD:other"}));
    EXPECT_EQ(live_files(), (std::vector<std::string>{"CD:KEEP"}));
    EXPECT_EQ(shown, (std::vector<std::string>{"OLD1", "OLD2"}));

    std::vector<uint8_t> journal = encode_journal(change);
    DiskReplacement decoded;
    ASSERT_TRUE(decode_journal(journal.data(), journal.size(), decoded));
    EXPECT_EQ(decoded.new_disk_slot, NO_RECORD);
    // A removal journal whose record bytes are not all zero is not one.
    DiskReplacement odd = change;
    odd.new_disk[DISK_COMMENT] = 'x';
    std::vector<uint8_t> odd_bytes = encode_journal(odd);
    EXPECT_FALSE(decode_journal(odd_bytes.data(), odd_bytes.size(), decoded));
    for (int settles = 1; settles <= 2; ++settles) {
        write_home_file("QM_FILES.DAT", files);
        write_home_file("QM_DISKS.DAT", disks);
        for (int round = 0; round < settles; ++round) {
            write_home_file("QM_JRNL.DAT", std::string(journal.begin(), journal.end()));
            EXPECT_EQ(settle_unfinished_change(remember_name), Recovery::COMPLETED);
        }
        EXPECT_EQ(live_disks(), (std::vector<std::string>{"-", "-", "CD:other"})) << settles;
        EXPECT_EQ(live_files(), (std::vector<std::string>{"CD:KEEP"})) << settles;
    }
}

// A rename's journal names the ID of the old entry: the commit drops that entry and makes
// the copies under the new ID live; taken back, the copies go and the old entry stays.
TEST_F(ChangeJournal, ARenameReplacesTheEntryOfTheOldIdAndIsTakenBackWhole) {
    for (bool committed : {false, true}) {
        SetUp();
        DiskReplacement change = describe_disk_entry("AB");
        copy_text_field(change.renamed_from, "AB", DISK_ID_SIZE);
        copy_text_field(change.disk_id, "EF", DISK_ID_SIZE);
        std::string files = read_home_file("QM_FILES.DAT");
        write_home_file(
            "QM_FILES.DAT",
            files + file_bytes({.name = "OLD1", .disk_id = "EF", .deleted = RECORD_UNCOMMITTED}) +
                file_bytes({.name = "OLD2", .disk_id = "EF", .deleted = RECORD_UNCOMMITTED}));
        change.new_files = {3, 4};
        std::vector<uint8_t> bytes = encode_journal(change);
        DiskReplacement decoded;
        ASSERT_TRUE(decode_journal(bytes.data(), bytes.size(), decoded));
        EXPECT_STREQ(decoded.renamed_from, "AB");
        if (!committed) {
            begin_disk_replacement(change);
            EXPECT_EQ(settle_unfinished_change(remember_name), Recovery::ROLLED_BACK);
            EXPECT_EQ(live_disks(), (std::vector<std::string>{"-", "AB:old", "CD:other"}));
            EXPECT_EQ(live_files(), (std::vector<std::string>{"AB:OLD1", "CD:KEEP", "AB:OLD2"}));
            continue;
        }
        DiskRecord record{};
        copy_text_field(record.comment, "old", DISK_COMMENT_SIZE);
        commit_disk_replacement(change, record, remember_name);
        EXPECT_EQ(live_disks(), (std::vector<std::string>{"EF:old", "-", "CD:other"}));
        EXPECT_EQ(live_files(), (std::vector<std::string>{"CD:KEEP", "EF:OLD1", "EF:OLD2"}));
    }
}

TEST_F(ChangeJournal, ADamagedJournalIsRefusedAndRemovedLeavingTheFilesAlone) {
    DiskReplacement change = describe_disk_entry("AB");
    std::vector<uint8_t> good = encode_journal(change);
    DiskReplacement decoded;
    ASSERT_TRUE(decode_journal(good.data(), good.size(), decoded));
    EXPECT_EQ(decoded.old_files, change.old_files);
    EXPECT_STREQ(decoded.disk_id, "AB");
    change.new_files = {4, 9};
    std::vector<uint8_t> naming_new = encode_journal(change);
    ASSERT_TRUE(decode_journal(naming_new.data(), naming_new.size(), decoded));
    EXPECT_EQ(decoded.new_files, change.new_files);
    change.new_files = {9, 4};
    std::vector<uint8_t> falling = encode_journal(change);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"empty", {}},
        {"one byte changed", good},
        {"a byte added", good},
        {"new records not rising", falling},
    };
    cases[2].bytes[12] ^= 1;
    cases[3].bytes.push_back(0);
    std::string disks = read_home_file("QM_DISKS.DAT");
    std::string files = read_home_file("QM_FILES.DAT");
    for (const Case& c : cases) {
        EXPECT_FALSE(decode_journal(c.bytes.data(), c.bytes.size(), decoded)) << c.what;
        write_home_file("QM_JRNL.DAT", std::string(c.bytes.begin(), c.bytes.end()));
        EXPECT_EQ(settle_unfinished_change(remember_name), Recovery::DISCARDED) << c.what;
        EXPECT_FALSE(journal_exists()) << c.what;
        EXPECT_EQ(read_home_file("QM_DISKS.DAT"), disks) << c.what;
        EXPECT_EQ(read_home_file("QM_FILES.DAT"), files) << c.what;
    }
}

// FNV-1a, the journal's checksum, for writing a journal as the earlier layout had it.
uint32_t fnv1a(const std::vector<uint8_t>& bytes) {
    uint32_t sum = 2166136261u;
    for (uint8_t byte : bytes) {
        // The byte is mixed in before the multiplication, and the product wraps at 32 bits as the
        // algorithm requires. Empty input returns the starting value.
        sum = (sum ^ byte) * 16777619u;
    }
    return sum;
}

// A journal of the layout without new records (its new records were stored in use) is
// still settled: taken back by the old entry's numbers.
TEST_F(ChangeJournal, AJournalOfTheLayoutWithoutNewRecordsIsStillTakenBack) {
    DiskReplacement change = describe_disk_entry("AB");
    std::vector<uint8_t> bytes = encode_journal(change);
    constexpr size_t COUNT_AND_CHECKSUM = 8;
    bytes.resize(bytes.size() - COUNT_AND_CHECKSUM);
    bytes[6] = '1';
    uint32_t sum = fnv1a(bytes);
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<uint8_t>(sum >> (8 * i)));
    }
    std::string files = read_home_file("QM_FILES.DAT");
    write_home_file("QM_FILES.DAT", files + file_bytes({.name = "NEW", .disk_id = "AB"}));
    write_home_file("QM_JRNL.DAT", std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(settle_unfinished_change(remember_name), Recovery::ROLLED_BACK);
    EXPECT_EQ(live_files(), (std::vector<std::string>{"AB:OLD1", "CD:KEEP", "AB:OLD2"}));
    EXPECT_EQ(shown, (std::vector<std::string>{"NEW"}));
}

TEST_F(ChangeJournal, AJournalThatIsALinkIsNotFollowed) {
    std::string target = home + "elsewhere";
    write_home_file("elsewhere", "keep me");
    std::filesystem::create_symlink(target, home + "QM_JRNL.DAT");
    // Queued beforehand, because the message waits for a key inside the call below; the count of
    // keys left then proves that it was shown.
    type_text("\r"); // the disk error's message, once it waits
    EXPECT_THROW(settle_unfinished_change(remember_name), DiskOperationAbandoned);
    EXPECT_EQ(headless_keys_left(), 0);
    EXPECT_EQ(read_home_file("elsewhere"), "keep me");
}

} // namespace
