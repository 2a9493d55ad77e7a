#include "catalog/catalogue_lock.h"

#include "catalog/data_paths.h"
#include "platform/disk/medium/disk_error.h"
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
    int opener_pid = 0; // a child made by fork shares the handles, and so the locks: not its own
    int change_handle = -1;
    int open_handle = -1;
    int exclusive_depth = 0;
    int shared_depth = 0;
    int entry_depth = 0;
    bool journal_held = false;
    bool open_held = false;
    CatalogueWaitHook hook = nullptr;
    int wait_limit_ms = -1;
    // The unbroken run of this program's own changes that ends with the last one: the
    // counter went from own_run_from to own_count by its holds alone.
    bool own_run = false;
    uint64_t own_run_from = 0;
    uint64_t own_count = 0;
};
CatalogueLocks locks;

int opened_or_fail(int handle, const std::string& path) {
    if (handle < 0) {
        report_disk_error(disk_error_at(path, DiskAction::OPEN, DOS_ERR_ACCESS_DENIED));
    }
    return handle;
}

void forget_handles() {
    for (int* handle : {&locks.change_handle, &locks.open_handle}) {
        lock_file_close(*handle);
        *handle = -1;
    }
    locks.exclusive_depth = 0;
    locks.shared_depth = 0;
    locks.entry_depth = 0;
    locks.journal_held = false;
    locks.open_held = false;
    locks.own_run = false;
    locks.folder.clear();
}

// The lock files of the program folder in use, opened on first need.
void have_handles() {
    if (locks.change_handle >= 0 && locks.folder == data_paths.program_dir &&
        locks.opener_pid == own_process_id()) {
        return;
    }
    // Closing a handle shared with the parent leaves the parent's locks as they are.
    forget_handles();
    const std::string& folder = data_paths.program_dir;
    std::string lock_path = folder + LOCK_FILE_NAME;
    int change_handle = opened_or_fail(lock_file_open(lock_path.c_str()), lock_path);
    int open_handle = lock_folder_open(folder.c_str());
    if (open_handle < 0) {
        lock_file_close(change_handle);
        opened_or_fail(open_handle, folder);
    }
    locks.folder = folder;
    locks.opener_pid = own_process_id();
    locks.change_handle = change_handle;
    locks.open_handle = open_handle;
}

int first_holder(int handle) {
    std::vector<int> holders = lock_file_holders(handle);
    return holders.empty() ? 0 : holders.front();
}

// Waits until `try_lock` succeeds, telling the wait through the hook with the holder that
// `holder` names. With `limited`, a wait beyond the limit ends in CatalogueBusy.
template <typename TryLock, typename Holder>
void wait_for(TryLock try_lock, Holder holder, bool limited) {
    if (try_lock()) {
        return;
    }
    int first = holder();
    if (locks.hook) {
        locks.hook(true, first);
    }
    auto start = std::chrono::steady_clock::now();
    int pause = FIRST_PAUSE_MS;
    while (!try_lock()) {
        auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        if (limited && locks.wait_limit_ms >= 0 && waited.count() >= locks.wait_limit_ms) {
            int last = holder();
            if (locks.hook) {
                locks.hook(false, last);
            }
            throw CatalogueBusy{last != 0 ? last : first};
        }
        lock_file_pause(pause);
        pause = std::min(pause * 2, LONGEST_PAUSE_MS);
    }
    if (locks.hook) {
        locks.hook(false, first);
    }
}

// Takes `mode` on the handle, waiting while another program holds it.
void take(int handle, LockMode mode, bool limited) {
    wait_for([&] { return lock_file_try(handle, mode); }, [&] { return first_holder(handle); },
             limited);
}

// A change of mode that failed left nothing held: the shared hold of the outer pass is
// taken again, however long that takes, since the pass goes on.
void take_shared_again() {
    take(locks.change_handle, LockMode::SHARED, false);
}

void count_change() {
    uint64_t count = lock_file_read_counter(locks.change_handle);
    // Another program's change since this program's last one begins a new run.
    if (!locks.own_run || count != locks.own_count) {
        locks.own_run = false;
        locks.own_run_from = count;
    }
    if (!lock_file_write_counter(locks.change_handle, count + 1)) {
        report_disk_error(
            disk_error_at(locks.folder + LOCK_FILE_NAME, DiskAction::WRITE, DOS_ERR_ACCESS_DENIED));
    }
    locks.own_run = true;
    locks.own_count = count + 1;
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

// A hold inside a hold costs nothing, not even the look at the handles: a program forks
// only while it holds nothing.
void hold_for_change() {
    if (locks.exclusive_depth > 0) {
        ++locks.exclusive_depth;
        return;
    }
    have_handles();
    try {
        take(locks.change_handle, LockMode::EXCLUSIVE, true);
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

void hold_for_reading() {
    if (locks.exclusive_depth == 0 && locks.shared_depth == 0) {
        have_handles();
        take(locks.change_handle, LockMode::SHARED, true);
    }
    ++locks.shared_depth;
}

void release_reading() {
    if (--locks.shared_depth == 0 && locks.exclusive_depth == 0) {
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
        take(locks.open_handle, LockMode::SHARED, true);
        // The cheap sign for catalogue_shared, which a batch asks at every disk.
        lock_file_mark_presence(locks.change_handle);
        locks.open_held = true;
    }
}

bool catalogue_shared() {
    have_handles();
    return lock_file_others_present(locks.change_handle);
}

void close_catalogue() {
    forget_handles();
}

void hold_catalogue(CatalogueHold hold) {
    if (hold == CatalogueHold::READING) {
        hold_for_reading();
    } else {
        hold_for_change();
    }
}

void let_catalogue_go(CatalogueHold hold) {
    if (hold == CatalogueHold::READING) {
        release_reading();
    } else {
        release_change();
    }
}

CatalogueChangeLock::CatalogueChangeLock() {
    hold_for_change();
}

// Letting go only waits, without a limit, to take the outer pass's shared hold again: nothing
// in it throws.
// NOLINTNEXTLINE(bugprone-exception-escape)
CatalogueChangeLock::~CatalogueChangeLock() {
    release_change();
}

CatalogueReadLock::CatalogueReadLock() {
    hold_for_reading();
}

CatalogueReadLock::~CatalogueReadLock() {
    release_reading();
}

void hold_disk_entries() {
    have_handles();
    if (locks.entry_depth == 0) {
        wait_for([] { return lock_file_try_second(locks.change_handle); },
                 [] { return lock_file_second_holder(locks.change_handle); }, true);
    }
    ++locks.entry_depth;
}

void let_disk_entries_go() {
    if (--locks.entry_depth == 0) {
        lock_file_release_second(locks.change_handle);
    }
}

bool try_hold_disk_entries() {
    have_handles();
    if (locks.entry_depth == 0 && !lock_file_try_second(locks.change_handle)) {
        return false;
    }
    ++locks.entry_depth;
    return true;
}

void keep_disk_entries_for_journal() {
    if (!locks.journal_held) {
        hold_disk_entries();
        locks.journal_held = true;
    }
}

void journal_gone() {
    if (locks.journal_held) {
        locks.journal_held = false;
        let_disk_entries_go();
    }
}

uint64_t catalogue_change_count() {
    CatalogueReadLock reading;
    return lock_file_read_counter(locks.change_handle);
}

bool catalogue_held_for_change() {
    return locks.exclusive_depth > 0;
}

bool changed_only_here_since(uint64_t count) {
    uint64_t now = catalogue_change_count();
    return now == count ||
           (locks.own_run && now == locks.own_count && locks.own_run_from <= count && count < now);
}

CatalogueAlone::CatalogueAlone() {
    have_handles();
    holder_pid_ = first_holder(locks.open_handle);
    if (holder_pid_ != 0) {
        return;
    }
    change_.emplace();
    // Under the change lock no other program can be taking the catalogue alone, so a failed
    // try, which leaves the open lock free for a moment, loses it to no one.
    if (lock_file_try(locks.open_handle, LockMode::EXCLUSIVE)) {
        taken_ = true;
        return;
    }
    holder_pid_ = first_holder(locks.open_handle);
    if (locks.open_held) {
        take(locks.open_handle, LockMode::SHARED, false);
    }
}

// Taking the shared open lock back waits without a limit: nothing in it throws.
// NOLINTNEXTLINE(bugprone-exception-escape)
CatalogueAlone::~CatalogueAlone() {
    if (!taken_) {
        return;
    }
    if (locks.open_held) {
        take(locks.open_handle, LockMode::SHARED, false);
    } else {
        lock_file_release(locks.open_handle);
    }
}
