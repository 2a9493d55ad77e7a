#include "register_session.h"

#include "frame/disk_error.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "platform/video.h"
#include "tui/input.h"
#include "tui/screen.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

struct ScriptStep {
    int16_t key;
    std::function<void()> action;
};
std::deque<ScriptStep> script;

// Runs the steps up to the next key and hands it over; the script running dry fails the
// test with the screen shown, as the headless queue does.
int16_t read_script_key() {
    while (!script.empty() && script.front().action) {
        auto step = std::move(script.front().action);
        script.pop_front();
        step();
    }
    if (script.empty()) {
        headless_dump_screen("The key script ran dry; the screen was:");
        throw KeyQueueExhausted{};
    }
    int16_t key = script.front().key;
    script.pop_front();
    return key;
}

// The command's output with its standard error; status as pclose gives it.
std::string run_command(const std::string& command, int& status) {
    std::string output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        status = -1;
        return output;
    }
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        output.append(chunk, got);
    }
    status = ::pclose(pipe);
    return output;
}

std::string shell_quoted(const std::string& text) {
    return "'" + text + "'";
}

uint16_t dos_date(int year, int month, int day) {
    return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

struct MdirEntry {
    std::string name;
    bool directory;
    uint32_t size;
    uint16_t date;
};

// "NAME     EXT      SIZE YYYY-MM-DD  HH:MM  [long name]" under "Directory for ::/DIR".
std::map<std::string, std::vector<MdirEntry>> parse_mdir(const std::string& listing) {
    std::map<std::string, std::vector<MdirEntry>> dirs;
    std::istringstream lines(listing);
    std::string line;
    std::string dir;
    while (std::getline(lines, line)) {
        if (line.rfind("Directory for ::", 0) == 0) {
            dir = line.substr(16);
            dirs[dir];
            continue;
        }
        if (dir.empty() || line.size() < 34 || line[0] == ' ') {
            continue;
        }
        MdirEntry entry;
        std::string base = trimmed(line.substr(0, 8));
        std::string extension = trimmed(line.substr(9, 3));
        entry.name = extension.empty() ? base : base + "." + extension;
        std::string size_text = line.substr(12, 10);
        entry.directory = size_text.find("<DIR>") != std::string::npos;
        entry.size = entry.directory ? 0 : static_cast<uint32_t>(std::stoul(size_text));
        entry.date = dos_date(std::stoi(line.substr(23, 4)), std::stoi(line.substr(28, 2)),
                              std::stoi(line.substr(31, 2)));
        dirs[dir].push_back(entry);
    }
    return dirs;
}

void walk(const std::map<std::string, std::vector<MdirEntry>>& dirs, const std::string& dir,
          std::vector<ListedFile>& out) {
    // "::/" is the root; "::/A/B" is A:\A\B.
    std::string dos_dir = dir == "/" ? "" : dir;
    for (char& c : dos_dir) {
        if (c == '/') {
            c = '\\';
        }
    }
    for (const MdirEntry& entry : dirs.at(dir)) {
        if (entry.directory) {
            if (entry.name == "." || entry.name == "..") {
                continue;
            }
            if (2 + dos_dir.size() + 1 + entry.name.size() <= 64) {
                walk(dirs, (dir == "/" ? "/" : dir + "/") + entry.name, out);
            }
        } else if (!(entry.name.rfind("VRQ", 0) == 0 &&
                     entry.name.find('.') == std::string::npos)) {
            out.push_back({dos_dir + "\\", entry.name, entry.size, entry.date});
        }
    }
}

DosHandlerSet saved_handlers{};

} // namespace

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

int column_of(int row, const std::string& part) {
    size_t at = HeadlessSession::row_text(row).find(part);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

void RegisterSession::SetUp() {
    HeadlessSession::SetUp();
    image = home + "a.img";
    script.clear();
    key_source = read_script_key;
    saved_handlers = dos_get_handlers();
    dos_set_handlers({nullptr, break_handler, critical_error_handler});
    std::filesystem::create_directory(home + "drives");
    link_drive_a(image);
}

void RegisterSession::TearDown() {
    script.clear();
    dos_set_handlers(saved_handlers);
    select_key_source();
    set_memory_budget(-1);
    shell("chmod -R u+w " + shell_quoted(home));
    HeadlessSession::TearDown();
}

std::string RegisterSession::shell(const std::string& command) {
    int status = 0;
    std::string output = run_command(command, status);
    EXPECT_EQ(status, 0) << command << "\n" << output;
    return output;
}

void RegisterSession::make_image(int kilobytes, const std::string& options) {
    std::filesystem::remove(image);
    shell("mkfs.fat -C " + options + " " + shell_quoted(image) + " " + std::to_string(kilobytes));
}

void RegisterSession::put_file(const std::string& dos_path, const std::string& bytes,
                               const std::string& date) {
    std::string host = home + "put.tmp";
    {
        std::ofstream out(host, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    shell("touch -d " + shell_quoted(date) + " " + shell_quoted(host));
    shell("mcopy -o -m -i " + shell_quoted(image) + " " + shell_quoted(host) + " " +
          shell_quoted(dos_path));
    std::filesystem::remove(host);
}

void RegisterSession::make_dir(const std::string& dos_path) {
    shell("mmd -i " + shell_quoted(image) + " " + shell_quoted(dos_path));
}

void RegisterSession::set_attributes(const std::string& dos_path, const std::string& flags) {
    shell("mattrib -i " + shell_quoted(image) + " " + flags + " " + shell_quoted(dos_path));
}

void RegisterSession::link_drive_a(const std::string& target) {
    std::filesystem::remove(home + "drives/A");
    std::filesystem::create_symlink(target, home + "drives/A");
}

void RegisterSession::keys(const std::string& text) {
    for (char c : text) {
        script.push_back({static_cast<uint8_t>(c), {}});
    }
}

void RegisterSession::ext_key(uint8_t scan) {
    script.push_back({0, {}});
    script.push_back({scan, {}});
}

void RegisterSession::action(std::function<void()> step) {
    script.push_back({0, std::move(step)});
}

void RegisterSession::look_at_row(int row) {
    action([this, row] { seen.push_back(trimmed(row_text(row))); });
}

int RegisterSession::keys_left() const {
    return static_cast<int>(script.size());
}

std::vector<FileRecord> RegisterSession::file_records() const {
    std::string bytes = read_home_file("QM_FILES.DAT");
    EXPECT_EQ(bytes.size() % FILE_RECORD_SIZE, 0u) << "QM_FILES.DAT holds a partial record";
    std::vector<FileRecord> records;
    for (size_t at = 0; at + FILE_RECORD_SIZE <= bytes.size(); at += FILE_RECORD_SIZE) {
        FileRecord record{};
        decode_file_record(reinterpret_cast<const uint8_t*>(bytes.data() + at), record);
        records.push_back(record);
    }
    return records;
}

std::vector<FileRecord> RegisterSession::records_of(const char* disk_id) const {
    std::vector<FileRecord> out;
    for (const FileRecord& record : file_records()) {
        if (record.deleted == 0 && std::strcmp(record.disk_id, disk_id) == 0) {
            out.push_back(record);
        }
    }
    return out;
}

void RegisterSession::expect_records_match_listing(const char* disk_id) const {
    std::vector<ListedFile> listed = listed_files();
    std::vector<FileRecord> stored = records_of(disk_id);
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
    std::string bytes = read_home_file("QM_DISKS.DAT");
    EXPECT_EQ(bytes.size() % DISK_RECORD_SIZE, 0u) << "QM_DISKS.DAT holds a partial record";
    std::vector<DiskRecord> records;
    for (size_t at = 0; at + DISK_RECORD_SIZE <= bytes.size(); at += DISK_RECORD_SIZE) {
        DiskRecord record{};
        decode_disk_record(reinterpret_cast<const uint8_t*>(bytes.data() + at), record);
        records.push_back(record);
    }
    return records;
}

std::vector<ListedFile> RegisterSession::listed_files() const {
    auto dirs = parse_mdir(shell("mdir -/ -a -i " + shell_quoted(image) + " ::/"));
    std::vector<ListedFile> files;
    walk(dirs, "/", files);
    return files;
}

std::string RegisterSession::attributes_of(const std::string& dos_path) const {
    std::string line = shell("mattrib -i " + shell_quoted(image) + " " + shell_quoted(dos_path));
    size_t colons = line.find("::");
    return colons == std::string::npos ? line : trimmed(line.substr(0, colons));
}

uint64_t RegisterSession::mdir_free_bytes() const {
    std::string listing = shell("mdir -a -i " + shell_quoted(image) + " ::/");
    size_t end = listing.find(" bytes free");
    size_t begin = listing.rfind('\n', end);
    std::string digits;
    for (size_t i = begin + 1; i < end; ++i) {
        if (listing[i] >= '0' && listing[i] <= '9') {
            digits += listing[i];
        }
    }
    return std::stoull(digits);
}

uint16_t RegisterSession::boot_total_sectors() const {
    std::ifstream in(image, std::ios::binary);
    unsigned char boot[32] = {};
    in.read(reinterpret_cast<char*>(boot), sizeof boot);
    return static_cast<uint16_t>(boot[19] | (boot[20] << 8));
}

bool RegisterSession::volume_is_clean() const {
    int status = 0;
    std::string output = run_command("fsck.fat -n " + shell_quoted(image), status);
    EXPECT_EQ(status, 0) << output;
    return status == 0;
}
