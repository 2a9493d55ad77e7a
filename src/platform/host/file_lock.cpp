#include "platform/host/file_lock.h"

#include "platform/base/little_endian.h"
#include "platform/host/host_state.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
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
    int operation = (mode == LockMode::EXCLUSIVE ? LOCK_EX : LOCK_SH) | LOCK_NB;
    return flock_retrying(handle, operation) == 0;
}

void lock_file_release(int handle) {
    flock_retrying(handle, LOCK_UN);
}

namespace {

constexpr off_t ENTRY_BYTE = 0;
constexpr off_t PRESENCE_BYTE = 1;

struct flock one_byte(short type, off_t at) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = at;
    range.l_len = 1;
    return range;
}

int set_range(int handle, short type, off_t at) {
    struct flock range = one_byte(type, at);
    int result;
    do {
        result = fcntl(handle, F_SETLK, &range);
    } while (result != 0 && errno == EINTR);
    return result;
}

// The process that holds a lock on the byte that a write lock would meet; 0 when none.
int range_holder(int handle, off_t at) {
    struct flock range = one_byte(F_WRLCK, at);
    if (fcntl(handle, F_GETLK, &range) != 0 || range.l_type == F_UNLCK) {
        return 0;
    }
    return static_cast<int>(range.l_pid);
}

} // namespace

bool lock_file_try_second(int handle) {
    return set_range(handle, F_WRLCK, ENTRY_BYTE) == 0;
}

void lock_file_release_second(int handle) {
    set_range(handle, F_UNLCK, ENTRY_BYTE);
}

bool lock_file_mark_presence(int handle) {
    return set_range(handle, F_RDLCK, PRESENCE_BYTE) == 0;
}

bool lock_file_others_present(int handle) {
    return range_holder(handle, PRESENCE_BYTE) != 0;
}

int lock_file_second_holder(int handle) {
    return range_holder(handle, ENTRY_BYTE);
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

namespace {

void forget_process_number() {
    host_state().process.pid = 0;
}

} // namespace

// Asked at every hold of a lock: kept, and forgotten in a child made by fork.
int own_process_id() {
    HostProcess& process = host_state().process;
    if (!process.fork_watched) {
        pthread_atfork(nullptr, nullptr, forget_process_number);
        process.fork_watched = true;
    }
    if (process.pid == 0) {
        process.pid = static_cast<int>(getpid());
    }
    return process.pid;
}
