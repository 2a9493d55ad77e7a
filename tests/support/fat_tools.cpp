#include "support/fat_tools.h"

#include "platform/host/system.h"
#include "support/outside_tools.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        // A single quote cannot stand inside single quotes, so the string is closed, an escaped
        // quote added and the string opened again: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string run_command(const std::string& command, int* status) {
    require_tool_of(command);
    ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
    // Error output is merged into the result, so messages of a tool can be searched and appear in
    // the failure text.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        throw std::runtime_error("cannot run " + command);
    }
    std::string output;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, got);
    }
    int result = ::pclose(pipe);
    // A command ended by a signal has no exit code and counts as -1, which is a failure too.
    int code = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    if (status) {
        *status = code;
    } else if (code != 0) {
        ADD_FAILURE() << command << " failed:\n" << output;
    }
    return output;
}

ScratchDir::ScratchDir() {
    std::string pattern = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    pattern += "/tamsolin-drive-XXXXXX";
    // mkdtemp replaces the six X in place, so the pattern holds the real name afterwards.
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    path = pattern + "/";
}

ScratchDir::~ScratchDir() {
    // Folders without write permission would keep rm from emptying them, so the permission is
    // given back first.
    run_command("chmod -R u+w " + shell_quote(path) + " && rm -rf " + shell_quote(path));
}

void make_fat_image(const std::string& image, int kilobytes, int fat_bits,
                    const std::string& extra_options) {
    run_command("mkfs.fat -C -F " + std::to_string(fat_bits) + " -n MEDIUM " + extra_options + " " +
                shell_quote(image) + " " + std::to_string(kilobytes));
}

std::string mtools(const std::string& tool, const std::string& image, const std::string& arguments,
                   int* status) {
    return run_command(tool + " -i " + shell_quote(image) + " " + arguments, status);
}

void make_host_file(const std::string& path, size_t size, const std::string& stamp) {
    std::ofstream out(path, std::ios::binary);
    for (size_t i = 0; i < size; ++i) {
        // The term i * 7 alone repeats every 256 bytes; i / 251 shifts it, so that bytes 0, 256
        // and 512 are 0, 1 and 2 and exchanged sectors can be noticed.
        out.put(static_cast<char>((i * 7 + i / 251) & 0xFF));
    }
    // Closed before touch runs, since a later flush would set the modification time anew.
    out.close();
    run_command("touch -d " + shell_quote(stamp) + " " + shell_quote(path));
}

std::string read_host_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

bool fsck_clean(const std::string& image, std::string* report) {
    int status = 0;
    std::string output = run_command("fsck.fat -n " + shell_quote(image), &status);
    if (report) {
        *report = output;
    }
    return status == 0;
}

std::map<std::string, std::vector<ListedEntry>> mdir_tree(const std::string& image) {
    std::map<std::string, std::vector<ListedEntry>> tree;
    int status = 0;
    std::string output = mtools("mdir -/ -a", image, "::", &status);
    if (status != 0) {
        // mdir calls an empty root "not found".
        EXPECT_NE(output.find("not found"), std::string::npos) << output;
        tree["/"];
        return tree;
    }
    std::istringstream lines(output);
    std::string line;
    std::string current;
    while (std::getline(lines, line)) {
        if (line.rfind("Directory for ::", 0) == 0) {
            // The heading before the path is 16 characters long, so "Directory for ::/SUB" gives
            // "/SUB". The next line enters the folder even if no entry follows.
            current = line.substr(16);
            tree[current];
            continue;
        }
        if (line.rfind("Total files listed", 0) == 0) {
            break;
        }
        if (current.empty() || line.size() < 13 || line[0] == ' ') {
            continue;
        }
        std::istringstream rest(line.substr(12));
        std::string size_text, date, time;
        rest >> size_text >> date >> time;
        auto trim = [](std::string text) {
            while (!text.empty() && text.back() == ' ') {
                text.pop_back();
            }
            for (char& c : text) {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            return text;
        };
        // The short name sits in fixed columns: the base in 0 to 7, the extension in 9 to 11, and
        // size, date and time from 12 on.
        std::string base = trim(line.substr(0, 8));
        std::string ext = trim(line.substr(9, 3));
        ListedEntry entry;
        entry.name = ext.empty() ? base : base + "." + ext;
        entry.directory = size_text == "<DIR>";
        entry.size = entry.directory ? 0 : static_cast<uint32_t>(std::stoul(size_text));
        // An hour below ten may come as "5:05"; the zero makes it "05:05", as dos_stamp_text
        // writes it.
        if (time.size() == 4) {
            time = "0" + time;
        }
        entry.stamp = date + " " + time;
        tree[current].push_back(entry);
    }
    return tree;
}

uint64_t mdir_free_bytes(const std::string& image) {
    std::string output = mtools("mdir -a", image, "::");
    size_t end = output.rfind(" bytes free");
    size_t start = output.rfind('\n', end) + 1;
    std::string digits;
    // The number may be split into groups, so only its digits are kept: "1 457 664" is read as
    // 1457664.
    for (size_t i = start; i < end; ++i) {
        if (std::isdigit(static_cast<unsigned char>(output[i]))) {
            digits += output[i];
        }
    }
    return std::stoull(digits);
}

namespace {

// The rest of the line after `tag` in a tool's output, its trailing blanks cut; empty when
// the output has no such line.
std::string line_after(const std::string& output, const std::string& tag) {
    size_t at = output.find(tag);
    if (at == std::string::npos) {
        return "";
    }
    std::string line = output.substr(at + tag.size());
    line = line.substr(0, line.find('\n'));
    return line.substr(0, line.find_last_not_of(' ') + 1);
}

} // namespace

std::string minfo_serial(const std::string& image) {
    std::string hex = line_after(mtools("minfo", image, "::"), "serial number: ");
    if (hex.size() < 8) {
        return "";
    }
    for (char& c : hex) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return hex.substr(0, 4) + "-" + hex.substr(4, 4);
}

std::string mlabel_label(const std::string& image) {
    return line_after(mtools("mlabel -s", image, "::"), "Volume label is ");
}

uint32_t fsck_figure(const std::string& image, const std::string& label) {
    // The geometry comes first, also from an image with faults to report.
    int status = 0;
    std::istringstream lines(run_command("fsck.fat -n -v " + shell_quote(image), &status));
    std::string line;
    while (std::getline(lines, line)) {
        size_t at = line.find(label);
        if (at != std::string::npos) {
            return static_cast<uint32_t>(std::stoul(line.substr(0, at)));
        }
    }
    ADD_FAILURE() << "no" << label << " from fsck.fat";
    return 0;
}

uint32_t fsck_cluster_count(const std::string& image) {
    return fsck_figure(image, " data clusters");
}

void point_drive_a(const std::string& path) {
    ::setenv("TAMSOLIN_DRIVE_A", path.c_str(), 1);
}

std::string dos_stamp_text(uint16_t date, uint16_t time) {
    char text[32];
    // The date packs years since 1980, month and day into 7, 4 and 5 bits: 7845 is 15, 5 and 5,
    // thus 1995-05-05.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", 1980 + (date >> 9),
                  (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63);
    return text;
}

namespace {

// The handler is a plain function and reaches its script through this pointer, so one script can
// be active at a time.
CriticalErrorScript* active_script = nullptr;

int scripted_handler(int code, uint16_t device_info) {
    active_script->calls.push_back({code, device_info & 0xFF});
    return active_script->answer ? active_script->answer(code) : CRIT_ANSWER_FAIL;
}

} // namespace

CriticalErrorScript::CriticalErrorScript() {
    DosHandlerSet handlers = dos_get_handlers();
    handlers.critical_error = scripted_handler;
    dos_set_handlers(handlers);
    active_script = this;
}

CriticalErrorScript::~CriticalErrorScript() {
    DosHandlerSet handlers = dos_get_handlers();
    // The handler is removed before the pointer is cleared, so it cannot be called without a
    // script.
    handlers.critical_error = nullptr;
    dos_set_handlers(handlers);
    active_script = nullptr;
}

void PrintTo(const ListedEntry& entry, std::ostream* out) {
    *out << entry.name << (entry.directory ? " <DIR> " : " ") << entry.size << " " << entry.stamp;
}

void copy_tree_into_image(const std::string& image, const std::string& source,
                          const std::vector<std::pair<std::string, std::string>>& attributes) {
    const std::string utf8 = "LC_ALL=C.UTF-8 ";
    for (const auto& entry : std::filesystem::directory_iterator(source)) {
        run_command(utf8 + "mcopy -s -m -i " + shell_quote(image) + " " +
                    shell_quote(entry.path().string()) + " ::");
    }
    for (const auto& [path, changes_text] : attributes) {
        std::istringstream changes(changes_text);
        for (std::string change; changes >> change;) {
            run_command(utf8 + "mattrib -i " + shell_quote(image) + " " + change + " " +
                        shell_quote("::/" + path));
        }
    }
}
