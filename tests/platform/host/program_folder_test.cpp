#include "platform/host/program_folder.h"

#include "support/fat_tools.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

const std::initializer_list<const char*> DATABASE_FILES = {"ONE.DAT", "TWO.DAT"};

mode_t permissions(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

} // namespace

// A first start makes the folder, its empty drive map folder and the empty files; a later
// start, or one in a folder that already holds a catalogue file, makes nothing.
TEST(FirstStart, MakesTheFolderItsEmptyDriveMapAndTheFilesOnlyOnce) {
    ScratchDir scratch;
    std::string folder = scratch.path + "data/tamsolin/";
    std::string failure;
    ASSERT_TRUE(create_first_start_files(folder, DATABASE_FILES, failure)) << failure;

    EXPECT_EQ(permissions(folder), 0700u);
    EXPECT_EQ(permissions(folder + "drives"), 0700u);
    EXPECT_TRUE(std::filesystem::is_empty(folder + "drives"));
    for (const char* name : DATABASE_FILES) {
        EXPECT_EQ(std::filesystem::file_size(folder + name), 0u) << name;
    }

    // The user removed the drive map; a start with the catalogue there is no first start.
    std::filesystem::remove(folder + "drives");
    ASSERT_TRUE(create_first_start_files(folder, DATABASE_FILES, failure)) << failure;
    EXPECT_FALSE(std::filesystem::exists(folder + "drives"));
}

TEST(FirstStart, ADriveMapThatCannotBeMadeIsNamedAndNoFileIsMade) {
    ScratchDir scratch;
    std::string folder = scratch.path + "tamsolin/";
    std::filesystem::create_directory(folder);
    make_host_file(folder + "drives", 3, "2001-01-01 01:01"); // a file where the folder goes
    std::string failure;
    EXPECT_FALSE(create_first_start_files(folder, DATABASE_FILES, failure));
    EXPECT_NE(failure.find(folder + "drives"), std::string::npos) << failure;
    for (const char* name : DATABASE_FILES) {
        EXPECT_FALSE(std::filesystem::exists(folder + name)) << name;
    }
}
