// A headless session with drive A: linked to a real FAT image (made by mkfs.fat and filled
// by mtools) or a host folder, the program's critical-error handler installed, and keys
// typed one at a time while the program waits, so that dialogs which throw away keys
// typed ahead still get theirs.
#pragma once

#include "catalog/records.h"
#include "platform/terminal/key.h"
#include "register/scan_findings.h"
#include "support/headless_session.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One file as mdir lists it, placed in the walk the way the scan should store it.
struct ListedFile {
    std::string dir_path; // "\" or "\SUB\DEEP\"
    std::string name;     // the 8.3 name, "NAME.EXT"
    uint32_t size;
    uint16_t date;
};

struct RegisterSession : HeadlessSession {
    std::string image;             // home + "a.img"
    std::vector<std::string> seen; // screen rows captured by look_at_row

    void SetUp() override;
    void TearDown() override;

    // A fresh image of the size in KB and FAT type, with the extra mkfs.fat options.
    void make_image(int kilobytes, int fat_bits = 12, const std::string& options = "");
    // Copies `bytes` into the image at the DOS path (":: /DIR/NAME"), with a DOS date.
    void put_file(const std::string& dos_path, const std::string& bytes,
                  const std::string& date = "2001-02-03 04:05:06");
    void make_dir(const std::string& dos_path);
    // The scan of drive A: for `disk_id` with the index of its archive members built, as
    // register --archives scans; its records stay to be committed.
    ScanOutcome scan_indexing_archives(const char* disk_id) const;
    void set_attributes(const std::string& dos_path, const std::string& flags);
    // Points drive A: at a host path (which need not exist).
    void link_drive_a(const std::string& target);

    // The key script; actions run when the program next waits for a key.
    void keys(const std::string& text);
    void key(Key typed);
    void action(std::function<void()> step);
    // Captures a screen row into `seen` when the script reaches this point.
    void look_at_row(int row);
    // The keys not read yet; actions do not count.
    int keys_left() const;

    std::vector<FileRecord> file_records() const;
    // The records of disk_id that are in use, in file order.
    std::vector<FileRecord> records_of(const char* disk_id) const;
    // The records of disk_id are exactly what mdir lists, in the order of the walk, with
    // empty comments.
    void expect_records_match_listing(const char* disk_id) const;
    std::vector<DiskRecord> disk_records() const;
    // The files mdir -/ -a lists, depth-first in directory order, folders whose path with
    // drive exceeds 64 characters left out, markers (VRQ without extension) left out.
    std::vector<ListedFile> listed_files() const;
    // Attribute letters mattrib shows for a file, for example "A  SHR".
    std::string attributes_of(const std::string& dos_path) const;
    // The boot sector's 16-bit total-sector count.
    uint16_t boot_total_sectors() const;
    // fsck.fat -n finds nothing to mend. The fault loops ask after every injected failure,
    // and most runs leave one of a few images: fsck.fat reads nothing but the image, so bytes
    // it passed once pass again without another run.
    bool volume_is_clean() const;
    mutable std::vector<std::string> clean_images;
};

// The row as text without trailing blanks, for comparisons with messages.
std::string trimmed(const std::string& row);
bool contains(const std::string& text, const std::string& part);
// The screen column where `part` starts on a row, or -1.
int column_of(int row, const std::string& part);
