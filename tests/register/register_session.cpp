#include "register_session.h"

#include "frame/error_handlers.h"
#include "platform/disk/fat/fat_boot.h"
#include "platform/disk/medium/disk_error.h"
#include "platform/host/system.h"
#include "platform/terminal/keyboard.h"
#include "register/directory_scan.h"
#include "settings/drives.h"
#include "support/fat_tools.h"
#include "support/key_script.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

// Images that fsck.fat passed are kept up to this many bytes in all.
constexpr size_t REMEMBERED_CLEAN_BYTES = 16u << 20;

// "YYYY-MM-DD HH:MM" to the DOS packed date.
uint16_t dos_date(const std::string& stamp) {
    // Years since 1980 go in the top 7 bits, the month in the next 4 and the day in the low 5.
    // 1996-06-06 gives 16 << 9 | 6 << 5 | 6 = 0x20C6. The time of day is ignored.
    int year = std::stoi(stamp.substr(0, 4));
    int month = std::stoi(stamp.substr(5, 2));
    int day = std::stoi(stamp.substr(8, 2));
    return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

// Goes depth first, entering a subdirectory at the point where it is listed. The order of out
// matters, because records are compared with it by position.
void walk(const std::map<std::string, std::vector<ListedEntry>>& dirs, const std::string& dir,
          std::vector<ListedFile>& out) {
    // "::/" is the root; "::/A/B" is A:\A\B.
    std::string dos_dir = dir == "/" ? "" : dir;
    // The root becomes an empty string, so adding the final backslash gives "\" for the root and
    // "\TOOLS\" for /TOOLS.
    for (char& c : dos_dir) {
        if (c == '/') {
            c = '\\';
        }
    }
    for (const ListedEntry& entry : dirs.at(dir)) {
        if (entry.directory) {
            if (entry.name == "." || entry.name == "..") {
                continue;
            }
            // The length counts "A:", the parent path, a backslash and the name. Under \TOOLS a
            // name of 55 characters makes 64 and is entered; with 56 the directory and everything
            // below it is left out.
            if (2 + dos_dir.size() + 1 + entry.name.size() <= 64) {
                walk(dirs, (dir == "/" ? "/" : dir + "/") + entry.name, out);
            }
        } else if (!(entry.name.rfind("VRQ", 0) == 0 &&
                     entry.name.find('.') == std::string::npos)) {
            // Disk markers do not get here: VRQAB is skipped, while VRQ.TXT has a dot and counts
            // as an ordinary file.
            out.push_back({dos_dir + "\\", entry.name, entry.size, dos_date(entry.stamp)});
        }
    }
}

// Every record of a database file; a partial record at the end fails the test.
template <typename Record, uint32_t SIZE>
std::vector<Record> decode_all(const std::string& bytes, void (*decode)(const uint8_t*, Record&)) {
    EXPECT_EQ(bytes.size() % SIZE, 0u) << "a database file holds a partial record";
    std::vector<Record> records;
    // The bound stops before a partial record, so decode never reads past the end of bytes.
    for (size_t at = 0; at + SIZE <= bytes.size(); at += SIZE) {
        Record record{};
        decode(reinterpret_cast<const uint8_t*>(bytes.data() + at), record);
        records.push_back(record);
    }
    return records;
}

} // namespace

// Strips spaces only; a row of nothing but spaces gives an empty string.
std::string trimmed(const std::string& row) {
    size_t begin = row.find_first_not_of(' ');
    if (begin == std::string::npos) {
        return "";
    }
    return row.substr(begin, row.find_last_not_of(' ') - begin + 1);
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Columns count from 0, and -1 means the text is not on the row.
int column_of(int row, const std::string& part) {
    size_t at = HeadlessSession::row_text(row).find(part);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

void RegisterSession::SetUp() {
    HeadlessSession::SetUp();
    image = home + "a.img";
    dos_set_handlers({nullptr, break_handler, critical_error_handler});
    std::filesystem::create_directory(home + "drives");
    link_drive_a(image);
}

void RegisterSession::TearDown() {
    run_command("chmod -R u+w " + shell_quote(home));
    HeadlessSession::TearDown();
}

void RegisterSession::make_image(int kilobytes, int fat_bits, const std::string& options) {
    std::filesystem::remove(image);
    make_fat_image(image, kilobytes, fat_bits, options);
}

void RegisterSession::put_file(const std::string& dos_path, const std::string& bytes,
                               const std::string& date) {
    std::string host = home + "put.tmp";
    {
        // The inner block closes the file before touch runs; a later flush would replace the date
        // just set. mcopy -m then carries that date onto the diskette, and -o overwrites without
        // asking.
        std::ofstream out(host, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    run_command("touch -d " + shell_quote(date) + " " + shell_quote(host));
    mtools("mcopy -o -m", image, shell_quote(host) + " " + shell_quote(dos_path));
    std::filesystem::remove(host);
}

ScanOutcome RegisterSession::scan_indexing_archives(const char* disk_id) const {
    ScanOptions options;
    options.archive_members = true;
    return scan_medium({current_drive}, disk_id, options, ScanProgress{}).outcome;
}

void RegisterSession::make_dir(const std::string& dos_path) {
    mtools("mmd", image, shell_quote(dos_path));
}

void RegisterSession::set_attributes(const std::string& dos_path, const std::string& flags) {
    mtools("mattrib", image, flags + " " + shell_quote(dos_path));
}

void RegisterSession::link_drive_a(const std::string& target) {
    // Removes the link itself and not the image it points to. create_symlink fails if the name is
    // still taken.
    std::filesystem::remove(home + "drives/A");
    std::filesystem::create_symlink(target, home + "drives/A");
}

void RegisterSession::keys(const std::string& text) {
    type_text(text);
}

void RegisterSession::key(Key typed) {
    type_key(typed);
}

void RegisterSession::action(std::function<void()> step) {
    headless_push_action(std::move(step));
}

void RegisterSession::look_at_row(int row) {
    // row is captured by value because the step runs later, when the key script reaches it.
    action([this, row] { seen.push_back(trimmed(row_text(row))); });
}

int RegisterSession::keys_left() const {
    return headless_keys_left();
}

std::vector<FileRecord> RegisterSession::file_records() const {
    return decode_all<FileRecord, FILE_RECORD_SIZE>(read_home_file("QM_FILES.DAT"),
                                                    decode_file_record);
}

std::vector<FileRecord> RegisterSession::records_of(const char* disk_id) const {
    std::vector<FileRecord> out;
    for (const FileRecord& record : file_records()) {
        // Skips deleted records and keeps file order. The id must match in full, so P1 does not
        // pick up P10.
        if (record.deleted == 0 && std::strcmp(record.disk_id, disk_id) == 0) {
            out.push_back(record);
        }
    }
    return out;
}

void RegisterSession::expect_records_match_listing(const char* disk_id) const {
    std::vector<ListedFile> listed = listed_files();
    std::vector<FileRecord> stored = records_of(disk_id);
    // A different count ends this helper, since indexing would run past the shorter list, but the
    // calling test goes on.
    ASSERT_EQ(stored.size(), listed.size());
    for (size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(stored[i].dir_path, listed[i].dir_path) << i;
        EXPECT_EQ(stored[i].name, listed[i].name) << i;
        EXPECT_EQ(stored[i].size, listed[i].size) << listed[i].name;
        EXPECT_EQ(stored[i].date, listed[i].date) << listed[i].name;
        EXPECT_STREQ(stored[i].comment, "") << listed[i].name;
    }
}

std::vector<DiskRecord> RegisterSession::disk_records() const {
    return decode_all<DiskRecord, DISK_RECORD_SIZE>(read_home_file("QM_DISKS.DAT"),
                                                    decode_disk_record);
}

std::vector<ListedFile> RegisterSession::listed_files() const {
    auto dirs = mdir_tree(image);
    std::vector<ListedFile> files;
    walk(dirs, "/", files);
    return files;
}

std::string RegisterSession::attributes_of(const std::string& dos_path) const {
    std::string line = mtools("mattrib", image, shell_quote(dos_path));
    size_t colons = line.find("::");
    // mattrib prints the flags before the path. Without "::" the whole line is returned, so a
    // failed comparison shows what the tool said.
    return colons == std::string::npos ? line : trimmed(line.substr(0, colons));
}

uint16_t RegisterSession::boot_total_sectors() const {
    std::ifstream in(image, std::ios::binary);
    // Zeroed so that an image that cannot be read gives 0.
    unsigned char boot[32] = {};
    in.read(reinterpret_cast<char*>(boot), sizeof boot);
    return load_16(boot + BPB_TotSec16);
}

bool RegisterSession::volume_is_clean() const {
    std::string bytes = read_host_file(image);
    if (std::find(clean_images.begin(), clean_images.end(), bytes) != clean_images.end()) {
        return true;
    }
    std::string report;
    bool clean = fsck_clean(image, &report);
    EXPECT_TRUE(clean) << report;
    size_t remembered = bytes.size();
    for (const std::string& kept : clean_images) {
        remembered += kept.size();
    }
    if (clean && remembered <= REMEMBERED_CLEAN_BYTES) {
        clean_images.push_back(std::move(bytes));
    }
    return clean;
}
