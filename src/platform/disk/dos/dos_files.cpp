#include "platform/disk/dos/dos_files.h"

#include "platform/disk/drive/drive.h"
#include "platform/disk/medium/drive_number.h"
#include "platform/disk/medium/injected_faults.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

// Every host call passes the test switch first; unarmed, it lets each one through.
int host_open(const char* path, int flags, mode_t mode = 0) {
    int error = 0;
    if (fault_here(FaultPoint::OPEN, error)) {
        errno = error;
        return -1;
    }
    return ::open(path, flags, mode);
}

ssize_t host_read(int fd, void* bytes, size_t count) {
    int error = 0;
    if (fault_here(FaultPoint::READ, error)) {
        errno = error;
        return -1;
    }
    return ::read(fd, bytes, count);
}

ssize_t host_read_at(int fd, void* bytes, size_t count, off_t offset) {
    int error = 0;
    if (fault_here(FaultPoint::READ, error)) {
        errno = error;
        return -1;
    }
    return ::pread(fd, bytes, count, offset);
}

// Reads until `count` bytes came or the file ended: at `offset` when one is given, leaving
// the file's position alone, else at the position.
DosError host_read_fully(int fd, uint8_t* bytes, uint32_t count, std::optional<uint64_t> offset,
                         uint32_t& done) {
    while (done < count) {
        ssize_t got = offset ? host_read_at(fd, bytes + done, count - done,
                                            static_cast<off_t>(*offset + done))
                             : host_read(fd, bytes + done, count - done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return dos_error_of_errno(errno);
        }
        if (got == 0) {
            break;
        }
        done += static_cast<uint32_t>(got);
    }
    return DOS_OK;
}

ssize_t host_write(int fd, const void* bytes, size_t count) {
    int error = 0;
    bool cut_half = false;
    if (write_fault_here(FaultPoint::WRITE, error, cut_half)) {
        if (cut_half) {
            // A full disk takes part of a write before it refuses the rest.
            ssize_t taken = ::write(fd, bytes, count / 2);
            static_cast<void>(taken);
        }
        errno = error;
        return -1;
    }
    return ::write(fd, bytes, count);
}

int host_truncate(int fd, off_t length) {
    int error = 0;
    if (fault_here(FaultPoint::WRITE, error)) {
        errno = error;
        return -1;
    }
    return ::ftruncate(fd, length);
}

off_t host_seek(int fd, off_t offset, int whence) {
    int error = 0;
    if (fault_here(FaultPoint::SEEK, error)) {
        errno = error;
        return -1;
    }
    return ::lseek(fd, offset, whence);
}

int host_fsync(int fd) {
    int error = 0;
    if (fault_here(FaultPoint::FSYNC, error)) {
        errno = error;
        return -1;
    }
    return ::fsync(fd);
}

int host_unlink(const char* path) {
    int error = 0;
    if (fault_here(FaultPoint::REMOVE, error)) {
        errno = error;
        return -1;
    }
    return ::unlink(path);
}

int host_rename(const char* from, const char* to) {
    int error = 0;
    if (fault_here(FaultPoint::RENAME, error)) {
        errno = error;
        return -1;
    }
    return ::rename(from, to);
}

// A DOS handle is an index into this table: a host descriptor or a drive-layer handle.
struct HandleEntry {
    bool used;
    bool on_drive;
    int id;
};

// What the services keep between calls.
struct DosFilesState {
    std::vector<HandleEntry> handles;
    long long free_bytes_for_tests = -1;
};
DosFilesState state;

// Each open handle closed, on its drive or on the host.
void close_every_handle() {
    for (HandleEntry& entry : state.handles) {
        if (!entry.used) {
            continue;
        }
        if (entry.on_drive) {
            drive_close(entry.id);
        } else {
            ::close(entry.id);
        }
    }
}

// Handles 0 to 4 are the standard devices under DOS; ours start at 5 the same way.
constexpr int FIRST_HANDLE = 5;
// Names drawn before a unique one is given up.
constexpr int UNIQUE_NAME_ATTEMPTS = 100;

int new_handle(bool on_drive, int id) {
    for (size_t i = 0; i < state.handles.size(); ++i) {
        if (!state.handles[i].used) {
            state.handles[i] = {true, on_drive, id};
            return static_cast<int>(i) + FIRST_HANDLE;
        }
    }
    state.handles.push_back({true, on_drive, id});
    return static_cast<int>(state.handles.size()) - 1 + FIRST_HANDLE;
}

HandleEntry* find_handle(int handle) {
    size_t index = static_cast<size_t>(handle - FIRST_HANDLE);
    if (handle < FIRST_HANDLE || index >= state.handles.size() || !state.handles[index].used) {
        return nullptr;
    }
    return &state.handles[index];
}

// "A:..." addresses drive 1, a medium slot's root its slot; anything else is a host path
// (drive 0).
int path_drive(const char* path, const char*& rest) {
    return drive_of_path(path, rest);
}

constexpr int ACCESS_MODE_BITS = 3;

int host_open_flags(int mode) {
    int links = (mode & OPEN_NO_FOLLOW) ? O_NOFOLLOW : 0;
    switch (mode & ACCESS_MODE_BITS) {
    case OPEN_READ:
        return O_RDONLY | links;
    case OPEN_WRITE:
        return O_WRONLY | links;
    default:
        return O_RDWR | links;
    }
}

mode_t host_mode(uint8_t attributes) {
    return (attributes & ATTR_READ_ONLY) ? 0444 : 0666;
}

bool drive_in_range(int drive) {
    return is_mapped_drive(drive) || is_medium_slot(drive);
}

// Registers a handle for a file the drive layer opened (result DOS_OK) or passes the error.
DosError adopt_drive_handle(DosError result, int drive_handle, int& handle) {
    if (result == DOS_OK) {
        handle = new_handle(true, drive_handle);
    }
    return result;
}

DosError adopt_host_descriptor(int fd, int& handle) {
    if (fd < 0) {
        return dos_error_of_errno(errno);
    }
    handle = new_handle(false, fd);
    return DOS_OK;
}

} // namespace

DosError dos_open(const char* path, int mode, int& handle) {
    const char* rest = nullptr;
    int drive = path_drive(path, rest);
    if (drive) {
        int drive_handle = 0;
        return drive_in_range(drive)
                   ? adopt_drive_handle(
                         drive_open(drive, rest, mode & ACCESS_MODE_BITS, drive_handle),
                         drive_handle, handle)
                   : DOS_ERR_INVALID_DRIVE;
    }
    int fd = host_open(path, host_open_flags(mode) | O_CLOEXEC);
    if (fd < 0) {
        return dos_error_of_errno(errno);
    }
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        return DOS_ERR_ACCESS_DENIED;
    }
    handle = new_handle(false, fd);
    return DOS_OK;
}

DosError dos_create(const char* path, uint8_t attributes, int& handle) {
    const char* rest = nullptr;
    int drive = path_drive(path, rest);
    if (drive) {
        int drive_handle = 0;
        return drive_in_range(drive)
                   ? adopt_drive_handle(drive_create(drive, rest, attributes, drive_handle),
                                        drive_handle, handle)
                   : DOS_ERR_INVALID_DRIVE;
    }
    return adopt_host_descriptor(
        host_open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, host_mode(attributes)), handle);
}

std::string dos_unique_name() {
    static std::mt19937 random_names{std::random_device{}()};
    char name[DOS_UNIQUE_NAME_LENGTH + 1];
    std::snprintf(name, sizeof name, "%08X", static_cast<unsigned>(random_names()));
    return name;
}

DosError dos_create_new(const char* path, uint8_t attributes, int& handle) {
    int fd = host_open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, host_mode(attributes));
    if (fd < 0) {
        return errno == EEXIST ? DOS_ERR_FILE_EXISTS : dos_error_of_errno(errno);
    }
    handle = new_handle(false, fd);
    return DOS_OK;
}

DosError dos_create_unique(const char* dir, uint8_t attributes, std::string& path_out,
                           int& handle) {
    for (int attempt = 0; attempt < UNIQUE_NAME_ATTEMPTS; ++attempt) {
        std::string path = std::string(dir) + dos_unique_name();
        DosError error = dos_create_new(path.c_str(), attributes, handle);
        if (error == DOS_OK) {
            path_out = path;
        }
        if (error != DOS_ERR_FILE_EXISTS) {
            return error;
        }
    }
    return DOS_ERR_ACCESS_DENIED;
}

DosError dos_read(int handle, void* buffer, uint32_t count, uint32_t& done) {
    done = 0;
    HandleEntry* entry = find_handle(handle);
    if (!entry) {
        return DOS_ERR_INVALID_HANDLE;
    }
    if (entry->on_drive) {
        return drive_read(entry->id, buffer, count, done);
    }
    return host_read_fully(entry->id, static_cast<uint8_t*>(buffer), count, std::nullopt, done);
}

DosError dos_read_at(int handle, void* buffer, uint32_t count, uint64_t offset, uint32_t& done) {
    done = 0;
    const HandleEntry* entry = find_handle(handle);
    if (!entry || entry->on_drive) {
        return DOS_ERR_INVALID_HANDLE;
    }
    return host_read_fully(entry->id, static_cast<uint8_t*>(buffer), count, offset, done);
}

DosError dos_map(int handle, const uint8_t*& bytes, uint64_t& length) {
    bytes = nullptr;
    length = 0;
    const HandleEntry* entry = find_handle(handle);
    if (!entry || entry->on_drive) {
        return DOS_ERR_INVALID_HANDLE;
    }
    int error = 0;
    if (fault_here(FaultPoint::READ, error)) {
        return dos_error_of_errno(error);
    }
    struct stat status {};
    if (::fstat(entry->id, &status) != 0) {
        return dos_error_of_errno(errno);
    }
    if (status.st_size == 0) {
        return DOS_OK;
    }
    void* view =
        ::mmap(nullptr, static_cast<size_t>(status.st_size), PROT_READ, MAP_SHARED, entry->id, 0);
    if (view == MAP_FAILED) {
        return dos_error_of_errno(errno);
    }
    bytes = static_cast<const uint8_t*>(view);
    length = static_cast<uint64_t>(status.st_size);
    return DOS_OK;
}

void dos_unmap(const uint8_t* bytes, uint64_t length) {
    if (bytes != nullptr) {
        ::munmap(const_cast<uint8_t*>(bytes), static_cast<size_t>(length));
    }
}

DosError dos_write(int handle, const void* buffer, uint32_t count, uint32_t& done) {
    done = 0;
    HandleEntry* entry = find_handle(handle);
    if (!entry) {
        return DOS_ERR_INVALID_HANDLE;
    }
    if (entry->on_drive) {
        return drive_write(entry->id, buffer, count, done);
    }
    if (count == 0) {
        off_t here = host_seek(entry->id, 0, SEEK_CUR);
        return here >= 0 && host_truncate(entry->id, here) == 0 ? DOS_OK
                                                                : dos_error_of_errno(errno);
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    while (done < count) {
        ssize_t put = host_write(entry->id, bytes + done, count - done);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return dos_error_of_errno(errno);
        }
        done += static_cast<uint32_t>(put);
    }
    return DOS_OK;
}

DosError dos_seek(int handle, int32_t offset, int whence, uint32_t& position) {
    uint64_t long_position = 0;
    DosError result = dos_seek_long(handle, offset, whence, long_position);
    position = static_cast<uint32_t>(long_position);
    return result;
}

DosError dos_seek_long(int handle, int64_t offset, int whence, uint64_t& position) {
    HandleEntry* entry = find_handle(handle);
    if (!entry) {
        return DOS_ERR_INVALID_HANDLE;
    }
    if (entry->on_drive) {
        if (offset < INT32_MIN || offset > INT32_MAX) {
            return DOS_ERR_ACCESS_DENIED;
        }
        uint32_t short_position = 0;
        DosError result =
            drive_seek(entry->id, static_cast<int32_t>(offset), whence, short_position);
        position = short_position;
        return result;
    }
    int host_whence = whence == SEEK_FROM_START     ? SEEK_SET
                      : whence == SEEK_FROM_CURRENT ? SEEK_CUR
                                                    : SEEK_END;
    off_t result = host_seek(entry->id, static_cast<off_t>(offset), host_whence);
    if (result < 0) {
        return DOS_ERR_ACCESS_DENIED;
    }
    position = static_cast<uint64_t>(result);
    return DOS_OK;
}

DosError dos_close(int handle) {
    HandleEntry* entry = find_handle(handle);
    if (!entry) {
        return DOS_ERR_INVALID_HANDLE;
    }
    entry->used = false;
    if (entry->on_drive) {
        return drive_close(entry->id);
    }
    return ::close(entry->id) == 0 ? DOS_OK : dos_error_of_errno(errno);
}

DosError dos_commit(int handle) {
    HandleEntry* entry = find_handle(handle);
    if (!entry) {
        return DOS_ERR_INVALID_HANDLE;
    }
    if (entry->on_drive) {
        return DOS_ERR_INVALID_FUNCTION;
    }
    return host_fsync(entry->id) == 0 ? DOS_OK : dos_error_of_errno(errno);
}

DosError dos_delete(const char* path) {
    const char* rest = nullptr;
    int drive = path_drive(path, rest);
    if (drive) {
        return drive_in_range(drive) ? drive_delete(drive, rest) : DOS_ERR_INVALID_DRIVE;
    }
    return host_unlink(path) == 0 ? DOS_OK : dos_error_of_errno(errno);
}

DosError dos_rename(const char* from, const char* to) {
    const char* rest_from = nullptr;
    const char* rest_to = nullptr;
    int drive_from = path_drive(from, rest_from);
    int drive_to = path_drive(to, rest_to);
    if (drive_from != drive_to) {
        return DOS_ERR_ACCESS_DENIED; // DOS renames only within one drive
    }
    if (drive_from) {
        return drive_in_range(drive_from) ? drive_rename(drive_from, rest_from, rest_to)
                                          : DOS_ERR_INVALID_DRIVE;
    }
    struct stat info {};
    if (::stat(to, &info) == 0) {
        return DOS_ERR_ACCESS_DENIED; // DOS never renames over an existing file
    }
    return host_rename(from, to) == 0 ? DOS_OK : dos_error_of_errno(errno);
}

DosError dos_replace(const char* from, const char* to) {
    const char* rest = nullptr;
    if (path_drive(from, rest) || path_drive(to, rest)) {
        return DOS_ERR_INVALID_FUNCTION;
    }
    // The new file takes the old one's permissions, so that replacing it changes only
    // its content; a link in its place is replaced, so its mode means nothing here.
    struct stat old {};
    if (::lstat(to, &old) == 0 && S_ISREG(old.st_mode) && ::chmod(from, old.st_mode & 07777) != 0) {
        return dos_error_of_errno(errno);
    }
    return host_rename(from, to) == 0 ? DOS_OK : dos_error_of_errno(errno);
}

DosError dos_get_attributes(const char* path, uint8_t& attributes) {
    const char* rest = nullptr;
    int drive = path_drive(path, rest);
    if (drive) {
        return drive_in_range(drive) ? drive_get_attributes(drive, rest, attributes)
                                     : DOS_ERR_INVALID_DRIVE;
    }
    struct stat info {};
    if (::stat(path, &info) != 0) {
        return dos_error_of_errno(errno);
    }
    attributes = S_ISDIR(info.st_mode) ? ATTR_DIRECTORY : ATTR_ARCHIVE;
    if ((info.st_mode & 0222) == 0 || access(path, W_OK) != 0) {
        attributes |= ATTR_READ_ONLY;
    }
    return DOS_OK;
}

DosError dos_get_long_name(const char* path, std::string& long_name) {
    long_name.clear();
    const char* rest = nullptr;
    int drive = path_drive(path, rest);
    if (!drive) {
        return DOS_ERR_INVALID_FUNCTION;
    }
    return drive_in_range(drive) ? drive_get_long_name(drive, rest, long_name)
                                 : DOS_ERR_INVALID_DRIVE;
}

DosError dos_set_attributes(const char* path, uint8_t attributes) {
    const char* rest = nullptr;
    int drive = path_drive(path, rest);
    if (drive) {
        return drive_in_range(drive) ? drive_set_attributes(drive, rest, attributes)
                                     : DOS_ERR_INVALID_DRIVE;
    }
    struct stat info {};
    if (::stat(path, &info) != 0) {
        return dos_error_of_errno(errno);
    }
    mode_t mode = info.st_mode & 07777;
    mode = (attributes & ATTR_READ_ONLY) ? (mode & ~0222) : (mode | 0200);
    return ::chmod(path, mode) == 0 ? DOS_OK : dos_error_of_errno(errno);
}

bool dos_access_write(const char* path) {
    const char* rest = nullptr;
    if (path_drive(path, rest)) {
        uint8_t attributes = 0;
        return dos_get_attributes(path, attributes) == DOS_OK &&
               !(attributes & (ATTR_READ_ONLY | ATTR_DIRECTORY));
    }
    struct stat info {};
    // A file without any write permission bit is read-only, also for root.
    return ::stat(path, &info) == 0 && !S_ISDIR(info.st_mode) && (info.st_mode & 0222) != 0 &&
           ::access(path, W_OK) == 0;
}

HostPathKind host_path_kind(const char* path) {
    struct stat info {};
    if (::lstat(path, &info) != 0) {
        return HostPathKind::NONE;
    }
    if (S_ISLNK(info.st_mode)) {
        return HostPathKind::LINK;
    }
    return S_ISREG(info.st_mode) ? HostPathKind::PLAIN_FILE : HostPathKind::OTHER;
}

bool host_is_folder(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

int dos_open_file_count() {
    int count = 0;
    for (const auto& entry : state.handles) {
        count += entry.used ? 1 : 0;
    }
    return count;
}

DosError dos_find_first(const char* pattern, uint8_t attribute_mask, DosFindData& found) {
    const char* rest = nullptr;
    int drive = path_drive(pattern, rest);
    if (!drive) {
        return DOS_ERR_PATH_NOT_FOUND; // searches are made on drives only
    }
    return drive_in_range(drive) ? drive_find_first(drive, rest, attribute_mask, found)
                                 : DOS_ERR_INVALID_DRIVE;
}

DosError dos_find_next(DosFindData& found) {
    return drive_find_next(found);
}

DosError dos_found_long_name(const DosFindData& found, std::string& long_name) {
    long_name.clear();
    return drive_found_long_name(found, long_name);
}

DosError dos_get_volume_identity(int drive, VolumeIdentity& identity) {
    return drive_in_range(drive) ? drive_volume_identity(drive, identity) : DOS_ERR_INVALID_DRIVE;
}

DosError dos_get_free_space(int drive, DiskFreeSpace& space) {
    return drive_in_range(drive) ? drive_get_free_space(drive, space) : DOS_ERR_INVALID_DRIVE;
}

DosError dos_get_free_bytes(const char* path, uint64_t& bytes) {
    if (state.free_bytes_for_tests >= 0) {
        bytes = static_cast<uint64_t>(state.free_bytes_for_tests);
        return DOS_OK;
    }
    const char* rest = nullptr;
    int drive = path_drive(path, rest);
    if (drive) {
        DiskFreeSpace space{};
        DosError result = dos_get_free_space(drive, space);
        bytes = uint64_t{space.free_clusters} * space.sectors_per_cluster * space.bytes_per_sector;
        return result;
    }
    struct statvfs info {};
    if (::statvfs(path, &info) != 0) {
        return dos_error_of_errno(errno);
    }
    bytes = uint64_t{info.f_bavail} * info.f_frsize;
    return DOS_OK;
}

void reset_dos_files() {
    close_every_handle();
    state = DosFilesState{};
}

void set_free_bytes_for_tests(long long bytes) {
    state.free_bytes_for_tests = bytes;
}

DosError dos_absolute_read(int drive, uint32_t sector, int count, uint8_t* buffer,
                           uint32_t capacity) {
    return drive_in_range(drive + 1)
               ? drive_absolute_read(drive + 1, sector, count, buffer, capacity)
               : DOS_ERR_INVALID_DRIVE;
}

int dos_ioctl_removable(int drive) {
    if (!drive_in_range(drive) || !drive_exists(drive)) {
        return DOS_ERR_INVALID_DRIVE;
    }
    return 0; // every drive of the drive map is removable
}

void dos_set_logical_drive_map(int /*drive*/) {
    // No physical drive serves two letters here; the current drive is all that matters.
}

uint16_t bios_equipment_list() {
    int floppies = (drive_exists(1) ? 1 : 0) + (drive_exists(2) ? 1 : 0);
    uint16_t list = 0;
    if (floppies > 0) {
        list |= 0x0001 | static_cast<uint16_t>((floppies - 1) << 6);
    }
    return list;
}
