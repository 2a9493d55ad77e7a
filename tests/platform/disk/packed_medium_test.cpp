// Packed media are told by their first bytes and loaded once for each insertion: the same
// unchanged file gives the same image without being read again; a changed or another file
// is read anew, and a refusal says why.
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/image/packed_medium.h"
#include "platform/host/system.h"
#include "support/fat_tools.h"
#include "support/imd_writer.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Owns the descriptor for one scope. A failed open is recorded but does not stop the test, so fd
// can be -1 afterwards; copying is barred because each copy would close the same descriptor.
struct OpenFile {
    int fd;
    explicit OpenFile(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        EXPECT_GE(fd, 0) << path;
    }
    ~OpenFile() { ::close(fd); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
};

// A file that cannot be opened is recorded as a failure and reported as NONE, so that no null
// device is dereferenced.
PackedKind kind_of(const std::string& path) {
    int error = 0;
    std::unique_ptr<SectorDevice> device = open_sector_device(path, false, error);
    EXPECT_TRUE(device) << path;
    return device ? medium_packed_kind(*device, path) : PackedKind::NONE;
}

// Each call opens the file anew and closes it on return. A repeated load therefore has to be
// recognised by the file itself and not by its descriptor, and the result stays usable after the
// close.
std::shared_ptr<const PackedLoad> load(int drive, const std::string& path) {
    OpenFile file(path);
    return load_packed_medium(drive, file.fd, kind_of(path));
}

struct Packed : ::testing::Test {
    ScratchDir scratch;
    std::string raw_path = scratch.path + "DISK.IMG";
    std::string raw;

    void SetUp() override {
        make_fat_image(raw_path, 360, 12);
        raw = read_host_file(raw_path);
        // The -k keeps DISK.IMG in place after compression; the zip step and the tests still need
        // it.
        run_command("cd " + shell_quote(scratch.path) +
                    " && gzip -k DISK.IMG && zip -q DISK.ZIP DISK.IMG");
        std::ofstream(scratch.path + "DISK.IMD", std::ios::binary) << imd_from_raw(raw, {}).file;
    }
    void TearDown() override {
        // Loads are kept for each drive beyond a single test, so they are dropped here to let the
        // next test start with none.
        for (int drive = 1; drive <= 15; ++drive) {
            forget_packed_medium(drive);
        }
    }
};

TEST_F(Packed, KindsAreToldByContentNotByName) {
    // Names and contents are crossed on purpose. SHORT.IMG shows that a gzip file counts as a
    // container whatever it holds, and TINY.IMD that the four bytes "IMD " are enough to tell an
    // ImageDisk file.
    run_command("cd " + shell_quote(scratch.path) +
                " && cp DISK.IMG RAW.gz && cp DISK.IMG.gz PLAIN.IMG && cp DISK.IMD PLAIN.DAT && "
                "head -c 2000 /dev/zero | gzip > SHORT.IMG && printf 'IMD ' > TINY.IMD");
    struct Case {
        const char* file;
        PackedKind kind;
    };
    const Case cases[] = {
        {"DISK.IMG", PackedKind::NONE},        {"RAW.gz", PackedKind::NONE},
        {"PLAIN.IMG", PackedKind::CONTAINER},  {"DISK.ZIP", PackedKind::CONTAINER},
        {"PLAIN.DAT", PackedKind::IMAGE_DISK}, {"SHORT.IMG", PackedKind::CONTAINER},
        {"TINY.IMD", PackedKind::IMAGE_DISK}};
    for (const auto& test : cases) {
        EXPECT_EQ(kind_of(scratch.path + test.file), test.kind) << test.file;
    }
}

TEST_F(Packed, EachInsertionIsLoadedOnce) {
    for (const char* name : {"DISK.IMG.gz", "DISK.ZIP", "DISK.IMD"}) {
        SCOPED_TRACE(name);
        std::string path = scratch.path + name;
        auto first = load(1, path);
        ASSERT_TRUE(first->image);
        EXPECT_TRUE(std::string(first->image->bytes.begin(), first->image->bytes.end()) == raw);
        // Shared pointers compare by address, so this asks for the very same load and not just for
        // equal bytes.
        EXPECT_EQ(load(1, path), first) << "the same file, not read again";
        EXPECT_NE(load(2, path), first) << "another drive loads its own";
        // Put back under the same name with a new time: another diskette.
        run_command("touch -d '2001-01-01 00:00' " + shell_quote(path));
        auto again = load(1, path);
        // The first load is still held here, so a new one cannot happen to get its address.
        EXPECT_NE(again, first);
        ASSERT_TRUE(again->image);
        EXPECT_EQ(again->image->bytes, first->image->bytes);
    }
}

// Through the drive: each refusal is the critical error it should be, and says why until
// the drive is opened anew.
TEST_F(Packed, RefusalsSayWhy) {
    run_command("cd " + shell_quote(scratch.path) +
                " && echo x > README.TXT && zip -q TEXT.ZIP README.TXT && "
                "cp DISK.IMG OTHER.IMG && zip -q TWO.ZIP DISK.IMG OTHER.IMG && "
                "head -c 1000 DISK.IMD > CUT.IMD && head -c 300 DISK.IMG.gz > CUT.IMG.gz");
    struct Case {
        const char* file;
        int refusal;
        const char* reason;
    };
    const Case cases[] = {
        {"TEXT.ZIP", CRIT_NOT_READY, "no diskette image in the archive"},
        {"TWO.ZIP", CRIT_NOT_READY, "2 diskette images in the archive"},
        {"CUT.IMD", CRIT_UNKNOWN_MEDIA, "damaged ImageDisk file"},
        {"CUT.IMG.gz", CRIT_UNKNOWN_MEDIA, "truncated gzip input"},
        {"DISK.IMG", -1, ""},
        {"MISSING.ZIP", CRIT_NOT_READY, ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.file);
        point_drive_a(scratch.path + test.file);
        CriticalErrorScript errors;
        DosFindData found{};
        DosError result = dos_find_first("A:\\*.*", 0x36, found);
        if (test.refusal < 0) {
            EXPECT_EQ(result, DOS_ERR_NO_MORE_FILES); // an empty diskette
            EXPECT_TRUE(errors.calls.empty());
        } else {
            EXPECT_EQ(result, DOS_ERR_FAIL);
            ASSERT_EQ(errors.calls.size(), 1u);
            EXPECT_EQ(errors.calls[0].code, test.refusal);
        }
        EXPECT_EQ(medium_refusal(1), test.reason);
    }
}

} // namespace
