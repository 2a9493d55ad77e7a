#include "support/drive_walk.h"

#include "platform/disk/dos/dos_files.h"

#include <gtest/gtest.h>

void walk(const std::string& dir, std::map<std::string, std::vector<ListedEntry>>& tree) {
    std::string key = dir.empty() ? "/" : dir;
    for (char& c : key) {
        c = c == '\\' ? '/' : c;
    }
    auto& entries = tree[key];
    DosFindData found{};
    std::string pattern = "A:" + dir + "\\*.*";
    for (int result = dos_find_first(pattern.c_str(), 0x36, found); result == DOS_OK;
         result = dos_find_next(found)) {
        bool directory = (found.attributes & ATTR_DIRECTORY) != 0;
        entries.push_back(
            {found.name, directory, found.size, dos_stamp_text(found.date, found.time)});
        std::string name = found.name;
        // The dot entries are listed but not entered, or the recursion would never end.
        if (directory && name != "." && name != "..") {
            walk(dir + "\\" + name, tree);
        }
    }
}

std::string read_drive_file(const std::string& path, uint32_t block) {
    int handle = 0;
    EXPECT_EQ(dos_open(path.c_str(), OPEN_READ, handle), DOS_OK) << path;
    std::string content;
    std::vector<char> buffer(block);
    uint32_t done = 0;
    // A failed read ends the loop just as the end of the file does, leaving the content short.
    while (dos_read(handle, buffer.data(), block, done) == DOS_OK && done > 0) {
        content.append(buffer.data(), done);
    }
    EXPECT_EQ(dos_close(handle), DOS_OK);
    return content;
}
