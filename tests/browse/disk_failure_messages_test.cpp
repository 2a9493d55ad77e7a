// A full disk, a device error and access denied are each told as what they are: in the
// menu program's dialog (the call failed inside the program) and in the verbs' lines (the
// call failed by strace from outside the real program).
#include "browse/browse_commands.h"
#include "browse/browse_session.h"
#include "platform/disk/medium/injected_faults.h"
#include "support/fat_tools.h"
#include "verbs/verb_run.h"

#include <cerrno>
#include <string>

namespace {

struct MessageCase {
    int error;
    const char* errno_name; // as strace names it
    const char* dialog;     // the dialog's line
    const char* cause;      // the end of the verb's line
};

const MessageCase CASES[] = {
    {ENOSPC, "ENOSPC", "Disk operation error ! The disk is full.",
     "the disk is full (DOS error 39)"},
    {EDQUOT, "EDQUOT", "Disk operation error ! The disk is full.",
     "the disk is full (DOS error 39)"},
    {EIO, "EIO", "Disk operation error ! Device error.", "device error (DOS error 31)"},
    {EACCES, "EACCES", "Disk operation error ! Access denied.", "access denied (DOS error 5)"},
    {EROFS, "EROFS", "Disk operation error ! Access denied.", "access denied (DOS error 5)"},
    {EPERM, "EPERM", "Disk operation error ! Access denied.", "access denied (DOS error 5)"},
};

using DiskFailureDialog = BrowseSession;

TEST_F(DiskFailureDialog, SaysWhatTheFailedWriteMet) {
    add_file("A.TXT", "0001", 1, dos_date(1990, 1, 1), "kept");
    std::string before = read_home_file("QM_FILES.DAT");
    for (const MessageCase& c : CASES) {
        SCOPED_TRACE(c.errno_name);
        key(KEY_F5);
        keys("new text");
        then([error = c.error] { arm_fault(FaultPoint::WRITE, 1, error); });
        key(KEY_ENTER);
        expect_dialog(c.dialog);
        then(disarm_fault);
        key(KEY_ESC);
        show_all_files();
        disarm_fault();
        EXPECT_EQ(read_home_file("QM_FILES.DAT"), before);
        EXPECT_EQ(keys_left(), 0);
    }
}

TEST(DiskFailureLine, SaysWhatTheFailedWriteMet) {
    VerbHome home;
    std::string image = home.dir.path + "disk.img";
    make_fat_image(image, 360, 12);
    std::string file = home.dir.path + "readme.txt";
    make_host_file(file, 100, "1994-03-01 10:20");
    mtools("mcopy", image, shell_quote(file) + " ::README.TXT");
    std::string files = home.home + "QM_FILES.DAT";
    for (const MessageCase& c : CASES) {
        SCOPED_TRACE(c.errno_name);
        // The first write of a file record fails; the leak checker of a sanitizer build
        // cannot run under a tracer.
        int status = 0;
        std::string err = run_command(
            "ASAN_OPTIONS=detect_leaks=0 TAMSOLIN_HOME=" + shell_quote(home.home) +
                " strace -f -qq -o /dev/null -P " + shell_quote(files) +
                " -e trace=write -e inject=write:error=" + c.errno_name + ":when=1 " +
                shell_quote(TAMSOLIN_BINARY) + " register --no-marker T1 " + shell_quote(image),
            &status);
        EXPECT_NE(status, 0) << err;
        EXPECT_NE(err.find(": cannot write " + files + ": " + c.cause + "\n"), std::string::npos)
            << err;
        EXPECT_TRUE(home.disks().empty());
    }
}

} // namespace
