// Duplicates in a collection of real images made by mkfs.fat and mtools: copies of files on
// several diskettes, one renamed, one with the same name, size and date but other bytes, a
// whole diskette copied, and one diskette registered without hashes.
#include "catalog/content_hashes.h"
#include "catalog/duplicates.h"
#include "register/directory_scan.h"
#include "register/scan_extras.h"
#include "settings/drives.h"
#include "support/fat_tools.h"
#include "support/headless_session.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct DuplicatesCollection : HeadlessSession {
    ScratchDir scratch;

    // The name may include folders, which lets two files called README.TXT exist side by side. The
    // date depends only on the length: 15 bytes give day 1 + 15 % 9 = 7, so files of equal size
    // get equal dates. The day stays between 1 and 9 and fits the single digit after the 0. The
    // touch has to follow the write, since writing sets the time anew.
    std::string host_file(const std::string& name, const std::string& bytes) const {
        std::string path = scratch.path + name;
        fs::create_directories(fs::path(path).parent_path());
        write_bytes(path, bytes);
        run_command("touch -d '1994-06-0" + std::to_string(1 + bytes.size() % 9) + " 10:00' " +
                    shell_quote(path));
        return path;
    }

    // Returns nothing because ASSERT_NE leaves the function with a plain return, which compiles
    // only in a void function.
    static void write_bytes(const std::string& path, const std::string& bytes) {
        FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }

    // An image with the host files at the DOS paths given.
    std::string image(const std::string& name,
                      const std::vector<std::pair<std::string, std::string>>& files) const {
        std::string path = scratch.path + name;
        make_fat_image(path, 1440, 12);
        for (const auto& [host, dos] : files) {
            // The search starts behind the leading slash, so "/GAME.EXE" goes straight to the
            // root, while "/SUB/DATA.DAT" first has the folder "/SUB" made, without which the copy
            // would have no target.
            if (dos.find('/', 1) != std::string::npos) {
                int status = 0;
                mtools("mmd", path, "::" + dos.substr(0, dos.rfind('/')), &status);
            }
            // The -m option keeps the host file's modification time. Without it the files would
            // carry the time of the copying, and the dates set by host_file would be lost.
            mtools("mcopy -m", path, shell_quote(host) + " ::" + dos);
        }
        return path;
    }

    void scan_into_catalogue(const std::string& image, const char* id, bool hashes) const {
        point_drive_a(image);
        ScanOptions options;
        options.content_hashes = hashes;
        ScanFindings findings = scan_medium({current_drive}, id, options, {});
        ASSERT_EQ(findings.outcome, ScanOutcome::COMPLETE);
        commit_scanned_files();
        collect_file_hashes(findings);
        store_content_hashes(findings.hashes);
    }
};

// Turns a report into one line per group, whole disks first and file groups after them, so that a
// test can compare it with plain strings. A question mark follows a file that has no hash.
std::vector<std::string> pictures(const DuplicateReport& report) {
    std::vector<std::string> texts;
    for (const DuplicateDiskGroup& disks : report.disks) {
        std::string text = "disks";
        for (const std::string& id : disks.disk_ids) {
            text += " " + id;
        }
        texts.push_back(text);
    }
    for (const DuplicateFileGroup& group : report.files) {
        std::string text;
        for (const CatalogueFile& file : group.files) {
            text += (text.empty() ? "" : " ") + file.disk_id + ":" + file.dir_path + file.name +
                    (file.hashed ? "" : "?");
        }
        texts.push_back(text);
    }
    return texts;
}

TEST_F(DuplicatesCollection, ExactlyTheKnownCopiesAreGroupedByNameAndByContent) {
    std::string game = host_file("game/GAME.EXE", std::string(20000, 'g'));
    std::string readme = host_file("readme/README.TXT", "read me first\r\n");
    std::string other_readme = host_file("other/README.TXT", "READ ME FIRST\r\n");
    std::string data = host_file("data/DATA.DAT", std::string(3000, 'd'));
    std::string unique = host_file("unique/UNIQUE.TXT", "only here");
    ASSERT_EQ(fs::last_write_time(readme), fs::last_write_time(other_readme));

    std::string d1 =
        image("d1.img", {{game, "/GAME.EXE"}, {readme, "/README.TXT"}, {data, "/SUB/DATA.DAT"}});
    std::string d2 = scratch.path + "d2.img";
    fs::copy_file(d1, d2); // the whole diskette copied
    std::string d3 = image("d3.img", {{game, "/PLAY.EXE"}, {unique, "/UNIQUE.TXT"}});
    std::string d4 = image("d4.img", {{other_readme, "/README.TXT"}});
    std::string d5 = image("d5.img", {{game, "/GAME.EXE"}});
    scan_into_catalogue(d1, "D1", true);
    scan_into_catalogue(d2, "D2", true);
    scan_into_catalogue(d3, "D3", true);
    scan_into_catalogue(d4, "D4", true);
    scan_into_catalogue(d5, "D5", false); // as the menu program registers

    std::vector<CatalogueFile> files = load_catalogue_files();
    ASSERT_EQ(files.size(), 10u);
    EXPECT_EQ(pictures(find_duplicates(files, DuplicateBy::NAME)),
              (std::vector<std::string>{
                  "disks D1 D2",
                  "D1:\\GAME.EXE D2:\\GAME.EXE D5:\\GAME.EXE?",
                  "D1:\\README.TXT D2:\\README.TXT D4:\\README.TXT",
              }));
    EXPECT_EQ(pictures(find_duplicates(files, DuplicateBy::CONTENT)),
              (std::vector<std::string>{
                  "disks D1 D2",
                  "D1:\\GAME.EXE D2:\\GAME.EXE D3:\\PLAY.EXE D5:\\GAME.EXE?",
              }));
}

} // namespace
