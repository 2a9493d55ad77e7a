// The catalogue shared by several programs at once. Every program that opens it holds the
// open lock, shared, for its whole run; a change holds the change lock alone for the change
// only, and a reader holds it shared for one pass, so no reader sees half a change. Optimize
// and Sort, which replace the files, take the catalogue alone: only when no other program
// has it open. The locks are flock and record locks on the program folder and a small file
// in it, so a killed holder frees them at once. Nothing here draws: a wait is told through a hook.
#pragma once

#include <cstdint>
#include <optional>

// The lock file, which also keeps the change counter. The open lock is a lock on the program
// folder itself, which Optimize never replaces.
constexpr const char* LOCK_FILE_NAME = "QM_LOCK.DAT";

// Called with true when a lock must be waited for, naming a program that holds it (0 when
// the system does not tell), and with false once the wait is over.
using CatalogueWaitHook = void (*)(bool waiting, int holder_pid);
void set_catalogue_wait_hook(CatalogueWaitHook hook);
// How long a lock is waited for before CatalogueBusy; negative (the default) without end.
void set_catalogue_wait_limit(int milliseconds);

// The wait limit ran out; the program that held the lock, 0 when not known.
struct CatalogueBusy {
    int holder_pid = 0;
};

// This program opens the catalogue: the open lock, shared, until the end of the run (or
// close_catalogue). Waits while an Optimize or Sort of another program runs.
void open_catalogue();
// Whether another program has the catalogue open now.
bool catalogue_shared();
// Gives up every lock and forgets the lock files (a test's next program folder).
void close_catalogue();

// The catalogue held for one change. Nested holds in one program are one hold; a change
// begun inside a read pass leaves the pass shared again when it ends. Every outermost hold
// counts as one change. A lock file that cannot be opened or counted is a disk error.
class CatalogueChangeLock {
  public:
    CatalogueChangeLock();
    ~CatalogueChangeLock();
    CatalogueChangeLock(const CatalogueChangeLock&) = delete;
    CatalogueChangeLock& operator=(const CatalogueChangeLock&) = delete;
};

// The holds behind the two classes, for a holder that is not a scope: a database file held
// from its open to its close. Each hold is let go once.
enum class CatalogueHold { READING, CHANGING };
void hold_catalogue(CatalogueHold hold);
void let_catalogue_go(CatalogueHold hold);

// The catalogue held for one pass of reading: changes wait until it ends.
class CatalogueReadLock {
  public:
    CatalogueReadLock();
    ~CatalogueReadLock();
    CatalogueReadLock(const CatalogueReadLock&) = delete;
    CatalogueReadLock& operator=(const CatalogueReadLock&) = delete;
};

// The replacement of disk entries, one at a time among all programs: held from the checks
// that decide a registration, Update or deletion until its change is committed or taken
// back, also while the user answers a question in between (the change lock is not, so
// others read and edit meanwhile). Taken before the change lock, never inside it.
void hold_disk_entries();
void let_disk_entries_go();
// Takes the hold without waiting; false when another program that is still running has it
// (its journal is then not to be settled).
bool try_hold_disk_entries();
// The hold a journal of this program keeps from its writing until it is committed, taken
// back or settled; once only, however often it is written.
void keep_disk_entries_for_journal();
void journal_gone();
class DiskEntryLock {
  public:
    DiskEntryLock() { hold_disk_entries(); }
    ~DiskEntryLock() { let_disk_entries_go(); }
    DiskEntryLock(const DiskEntryLock&) = delete;
    DiskEntryLock& operator=(const DiskEntryLock&) = delete;
};

// The release of a hold taken by try_hold_disk_entries.
struct DiskEntryLockHeld {
    DiskEntryLockHeld() = default;
    ~DiskEntryLockHeld() { let_disk_entries_go(); }
    DiskEntryLockHeld(const DiskEntryLockHeld&) = delete;
    DiskEntryLockHeld& operator=(const DiskEntryLockHeld&) = delete;
};

// How many changes the catalogue has had since its lock file was made: a view that notes
// it when it reads its rows knows the catalogue changed when it differs.
uint64_t catalogue_change_count();
// Whether this program holds the change lock now: the counter then moved by its own hold.
bool catalogue_held_for_change();
// Whether every change of the catalogue since the counter stood at `count` was one of this
// program's own holds (none at all counts too): what it learnt then and kept up to date
// through its own writes still holds.
bool changed_only_here_since(uint64_t count);

// The catalogue for this program alone, for Optimize and Sort: held with the change lock
// when no other program has the catalogue open. When one has, nothing is held and
// `holder_pid` names it; that is told at once, without waiting for the change lock.
class CatalogueAlone {
  public:
    CatalogueAlone();
    ~CatalogueAlone();
    CatalogueAlone(const CatalogueAlone&) = delete;
    CatalogueAlone& operator=(const CatalogueAlone&) = delete;
    bool taken() const { return taken_; }
    int holder_pid() const { return holder_pid_; }

  private:
    std::optional<CatalogueChangeLock> change_;
    bool taken_ = false;
    int holder_pid_ = 0;
};
