// Device errors through the critical-error handler, Retry and Fail, and damaged media that
// must end instead of hanging.
#include "platform/disk/dos/dos_files.h"
#include "platform/host/system.h"
#include "support/byte_words.h"
#include "support/fat_tools.h"

#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A 1.44 MB image: FAT copies at sectors 1 and 10, the root at sector 19, clusters of one
// sector from sector 33 (cluster 2).
constexpr long FAT_BYTES = 9 * 512;
// One boot sector and two FAT copies of nine sectors put the root at sector 19. It takes 14
// sectors, or 224 entries of 32 bytes, which leads to sector 33 for the data.
constexpr long ROOT_OFFSET = 19 * 512;
constexpr long DATA_OFFSET = 33 * 512;

// Gives a test its own freshly formatted diskette in drive A. `scratch` must stay declared before
// `image`, whose initializer uses its path.
struct FloppyOnA {
    ScratchDir scratch;
    std::string image = scratch.path + "disk.img";
    FloppyOnA() {
        make_fat_image(image, 1440, 12);
        point_drive_a(image);
    }
};

void patch_bytes(const std::string& image, long offset, const std::string& bytes) {
    // Opening for both input and output keeps the rest of the image; output alone would empty the
    // file first.
    std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(offset);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Sets a FAT12 entry in both FAT copies.
void patch_fat12(const std::string& image, uint32_t cluster, uint32_t value) {
    std::string bytes = read_host_file(image);
    for (long copy = 0; copy < 2; ++copy) {
        // Entries are 12 bits long, so entry n starts at byte n + n/2 of the table: entry 5 lies
        // in bytes 7 and 8. The 512 skips the boot sector.
        long at = 512 + copy * FAT_BYTES + cluster + cluster / 2;
        auto low = static_cast<uint8_t>(bytes[static_cast<size_t>(at)]);
        auto high = static_cast<uint8_t>(bytes[static_cast<size_t>(at + 1)]);
        // Neighbouring entries share a byte, and the half that belongs to the other one must be
        // kept. For 0xFF0, an odd entry puts 0 into the upper half of the first byte and 0xFF into
        // the second.
        if (cluster & 1) {
            low = static_cast<uint8_t>((low & 0x0F) | ((value << 4) & 0xF0));
            high = static_cast<uint8_t>(value >> 4);
        } else {
            // An even entry has its low eight bits in the first byte: 0xFF0 gives 0xF0 there and
            // 0xF in the lower half of the second.
            low = static_cast<uint8_t>(value);
            high = static_cast<uint8_t>((high & 0xF0) | ((value >> 8) & 0x0F));
        }
        patch_bytes(image, at, std::string{static_cast<char>(low), static_cast<char>(high)});
    }
}

// The root entry `index` (entry 0 is the label).
uint32_t root_entry_cluster(const std::string& image, int index) {
    std::string bytes = read_host_file(image);
    // The first cluster is the word at byte 26 of a 32-byte directory entry, so entry 1 has it at
    // 9728 + 32 + 26 = 9786.
    size_t at = static_cast<size_t>(ROOT_OFFSET + 32 * index + 26);
    return word_at(bytes, at);
}

// The descriptor that opendir() itself uses is counted too. It is in both counts that a test
// compares, so it cancels out.
int open_descriptors() {
    int count = 0;
    DIR* dir = ::opendir("/proc/self/fd");
    while (dirent* entry = ::readdir(dir)) {
        count += entry->d_name[0] != '.' ? 1 : 0;
    }
    ::closedir(dir);
    return count;
}

int create_empty(const char* path) {
    int handle = 0;
    int result = dos_create(path, 0, handle);
    if (result == DOS_OK) {
        dos_close(handle);
    }
    return result;
}

// The mask 0x36 lets in hidden and system files and folders but not the volume label. An error
// ends the loop just as the end of the list does, so a result of 0 has to be read together with
// the calls of the error handler.
int find_count(const char* pattern) {
    DosFindData found{};
    int count = 0;
    for (int result = dos_find_first(pattern, 0x36, found); result == DOS_OK;
         result = dos_find_next(found)) {
        ++count;
    }
    return count;
}

TEST(DriveErrors, WriteProtectedImageAsksAndRetryWrites) {
    FloppyOnA a;
    ::chmod(a.image.c_str(), 0444);
    CriticalErrorScript errors;
    EXPECT_EQ(find_count("A:\\*.*"), 0); // reading needs no write access
    EXPECT_TRUE(errors.calls.empty());
    // The handler removes the protection and asks for another try, so the create call must succeed
    // after a single question.
    errors.answer = [&](int) {
        ::chmod(a.image.c_str(), 0644);
        return CRIT_ANSWER_RETRY;
    };
    ASSERT_EQ(create_empty("A:\\NEW.TXT"), DOS_OK);
    ASSERT_EQ(errors.calls.size(), 1u);
    EXPECT_EQ(errors.calls[0].code, CRIT_WRITE_PROTECTED);
    // The handler counts drives from 0 for A, whereas dos_get_free_space() below takes 1 for A.
    EXPECT_EQ(errors.calls[0].drive, 0);
    EXPECT_TRUE(fsck_clean(a.image));
    EXPECT_EQ(mdir_tree(a.image)["/"].size(), 1u);
}

TEST(DriveErrors, FailOnWriteProtectionLeavesTheImageAlone) {
    FloppyOnA a;
    std::string before = read_host_file(a.image);
    ::chmod(a.image.c_str(), 0444);
    CriticalErrorScript errors; // answers Fail
    EXPECT_EQ(create_empty("A:\\NEW.TXT"), DOS_ERR_FAIL);
    // NEW.TXT does not exist, yet the answer is the failed write and not a missing file: the
    // protection is met first.
    EXPECT_EQ(dos_set_attributes("A:\\NEW.TXT", 0), DOS_ERR_FAIL);
    EXPECT_EQ(errors.calls.size(), 2u);
    EXPECT_TRUE(read_host_file(a.image) == before);
}

TEST(DriveErrors, OpenForWritingAsksOnlyWhenWritten) {
    FloppyOnA a;
    ASSERT_EQ(create_empty("A:\\DATA.TXT"), DOS_OK);
    ::chmod(a.image.c_str(), 0444);
    CriticalErrorScript errors;
    int handle = 0;
    // Opening for reading and writing is allowed on a protected diskette, and the question waits
    // for the first write.
    ASSERT_EQ(dos_open("A:\\DATA.TXT", OPEN_READ_WRITE, handle), DOS_OK);
    EXPECT_TRUE(errors.calls.empty());
    errors.answer = [&](int) {
        ::chmod(a.image.c_str(), 0644);
        return CRIT_ANSWER_RETRY;
    };
    uint32_t done = 0;
    EXPECT_EQ(dos_write(handle, "hello", 5, done), DOS_OK);
    EXPECT_EQ(done, 5u);
    EXPECT_EQ(dos_close(handle), DOS_OK);
    // One question covers the write and the close, since the image is writable again by then.
    EXPECT_EQ(errors.calls.size(), 1u);
    EXPECT_EQ(mtools("mtype", a.image, "::DATA.TXT"), "hello");
}

TEST(DriveErrors, MissingMediumIsNotReadyUntilItAppears) {
    ScratchDir scratch;
    std::string ready = scratch.path + "ready.img";
    make_fat_image(ready, 720, 12);
    make_host_file(scratch.path + "note.txt", 100, "2000-01-01 00:00");
    mtools("mcopy", ready, shell_quote(scratch.path + "note.txt") + " ::NOTE.TXT");
    struct Case {
        const char* name;
        bool dangling_link;
    };
    for (const Case& c : {Case{"missing file", false}, Case{"dangling link", true}}) {
        // Both cases use the same path, so what the first one left there, a link to the ready
        // image, must go before the second begins.
        std::string drive = scratch.path + "drive";
        ::unlink(drive.c_str());
        if (c.dangling_link) {
            ASSERT_EQ(::symlink((scratch.path + "nowhere.img").c_str(), drive.c_str()), 0);
        }
        point_drive_a(drive);
        CriticalErrorScript errors;
        EXPECT_EQ(find_count("A:\\*.*"), 0) << c.name;
        ASSERT_EQ(errors.calls.size(), 1u) << c.name;
        EXPECT_EQ(errors.calls[0].code, CRIT_NOT_READY) << c.name;
        // The old link has to be removed first because symlink() does not replace an existing
        // name. The drive path stays the same throughout; only what it leads to changes.
        errors.answer = [&](int) {
            ::unlink(drive.c_str());
            ::symlink(ready.c_str(), drive.c_str()); // the diskette goes in
            return CRIT_ANSWER_RETRY;
        };
        EXPECT_EQ(find_count("A:\\*.*"), 1) << c.name;
        // One question came from the first search and one from the second, whose retry then found
        // NOTE.TXT.
        EXPECT_EQ(errors.calls.size(), 2u) << c.name;
    }
}

TEST(DriveErrors, FilesThatHoldNoFatVolumeAreUnknownMedia) {
    ScratchDir scratch;
    struct Case {
        const char* name;
        std::string make;
    };
    // The last case is a proper file system of a kind that is still refused, so being formatted is
    // not enough.
    const Case cases[] = {
        {"text", "printf 'just some text\\n' > X"},
        {"tiny", "printf 'ab' > X"},
        {"zeros", "head -c 1474560 /dev/zero > X"},
        {"FAT32", "mkfs.fat -C -F 32 X 40000 >/dev/null"},
    };
    for (const auto& c : cases) {
        std::string file = scratch.path + c.name;
        std::string command = c.make;
        // Replaces the first capital X of the command with the quoted path, so a new command must
        // not have another X before it.
        command.replace(command.find('X'), 1, shell_quote(file));
        run_command(command);
        point_drive_a(file);
        CriticalErrorScript errors;
        DosFindData found{};
        EXPECT_EQ(dos_find_first("A:\\*.*", 0x36, found), DOS_ERR_FAIL) << c.name;
        DiskFreeSpace space{};
        EXPECT_EQ(dos_get_free_space(1, space), DOS_ERR_FAIL) << c.name;
        // The failed medium is not remembered as an answer: the free space call asks again after
        // the search has failed.
        ASSERT_EQ(errors.calls.size(), 2u) << c.name;
        EXPECT_EQ(errors.calls[0].code, CRIT_UNKNOWN_MEDIA) << c.name;
    }
}

// A type of its own, so that an exception from anywhere else cannot satisfy the checks below.
struct Abandoned {};

TEST(DriveErrors, AHandlerThatThrowsLeaksNothing) {
    FloppyOnA a;
    ASSERT_EQ(create_empty("A:\\DATA.TXT"), DOS_OK);
    // The baseline is taken after DATA.TXT has been made and closed, so what is compared at the
    // end is the effect of the three abandoned calls: a create, a write and a search.
    int descriptors = open_descriptors();
    int files = dos_open_file_count();
    ::chmod(a.image.c_str(), 0444);
    CriticalErrorScript errors;
    errors.answer = [](int) -> int { throw Abandoned{}; };
    EXPECT_THROW(create_empty("A:\\NEW.TXT"), Abandoned);
    int handle = 0;
    ASSERT_EQ(dos_open("A:\\DATA.TXT", OPEN_WRITE, handle), DOS_OK);
    uint32_t done = 0;
    EXPECT_THROW(dos_write(handle, "x", 1, done), Abandoned);
    // The exception leaves the handle open and usable, and closing it remains the caller's duty.
    EXPECT_EQ(dos_close(handle), DOS_OK);
    point_drive_a(a.scratch.path + "absent.img");
    DosFindData found{};
    EXPECT_THROW(dos_find_first("A:\\*.*", 0x36, found), Abandoned);
    EXPECT_EQ(open_descriptors(), descriptors);
    EXPECT_EQ(dos_open_file_count(), files);
}

TEST(DriveErrors, DamagedVolumesEnd) {
    struct Case {
        const char* name;
        // A plain function pointer is enough as the lambdas below capture nothing.
        void (*damage)(const std::string& image);
    };
    // Root: label, BIG.BIN (5 clusters), then the folder SUB.
    const Case cases[] = {
        {"cluster loop",
         [](const std::string& image) {
             // Links the fifth cluster of BIG.BIN back to its first, so following the chain would
             // go round without end. This counts on the file lying in consecutive clusters of a
             // fresh image.
             uint32_t first = root_entry_cluster(image, 1);
             patch_fat12(image, first + 4, first);
         }},
        {"chain past the end",
         [](const std::string& image) {
             uint32_t first = root_entry_cluster(image, 1);
             // The volume has about 2850 clusters, so 0xFF0, or 4080, lies beyond its end. It cuts
             // the chain after the second cluster.
             patch_fat12(image, first + 1, 0xFF0);
         }},
        {"entries past the end",
         [](const std::string& image) {
             // The two bytes are the word 0x0FF0, low byte first, written as the first cluster of
             // BIG.BIN and then of SUB.
             patch_bytes(image, ROOT_OFFSET + 32 + 26, "\xF0\x0F");
             patch_bytes(image, ROOT_OFFSET + 64 + 26, "\xF0\x0F");
         }},
        {"endless directory",
         [](const std::string& image) {
             uint32_t sub = root_entry_cluster(image, 2);
             // The folder's cluster becomes its own successor, so a search that trusts the chain
             // would read the same sector again and again.
             patch_fat12(image, sub, sub);
             std::string entries;
             // Sixteen entries of 32 bytes fill the 512-byte sector exactly. No zero entry is left
             // to mark the end of the folder, so the search must stop for another reason.
             for (int i = 0; i < 16; ++i) {
                 entries += std::string("LOOP") + static_cast<char>('A' + i) + "   TXT" +
                            std::string(21, '\0');
             }
             // Clusters are numbered from 2, hence the subtraction.
             patch_bytes(image, DATA_OFFSET + (sub - 2) * 512, entries);
         }},
    };
    for (const auto& c : cases) {
        FloppyOnA a;
        std::string host = a.scratch.path + "big.bin";
        make_host_file(host, 5 * 512, "2000-01-01 00:00");
        mtools("mcopy", a.image, shell_quote(host) + " ::BIG.BIN");
        mtools("mmd", a.image, "::SUB");
        c.damage(a.image);
        CriticalErrorScript errors;
        // A folder whose entry points outside the volume is not listed at all.
        EXPECT_GE(find_count("A:\\*.*"), 1) << c.name;
        int in_sub = find_count("A:\\SUB\\*.*");
        // More than sixteen would mean that the looping sector had been listed twice.
        EXPECT_LE(in_sub, 16) << c.name;
        int handle = 0;
        ASSERT_EQ(dos_open("A:\\BIG.BIN", OPEN_READ, handle), DOS_OK) << c.name;
        // Larger than the 2560 bytes of the file, so the read asks for more than the chain should
        // give and must stop by itself.
        char buffer[8192];
        uint32_t done = 0;
        EXPECT_EQ(dos_read(handle, buffer, sizeof buffer, done), DOS_OK) << c.name;
        EXPECT_LE(done, 5u * 512) << c.name;
        dos_close(handle);
        DiskFreeSpace space{};
        EXPECT_EQ(dos_get_free_space(1, space), DOS_OK) << c.name;
        // Deleting is tried on the damaged file too, and has to end and succeed like the reading.
        EXPECT_EQ(dos_delete("A:\\BIG.BIN"), DOS_OK) << c.name;
        // Damage in the tables is not a device error, so the user is not asked to retry.
        EXPECT_TRUE(errors.calls.empty()) << c.name;
    }
}

} // namespace
