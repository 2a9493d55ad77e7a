#include "platform/disk/medium/drive_medium.h"

#include "platform/disk/medium/drive_number.h"

#include "platform/host/program_folder.h"
#include "platform/host/system.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        if (fd >= 0) {
            ::close(fd);
        }
        fd = std::exchange(other.fd, -1);
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (fd >= 0) {
        ::close(fd);
    }
}

void device_error(int code, int drive) {
    if (!raise_critical_error(code, drive - 1)) {
        throw DeviceFailed{};
    }
}

std::string drive_variable_path(int drive) {
    std::string variable = "TAMSOLIN_DRIVE_";
    variable += static_cast<char>('A' + drive - 1);
    return host_env(variable.c_str());
}

std::string drive_link_path(int drive) {
    return drive_map_folder() + DRIVE_MAP_FOLDER_NAME + static_cast<char>('A' + drive - 1);
}

namespace {

// What a drive reads instead of its variable or link, and what each medium slot is bound to.
struct HeldSources {
    std::array<MediumSource, LAST_MAPPED_DRIVE + 1> overrides; // an empty path is no override
    std::array<std::optional<MediumSource>, MEDIUM_SLOTS> slots;
};
HeldSources held;

std::optional<MediumSource>& slot_source(int drive) {
    return held.slots.at(static_cast<size_t>(drive - FIRST_MEDIUM_SLOT));
}

} // namespace

DriveOverride::DriveOverride(int drive_number, std::string path, int partition)
    : drive(drive_number), previous(std::move(held.overrides.at(drive_number).path)),
      previous_partition(held.overrides.at(drive_number).partition) {
    held.overrides.at(drive) = {std::move(path), partition};
}

DriveOverride::~DriveOverride() {
    held.overrides.at(drive) = {std::move(previous), previous_partition};
}

OpenedMedium::OpenedMedium(MediumSource source) : slot(0) {
    for (int drive = FIRST_MEDIUM_SLOT; drive < DRIVE_NUMBERS; ++drive) {
        if (!slot_source(drive)) {
            slot_source(drive) = std::move(source);
            slot = drive;
            return;
        }
    }
    throw std::length_error("every medium slot is in use");
}

OpenedMedium::~OpenedMedium() {
    slot_source(slot).reset();
}

bool medium_slot_bound(int drive) {
    return is_medium_slot(drive) && slot_source(drive).has_value();
}

void reset_drive_overrides() {
    held = {};
}

int drive_partition(int drive) {
    if (medium_slot_bound(drive)) {
        return slot_source(drive)->partition;
    }
    return drive_overridden(drive) ? held.overrides.at(drive).partition : 0;
}

bool drive_overridden(int drive) {
    return is_mapped_drive(drive) && !held.overrides.at(drive).path.empty();
}

std::string drive_medium_path(int drive) {
    if (is_medium_slot(drive)) {
        // An unbound slot holds nothing: an access finds it not ready.
        return medium_slot_bound(drive) ? slot_source(drive)->path : std::string();
    }
    if (drive_overridden(drive)) {
        return held.overrides.at(drive).path;
    }
    std::string path = drive_variable_path(drive);
    return path.empty() ? drive_link_path(drive) : path;
}

std::string drive_image_path(int drive) {
    return resolved_file_path(drive_medium_path(drive));
}

bool drive_holds_medium(int drive) {
    struct stat info {};
    return ::stat(drive_medium_path(drive).c_str(), &info) == 0;
}

std::string resolved_file_path(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return "";
    }
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) {
        return "";
    }
    std::string absolute = resolved;
    std::free(resolved);
    return absolute;
}

namespace {

// The critical-error code for a failed open of the medium.
int open_failure_code(int error, bool for_write) {
    switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
        return CRIT_NOT_READY;
    case EROFS:
    case EACCES:
    case EPERM:
        return for_write ? CRIT_WRITE_PROTECTED : CRIT_GENERAL_FAILURE;
    default:
        return CRIT_GENERAL_FAILURE;
    }
}

} // namespace

Medium open_medium(int drive, bool for_write) {
    for (;;) {
        std::string path = drive_medium_path(drive);
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            device_error(CRIT_NOT_READY, drive);
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            return {MediumKind::FOLDER, path, nullptr};
        }
        if (!S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode)) {
            device_error(CRIT_UNKNOWN_MEDIA, drive);
            continue;
        }
        // An image without any write permission is a write-protected diskette, also for
        // root, whom the permissions would not stop.
        if (for_write && (info.st_mode & 0222) == 0) {
            device_error(CRIT_WRITE_PROTECTED, drive);
            continue;
        }
        int error = 0;
        std::unique_ptr<SectorDevice> device = open_sector_device(path, for_write, error);
        if (!device) {
            device_error(open_failure_code(error, for_write), drive);
            continue;
        }
        return {MediumKind::IMAGE, path, std::move(device)};
    }
}

std::unique_ptr<SectorDevice> reopen_for_writing(int drive, const SectorDevice& device) {
    for (;;) {
        int error = 0;
        std::unique_ptr<SectorDevice> reopened = device.reopen_for_writing(error);
        if (reopened) {
            return reopened;
        }
        device_error(open_failure_code(error, true), drive);
    }
}
