#include "platform/host/file_lock.h"

#include "platform/base/little_endian.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr mode_t LOCK_FILE_MODE = 0666;
constexpr size_t COUNTER_SIZE = 8;
constexpr const char* LOCK_TABLE = "/proc/locks";
constexpr long NANOSECONDS_PER_MILLISECOND = 1000000;

int flock_retrying(int handle, int operation) {
    int result;
    do {
        result = flock(handle, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

} // namespace

int lock_file_open(const char* path) {
    int handle = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, LOCK_FILE_MODE);
    if (handle < 0 && errno == EACCES) {
        // A catalogue on a folder that this user may only read is still locked for reading.
        handle = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    return handle;
}

int lock_folder_open(const char* path) {
    return open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

void lock_file_close(int handle) {
    if (handle >= 0) {
        close(handle);
    }
}

bool lock_file_try(int handle, LockMode mode) {
    int operation = (mode == LockMode::exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    return flock_retrying(handle, operation) == 0;
}

void lock_file_release(int handle) {
    flock_retrying(handle, LOCK_UN);
}

namespace {

struct flock first_byte(short type) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 1;
    return range;
}

int set_second(int handle, short type) {
    struct flock range = first_byte(type);
    int result;
    do {
        result = fcntl(handle, F_SETLK, &range);
    } while (result != 0 && errno == EINTR);
    return result;
}

} // namespace

bool lock_file_try_second(int handle) {
    return set_second(handle, F_WRLCK) == 0;
}

void lock_file_release_second(int handle) {
    set_second(handle, F_UNLCK);
}

int lock_file_second_holder(int handle) {
    struct flock range = first_byte(F_WRLCK);
    if (fcntl(handle, F_GETLK, &range) != 0 || range.l_type == F_UNLCK) {
        return 0;
    }
    return static_cast<int>(range.l_pid);
}

std::vector<int> lock_file_holders(int handle) {
    std::vector<int> holders;
    struct stat file {};
    if (fstat(handle, &file) != 0) {
        return holders;
    }
    FILE* table = std::fopen(LOCK_TABLE, "re");
    if (!table) {
        return holders;
    }
    // "1: FLOCK  ADVISORY  WRITE 4711 08:02:1234567 0 EOF"; a waiter's line has "->" after
    // the number and holds nothing.
    char line[256];
    int own = own_process_id();
    while (std::fgets(line, sizeof line, table)) {
        char kind[16] = "";
        char advice[16] = "";
        char access[16] = "";
        int pid = 0;
        unsigned major_number = 0;
        unsigned minor_number = 0;
        unsigned long inode = 0;
        int read = std::sscanf(line, "%*d: %15s %15s %15s %d %x:%x:%lu", kind, advice, access, &pid,
                               &major_number, &minor_number, &inode);
        bool ours = read == 7 && inode == file.st_ino && major_number == major(file.st_dev) &&
                    minor_number == minor(file.st_dev);
        if (ours && pid > 0 && pid != own) {
            holders.push_back(pid);
        }
    }
    std::fclose(table);
    return holders;
}

uint64_t lock_file_read_counter(int handle) {
    uint8_t bytes[COUNTER_SIZE] = {};
    if (pread(handle, bytes, COUNTER_SIZE, 0) != static_cast<ssize_t>(COUNTER_SIZE)) {
        return 0;
    }
    return load_32(bytes) | uint64_t{load_32(bytes + 4)} << 32;
}

bool lock_file_write_counter(int handle, uint64_t value) {
    uint8_t bytes[COUNTER_SIZE];
    store_32(bytes, static_cast<uint32_t>(value));
    store_32(bytes + 4, static_cast<uint32_t>(value >> 32));
    return pwrite(handle, bytes, COUNTER_SIZE, 0) == static_cast<ssize_t>(COUNTER_SIZE);
}

void lock_file_pause(int milliseconds) {
    timespec pause{0, milliseconds * NANOSECONDS_PER_MILLISECOND};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

int own_process_id() {
    return static_cast<int>(getpid());
}
