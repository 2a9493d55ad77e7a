#include "catalog/data_paths.h"
#include "frame/error_handlers.h"
#include "platform/disk/dos/dos_file.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/disk_error.h"
#include "platform/host/system.h"
#include "platform/terminal/keyboard.h"
#include "settings/drives.h"
#include "support/headless_session.h"
#include "tui/quit_request.h"
#include "tui/window.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using Recovery = HeadlessSession;

// An operation in the program's shape: work, and on abandon clean up and return.
bool inner_operation(const char* path, std::vector<std::string>& log) {
    // The file objects belong to the try block, so unwinding destroys both before the handler
    // below logs anything.
    try {
        DosFile file;
        dos_file_open(file, path, OPEN_READ);
        log.push_back("inner opened");
        DosFile missing;
        dos_file_open(missing, "/nonexistent/QM_NONE.DAT", OPEN_READ);
        log.push_back("after the failure"); // never runs
    } catch (const DiskOperationAbandoned&) {
        log.push_back("inner abandoned");
        return false;
    }
    return true;
}

TEST_F(Recovery, AnAbandonReachesTheInnermostOperationWithItsFilesClosed) {
    std::vector<std::string> log;
    headless_push_pause();
    headless_push_key(KEY_ENTER); // the " Disk operation error !" box
    try {
        DosFile file;
        dos_file_open(file, data_paths.disks.c_str(), OPEN_READ);
        EXPECT_FALSE(inner_operation(data_paths.files.c_str(), log));
        // Checked before the outer block ends: a count of 2 would mean the inner file outlived the
        // abandon.
        EXPECT_EQ(dos_open_file_count(), 1) << "only the outer file is still open";
        log.push_back("outer goes on");
    } catch (const DiskOperationAbandoned&) {
        log.push_back("outer abandoned");
    }
    const std::vector<std::string> expected = {"inner opened", "inner abandoned", "outer goes on"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(dos_open_file_count(), 0);
}

TEST_F(Recovery, DeviceErrorsAskToRetryOrGiveUp) {
    struct Case {
        int code;
        int16_t marker_write;
        const char* keys;
        const char* text;
        bool retry;
    };
    const Case cases[] = {
        {0, 1, "\x1b", " Disk A: is write-protected ! ", false},
        {0, 1, "r", " Disk A: is write-protected ! ", true},
        {0, 0, "\r", " Disk A: is write protected !", true},
        {2, 0, "\r", " Drive A: is not ready !", true},
        {2, 0, "c", " Drive A: is not ready !", false},
        {12, 0, "\x1b", " Disk operation error !", false},
    };
    for (const Case& c : cases) {
        // Built only for the cases that ask for it and destroyed with each pass of the loop, so
        // the next case starts without it.
        std::optional<MarkerWriteScope> marker_write;
        if (c.marker_write) {
            marker_write.emplace();
        }
        std::string shown;
        // Queued ahead of the keys, so the row is read while the box is still on the screen.
        headless_push_action([&] { shown = row_text(11); });
        headless_push_text(c.keys);
        bool retried = false;
        try {
            retried = critical_error_handler(c.code, 0) == CRIT_ANSWER_RETRY;
        } catch (const DiskOperationAbandoned&) {
            // Giving up may arrive as an exception or as another answer; both count as no retry.
            retried = false;
        }
        EXPECT_EQ(retried, c.retry) << c.text;
        EXPECT_NE(shown.find(c.text), std::string::npos) << shown;
    }
}

TEST_F(Recovery, HandlerSetsSwapBetweenTheSystemsAndTheProgramsOwn) {
    keep_dos_handlers({nullptr, nullptr, nullptr},
                      {nullptr, break_handler, critical_error_handler});
    swap_dos_handlers();
    EXPECT_EQ(dos_get_handlers().critical_error, nullptr);
    swap_dos_handlers();
    EXPECT_EQ(dos_get_handlers().critical_error, critical_error_handler);
}

} // namespace
