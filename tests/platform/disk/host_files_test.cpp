#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/injected_faults.h"
#include "support/headless_session.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using HostFiles = HeadlessSession;

TEST_F(HostFiles, CreateWriteSeekReadAndClose) {
    std::string path = home + "DATA.BIN";
    int handle = -1;
    ASSERT_EQ(dos_create(path.c_str(), 0, handle), DOS_OK);
    uint32_t done = 0;
    EXPECT_EQ(dos_write(handle, "abcdef", 6, done), DOS_OK);
    EXPECT_EQ(done, 6u);
    uint32_t position = 0;
    // Writing left the position at 6, so a read without this seek would start at the end. From
    // offset 2 only 4 of the 6 bytes remain, although 8 are asked for below.
    EXPECT_EQ(dos_seek(handle, 2, SEEK_FROM_START, position), DOS_OK);
    char buffer[8] = {};
    EXPECT_EQ(dos_read(handle, buffer, 8, done), DOS_OK);
    EXPECT_EQ(done, 4u) << "a short read at the end is not an error";
    EXPECT_STREQ(buffer, "cdef");
    EXPECT_EQ(dos_seek(handle, 0, SEEK_FROM_END, position), DOS_OK);
    EXPECT_EQ(position, 6u);
    EXPECT_EQ(dos_close(handle), DOS_OK);
    EXPECT_EQ(dos_close(handle), DOS_ERR_INVALID_HANDLE);
    EXPECT_EQ(dos_open_file_count(), 0);
}

TEST_F(HostFiles, ErrorsComeBackAsDosCodes) {
    int handle = -1;
    EXPECT_EQ(dos_open((home + "NONE.DAT").c_str(), OPEN_READ, handle), DOS_ERR_FILE_NOT_FOUND);
    EXPECT_EQ(dos_open((home + "NOWHERE/X.DAT").c_str(), OPEN_READ, handle),
              DOS_ERR_FILE_NOT_FOUND);
    EXPECT_EQ(dos_open(home.c_str(), OPEN_READ, handle), DOS_ERR_ACCESS_DENIED)
        << "a folder is no file";
    EXPECT_EQ(dos_delete((home + "NONE.DAT").c_str()), DOS_ERR_FILE_NOT_FOUND);
    uint32_t done = 0;
    EXPECT_EQ(dos_read(12345, nullptr, 1, done), DOS_ERR_INVALID_HANDLE);
}

// Several threads read parts of one open file at once, each its own part, and the position
// stays where it was; an armed fault fails such a read too.
TEST_F(HostFiles, PositionalReadsShareOneHandle) {
    constexpr size_t PARTS = 8;
    constexpr size_t PART_SIZE = 100000;
    std::string content;
    for (size_t at = 0; at < PARTS * PART_SIZE; ++at) {
        content += static_cast<char>('a' + (at * 7 + at / 251) % 26);
    }
    write_home_file("PARTS.DAT", content);
    int handle = -1;
    ASSERT_EQ(dos_open((home + "PARTS.DAT").c_str(), OPEN_READ, handle), DOS_OK);
    uint32_t position = 0;
    ASSERT_EQ(dos_seek(handle, 3, SEEK_FROM_START, position), DOS_OK);
    std::vector<std::string> parts(PARTS, std::string(PART_SIZE + 10, '\0'));
    std::vector<DosError> results(PARTS, DOS_ERR_INVALID_HANDLE);
    std::vector<uint32_t> got(PARTS, 0);
    {
        std::vector<std::jthread> readers;
        for (size_t part = 0; part < PARTS; ++part) {
            readers.emplace_back([&, part] {
                // The last part asks for more than is left: a short read, no error.
                uint32_t count = static_cast<uint32_t>(PART_SIZE + (part + 1 == PARTS ? 10 : 0));
                results[part] =
                    dos_read_at(handle, parts[part].data(), count, part * PART_SIZE, got[part]);
            });
        }
    }
    for (size_t part = 0; part < PARTS; ++part) {
        EXPECT_EQ(results[part], DOS_OK);
        ASSERT_EQ(got[part], PART_SIZE) << "part " << part;
        EXPECT_EQ(parts[part].substr(0, PART_SIZE), content.substr(part * PART_SIZE, PART_SIZE))
            << "part " << part;
    }
    char next = 0;
    uint32_t done = 0;
    EXPECT_EQ(dos_read(handle, &next, 1, done), DOS_OK);
    EXPECT_EQ(next, content[3]) << "the position is left alone";
    arm_fault(FaultPoint::READ, 1, EIO);
    EXPECT_EQ(dos_read_at(handle, &next, 1, 0, done), DOS_ERR_GENERAL_FAILURE);
    disarm_fault();
    EXPECT_EQ(dos_close(handle), DOS_OK);
    EXPECT_EQ(dos_read_at(handle, &next, 1, 0, done), DOS_ERR_INVALID_HANDLE);
}

// A whole file seen in memory: its bytes stay there after the handle is closed; an empty file
// has no view, and an armed read fault fails the mapping as it fails a read.
TEST_F(HostFiles, AMappedFileShowsItsBytesUntilLetGoAndAnArmedReadFaultFailsTheMapping) {
    std::string content;
    for (size_t i = 0; i < 3 * 4096 + 77; ++i) {
        content += static_cast<char>('a' + i * 7 % 26);
    }
    write_home_file("MAPPED.DAT", content);
    write_home_file("EMPTY.DAT", "");
    int handle = -1;
    ASSERT_EQ(dos_open((home + "MAPPED.DAT").c_str(), OPEN_READ, handle), DOS_OK);
    const uint8_t* bytes = nullptr;
    uint64_t length = 0;
    ASSERT_EQ(dos_map(handle, bytes, length), DOS_OK);
    ASSERT_EQ(dos_close(handle), DOS_OK);
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(length, content.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), length), content)
        << "the view outlives the handle";
    dos_unmap(bytes, length);
    EXPECT_EQ(dos_map(handle, bytes, length), DOS_ERR_INVALID_HANDLE);
    ASSERT_EQ(dos_open((home + "EMPTY.DAT").c_str(), OPEN_READ, handle), DOS_OK);
    EXPECT_EQ(dos_map(handle, bytes, length), DOS_OK);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(length, 0u);
    arm_fault(FaultPoint::READ, 1, EIO);
    EXPECT_EQ(dos_map(handle, bytes, length), DOS_ERR_GENERAL_FAILURE);
    disarm_fault();
    EXPECT_EQ(dos_close(handle), DOS_OK);
}

TEST_F(HostFiles, RenameNeverReplacesAnExistingFile) {
    write_home_file("A.DAT", "a");
    write_home_file("B.DAT", "b");
    // Any error code will do here; what matters is that B.DAT keeps its own content.
    EXPECT_NE(dos_rename((home + "A.DAT").c_str(), (home + "B.DAT").c_str()), DOS_OK);
    EXPECT_EQ(read_home_file("B.DAT"), "b");
    EXPECT_EQ(dos_rename((home + "A.DAT").c_str(), (home + "C.DAT").c_str()), DOS_OK);
    EXPECT_EQ(read_home_file("C.DAT"), "a");
}

TEST_F(HostFiles, UniqueNamesAreNewFilesInTheFolder) {
    std::string first;
    std::string second;
    int a = -1;
    int b = -1;
    ASSERT_EQ(dos_create_unique(home.c_str(), 0, first, a), DOS_OK);
    ASSERT_EQ(dos_create_unique(home.c_str(), 0, second, b), DOS_OK);
    EXPECT_NE(first, second);
    // Searching backwards from index 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(first.rfind(home, 0), 0u);
    EXPECT_EQ(first.size(), home.size() + 8);
    dos_close(a);
    dos_close(b);
}

TEST_F(HostFiles, ReadOnlyMeansNoWriteBitAlsoForRoot) {
    write_home_file("RO.DAT", "x");
    std::string path = home + "RO.DAT";
    // The answer has to come from the mode bits, because the system lets root write whatever they
    // say.
    EXPECT_TRUE(dos_access_write(path.c_str()));
    ASSERT_EQ(dos_set_attributes(path.c_str(), ATTR_READ_ONLY), DOS_OK);
    EXPECT_FALSE(dos_access_write(path.c_str()));
    uint8_t attributes = 0;
    EXPECT_EQ(dos_get_attributes(path.c_str(), attributes), DOS_OK);
    EXPECT_TRUE(attributes & ATTR_READ_ONLY);
    ASSERT_EQ(dos_set_attributes(path.c_str(), 0), DOS_OK);
    EXPECT_TRUE(dos_access_write(path.c_str()));
    EXPECT_FALSE(dos_access_write((home + "NONE.DAT").c_str()));
    EXPECT_FALSE(dos_access_write(home.c_str()));
}

} // namespace
