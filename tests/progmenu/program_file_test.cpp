#include "platform/disk/dos/dos_files.h"
#include "platform/terminal/keyboard.h"
#include "progmenu/program_file.h"
#include "support/headless_session.h"
#include "support/key_script.h"
#include "support/record_builders.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The strings outlive the call to program_bytes, so handing over their c_str pointers is sound.
std::string record(uint16_t deleted, const std::string& description, const std::string& command) {
    return program_bytes(
        {.description = description.c_str(), .command = command.c_str(), .deleted = deleted});
}

struct ProgramFile : HeadlessSession {
    ProgramItem list[PROGRAM_MENU_CAPACITY]{};

    std::string file() const { return read_home_file("QM_PROGS.DAT"); }
};

TEST_F(ProgramFile, ListsLiveRecordsWithTheirPositionsAndRewritesTheRightBytes) {
    std::string before = record(0, "Editor", "edit readme.txt") + record(1, "Gone", "old") +
                         record(0, "Lister", "ls -l");
    write_home_file("QM_PROGS.DAT", before);
    ASSERT_EQ(load_program_list(list, PROGRAM_MENU_CAPACITY), 2);
    EXPECT_STREQ(list[0].description, "Editor");
    EXPECT_STREQ(list[0].command, "edit readme.txt");
    EXPECT_EQ(list[0].record_index, 0);
    EXPECT_STREQ(list[1].description, "Lister");
    EXPECT_EQ(list[1].record_index, 2);

    ProgramItem changed = list[1];
    std::strcpy(changed.description, "");
    std::strcpy(changed.command, "ls");
    EXPECT_EQ(update_program(list[1], changed), ShownChange::WRITTEN);
    std::string after = file();
    ASSERT_EQ(after.size(), 3u * PROGRAM_RECORD_SIZE);
    EXPECT_EQ(after.substr(0, 232), before.substr(0, 232)) << "bytes 0 to 231 untouched";
    EXPECT_EQ(after.substr(232), record(0, "", "ls"));
    EXPECT_EQ(dos_open_file_count(), 0);
}

TEST_F(ProgramFile, AddingReusesTheDeletedSlotThenAppends) {
    write_home_file("QM_PROGS.DAT",
                    record(0, "A", "a") + record(1, "Gone", "old") + record(0, "C", "c"));
    append_program("New", "new --flag");
    std::string bytes = file();
    ASSERT_EQ(bytes.size(), 3u * PROGRAM_RECORD_SIZE) << "the file does not grow";
    EXPECT_EQ(bytes.substr(116, 116), record(0, "New", "new --flag"));
    append_program("Fourth", "four");
    bytes = file();
    ASSERT_EQ(bytes.size(), 4u * PROGRAM_RECORD_SIZE);
    EXPECT_EQ(bytes.substr(348), record(0, "Fourth", "four"));
    // An empty description is accepted here; the entry is stored like the others.
    append_program("", "x");
    EXPECT_EQ(file().size(), 5u * PROGRAM_RECORD_SIZE);
}

TEST_F(ProgramFile, DeletingSetsOnlyTheFlag) {
    write_home_file("QM_PROGS.DAT", record(0, "A", "a") + record(0, "B", "b"));
    ASSERT_EQ(load_program_list(list, PROGRAM_MENU_CAPACITY), 2);
    EXPECT_EQ(delete_program(list[1]), ShownChange::WRITTEN);
    std::string bytes = file();
    EXPECT_EQ(bytes.substr(0, 116), record(0, "A", "a"));
    EXPECT_EQ(bytes.substr(116), record(1, "B", "b"));
    ASSERT_EQ(load_program_list(list, PROGRAM_MENU_CAPACITY), 1);
    EXPECT_EQ(list[0].record_index, 0);
}

TEST_F(ProgramFile, AnyNonzeroFlagIsDeletedAndTheListStopsAtItsCapacity) {
    std::string bytes;
    for (int i = 0; i < 25; ++i) {
        bytes += record(0, "P" + std::to_string(i), "p");
    }
    // The flag is the 16-bit number at the start of the record, low byte first, so byte 349 makes
    // it 0x0100. A test of the low byte alone would miss it.
    bytes[3 * PROGRAM_RECORD_SIZE + 1] = 1; // high byte only
    write_home_file("QM_PROGS.DAT", bytes);
    ASSERT_EQ(load_program_list(list, PROGRAM_MENU_CAPACITY), PROGRAM_MENU_CAPACITY);
    // With P3 skipped, P4 moves up to entry 3. The nineteen entries are records 0 to 2 and 4 to
    // 19, so the last one has index 19 and the rest are left out.
    EXPECT_STREQ(list[3].description, "P4");
    EXPECT_EQ(list[18].record_index, 19);
}

TEST_F(ProgramFile, APartialRecordOrAMissingFileIsADiskError) {
    for (bool missing : {false, true}) {
        if (missing) {
            std::remove((home + "QM_PROGS.DAT").c_str());
        } else {
            // 116 + 4 bytes: the first record is whole, yet the load has to return 0 and not 1.
            write_home_file("QM_PROGS.DAT", record(0, "A", "a") + "tail");
        }
        std::string seen;
        // Runs inside load_program_list while the message waits for Enter, so seen is still in
        // scope.
        headless_push_action([&seen] { seen = row_text(11); });
        push_keys({KEY_ENTER});
        EXPECT_EQ(load_program_list(list, PROGRAM_MENU_CAPACITY), 0);
        EXPECT_NE(seen.find("Disk operation error !"), std::string::npos) << seen;
        EXPECT_EQ(dos_open_file_count(), 0);
    }
}

} // namespace
