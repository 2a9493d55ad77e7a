// The program menu's edits failing at every call of the file layer in turn: QM_PROGS.DAT is
// whole records, and its entries in use are those before the edit or those after it.
#include "catalog/records.h"
#include "progmenu/program_file.h"
#include "support/fault_loop.h"
#include "support/headless_session.h"
#include "support/kill_harness.h"
#include "support/record_builders.h"
#include "tui/dialogs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

using ProgramFileSafety = HeadlessSession;

// The text in what is more than a label: the check compares it to allow a half-done double
// addition.
struct EditCase {
    const char* what;
    std::function<void()> edit;
};

TEST_F(ProgramFileSafety, FailingAtEveryCallAnEditIsDoneOrNotAtAll) {
    std::string before = program_bytes({.description = "Editor", .command = "EDIT.COM"}) +
                         program_bytes({.description = "Old", .command = "OLD.EXE", .deleted = 1}) +
                         program_bytes({.description = "Shell", .command = "COMMAND.COM"});
    const EditCase cases[] = {
        {"adding", [] { append_program("Games", "GAMES.BAT"); }},
        {"adding at the end",
         [] {
             append_program("One", "ONE.BAT");
             append_program("Two", "TWO.BAT");
         }},
        {"changing",
         [] {
             ProgramItem shown{"Shell", "COMMAND.COM", 2};
             ProgramItem item{"Shell 2", "BASH", 2};
             update_program(shown, item);
         }},
        {"deleting",
         [] {
             delete_program({"Editor", "EDIT.COM", 0});
         }},
    };
    int injected = 0;
    for (const EditCase& c : cases) {
        std::vector<std::string> after;
        FaultCommand command{
            .prepare =
                [&] {
                    write_home_file("QM_PROGS.DAT", before);
                    show_main_hints(); // the bottom line as the menu leaves it
                },
            .run = c.edit,
            .check =
                [&](const std::string& what) {
                    std::string now = read_home_file("QM_PROGS.DAT");
                    EXPECT_TRUE(holds_whole_records(now, PROGRAM_RECORD_SIZE)) << c.what << what;
                    std::vector<std::string> in_use = records_in_use(now, PROGRAM_RECORD_SIZE);
                    if (after.empty()) {
                        after = in_use;
                    }
                    // Two additions may stop between the two.
                    bool between = std::strcmp(c.what, "adding at the end") == 0 &&
                                   in_use.size() == after.size() - 1;
                    EXPECT_TRUE(in_use == records_in_use(before, PROGRAM_RECORD_SIZE) ||
                                in_use == after || between)
                        << c.what << ", " << what;
                    return in_use == after;
                },
        };
        FaultFigures figures = inject_every_failure(command, host_file_points());
        EXPECT_GT(figures.injected, 0) << c.what;
        injected += figures.injected;
    }
    RecordProperty("failure_points", injected);
    std::printf("%d failure points injected\n", injected);
}

} // namespace
