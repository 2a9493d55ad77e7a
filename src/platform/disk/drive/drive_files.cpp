// Open files on drives: a FAT file that keeps its volume open, or a host descriptor in a
// folder drive. A handle is an index into the table below.
#include "platform/disk/drive/drive.h"

#include "platform/disk/drive/drive_volume.h"
#include "platform/disk/fat/fat_files.h"
#include "platform/disk/folder/host_folder_volume.h"
#include "platform/host/system.h"

#include <cerrno>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

struct DriveFile {
    int drive; // 1 = A:
    bool on_folder;
    UniqueFd host;
    FatFile fat;
    bool medium_writable; // the image is open for writing
};

std::vector<std::unique_ptr<DriveFile>> files;

int add_file(std::unique_ptr<DriveFile> file) {
    for (size_t i = 0; i < files.size(); ++i) {
        if (!files[i]) {
            files[i] = std::move(file);
            return static_cast<int>(i);
        }
    }
    files.push_back(std::move(file));
    return static_cast<int>(files.size()) - 1;
}

DriveFile* find_file(int drive_handle) {
    if (drive_handle < 0 || static_cast<size_t>(drive_handle) >= files.size()) {
        return nullptr;
    }
    return files[static_cast<size_t>(drive_handle)].get();
}

// Opens or creates through `fat_call` or `folder_call` on a fresh look at the drive.
template <typename FatCall, typename FolderCall>
DosError open_on_drive(int drive, bool for_write, int& drive_handle, FatCall fat_call,
                       FolderCall folder_call) {
    return drive_call([&] {
        auto file = std::make_unique<DriveFile>();
        DriveVolume volume = open_drive_volume(drive, for_write);
        file->drive = drive;
        file->on_folder = volume.folder;
        file->medium_writable = for_write;
        DosError result = DOS_OK;
        if (volume.folder) {
            result = folder_call(volume.root, file->host);
        } else {
            file->fat.volume = std::move(volume.fat);
            result = fat_call(file->fat);
        }
        if (result == DOS_OK) {
            drive_handle = add_file(std::move(file));
        }
        return result;
    });
}

DosError host_read(int fd, uint8_t* bytes, uint32_t count, uint32_t& done) {
    while (done < count) {
        ssize_t got = ::read(fd, bytes + done, count - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return dos_error_of_errno(errno);
        }
        if (got == 0) {
            break;
        }
        done += static_cast<uint32_t>(got);
    }
    return DOS_OK;
}

DosError host_write(int drive, int fd, const uint8_t* bytes, uint32_t count, uint32_t& done) {
    if (count == 0) {
        off_t here = ::lseek(fd, 0, SEEK_CUR);
        return here >= 0 && ::ftruncate(fd, here) == 0 ? DOS_OK : DOS_ERR_ACCESS_DENIED;
    }
    while (done < count) {
        ssize_t put = ::write(fd, bytes + done, count - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0 && errno == EROFS) {
            device_error(CRIT_WRITE_PROTECTED, drive);
            continue;
        }
        if (put < 0) {
            // A full disk writes less, as DOS answers it.
            return errno == ENOSPC ? DOS_OK : dos_error_of_errno(errno);
        }
        done += static_cast<uint32_t>(put);
    }
    return DOS_OK;
}

} // namespace

DosError drive_open(int drive, const char* path, int mode, int& drive_handle) {
    // An image is opened for writing only when the file is first written.
    return open_on_drive(
        drive, false, drive_handle, [&](FatFile& file) { return fat_open_file(file, path, mode); },
        [&](const std::string& root, UniqueFd& fd) {
            return host_folder_open(drive, root, path, mode, fd);
        });
}

DosError drive_create(int drive, const char* path, uint8_t attributes, int& drive_handle) {
    return open_on_drive(
        drive, true, drive_handle,
        [&](FatFile& file) { return fat_create_file(file, path, attributes); },
        [&](const std::string& root, UniqueFd& fd) {
            return host_folder_create(drive, root, path, attributes, fd);
        });
}

DosError drive_read(int drive_handle, void* buffer, uint32_t count, uint32_t& done) {
    done = 0;
    DriveFile* file = find_file(drive_handle);
    if (!file) {
        return DOS_ERR_INVALID_HANDLE;
    }
    auto* bytes = static_cast<uint8_t*>(buffer);
    return drive_call([&] {
        return file->on_folder ? host_read(file->host.fd, bytes, count, done)
                               : fat_read_file(file->fat, bytes, count, done);
    });
}

DosError drive_write(int drive_handle, const void* buffer, uint32_t count, uint32_t& done) {
    done = 0;
    DriveFile* file = find_file(drive_handle);
    if (!file) {
        return DOS_ERR_INVALID_HANDLE;
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    return drive_call([&] {
        if (file->on_folder) {
            return host_write(file->drive, file->host.fd, bytes, count, done);
        }
        if (!file->fat.writable) {
            return DOS_ERR_ACCESS_DENIED;
        }
        if (!file->medium_writable) {
            file->fat.volume.device = reopen_for_writing(file->drive, *file->fat.volume.device);
            file->medium_writable = true;
        }
        return fat_write_file(file->fat, bytes, count, done);
    });
}

DosError drive_seek(int drive_handle, int32_t offset, int whence, uint32_t& position) {
    DriveFile* file = find_file(drive_handle);
    if (!file) {
        return DOS_ERR_INVALID_HANDLE;
    }
    if (file->on_folder) {
        int host_whence = whence == SEEK_FROM_START     ? SEEK_SET
                          : whence == SEEK_FROM_CURRENT ? SEEK_CUR
                                                        : SEEK_END;
        off_t result = ::lseek(file->host.fd, offset, host_whence);
        if (result < 0) {
            return DOS_ERR_ACCESS_DENIED;
        }
        position = static_cast<uint32_t>(result);
        return DOS_OK;
    }
    int64_t base = whence == SEEK_FROM_START     ? 0
                   : whence == SEEK_FROM_CURRENT ? int64_t{file->fat.position}
                                                 : int64_t{file->fat.size};
    int64_t target = base + offset;
    if (target < 0 || target > 0xFFFFFFFFLL) {
        return DOS_ERR_ACCESS_DENIED;
    }
    file->fat.position = static_cast<uint32_t>(target);
    position = file->fat.position;
    return DOS_OK;
}

void reset_drive_files() {
    files.clear();
}

DosError drive_close(int drive_handle) {
    if (!find_file(drive_handle)) {
        return DOS_ERR_INVALID_HANDLE;
    }
    files[static_cast<size_t>(drive_handle)].reset();
    return DOS_OK;
}
