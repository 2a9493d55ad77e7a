// The catalogue lock between real programs: a second process (forked from the test) takes
// the locks through the same code and holds them until told; the test's own program then
// waits, gives up at its limit naming the holder, or goes on at once when the holder dies.
#include "catalog/catalogue_lock.h"

#include "catalog/long_names.h"
#include "catalog/side_file.h"
#include "support/headless_session.h"
#include "support/other_program.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int SHORT_LIMIT_MS = 150;

struct Waits {
    std::vector<bool> calls;
    std::vector<int> holders;
};
Waits waits;

void note_wait(bool waiting, int holder_pid) {
    waits.calls.push_back(waiting);
    waits.holders.push_back(holder_pid);
}

struct CatalogueLock : HeadlessSession {
    void SetUp() override {
        HeadlessSession::SetUp();
        waits = {};
        set_catalogue_wait_hook(note_wait);
        set_catalogue_wait_limit(SHORT_LIMIT_MS);
    }
    void TearDown() override {
        set_catalogue_wait_hook(nullptr);
        set_catalogue_wait_limit(-1);
        close_catalogue();
        HeadlessSession::TearDown();
    }
};

// The holder's process number from the CatalogueBusy the attempt ends in; 0 when it took
// the lock.
template <typename Attempt>
int busy_holder(Attempt attempt) {
    try {
        attempt();
    } catch (const CatalogueBusy& busy) {
        return busy.holder_pid;
    }
    return 0;
}

void change() {
    CatalogueChangeLock lock;
}
void read_pass() {
    CatalogueReadLock lock;
}

TEST_F(CatalogueLock, AChangeExcludesEveryoneAndTheWaitIsToldWithTheHolder) {
    OtherProgram other([] { static CatalogueChangeLock held; });
    for (auto attempt : {change, read_pass}) {
        waits = {};
        EXPECT_EQ(busy_holder(attempt), other.pid);
        EXPECT_EQ(waits.calls, (std::vector<bool>{true, false}));
        EXPECT_EQ(waits.holders.front(), other.pid);
    }
    other.end();
    // A killed holder frees the lock at once: no wait at all.
    waits = {};
    EXPECT_EQ(busy_holder(change), 0);
    EXPECT_TRUE(waits.calls.empty());
}

TEST_F(CatalogueLock, ReadersShareAndAChangeWaitsForThem) {
    OtherProgram other([] { static CatalogueReadLock held; });
    EXPECT_EQ(busy_holder(read_pass), 0);
    EXPECT_EQ(busy_holder(change), other.pid);
}

// A side file's index shows the file where the system keeps it, not a copy: while one lives,
// no other program may change the file under it, and none waits once it is gone.
TEST_F(CatalogueLock, ALiveSideFileIndexHoldsOffChangesUntilItGoes) {
    write_home_file(NAMES_SIDE.name, std::string(2 * SIDE_RECORD_SIZE, '\0'));
    OtherProgram other([] { static SideIndex held = load_names_index(); });
    EXPECT_EQ(busy_holder(change), other.pid);
    other.end();
    // Loaded and let go: the program lives on, holding nothing.
    OtherProgram done([] { (void)load_names_index(); });
    EXPECT_EQ(busy_holder(change), 0);
}

TEST_F(CatalogueLock, NestedHoldsAreOneChangeAndAChangeInsideAPassLeavesItShared) {
    uint64_t before = catalogue_change_count();
    {
        CatalogueReadLock pass;
        {
            CatalogueChangeLock outer;
            CatalogueChangeLock inner;
            CatalogueReadLock reading;
        }
        // Back to shared: another reader gets in, another change does not.
        OtherProgram reader([] { static CatalogueReadLock held; });
        EXPECT_EQ(catalogue_change_count(), before + 1);
        OtherProgram writer_attempt([] {
            set_catalogue_wait_limit(SHORT_LIMIT_MS);
            if (busy_holder(change) == 0) {
                _exit(1);
            }
        });
    }
    EXPECT_EQ(busy_holder(change), 0);
    EXPECT_EQ(catalogue_change_count(), before + 2);
}

TEST_F(CatalogueLock, AnotherProgramsChangesAreCounted) {
    uint64_t before = catalogue_change_count();
    {
        OtherProgram other([] {
            for (int i = 0; i < 3; ++i) {
                CatalogueChangeLock lock;
            }
        });
    }
    EXPECT_EQ(catalogue_change_count(), before + 3);
}

TEST_F(CatalogueLock, TheCatalogueIsTakenAloneOnlyWhenNoOtherProgramHasItOpen) {
    open_catalogue();
    {
        OtherProgram other([] { open_catalogue(); });
        CatalogueAlone alone;
        EXPECT_FALSE(alone.taken());
        EXPECT_EQ(alone.holder_pid(), other.pid);
    }
    // Still open here after the failed try: another program cannot take it alone.
    {
        OtherProgram other([] {
            CatalogueAlone alone;
            if (alone.taken()) {
                _exit(1);
            }
        });
    }
    CatalogueAlone alone;
    ASSERT_TRUE(alone.taken());
    // A program starting meanwhile waits for the end.
    pid_t starter = fork();
    if (starter == 0) {
        close_catalogue();
        set_catalogue_wait_limit(SHORT_LIMIT_MS);
        _exit(busy_holder(open_catalogue) == getppid() ? 0 : 1);
    }
    int status = 0;
    waitpid(starter, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
