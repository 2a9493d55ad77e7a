// Packed diskettes in drive A: of the real program: a gzip-compressed image meets the
// write-protection question at New disk's marker; a zip of a registered diskette is known
// by Check disk, its files are listed, deleting one from the diskette meets the question
// too; neither file is changed by a single byte.
#include "e2e_support.h"
#include "support/imd_writer.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

const char* const MENU_SHOWN = "Show the list of all registered diskettes";
const char* const HINTS_SHOWN = "F3 Execute    F10 Quit";
const char* const FILE_LIST_SHOWN = " ENTER List archive";
const char* const ARCHIVE_LISTING_SHOWN = "  Packed ";

void point_drive_a(const std::string& home, const std::string& target) {
    std::filesystem::remove(home + "drives/A");
    std::filesystem::create_symlink(target, home + "drives/A");
}

// New disk AB on the diskette in drive A:, with an empty comment.
void register_disk_ab(const TmuxSession& tmux) {
    ASSERT_NO_FATAL_FAILURE(start_new_disk(tmux, "AB"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "Comment for disk AB", "Enter"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "successfuly registered.", "Enter"));
    ASSERT_TRUE(tmux.wait_for(HINTS_SHOWN)) << tmux.screen();
}

TEST(PackedDiskettesInTerminal, WriteProtectedAtNewDiskAndAtDeleteFromDiskListedAndUnchanged) {
    ScratchHome scratch;
    const std::string& home = scratch.path;
    std::string marked = home + "marked.img";
    make_floppy(marked, {"README.TXT", "SUB/NOTES.DOC"});
    make_floppy(home + "plain.img", {"LETTER.TXT"});
    std::filesystem::create_directories(home + "drives");
    point_drive_a(home, marked);
    TmuxSession tmux(home, "TAMSOLIN_MOUSE=0");
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();

    // Disk AB registered from the raw image, which then moves into a zip.
    ASSERT_NO_FATAL_FAILURE(register_disk_ab(tmux));
    // The raw image goes, so that the program cannot take the remembered source instead.
    run_tool("cd " + shell_quote(home) + " && zip -q -m marked.zip marked.img && gzip plain.img");
    std::string zip = read_file(home + "marked.zip");
    std::string gz = read_file(home + "plain.img.gz");
    std::string catalogue = read_file(home + "QM_DISKS.DAT") + read_file(home + "QM_FILES.DAT");

    // New disk on the compressed image: the marker cannot be written.
    point_drive_a(home, home + "plain.img.gz");
    ASSERT_NO_FATAL_FAILURE(start_new_disk(tmux, "C1"));
    ASSERT_TRUE(tmux.wait_for(" Disk A: is write-protected ! ")) << tmux.screen();
    std::string question = tmux.screen();
    EXPECT_NE(question.find("Retry"), std::string::npos) << question;
    EXPECT_NE(question.find("Abort"), std::string::npos) << question;
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_gone("write-protected")) << tmux.screen();
    ASSERT_TRUE(tmux.wait_for(HINTS_SHOWN)) << tmux.screen();
    EXPECT_EQ(read_file(home + "QM_DISKS.DAT") + read_file(home + "QM_FILES.DAT"), catalogue);

    // Check disk knows the zip by its marker and lists its files.
    point_drive_a(home, home + "marked.zip");
    tmux.keys("M-o");
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, MENU_SHOWN, "c"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "Insert disk for drive A:", "Enter"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "This is disk AB", "Enter"));
    ASSERT_TRUE(tmux.wait_for(FILE_LIST_SHOWN)) << tmux.screen();
    ASSERT_TRUE(tmux.wait_for("readme  .txt")) << tmux.screen();
    EXPECT_NE(tmux.screen().find("notes   .doc"), std::string::npos) << tmux.screen();

    // Deleting README.TXT from the diskette: the catalogue entry goes, the diskette is
    // write-protected.
    tmux.keys("F8");
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "Delete file README.TXT from database ?", "y"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "Delete A:\\README.TXT from disk ?", "y"));
    ASSERT_TRUE(tmux.wait_for(" Disk A: is write protected !")) << tmux.screen();
    EXPECT_NE(tmux.screen().find("Repeat"), std::string::npos) << tmux.screen();
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_gone("write protected")) << tmux.screen();
    ASSERT_TRUE(tmux.wait_for(FILE_LIST_SHOWN)) << tmux.screen();
    ASSERT_TRUE(tmux.wait_gone("readme  .txt")) << tmux.screen();
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_for("Show the list of files on the disk in the current drive"))
        << "the Options menu is open again on Check disk\n"
        << tmux.screen();

    // Show disk lists what is left of AB.
    tmux.keys("s");
    ASSERT_TRUE(tmux.wait_for(" Enter disk ID ")) << tmux.screen();
    tmux.type("ab");
    ASSERT_TRUE(tmux.wait_for("ab")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for(FILE_LIST_SHOWN)) << tmux.screen();
    ASSERT_TRUE(tmux.wait_for("notes   .doc")) << tmux.screen();
    EXPECT_EQ(tmux.screen().find("readme  .txt"), std::string::npos) << tmux.screen();
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_for("Show the list of files on the diskette")) << tmux.screen();
    ASSERT_NO_FATAL_FAILURE(quit(tmux));

    EXPECT_TRUE(read_file(home + "marked.zip") == zip) << "the zip is unchanged";
    EXPECT_TRUE(read_file(home + "plain.img.gz") == gz) << "the gzip file is unchanged";
}

// A sector dump of a registered diskette that lacks the last sector of a zip on it: listing
// the zip meets the device error, Repeat meets it again, Cancel gives the list back.
TEST(PackedDiskettesInTerminal, AnUnavailableSectorInAnArchiveIsADeviceError) {
    ScratchHome scratch;
    const std::string& home = scratch.path;
    std::string image = home + "disk.img";
    make_floppy(image, {"README.TXT"});
    run_tool("cd " + shell_quote(home) + " && head -c 20000 /dev/urandom > data.bin && " +
             "zip -q data.zip data.bin && mcopy -i disk.img data.zip ::/DATA.ZIP");
    std::filesystem::create_directories(home + "drives");
    point_drive_a(home, image);
    TmuxSession tmux(home, "TAMSOLIN_MOUSE=0");
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
    ASSERT_NO_FATAL_FAILURE(register_disk_ab(tmux));

    // The 1.44 MB layout: clusters of one sector from sector 33 (cluster 2).
    std::string chain = run_tool("mshowfat -i " + shell_quote(image) + " ::/DATA.ZIP");
    size_t last = chain.rfind('-');
    ASSERT_NE(last, std::string::npos) << chain;
    uint32_t sector = 33 + static_cast<uint32_t>(std::stoul(chain.substr(last + 1))) - 2;
    ImdLayout layout;
    layout.sectors_per_track = 18;
    layout.records = {{sector, IMD_UNAVAILABLE}};
    std::string dump = imd_from_raw(read_file(image), layout).file;
    write_file(home + "disk.imd", dump);

    // Check disk, List, and Enter on DATA.ZIP; the list of the drive's disk stays open.
    auto open_zip = [&] {
        tmux.keys("M-o");
        ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, " Check disk ", "c"));
        ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "Insert disk for drive A:", "Enter"));
        ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "This is disk AB", "Enter"));
        ASSERT_TRUE(tmux.wait_for(FILE_LIST_SHOWN)) << tmux.screen();
        ASSERT_TRUE(tmux.wait_for("data    .zip")) << tmux.screen();
        std::string on_first = tmux.screen_with_colours();
        tmux.keys("Down");
        ASSERT_TRUE(tmux.wait_changed(on_first)) << tmux.screen();
        tmux.keys("Enter");
        ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "Insert disk AB for drive A:", "Enter"));
    };
    // From the dump it was made of, the zip lists.
    point_drive_a(home, image);
    ASSERT_NO_FATAL_FAILURE(open_zip());
    ASSERT_TRUE(tmux.wait_for(ARCHIVE_LISTING_SHOWN)) << tmux.screen();
    ASSERT_TRUE(tmux.wait_for("data    .bin")) << tmux.screen();
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_for(FILE_LIST_SHOWN)) << tmux.screen();
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_for("Show the list of files on the disk in the current drive"))
        << tmux.screen();

    // The raw image goes, so that the program cannot take the remembered source instead.
    std::filesystem::remove(image);
    point_drive_a(home, home + "disk.imd");
    ASSERT_NO_FATAL_FAILURE(open_zip());
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, " Disk operation error !", "r"));
    EXPECT_FALSE(tmux.wait_for(ARCHIVE_LISTING_SHOWN, 1000))
        << "Repeat reads the same missing sector\n"
        << tmux.screen();
    ASSERT_TRUE(tmux.wait_for(" Disk operation error !")) << tmux.screen();
    EXPECT_NE(tmux.screen().find("Cancel"), std::string::npos) << tmux.screen();
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_gone(" Disk operation error !")) << tmux.screen();
    ASSERT_TRUE(tmux.wait_for(FILE_LIST_SHOWN)) << tmux.screen();
    EXPECT_NE(tmux.screen().find("data    .zip"), std::string::npos) << tmux.screen();
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_for("Show the list of files on the disk in the current drive"))
        << tmux.screen();
    ASSERT_NO_FATAL_FAILURE(quit(tmux));
    EXPECT_TRUE(read_file(home + "disk.imd") == dump) << "the dump is unchanged";
}

} // namespace
