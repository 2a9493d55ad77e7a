#include "platform/disk/image/packed_medium.h"

#include "platform/disk/image/container_image.h"
#include "platform/disk/image/imd_image.h"
#include "platform/disk/image/memory_image_device.h"
#include "platform/disk/medium/drive_number.h"
#include "platform/host/system.h"

#include <array>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// What tells one insertion from the next.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
};

bool same(const Identity& a, const Identity& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

struct Slot {
    Identity identity;
    std::shared_ptr<const PackedLoad> load;
};
// Each drive's packed image, and the reason its medium as last opened was refused.
struct PackedMedia {
    std::array<Slot, DRIVE_NUMBERS> slots;
    std::array<std::string, DRIVE_NUMBERS> refusals;
};
PackedMedia media;

PackedLoad refused(int code, std::string reason) {
    return {nullptr, code, std::move(reason)};
}

// A decoded ImageDisk dump, or why it is not one.
PackedLoad from_image_disk(std::span<const uint8_t> file) {
    std::optional<MemoryImage> image = imd_decode(file, CONTAINER_IMAGE_LIMIT);
    if (!image) {
        return refused(CRIT_UNKNOWN_MEDIA, "damaged ImageDisk file");
    }
    return {std::make_shared<const MemoryImage>(std::move(*image)), 0, ""};
}

PackedLoad from_container(int fd) {
    ContainerLoad load = load_container(fd);
    switch (load.outcome) {
    case ContainerOutcome::LOADED:
        break;
    case ContainerOutcome::NO_IMAGE:
    case ContainerOutcome::SEVERAL_IMAGES:
        return refused(CRIT_NOT_READY, load.reason);
    case ContainerOutcome::DAMAGED:
    case ContainerOutcome::TOO_LARGE:
        return refused(CRIT_UNKNOWN_MEDIA, load.reason);
    }
    // An archive may hold a sector dump instead of a plain image.
    if (imd_signature(load.image)) {
        return from_image_disk(load.image);
    }
    MemoryImage image;
    image.bytes = std::move(load.image);
    return {std::make_shared<const MemoryImage>(std::move(image)), 0, ""};
}

PackedLoad from_image_disk_file(int fd, off_t size) {
    if (size > static_cast<off_t>(CONTAINER_IMAGE_LIMIT)) {
        return refused(CRIT_UNKNOWN_MEDIA, "ImageDisk file larger than any diskette");
    }
    std::vector<uint8_t> file(static_cast<size_t>(size));
    size_t done = 0;
    while (done < file.size()) {
        ssize_t got = ::pread(fd, file.data() + done, file.size() - done, static_cast<off_t>(done));
        if (got <= 0) {
            return refused(CRIT_GENERAL_FAILURE, "ImageDisk file unreadable");
        }
        done += static_cast<size_t>(got);
    }
    return from_image_disk(file);
}

} // namespace

PackedKind packed_kind(std::span<const uint8_t> head) {
    if (imd_signature(head)) {
        return PackedKind::IMAGE_DISK;
    }
    return container_signature(head) ? PackedKind::CONTAINER : PackedKind::NONE;
}

PackedKind medium_packed_kind(SectorDevice& device, const std::string& path) {
    std::vector<uint8_t> head(CONTAINER_SIGNATURE_BYTES);
    if (device.size() >= head.size()) {
        return device.read(0, head) ? packed_kind(head) : PackedKind::NONE;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return PackedKind::NONE;
    }
    ssize_t got = ::pread(fd, head.data(), head.size(), 0);
    ::close(fd);
    return got > 0 ? packed_kind({head.data(), static_cast<size_t>(got)}) : PackedKind::NONE;
}

std::shared_ptr<const PackedLoad> load_packed_medium(int drive, int fd, PackedKind kind) {
    Slot& slot = media.slots.at(static_cast<size_t>(drive));
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        slot = {};
        return std::make_shared<const PackedLoad>(refused(CRIT_GENERAL_FAILURE, "unreadable"));
    }
    Identity identity{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
    if (slot.load && same(slot.identity, identity)) {
        return slot.load;
    }
    auto load = std::make_shared<const PackedLoad>(kind == PackedKind::CONTAINER
                                                       ? from_container(fd)
                                                       : from_image_disk_file(fd, identity.size));
    // A failed read may go away on Retry; what the file holds does not.
    slot = load->refusal == CRIT_GENERAL_FAILURE ? Slot{} : Slot{identity, load};
    return load;
}

std::optional<uint64_t> packed_image_bytes(int drive) {
    const Slot& slot = media.slots.at(static_cast<size_t>(drive));
    if (!slot.load || !slot.load->image) {
        return std::nullopt;
    }
    return slot.load->image->bytes.size();
}

void forget_packed_medium(int drive) {
    media.slots.at(static_cast<size_t>(drive)) = {};
    media.refusals.at(static_cast<size_t>(drive)).clear();
}

void forget_packed_refusal(int drive) {
    media.refusals.at(static_cast<size_t>(drive)).clear();
}

std::string medium_refusal(int drive) {
    return media.refusals.at(static_cast<size_t>(drive));
}

void note_medium_refusal(int drive, std::string reason) {
    media.refusals.at(static_cast<size_t>(drive)) = std::move(reason);
}

std::unique_ptr<SectorDevice> open_packed_medium(int drive, const std::string& path,
                                                 PackedKind kind, bool for_write, int& refusal) {
    std::string& reason = media.refusals.at(static_cast<size_t>(drive));
    if (for_write) {
        refusal = CRIT_WRITE_PROTECTED;
        reason = "a compressed, archived or ImageDisk image is read-only";
        return nullptr;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        refusal = CRIT_NOT_READY; // gone since it was looked at
        reason.clear();
        return nullptr;
    }
    std::shared_ptr<const PackedLoad> load = load_packed_medium(drive, fd, kind);
    ::close(fd);
    refusal = load->refusal;
    reason = load->reason;
    return load->image ? memory_image_device(load->image) : nullptr;
}

void reset_packed_media() {
    media = PackedMedia{};
}
