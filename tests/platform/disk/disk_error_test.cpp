// The record a disk failure hands to the reporter, and the one line that tells it without a
// screen.
#include "platform/disk/dos/dos_file.h"
#include "platform/disk/medium/disk_error.h"
#include "support/fat_tools.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Global because the reporter is a plain function with no test object to write to. Being optional,
// it tells "not called" apart from a call with a default error.
std::optional<DiskError> reported;

void remember(const DiskError& error) {
    reported = error;
}

// The record outlives a test, so it is cleared before each one, and the reporter is removed
// afterwards so that later tests do not write here.
struct DiskErrorReport : ::testing::Test {
    void SetUp() override {
        reported.reset();
        install_disk_error_reporter(remember);
    }
    void TearDown() override { install_disk_error_reporter(nullptr); }
};

TEST_F(DiskErrorReport, AFileThatCannotBeOpenedIsReportedWithItsPathAndCause) {
    ScratchDir scratch;
    std::string path = scratch.path + "MISSING.DAT";
    DosFile file;
    // Both halves matter: the failure is reported first, and the exception then takes the caller
    // out of the operation.
    EXPECT_THROW(dos_file_open(file, path.c_str(), OPEN_READ), DiskOperationAbandoned);
    ASSERT_TRUE(reported.has_value());
    EXPECT_EQ(reported->drive, 0);
    EXPECT_EQ(reported->path, path);
    EXPECT_EQ(reported->action, DiskAction::OPEN);
    EXPECT_EQ(reported->cause, DOS_ERR_FILE_NOT_FOUND);
    EXPECT_EQ(disk_error_line(*reported), "cannot open " + path + ": file not found (DOS error 2)");
}

// This throws the same exception as a failed open, but without a call to the reporter.
TEST_F(DiskErrorReport, AnAbandonedOperationReportsNothing) {
    EXPECT_THROW(abandon_disk_operation(), DiskOperationAbandoned);
    EXPECT_FALSE(reported.has_value());
}

// What unwinds out of `work`.
template <typename Work>
DiskOperationAbandoned abandon_of(Work work) {
    try {
        work();
    } catch (const DiskOperationAbandoned& abandoned) {
        return abandoned;
    }
    ADD_FAILURE() << "the operation was not abandoned";
    return {};
}

TEST_F(DiskErrorReport, TheFailureTravelsInsideTheExceptionThatEndsTheOperation) {
    DiskError full = disk_error_at("A:\\FILES.DAT", DiskAction::WRITE, DOS_ERR_DISK_FULL);
    DiskOperationAbandoned reported_one = abandon_of([&] { report_disk_error(full); });
    ASSERT_TRUE(reported_one.error.has_value());
    EXPECT_EQ(reported_one.error->path, full.path);
    EXPECT_EQ(reported_one.error->cause, DOS_ERR_DISK_FULL);
    EXPECT_EQ(abandon_cause(reported_one), disk_error_line(full));
    ASSERT_TRUE(reported.has_value()) << "the reporter still hears of it where it happens";

    DiskOperationAbandoned answered = abandon_of([] { abandon_disk_operation(); });
    EXPECT_FALSE(answered.error.has_value());
    EXPECT_EQ(abandon_cause(answered), "");
}

struct LineCase {
    DiskError error;
    const char* line;
};

TEST(DiskErrorLine, SaysWhatFailedWhereAndWhy) {
    const LineCase cases[] = {
        {disk_error_at("A:\\DISKS.DAT", DiskAction::WRITE, DOS_ERR_ACCESS_DENIED),
         "cannot write A:\\DISKS.DAT: access denied (DOS error 5)"},
        {disk_error_at("b:\\FILES.DAT", DiskAction::WRITE, DOS_OK, DISK_ERROR_SHORT_WRITE),
         "cannot write b:\\FILES.DAT: the disk is full"},
        {disk_error_at("/tmp/x.dat", DiskAction::SEEK, DOS_ERR_INVALID_HANDLE),
         "cannot seek in /tmp/x.dat: invalid handle (DOS error 6)"},
        {DiskError{.drive = 3, .path = "", .action = DiskAction::READ, .cause = DOS_ERR_FAIL},
         "cannot read drive C: failed after a device error (DOS error 83)"},
        {DiskError{.drive = 1, .path = "", .action = DiskAction::ACCESS, .cause = DOS_OK},
         "disk operation failed on drive A"},
        {DiskError{}, "disk operation failed on a file"},
        // A device error is told by the one who answered it, in its own words.
        {DiskError{.drive = 1,
                   .path = "",
                   .action = DiskAction::DEVICE,
                   .cause = DOS_OK,
                   .detail = "not ready: missing"},
         "not ready: missing"},
        {disk_error_at("/p/QM_FILES.DAT", DiskAction::WRITE, DOS_ERR_DISK_FULL),
         "cannot write /p/QM_FILES.DAT: the disk is full (DOS error 39)"},
        {disk_error_at("/p/QM_JRNL.DAT", DiskAction::DELETE, DOS_ERR_GENERAL_FAILURE),
         "cannot delete /p/QM_JRNL.DAT: device error (DOS error 31)"},
        {disk_error_at("/p/QM_SOURCES.TXT", DiskAction::REPLACE, DOS_ERR_ACCESS_DENIED),
         "cannot replace /p/QM_SOURCES.TXT: access denied (DOS error 5)"},
    };
    for (const LineCase& c : cases) {
        EXPECT_EQ(disk_error_line(c.error), c.line);
    }
}

// What the menu program's dialog says beside " Disk operation error !".
TEST(DiskErrorKind, AFullDiskADeviceErrorAndAccessDeniedAreKnown) {
    struct Case {
        DiskError error;
        DiskFailure kind;
    };
    const Case cases[] = {
        {disk_error_at("/x", DiskAction::WRITE, DOS_ERR_DISK_FULL), DiskFailure::DISK_FULL},
        {disk_error_at("/x", DiskAction::WRITE, DOS_OK, DISK_ERROR_SHORT_WRITE),
         DiskFailure::DISK_FULL},
        {disk_error_at("/x", DiskAction::READ, DOS_ERR_GENERAL_FAILURE), DiskFailure::DEVICE_ERROR},
        {disk_error_at("A:\\X", DiskAction::READ, DOS_ERR_FAIL), DiskFailure::DEVICE_ERROR},
        {disk_error_at("/x", DiskAction::OPEN, DOS_ERR_ACCESS_DENIED), DiskFailure::ACCESS_DENIED},
        {disk_error_at("/x", DiskAction::OPEN, DOS_ERR_FILE_NOT_FOUND), DiskFailure::OTHER},
        {DiskError{}, DiskFailure::OTHER},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(disk_failure_kind(c.error), c.kind) << disk_error_line(c.error);
    }
}

TEST(DiskErrorLine, TakesTheDriveFromALeadingLetter) {
    EXPECT_EQ(disk_error_at("A:\\X", DiskAction::OPEN, DOS_OK).drive, 1);
    // Small letters count like capitals, and o is the fifteenth letter. In the next case the colon
    // comes later in the path, so no drive is taken from it.
    EXPECT_EQ(disk_error_at("o:X", DiskAction::OPEN, DOS_OK).drive, 15);
    EXPECT_EQ(disk_error_at("/a:b", DiskAction::OPEN, DOS_OK).drive, 0);
    EXPECT_EQ(disk_error_at("", DiskAction::OPEN, DOS_OK).drive, 0);
}

} // namespace
