// Packed media are told by their first bytes and loaded once for each insertion: the same
// unchanged file gives the same image without being read again; a changed or another file
// is read anew, and a refusal says why.
#include "platform/disk/packed_medium.h"
#include "platform/host/system.h"
#include "support/fat_tools.h"
#include "support/imd_writer.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

struct OpenFile {
    int fd;
    explicit OpenFile(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        EXPECT_GE(fd, 0) << path;
    }
    ~OpenFile() { ::close(fd); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
};

std::shared_ptr<const PackedLoad> load(int drive, const std::string& path) {
    OpenFile file(path);
    return load_packed_medium(drive, file.fd, packed_kind(file.fd));
}

struct Packed : ::testing::Test {
    ScratchDir scratch;
    std::string raw_path = scratch.path + "DISK.IMG";
    std::string raw;

    void SetUp() override {
        make_fat_image(raw_path, 360, 12);
        raw = read_host_file(raw_path);
        run_command("cd " + shell_quote(scratch.path) +
                    " && gzip -k DISK.IMG && zip -q DISK.ZIP DISK.IMG");
        std::ofstream(scratch.path + "DISK.IMD", std::ios::binary) << imd_from_raw(raw, {}).file;
    }
    void TearDown() override {
        for (int drive = 1; drive <= 15; ++drive) {
            forget_packed_medium(drive);
        }
    }
};

TEST_F(Packed, KindsAreToldByContentNotByName) {
    run_command("cd " + shell_quote(scratch.path) +
                " && cp DISK.IMG RAW.gz && cp DISK.IMG.gz PLAIN.IMG && cp DISK.IMD PLAIN.DAT");
    struct Case {
        const char* file;
        PackedKind kind;
    };
    const Case cases[] = {{"DISK.IMG", PackedKind::NONE},
                          {"RAW.gz", PackedKind::NONE},
                          {"PLAIN.IMG", PackedKind::CONTAINER},
                          {"DISK.ZIP", PackedKind::CONTAINER},
                          {"PLAIN.DAT", PackedKind::IMAGE_DISK}};
    for (const auto& test : cases) {
        OpenFile file(scratch.path + test.file);
        EXPECT_EQ(packed_kind(file.fd), test.kind) << test.file;
    }
}

TEST_F(Packed, EachInsertionIsLoadedOnce) {
    for (const char* name : {"DISK.IMG.gz", "DISK.ZIP", "DISK.IMD"}) {
        SCOPED_TRACE(name);
        std::string path = scratch.path + name;
        auto first = load(1, path);
        ASSERT_TRUE(first->image);
        EXPECT_TRUE(std::string(first->image->bytes.begin(), first->image->bytes.end()) == raw);
        EXPECT_EQ(load(1, path), first) << "the same file, not read again";
        EXPECT_NE(load(2, path), first) << "another drive loads its own";
        // Put back under the same name with a new time: another diskette.
        run_command("touch -d '2001-01-01 00:00' " + shell_quote(path));
        auto again = load(1, path);
        EXPECT_NE(again, first);
        ASSERT_TRUE(again->image);
        EXPECT_EQ(again->image->bytes, first->image->bytes);
    }
}

TEST_F(Packed, RefusalsSayWhy) {
    run_command("cd " + shell_quote(scratch.path) +
                " && echo x > README.TXT && zip -q TEXT.ZIP README.TXT && "
                "head -c 1000 DISK.IMD > CUT.IMD && head -c 300 DISK.IMG.gz > CUT.IMG.gz");
    struct Case {
        const char* file;
        int refusal;
        const char* reason;
    };
    const Case cases[] = {
        {"TEXT.ZIP", CRIT_NOT_READY, "no diskette image in the archive"},
        {"CUT.IMD", CRIT_UNKNOWN_MEDIA, "damaged ImageDisk file"},
        {"CUT.IMG.gz", CRIT_UNKNOWN_MEDIA, "truncated gzip input"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.file);
        auto refused = load(3, scratch.path + test.file);
        EXPECT_FALSE(refused->image);
        EXPECT_EQ(refused->refusal, test.refusal);
        EXPECT_EQ(refused->reason, test.reason);
        EXPECT_EQ(packed_medium_refusal(3), test.reason);
    }
    forget_packed_medium(3);
    EXPECT_EQ(packed_medium_refusal(3), "");
}

} // namespace
