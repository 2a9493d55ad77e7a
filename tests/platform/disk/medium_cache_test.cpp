// A drive keeps what it read of an unchanged image between accesses, and sees a changed or
// swapped one at the next access. Images made and filled by mkfs.fat and mtools.
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/fat/fat_volume.h"
#include "platform/disk/image/medium_cache.h"
#include "platform/disk/medium/sector_device.h"
#include "support/fat_tools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// The real image device, its reads counted sector by sector.
struct CountingDevice : SectorDevice {
    std::unique_ptr<SectorDevice> inner;
    std::vector<uint64_t>* sectors_read;

    CountingDevice(std::unique_ptr<SectorDevice> device, std::vector<uint64_t>* log)
        : inner(std::move(device)), sectors_read(log) {}
    bool read(uint64_t offset, std::span<uint8_t> out) override {
        for (uint64_t at = 0; at < out.size(); at += SECTOR_DEVICE_UNIT) {
            sectors_read->push_back((offset + at) / SECTOR_DEVICE_UNIT);
        }
        return inner->read(offset, out);
    }
    bool write(uint64_t offset, std::span<const uint8_t> data) override {
        return inner->write(offset, data);
    }
    uint64_t size() const override { return inner->size(); }
    bool writable() const override { return inner->writable(); }
    std::unique_ptr<SectorDevice> reopen_for_writing(int& error) const override {
        return inner->reopen_for_writing(error);
    }
    std::string last_failure() const override { return inner->last_failure(); }
    std::optional<MediumIdentity> identity() const override { return inner->identity(); }
};

// Drive letters no other test uses, so that no cache is shared with them.
constexpr int COUNTED_DRIVE = 20;

// Mounts the image as one access does and reads the FAT of every cluster: the boot
// sector and the whole FAT.
void one_access(const std::string& image, std::vector<uint64_t>& log) {
    int error = 0;
    auto device = std::make_unique<CountingDevice>(open_sector_device(image, false, error), &log);
    ASSERT_EQ(error, 0);
    FatVolume volume{};
    ASSERT_TRUE(fat_mount(volume, cached_device(COUNTED_DRIVE, std::move(device)), COUNTED_DRIVE));
    for (uint32_t cluster = FAT_FIRST_CLUSTER; cluster < volume.cluster_count + 2; ++cluster) {
        fat_get(volume, cluster);
    }
}

TEST(MediumCache, AnUnchangedImageIsReadOnceOverManyAccesses) {
    ScratchDir scratch;
    std::string image = scratch.path + "disk.img";
    make_fat_image(image, 20480, 16);
    std::vector<uint64_t> first;
    one_access(image, first);
    ASSERT_GT(first.size(), 1u);
    EXPECT_EQ(std::set<uint64_t>(first.begin(), first.end()).size(), first.size())
        << "each sector read once within the access";
    for (int access = 0; access < 3; ++access) {
        std::vector<uint64_t> again;
        one_access(image, again);
        EXPECT_TRUE(again.empty()) << "access " << access << " read " << again.size();
    }
    // Written by another program: read afresh.
    mtools("mmd", image, "::NEWDIR");
    std::vector<uint64_t> after_change;
    one_access(image, after_change);
    EXPECT_EQ(after_change.size(), first.size());
}

// Names in the root of drive A:.
std::vector<std::string> root_names() {
    std::vector<std::string> names;
    DosFindData found{};
    for (DosError result = dos_find_first("A:\\*.*", 0, found); result == DOS_OK;
         result = dos_find_next(found)) {
        names.push_back(found.name);
    }
    return names;
}

TEST(MediumCache, AChangedOrSwappedImageIsSeenAtTheNextAccess) {
    enum Swap { RENAMED_OVER, COPIED_INTO, LINK_TURNED };
    for (Swap swap : {RENAMED_OVER, COPIED_INTO, LINK_TURNED}) {
        ScratchDir scratch;
        std::string first = scratch.path + "first.img";
        std::string second = scratch.path + "second.img";
        for (const std::string& image : {first, second}) {
            make_fat_image(image, 1440, 12);
            std::string host = scratch.path + "file.tmp";
            make_host_file(host, 100, "1995-05-05 10:00");
            mtools("mcopy", image, host + " ::" + (image == first ? "ONE.TXT" : "TWO.TXT"));
        }
        std::string drive = scratch.path + "drive";
        if (swap == LINK_TURNED) {
            std::filesystem::create_symlink(first, drive);
        } else {
            std::filesystem::copy_file(first, drive);
        }
        point_drive_a(drive);
        ASSERT_EQ(root_names(), std::vector<std::string>{"ONE.TXT"}) << swap;
        ASSERT_EQ(root_names(), std::vector<std::string>{"ONE.TXT"}) << swap;
        switch (swap) {
        case RENAMED_OVER:
            std::filesystem::rename(second, drive);
            break;
        case COPIED_INTO:
            run_command("cp " + shell_quote(second) + " " + shell_quote(drive));
            break;
        case LINK_TURNED:
            std::filesystem::remove(drive);
            std::filesystem::create_symlink(second, drive);
            break;
        }
        EXPECT_EQ(root_names(), std::vector<std::string>{"TWO.TXT"}) << swap;
    }
}

} // namespace
