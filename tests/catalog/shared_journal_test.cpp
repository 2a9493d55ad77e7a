// The journal among several programs: one that a running program holds is its change under
// way and is left to it, whoever else starts or settles; once that program is killed, the
// next one settles it at once.
#include "catalog/catalogue_lock.h"
#include "catalog/change_journal.h"
#include "catalog/data_paths.h"
#include "platform/disk/dos/dos_files.h"
#include "support/headless_session.h"
#include "support/other_program.h"
#include "support/record_builders.h"

namespace {

using SharedJournal = HeadlessSession;

TEST_F(SharedJournal, AJournalOfARunningProgramIsLeftToItAndSettledOnceItIsKilled) {
    write_home_file("QM_DISKS.DAT", disk_bytes({.id = "AB", .comment = "old"}));
    write_home_file("QM_FILES.DAT", file_bytes({.name = "OLD", .disk_id = "AB"}));
    std::string files_before = read_home_file("QM_FILES.DAT");
    OtherProgram scanning([] {
        DiskReplacement change = describe_disk_entry("AB");
        begin_disk_replacement(change);
        // A scan's record, not yet committed, as the other program leaves it while it asks
        // for the comment.
        std::string files = file_bytes({.name = "NEW", .disk_id = "AB", .deleted = 2});
        std::FILE* out = std::fopen(data_paths.files.c_str(), "ab");
        std::fwrite(files.data(), 1, files.size(), out);
        std::fclose(out);
    });
    EXPECT_EQ(settle_unfinished_change([](const char*) {}), Recovery::IN_USE);
    EXPECT_NE(host_path_kind(data_paths.journal.c_str()), HostPathKind::NONE);
    EXPECT_EQ(read_home_file("QM_FILES.DAT").size(), 2 * FILE_RECORD_SIZE);
    // Another replacement waits for the one under way, and gives up at its limit.
    set_catalogue_wait_limit(100);
    DiskReplacement other = describe_disk_entry("CD");
    EXPECT_THROW(begin_disk_replacement(other), CatalogueBusy);
    set_catalogue_wait_limit(-1);
    EXPECT_NE(host_path_kind(data_paths.journal.c_str()), HostPathKind::NONE);
    scanning.end();
    EXPECT_EQ(settle_unfinished_change([](const char*) {}), Recovery::ROLLED_BACK);
    EXPECT_EQ(host_path_kind(data_paths.journal.c_str()), HostPathKind::NONE);
    std::string files_after = read_home_file("QM_FILES.DAT");
    EXPECT_EQ(files_after.substr(0, FILE_RECORD_SIZE), files_before);
    EXPECT_NE(files_after[FILE_RECORD_SIZE], 0) << "the uncommitted record is taken back";
}

} // namespace
