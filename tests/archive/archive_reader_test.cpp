#include "archive/archive_reader.h"
#include "archive/archive_tools.h"
#include "archive/member_row.h"
#include "platform/disk/dos/dos_files.h"
#include "support/fat_tools.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

struct ArchiveReader : ::testing::Test {
    ScratchDir scratch;

    void SetUp() override { make_sample_files(scratch.path); }

    // Runs an archiver in the scratch folder.
    void run_in_scratch(const std::string& command) {
        run_command("cd " + shell_quote(scratch.path) + " && " + command);
    }

    std::vector<ArchiveEntry> read(const std::string& name, ArchiveFormat format) {
        std::vector<ArchiveEntry> rows;
        EXPECT_EQ(read_archive_members((scratch.path + name).c_str(), format, rows),
                  ArchiveError::OK)
            << name;
        return rows;
    }

    // dir/sub/LONGNAME.TEXT, for the archivers that keep a member's folders.
    static constexpr const char* NESTED = "dir/sub/LONGNAME.TEXT";
    void make_nested_file() {
        std::filesystem::create_directories(scratch.path + "dir/sub");
        write_file(scratch.path + NESTED, "inside a folder\n");
        run_command("touch -d '1994-05-06 07:08' " + shell_quote(scratch.path + NESTED));
    }
    // The archive's rows are what the tool lists, the nested member last under its last
    // path component.
    void expect_nested_listing(const std::string& name, ArchiveFormat format,
                               const std::vector<ListedMember>& listed) {
        ASSERT_EQ(listed.back().name, NESTED);
        std::vector<ArchiveEntry> rows = read(name, format);
        expect_rows_match(rows, listed);
        EXPECT_STREQ(rows.back().name, "longname.tex");
    }

    // Puts a space before each name, so the list can be added straight to a command.
    static std::string samples() {
        std::string list;
        for (const std::string& name : sample_names()) {
            list += " " + name;
        }
        return list;
    }
};

TEST_F(ArchiveReader, ZipListsEveryLocalHeaderUnderItsLastPathComponent) {
    make_nested_file();
    run_in_scratch("zip -q -X -D s.zip" + samples() + " " + NESTED);
    expect_nested_listing("s.zip", ArchiveFormat::ZIP, unzip_listing(scratch.path + "s.zip"));
}

// Local headers that leave the sizes to a descriptor after the data: the central
// directory lists the members, as unzip does. Members before the first such header come
// from their local headers as always.
TEST_F(ArchiveReader, ZipWithSizesAfterTheDataListsFromTheCentralDirectory) {
    std::filesystem::create_directories(scratch.path + "dir");
    write_file(scratch.path + "dir/INNER.TXT", "inside a folder, inside a folder\n");
    run_command("touch -d '1994-05-06 07:08' " + shell_quote(scratch.path + "dir/INNER.TXT"));
    const char* const commands[] = {
        "zip -q -X -D -P secret p.zip",    // encrypted: zip -P writes descriptors
        "zip -q -X -D - {} | cat > p.zip", // to a pipe: no way back to fill in the sizes
        "zip -q -X -D - {} > p.zip",       // to a file given as standard output
        "zip -q -X -D p.zip readme.txt && zip -q -X -D -P secret p.zip", // plain, then not
    };
    for (std::string command : commands) {
        std::filesystem::remove(scratch.path + "p.zip");
        std::string files = samples() + " dir/INNER.TXT";
        size_t slot = command.find("{}");
        if (slot == std::string::npos) {
            command += files;
        } else {
            command.replace(slot, 2, files);
        }
        run_in_scratch(command);
        std::vector<ListedMember> listed = unzip_listing(scratch.path + "p.zip");
        ASSERT_GE(listed.size(), sample_names().size() + 1) << command;
        std::vector<ArchiveEntry> rows = read("p.zip", ArchiveFormat::ZIP);
        expect_rows_match(rows, listed);
        EXPECT_STREQ(rows.back().name, "inner   .txt") << command;
    }
    // A cut one, or one whose directory lies elsewhere than its end record says, is damaged.
    std::string whole = read_host_file(scratch.path + "p.zip");
    for (size_t keep : {whole.size() - 1, whole.size() / 2, size_t{30}, size_t{0}}) {
        write_file(scratch.path + "cut.zip", whole.substr(0, keep));
        std::vector<ArchiveEntry> rows;
        EXPECT_EQ(
            read_archive_members((scratch.path + "cut.zip").c_str(), ArchiveFormat::ZIP, rows),
            ArchiveError::NOT_ZIP)
            << keep;
        EXPECT_TRUE(rows.empty());
    }
    std::string moved = whole;
    moved[moved.size() - 6] = static_cast<char>(moved[moved.size() - 6] + 1);
    write_file(scratch.path + "moved.zip", moved);
    std::vector<ArchiveEntry> rows;
    EXPECT_EQ(read_archive_members((scratch.path + "moved.zip").c_str(), ArchiveFormat::ZIP, rows),
              ArchiveError::NOT_ZIP);
}

TEST_F(ArchiveReader, ArjListsTheFilesOfTheMainArchive) {
    run_in_scratch("arj a -y s.arj" + samples() + " > /dev/null");
    expect_rows_match(read("s.arj", ArchiveFormat::ARJ), arj_listing(scratch.path + "s.arj"));
}

TEST_F(ArchiveReader, ArjVolumesListWhatEachVolumeHolds) {
    // A member too large for one volume continues in the next one.
    std::string big;
    uint32_t state = 99;
    for (int i = 0; i < 60000; ++i) {
        state = state * 1103515245u + 12345u;
        big += static_cast<char>(state >> 24);
    }
    write_file(scratch.path + "big.bin", big);
    run_command("touch -d '1995-06-07 08:09' " + shell_quote(scratch.path + "big.bin"));
    run_in_scratch("arj a -y -v20K vol.arj readme.txt big.bin noext > /dev/null");
    ASSERT_TRUE(std::filesystem::exists(scratch.path + "vol.a01"));
    expect_rows_match(read("vol.arj", ArchiveFormat::ARJ), arj_listing(scratch.path + "vol.arj"));
    for (const char* volume : {"vol.a01", "vol.a02"}) {
        std::vector<ArchiveEntry> rows = read(volume, ArchiveFormat::ARJ_VOLUME);
        expect_rows_match(rows, arj_listing(scratch.path + volume));
        EXPECT_STREQ(rows.front().name, "big     .bin") << volume;
    }
}

TEST_F(ArchiveReader, PakReadsTheArcHeaders) {
    run_in_scratch("arc a s.arc" + samples() + " > /dev/null");
    expect_rows_match(read("s.arc", ArchiveFormat::PAK), arc_listing(scratch.path + "s.arc"));
}

TEST_F(ArchiveReader, LzhLevelZeroOneAndTwoHeaders) {
    for (const char* level : {"0", "1"}) {
        std::string name = std::string("s") + level + ".lzh";
        run_in_scratch(std::string("lha a") + level + " " + name + samples() + " > /dev/null");
        SCOPED_TRACE(name);
        // Level 1 counts its extended headers into the packed size; the listing shows the
        // packed data alone, as lha does.
        expect_rows_match(read(name, ArchiveFormat::LZH), lha_listing(scratch.path + name));
    }
    // Level 2, what lha writes when not told otherwise: the name and its folder lie in
    // extended headers of their own.
    make_nested_file();
    run_in_scratch("lha a2 s2.lzh" + samples() + " " + NESTED + " > /dev/null");
    expect_nested_listing("s2.lzh", ArchiveFormat::LZH, lha_listing(scratch.path + "s2.lzh"));
}

TEST_F(ArchiveReader, LzhLevelThreeHeadersAsLsarListsThem) {
    write_file(scratch.path + "s3.lzh", lzh_later_level_member(3, "LONGNAME.TEXT", 500) +
                                            lzh_later_level_member(3, "A.TXT", 0) + '\0');
    std::vector<ListedMember> listed = lsar_listing(scratch.path + "s3.lzh");
    ASSERT_EQ(listed.front().name, "dir/LONGNAME.TEXT");
    expect_rows_match(read("s3.lzh", ArchiveFormat::LZH), listed);
}

TEST_F(ArchiveReader, ZooWalksTheDirectoryEntries) {
    std::string zoo = make_zoo({{"README.TXT", std::string(250, 'r'), 1000, 0x1A21},
                                {"DATA.BIN", std::string(300, 'd'), 300, 0x1C45},
                                {"EMPTY", "", 0, 0x1A21}});
    write_file(scratch.path + "s.zoo", zoo);
    std::vector<ListedMember> listed = lsar_listing(scratch.path + "s.zoo");
    std::vector<ArchiveEntry> rows = read("s.zoo", ArchiveFormat::ZOO);
    expect_rows_match(rows, listed);
    EXPECT_STREQ(rows[0].ratio_text, "75%");
}

} // namespace
