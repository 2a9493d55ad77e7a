// Optimize replaces the files under every program that has them open: it runs only when no
// other program has the catalogue open, and otherwise names the one that has and changes
// nothing. What a change set aside left (records never committed, hashes without their
// files) goes with the next Optimize, which says how much. Work files of a killed Optimize
// go at the next start of a program that writes, only when no other program holds the
// catalogue.
#include "catalog/catalogue_lock.h"
#include "catalog/content_hashes.h"
#include "maint/maint_session.h"
#include "maint/optimize.h"
#include "maint/work_files.h"
#include "support/other_program.h"
#include "support/record_builders.h"

#include <filesystem>

namespace {

using OptimizeShared = MaintSession;

TEST_F(OptimizeShared, AnotherProgramWithTheCatalogueOpenIsNamedAndNothingChanges) {
    add_disk("B", 1440, 0, "");
    add_disk("A", 1440, 0, "", 1);
    add_file("ONE", "B", 1, 0, "", "\\", 1);
    std::string disks = read_home_file("QM_DISKS.DAT");
    std::string files = read_home_file("QM_FILES.DAT");
    {
        OtherProgram other([] { open_catalogue(); });
        expect_dialog("The catalogue is open in another Tamsolin (process " +
                      std::to_string(other.pid) + ") !");
        optimize_database();
        EXPECT_EQ(keys_left(), 0);
        EXPECT_EQ(read_home_file("QM_DISKS.DAT"), disks);
        EXPECT_EQ(read_home_file("QM_FILES.DAT"), files);
    }
    // Once it has ended, Optimize runs.
    expect_dialog("Sorting and optimizing completed.");
    expect_dialog(SORT_QUESTION);
    optimize_database();
    EXPECT_EQ(keys_left(), 0);
    EXPECT_EQ(disk_ids(), (std::vector<std::string>{"B"}));
}

TEST_F(OptimizeShared, WhatAnUnfinishedChangeLeftIsToldAndCleared) {
    add_disk("A", 1440, 0, "");
    add_file("KEEP", "A", 1, 0, "");
    add_file("NEW1", "A", 2, 0, "", "\\", RECORD_UNCOMMITTED);
    add_file("NEW2", "X", 3, 0, "", "\\", RECORD_UNCOMMITTED);
    store_content_hashes({{"A", "\\", "KEEP", 1, 0, 1}, {"X", "\\", "NEW2", 3, 0, 2}});
    expect_dialog("Removed what an unfinished change left: 2 file records and 1 hash.");
    expect_dialog("Sorting and optimizing completed.");
    expect_dialog(SORT_QUESTION);
    optimize_database();
    EXPECT_EQ(keys_left(), 0);
    EXPECT_EQ(file_disk_ids(), (std::vector<std::string>{"A"}));
    EXPECT_EQ(load_content_hashes().size(), 1u);
}

TEST_F(OptimizeShared, LeftWorkFilesGoAtTheStartOnlyWhenNoOtherProgramHoldsTheCatalogue) {
    std::string work;
    {
        // Made by a run that was then killed: named in the work list, never removed.
        OtherProgram killed([&] { create_work_file(home.c_str(), work); });
    }
    std::vector<std::string> left = stray_files();
    ASSERT_EQ(left.size(), 2u) << "the work file and its list";
    {
        OtherProgram other([] { open_catalogue(); });
        sweep_left_work_files(home.c_str());
        EXPECT_EQ(stray_files(), left) << "another program may be the one that made them";
    }
    sweep_left_work_files(home.c_str());
    EXPECT_TRUE(stray_files().empty());
}

} // namespace
