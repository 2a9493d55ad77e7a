// Diskette images compressed by gzip, xz, bzip2 and zstd and archived by zip, 7z and tar
// come out of the container byte for byte; archives with no or several images, damaged
// containers and decompression bombs end quickly, never holding more than the cap.
#include "platform/disk/image/container_image.h"
#include "platform/disk/image/imd_image.h"
#include "support/fat_tools.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// A 360 KB diskette with a few files, made by mkfs.fat and mtools.
struct SampleDisk {
    ScratchDir scratch;
    std::string image = scratch.path + "DISK.IMG";
    std::string raw;

    SampleDisk() {
        make_fat_image(image, 360, 12);
        make_host_file(scratch.path + "BIG.BIN", 90000, "1994-03-01 10:20");
        mtools("mcopy -m", image, shell_quote(scratch.path + "BIG.BIN") + " ::BIG.BIN");
        raw = read_host_file(image);
    }
    // Runs `command` in the scratch folder, where DISK.IMG lies.
    void in_scratch(const std::string& command) const {
        run_command("cd " + shell_quote(scratch.path) + " && " + command);
    }
};

ContainerLoad load_file(const std::string& path, size_t limit = CONTAINER_IMAGE_LIMIT) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    ContainerLoad load = load_container(fd, limit);
    ::close(fd);
    return load;
}

bool signature_of(const std::string& path) {
    std::string head = read_host_file(path).substr(0, CONTAINER_SIGNATURE_BYTES);
    return container_signature({reinterpret_cast<const uint8_t*>(head.data()), head.size()});
}

std::string image_text(const ContainerLoad& load) {
    return {load.image.begin(), load.image.end()};
}

struct Packing {
    const char* name;
    const char* file;
    const char* command; // run beside DISK.IMG
};

const Packing PACKINGS[] = {
    {"gzip", "DISK.IMG.gz", "gzip -k -9 DISK.IMG"},
    {"xz", "DISK.IMG.xz", "xz -k DISK.IMG"},
    {"bzip2", "DISK.IMG.bz2", "bzip2 -k DISK.IMG"},
    {"zstd", "DISK.IMG.zst", "zstd -q DISK.IMG"},
    {"zip", "DISK.ZIP", "zip -q DISK.ZIP DISK.IMG"},
    {"zip beside a text", "MIXED.ZIP",
     "echo hello > README.TXT && zip -q MIXED.ZIP README.TXT DISK.IMG"},
    {"7z in a folder", "DISK.7z",
     "mkdir -p sub && cp DISK.IMG sub/ && 7z a -bd DISK.7z sub/DISK.IMG"},
    {"tar", "DISK.TAR", "tar cf DISK.TAR DISK.IMG"},
    {"tar.gz", "DISK.TGZ", "tar czf DISK.TGZ DISK.IMG"},
    {"gzip in two members", "TWO.IMG.gz",
     "head -c 100000 DISK.IMG | gzip > TWO.IMG.gz && tail -c +100001 DISK.IMG | gzip >> "
     "TWO.IMG.gz"},
    {"zip of another size, named as an image", "ODD.ZIP",
     "head -c 100000 DISK.IMG > ODD.IMA && zip -q ODD.ZIP ODD.IMA README.TXT"},
};

TEST(ContainerImage, EveryPackingGivesTheRawImageBack) {
    SampleDisk disk;
    disk.in_scratch("echo hello > README.TXT");
    EXPECT_FALSE(signature_of(disk.image)); // a raw image is no container
    for (const auto& packing : PACKINGS) {
        SCOPED_TRACE(packing.name);
        disk.in_scratch(packing.command);
        std::string path = disk.scratch.path + packing.file;
        EXPECT_TRUE(signature_of(path));
        ContainerLoad load = load_file(path);
        ASSERT_EQ(load.outcome, ContainerOutcome::LOADED) << load.reason;
        std::string expected =
            std::string(packing.file) == "ODD.ZIP" ? disk.raw.substr(0, 100000) : disk.raw;
        EXPECT_EQ(image_text(load), expected);
    }
}

TEST(ContainerImage, ArchivesWithoutExactlyOneImageAreRefused) {
    SampleDisk disk;
    disk.in_scratch("cp DISK.IMG OTHER.IMG && echo hello > README.TXT && echo x > NOTES.IMA && "
                    "echo y > MORE.IMA && zip -q TWO.ZIP DISK.IMG OTHER.IMG && "
                    "zip -q NONE.ZIP README.TXT && zip -q NAMES.ZIP NOTES.IMA MORE.IMA && "
                    "7z a -bd TWO.7z DISK.IMG OTHER.IMG && tar cf TEXT.TAR README.TXT");
    struct Case {
        const char* file;
        ContainerOutcome outcome;
        const char* reason;
    };
    const Case cases[] = {
        {"TWO.ZIP", ContainerOutcome::SEVERAL_IMAGES, "2 diskette images in the archive"},
        {"TWO.7z", ContainerOutcome::SEVERAL_IMAGES, "2 diskette images in the archive"},
        {"NAMES.ZIP", ContainerOutcome::SEVERAL_IMAGES, "2 diskette images in the archive"},
        {"NONE.ZIP", ContainerOutcome::NO_IMAGE, "no diskette image in the archive"},
        {"TEXT.TAR", ContainerOutcome::NO_IMAGE, "no diskette image in the archive"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.file);
        ContainerLoad load = load_file(disk.scratch.path + test.file);
        EXPECT_EQ(load.outcome, test.outcome);
        EXPECT_EQ(load.reason, test.reason);
        EXPECT_TRUE(load.image.empty());
    }
}

// A zip of one deflated member of `real_bytes` zeros whose headers declare `declared_bytes`.
const char* const ZIP_BOMB_SCRIPT = R"(
import struct, sys, zlib
path, name, real, declared = sys.argv[1], sys.argv[2].encode(), int(sys.argv[3]), int(sys.argv[4])
packer = zlib.compressobj(9, zlib.DEFLATED, -15)
data = b''.join(packer.compress(bytes(1 << 20)) for _ in range(real >> 20)) + packer.flush()
crc = 0
local = struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, 8, 0, 0x21, crc, len(data), declared, len(name), 0)
central = struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, 0, 8, 0, 0x21, crc, len(data),
                      declared, len(name), 0, 0, 0, 0, 0, 0)
end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 1, 1, len(central) + len(name),
                  len(local) + len(name) + len(data), 0)
open(path, 'wb').write(local + name + data + central + name + end)
)";

TEST(ContainerImage, DamagedContainersAndBombsEndWithinTheCap) {
    SampleDisk disk;
    std::string dir = disk.scratch.path;
    std::string script = dir + "bomb.py";
    {
        FILE* out = std::fopen(script.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fputs(ZIP_BOMB_SCRIPT, out);
        std::fclose(out);
    }
    constexpr uint64_t FOUR_GB = 0xFFFFFFFEull; // the largest size a plain zip header holds
    disk.in_scratch("gzip -k DISK.IMG && head -c $(($(stat -c %s DISK.IMG.gz) / 2)) DISK.IMG.gz > "
                    "CUT.IMG.gz && "
                    "zip -q -0 STORED.ZIP DISK.IMG && "
                    "head -c 16M /dev/zero | gzip -1 > ZEROS.IMG.gz && "
                    "python3 bomb.py BOMB.ZIP BOMB.IMG 33554432 " +
                    std::to_string(FOUR_GB) +
                    " && python3 bomb.py LIAR.ZIP LIAR.IMG 33554432 1474560 && "
                    // 4 GB of zeros as 4096 gzip members of 1 MB each, one after the other
                    "python3 -c 'import gzip, sys; sys.stdout.buffer.write("
                    "gzip.compress(bytes(1 << 20)) * 4096)' > MEMBERS.IMG.gz && "
                    // a tar whose first member says it holds 300 MB
                    "truncate -s 300M HUGE.BIN && tar cf - HUGE.BIN DISK.IMG | head -c 20480 | "
                    "gzip > HUGE.TGZ");
    // A stored member with one byte changed: the data no longer matches its CRC.
    std::string stored = read_host_file(dir + "STORED.ZIP");
    size_t data = stored.find("DISK.IMG") + 8 + 1000;
    stored[data] = static_cast<char>(stored[data] ^ 0x55);
    {
        FILE* out = std::fopen((dir + "BADCRC.ZIP").c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(stored.data(), 1, stored.size(), out);
        std::fclose(out);
    }
    struct Case {
        const char* file;
        ContainerOutcome outcome;
        uint64_t most_decoded;
    };
    const Case cases[] = {
        {"CUT.IMG.gz", ContainerOutcome::DAMAGED, CONTAINER_IMAGE_LIMIT},
        {"BADCRC.ZIP", ContainerOutcome::DAMAGED, CONTAINER_IMAGE_LIMIT},
        {"ZEROS.IMG.gz", ContainerOutcome::TOO_LARGE, CONTAINER_IMAGE_LIMIT + 1},
        {"BOMB.ZIP", ContainerOutcome::TOO_LARGE, 0}, // refused by its declared size
        {"LIAR.ZIP", ContainerOutcome::TOO_LARGE, CONTAINER_IMAGE_LIMIT + 1},
        {"MEMBERS.IMG.gz", ContainerOutcome::TOO_LARGE, CONTAINER_IMAGE_LIMIT + 1},
        {"HUGE.TGZ", ContainerOutcome::DAMAGED, 0}, // refused before going past the member
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.file);
        ContainerLoad load = load_file(dir + test.file);
        EXPECT_EQ(load.outcome, test.outcome) << load.reason;
        EXPECT_LE(load.bytes_decoded, test.most_decoded);
        EXPECT_TRUE(load.image.empty());
        EXPECT_FALSE(load.reason.empty());
    }
    // The cap holds for any limit: one byte past it and reading stops.
    ContainerLoad small = load_file(dir + "DISK.IMG.gz", 4096);
    EXPECT_EQ(small.outcome, ContainerOutcome::TOO_LARGE);
    EXPECT_EQ(small.bytes_decoded, 4097u);
    EXPECT_EQ(load_file(dir + "DISK.IMG.gz", disk.raw.size()).outcome, ContainerOutcome::LOADED);
}

// gzip streams whose closing check fails: python3 writes them, the deflate data stored so
// that a changed byte still decompresses.
const char* const GZIP_DAMAGE_SCRIPT = R"(
import io, tarfile, zlib
raw = open('DISK.IMG', 'rb').read()
def gzip(data, level=0):
    packer = zlib.compressobj(level, zlib.DEFLATED, 31)
    return bytearray(packer.compress(data) + packer.flush())
def flip(data, at):
    data[at] ^= 0x55
    return data
def write(name, data):
    open(name, 'wb').write(data)
write('DATA.IMG.gz', flip(gzip(raw), len(raw) // 2))
write('CRC.IMG.gz', flip(gzip(raw, 9), -8))
write('LENGTH.IMG.gz', flip(gzip(raw, 9), -1))
write('SECOND.IMG.gz', gzip(raw[:100000], 9) + flip(gzip(raw[100000:], 9), -6))
tar = io.BytesIO()
with tarfile.open(fileobj=tar, mode='w') as archive:
    archive.add('DISK.IMG')
write('DATA.TGZ', flip(gzip(tar.getvalue()), 512 + len(raw) // 2))
)";

TEST(ContainerImage, AGzipStreamWhoseCheckFailsIsDamaged) {
    SampleDisk disk;
    std::string dir = disk.scratch.path;
    {
        FILE* out = std::fopen((dir + "damage.py").c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fputs(GZIP_DAMAGE_SCRIPT, out);
        std::fclose(out);
    }
    disk.in_scratch("python3 damage.py");
    struct Case {
        const char* file;
        const char* reason;
    };
    const Case cases[] = {
        {"DATA.IMG.gz", "incorrect data check"},     {"CRC.IMG.gz", "incorrect data check"},
        {"LENGTH.IMG.gz", "incorrect length check"}, {"SECOND.IMG.gz", "incorrect data check"},
        {"DATA.TGZ", "incorrect data check"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // gzip itself refuses each one, as it must.
        int status = 0;
        run_command("gzip -t " + shell_quote(dir + c.file) + " 2>/dev/null", &status);
        EXPECT_NE(status, 0);
        ContainerLoad load = load_file(dir + c.file);
        EXPECT_EQ(load.outcome, ContainerOutcome::DAMAGED);
        EXPECT_EQ(load.reason, c.reason);
        EXPECT_TRUE(load.image.empty());
    }
}

} // namespace
