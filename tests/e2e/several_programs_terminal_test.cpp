// Two menu programs in real terminals beside a register batch on the same catalogue: while
// the batch runs, Optimize names a program that holds the catalogue and changes nothing;
// once all have ended it runs; the independent reader then finds every image registered once.
#include "e2e/e2e_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr int IMAGES = 60;
constexpr const char* CHECKER = TAMSOLIN_SOURCE_DIR "/tests/tools/check_catalogue.py";

std::string image_name(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "d%03d.img", number);
    return name;
}

// Terminal 1 registers a diskette and sits at its comment prompt, holding the registration
// of disks; a batch started meanwhile waits for it (and says so); Optimize in terminal 2
// names a program that has the catalogue open and changes nothing, and an Update there
// shows WAIT until terminal 1 has its comment. Once the batch has ended, Optimize in
// terminal 2 runs.
TEST(SeveralProgramsTerminal, OptimizeIsRefusedWhileABatchRunsAndRunsOnceItHasEnded) {
    ScratchHome home;
    std::string images = home.path + "images/";
    run_tool("set -e; mkdir -p " + shell_quote(images) + "; cd " + shell_quote(images) +
             "; mkfs.fat -C base.img 720 >/dev/null; for n in $(seq 1 8); do echo $n >F$n.TXT;"
             " done; mcopy -i base.img F*.TXT ::/; for n in $(seq 0 " +
             std::to_string(IMAGES) +
             "); do f=$(printf d%03d.img $n); cp base.img $f; echo $n >OWN$n.DAT;"
             " mcopy -i $f OWN$n.DAT ::/; done; rm base.img *.TXT *.DAT");
    // The last image is terminal 1's diskette; the batch takes the others.
    std::string diskette = images + image_name(IMAGES);
    TmuxSession first(home.path, "TAMSOLIN_DRIVE_A=" + diskette);
    TmuxSession second(home.path, "TAMSOLIN_DRIVE_A=" + diskette);
    for (const TmuxSession* tmux : {&first, &second}) {
        ASSERT_NO_FATAL_FAILURE(wait_and_press(*tmux, ABOUT_BOX_TEXT, "Enter"));
        ASSERT_TRUE(tmux->wait_gone(ABOUT_BOX_TEXT)) << tmux->screen();
    }
    ASSERT_NO_FATAL_FAILURE(start_new_disk(first, "M001"));
    ASSERT_TRUE(first.wait_for("Comment for disk M001")) << first.screen();

    std::string batch_err = home.path + "batch.err";
    std::string sources;
    for (int n = 0; n < IMAGES; ++n) {
        sources += " " + shell_quote(images + image_name(n));
    }
    run_tool("TAMSOLIN_HOME=" + shell_quote(home.path) + " " + shell_quote(TAMSOLIN_BINARY) +
             " register --wait 60 --first-id A001" + sources + " >/dev/null 2>" +
             shell_quote(batch_err) + " & true");
    ASSERT_TRUE(poll_until(
        [&] { return read_file(batch_err).find("waiting for the catalogue") != std::string::npos; },
        15000))
        << read_file(batch_err);

    second.keys("M-d");
    ASSERT_NO_FATAL_FAILURE(wait_and_press(second, " Optimize    ", "o"));
    ASSERT_TRUE(second.wait_for("The catalogue is open in another Tamsolin (process "))
        << second.screen();
    std::string files_before = read_file(home.path + "QM_FILES.DAT");
    second.keys("Enter");
    ASSERT_TRUE(second.wait_gone("The catalogue is open")) << second.screen();
    EXPECT_EQ(read_file(home.path + "QM_FILES.DAT"), files_before);

    // An Update in terminal 2 waits for terminal 1's registration, showing WAIT, and goes on
    // by itself once that is in.
    second.keys("M-d");
    ASSERT_NO_FATAL_FAILURE(wait_and_press(second, " Optimize    ", "u"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(second, "Insert disk for drive A:", "Enter"));
    ASSERT_TRUE(poll_until([&] { return second.line(23).find("WAIT") != std::string::npos; }, 5000))
        << second.screen();
    EXPECT_EQ(second.screen().find("This is disk"), std::string::npos) << second.screen();
    first.keys("Enter");
    ASSERT_NO_FATAL_FAILURE(
        wait_and_press(first, "Disk M001 has been successfuly registered.", "Enter"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(second, "This is disk M001", "Escape"));
    ASSERT_TRUE(second.wait_gone("This is disk M001")) << second.screen();
    ASSERT_TRUE(poll_until(
        [&] { return read_file(batch_err).find("sources:") != std::string::npos; }, 60000));
    EXPECT_NE(read_file(batch_err).find(std::to_string(IMAGES) +
                                        " sources: " + std::to_string(IMAGES) + " registered"),
              std::string::npos)
        << read_file(batch_err);
    ASSERT_NO_FATAL_FAILURE(quit(first));

    second.keys("M-d");
    ASSERT_NO_FATAL_FAILURE(wait_and_press(second, " Optimize    ", "o"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(second, "Sorting and optimizing completed.", "Enter"));
    // Esc answers as Yes: the files are sorted too.
    ASSERT_NO_FATAL_FAILURE(wait_and_press(second, "Sort list of files ?", "Escape"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(second, "Sorting of QM_FILES.DAT completed.", "Enter"));
    // A message throws away the keys typed before it closes: F10 waits for it to go.
    ASSERT_TRUE(second.wait_gone("Sorting of QM_FILES.DAT completed.")) << second.screen();
    ASSERT_NO_FATAL_FAILURE(quit(second));
    EXPECT_EQ(run_tool("python3 " + shell_quote(CHECKER) + " " + shell_quote(home.path) + sources +
                       " " + shell_quote(diskette)),
              "clean\n");
}

} // namespace
