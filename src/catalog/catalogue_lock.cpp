#include "catalog/catalogue_lock.h"

#include "catalog/data_paths.h"
#include "platform/disk/disk_error.h"
#include "platform/host/file_lock.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

// Tries come often at first, when a change is about to end, then less often.
constexpr int FIRST_PAUSE_MS = 1;
constexpr int LONGEST_PAUSE_MS = 8;

// The program's hold on the catalogue: the lock files of one program folder and how deep
// each lock is held.
struct CatalogueLocks {
    std::string folder; // the program folder the handles belong to
    int change_handle = -1;
    int open_handle = -1;
    int exclusive_depth = 0;
    int shared_depth = 0;
    bool open_held = false;
    CatalogueWaitHook hook = nullptr;
    int wait_limit_ms = -1;
};
CatalogueLocks locks;

int open_or_fail(const std::string& name) {
    std::string path = locks.folder + name;
    int handle = lock_file_open(path.c_str());
    if (handle < 0) {
        report_disk_error(disk_error_at(path, DiskAction::OPEN, DOS_ERR_ACCESS_DENIED));
    }
    return handle;
}

void forget_handles() {
    lock_file_close(locks.change_handle);
    lock_file_close(locks.open_handle);
    locks.change_handle = -1;
    locks.open_handle = -1;
    locks.exclusive_depth = 0;
    locks.shared_depth = 0;
    locks.open_held = false;
    locks.folder.clear();
}

// The lock files of the program folder in use, opened on first need.
void have_handles() {
    if (locks.change_handle >= 0 && locks.folder == data_paths.program_dir) {
        return;
    }
    forget_handles();
    locks.folder = data_paths.program_dir;
    locks.change_handle = open_or_fail(CHANGE_LOCK_FILE_NAME);
    locks.open_handle = open_or_fail(OPEN_LOCK_FILE_NAME);
}

int first_holder(int handle) {
    std::vector<int> holders = lock_file_holders(handle);
    return holders.empty() ? 0 : holders.front();
}

// Takes `mode` on the handle, waiting while another program holds it. With `limited`, a
// wait beyond the limit ends in CatalogueBusy, holding nothing.
void take(int handle, LockMode mode, bool limited) {
    if (lock_file_try(handle, mode)) {
        return;
    }
    int holder = first_holder(handle);
    if (locks.hook) {
        locks.hook(true, holder);
    }
    auto start = std::chrono::steady_clock::now();
    int pause = FIRST_PAUSE_MS;
    while (!lock_file_try(handle, mode)) {
        auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        if (limited && locks.wait_limit_ms >= 0 && waited.count() >= locks.wait_limit_ms) {
            int last = first_holder(handle);
            if (locks.hook) {
                locks.hook(false, last);
            }
            throw CatalogueBusy{last != 0 ? last : holder};
        }
        lock_file_pause(pause);
        pause = std::min(pause * 2, LONGEST_PAUSE_MS);
    }
    if (locks.hook) {
        locks.hook(false, holder);
    }
}

// A change of mode that failed left nothing held: the shared hold of the outer pass is
// taken again, however long that takes, since the pass goes on.
void take_shared_again() {
    take(locks.change_handle, LockMode::shared, false);
}

void count_change() {
    uint64_t count = lock_file_read_counter(locks.change_handle);
    if (!lock_file_write_counter(locks.change_handle, count + 1)) {
        report_disk_error(disk_error_at(locks.folder + CHANGE_LOCK_FILE_NAME, DiskAction::WRITE,
                                        DOS_ERR_ACCESS_DENIED));
    }
}

void release_change() {
    if (--locks.exclusive_depth > 0) {
        return;
    }
    if (locks.shared_depth > 0) {
        take_shared_again();
    } else {
        lock_file_release(locks.change_handle);
    }
}

} // namespace

void set_catalogue_wait_hook(CatalogueWaitHook hook) {
    locks.hook = hook;
}

void set_catalogue_wait_limit(int milliseconds) {
    locks.wait_limit_ms = milliseconds;
}

void open_catalogue() {
    have_handles();
    if (!locks.open_held) {
        take(locks.open_handle, LockMode::shared, true);
        locks.open_held = true;
    }
}

void close_catalogue() {
    forget_handles();
}

CatalogueChangeLock::CatalogueChangeLock() {
    have_handles();
    if (locks.exclusive_depth > 0) {
        ++locks.exclusive_depth;
        return;
    }
    try {
        take(locks.change_handle, LockMode::exclusive, true);
    } catch (const CatalogueBusy&) {
        if (locks.shared_depth > 0) {
            take_shared_again();
        }
        throw;
    }
    locks.exclusive_depth = 1;
    try {
        count_change();
    } catch (...) {
        release_change();
        throw;
    }
}

CatalogueChangeLock::~CatalogueChangeLock() {
    release_change();
}

CatalogueReadLock::CatalogueReadLock() {
    have_handles();
    if (locks.exclusive_depth == 0 && locks.shared_depth == 0) {
        take(locks.change_handle, LockMode::shared, true);
    }
    ++locks.shared_depth;
}

CatalogueReadLock::~CatalogueReadLock() {
    if (--locks.shared_depth == 0 && locks.exclusive_depth == 0) {
        lock_file_release(locks.change_handle);
    }
}

uint64_t catalogue_change_count() {
    CatalogueReadLock reading;
    return lock_file_read_counter(locks.change_handle);
}

CatalogueAlone::CatalogueAlone() {
    // Under the change lock no other program can be taking the catalogue alone, so a failed
    // try, which leaves the open lock free for a moment, loses it to no one.
    if (lock_file_try(locks.open_handle, LockMode::exclusive)) {
        taken_ = true;
        return;
    }
    holder_pid_ = first_holder(locks.open_handle);
    if (locks.open_held) {
        take(locks.open_handle, LockMode::shared, false);
    }
}

CatalogueAlone::~CatalogueAlone() {
    if (!taken_) {
        return;
    }
    if (locks.open_held) {
        take(locks.open_handle, LockMode::shared, false);
    } else {
        lock_file_release(locks.open_handle);
    }
}
