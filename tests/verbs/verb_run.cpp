#include "verb_run.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

VerbHome::VerbHome() {
    std::filesystem::create_directories(home);
    for (const char* name : {"QM_DISKS.DAT", "QM_FILES.DAT", "QM_PROGS.DAT"}) {
        // The unnamed stream creates the file and closes it at once; the folder must exist by
        // then.
        std::ofstream(home + name);
    }
}

// The arguments go to the shell unquoted, so a caller must quote a value with spaces itself. Each
// run overwrites verb.out and verb.err.
VerbResult VerbHome::run(const std::string& arguments) const {
    std::string out = dir.path + "verb.out";
    std::string err = dir.path + "verb.err";
    int status = 0;
    // Grouped, so that the runner's own redirection of standard error does not reach it.
    run_command("{ cd " + shell_quote(dir.path) + " && env TAMSOLIN_HOME=" + shell_quote(home) +
                    " " + shell_quote(TAMSOLIN_BINARY) + " " + arguments + " >" + shell_quote(out) +
                    " 2>" + shell_quote(err) + "; }",
                &status);
    return {status, read_host_file(out), read_host_file(err)};
}

std::string VerbHome::home_file(const std::string& name) const {
    return read_host_file(home + name);
}

void VerbHome::type_file_comment(const std::string& disk_id, const std::string& name,
                                 const std::string& comment) const {
    std::string bytes = home_file("QM_FILES.DAT");
    for (size_t at = 0; at + FILE_RECORD_SIZE <= bytes.size(); at += FILE_RECORD_SIZE) {
        auto* raw = reinterpret_cast<uint8_t*>(bytes.data() + at);
        FileRecord record{};
        decode_file_record(raw, record);
        if (record.deleted == 0 && disk_id == record.disk_id && name == record.name) {
            copy_text_field(record.comment, comment.c_str(), FILE_COMMENT_SIZE);
            encode_file_record(record, raw);
        }
    }
    std::ofstream(home + "QM_FILES.DAT", std::ios::binary) << bytes;
}

std::vector<DiskRecord> VerbHome::disks() const {
    std::string bytes = home_file("QM_DISKS.DAT");
    std::vector<DiskRecord> records;
    // Stops before an incomplete record at the end: two and a half records yield two.
    for (size_t at = 0; at + DISK_RECORD_SIZE <= bytes.size(); at += DISK_RECORD_SIZE) {
        DiskRecord record{};
        decode_disk_record(reinterpret_cast<const uint8_t*>(bytes.data() + at), record);
        if (record.deleted == 0) {
            records.push_back(record);
        }
    }
    return records;
}

std::vector<FileRecord> VerbHome::files() const {
    std::string bytes = home_file("QM_FILES.DAT");
    std::vector<FileRecord> records;
    for (size_t at = 0; at + FILE_RECORD_SIZE <= bytes.size(); at += FILE_RECORD_SIZE) {
        FileRecord record{};
        decode_file_record(reinterpret_cast<const uint8_t*>(bytes.data() + at), record);
        if (record.deleted == 0) {
            records.push_back(record);
        }
    }
    return records;
}

std::vector<FileRecord> files_of(const std::vector<FileRecord>& files, const std::string& disk_id) {
    std::vector<FileRecord> found;
    for (const FileRecord& record : files) {
        if (disk_id == record.disk_id) {
            found.push_back(record);
        }
    }
    return found;
}

void make_two_file_diskette(const std::string& image, const std::string& dir) {
    make_fat_image(image, 1440, 12);
    make_host_file(dir + "GAME.EXE", 40000, "1991-07-15 08:05");
    make_host_file(dir + "NOTES.TXT", 700, "1994-03-01 10:20");
    mtools("mmd", image, "::SUB");
    mtools("mcopy -m", image, shell_quote(dir + "GAME.EXE") + " ::GAME.EXE");
    mtools("mcopy -m", image, shell_quote(dir + "NOTES.TXT") + " ::SUB/NOTES.TXT");
}

std::vector<Entry> catalogued(const std::vector<FileRecord>& files) {
    std::vector<Entry> entries;
    for (const FileRecord& record : files) {
        entries.emplace_back(record.dir_path, record.name, record.size,
                             dos_stamp_text(record.date, 0).substr(0, 10));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::vector<Entry> listed(const std::string& image, std::string& marker) {
    std::vector<Entry> entries;
    for (const auto& [folder, rows] : mdir_tree(image)) {
        std::string dir_path = folder == "/" ? "\\" : folder + "/";
        std::replace(dir_path.begin(), dir_path.end(), '/', '\\');
        for (const ListedEntry& entry : rows) {
            if (entry.directory) {
                continue;
            }
            if (entry.name.rfind("VRQ", 0) == 0 && entry.name.find('.') == std::string::npos) {
                marker = entry.name;
                continue;
            }
            entries.emplace_back(dir_path, entry.name, entry.size, entry.stamp.substr(0, 10));
        }
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::function<void()> verb_process(const VerbHome& verbs, const std::string& dir,
                                   const std::vector<std::string>& arguments) {
    return [home = verbs.home, dir, arguments] {
        std::vector<char*> argv{const_cast<char*>(TAMSOLIN_BINARY)};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        if (chdir(dir.c_str()) != 0 || setenv("TAMSOLIN_HOME", home.c_str(), 1) != 0) {
            _exit(126);
        }
        execv(TAMSOLIN_BINARY, argv.data());
        _exit(127);
    };
}
