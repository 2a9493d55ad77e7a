// F5 and F8 on a row whose record another program changed after the list read it: the slot
// was freed, given to another disk or file, or the disk moved to another slot. Nothing is
// written, the user is told, and the list is read again with the cursor on the same disk or
// file where the catalogue still holds it.
#include "browse/browse_session.h"

#include "browse/browse_commands.h"
#include "browse/file_list.h"
#include "catalog/catalogue_lock.h"
#include "support/record_builders.h"

#include <string>

namespace {

constexpr uint8_t DISK_HIGHLIGHT = 0x30; // black on cyan
constexpr uint8_t FILE_HIGHLIGHT = 0x6A; // light green on brown
const std::string CHANGED = "The catalogue was changed by another program !";

// Three disks of one file each, the cursor going to the second row (A002, FILE0002.TXT).
const std::string DISKS_BEFORE = disk_bytes({.id = "A001", .comment = "one"}) +
                                 disk_bytes({.id = "A002", .comment = "two"}) +
                                 disk_bytes({.id = "A003", .comment = "three"});
const std::string FILES_BEFORE = file_bytes({.name = "FILE0001.TXT", .disk_id = "A001"}) +
                                 file_bytes({.name = "FILE0002.TXT", .disk_id = "A002"}) +
                                 file_bytes({.name = "FILE0003.TXT", .disk_id = "A003"});

struct Catalogue {
    std::string disks;
    std::string files;
};

struct StaleCase {
    const char* what;
    bool disk_list; // else Show all
    // The catalogue as the other program leaves it while the list is open.
    Catalogue changed;
    // The row the cursor is on once the list was read again, and what that row shows.
    int row_after;
    const char* shown_after;
};

const StaleCase CASES[] = {
    {"the disk deleted meanwhile",
     true,
     {disk_bytes({.id = "A001", .comment = "one"}) +
          disk_bytes({.id = "A002", .comment = "two", .deleted = 1}) +
          disk_bytes({.id = "A003", .comment = "three"}),
      file_bytes({.name = "FILE0001.TXT", .disk_id = "A001"}) +
          file_bytes({.name = "FILE0002.TXT", .disk_id = "A002", .deleted = 1}) +
          file_bytes({.name = "FILE0003.TXT", .disk_id = "A003"})},
     1,
     "A003"},
    {"the disk's slot given to another disk",
     true,
     {disk_bytes({.id = "A001", .comment = "one"}) +
          disk_bytes({.id = "B001", .comment = "the new disk"}) +
          disk_bytes({.id = "A003", .comment = "three"}),
      file_bytes({.name = "FILE0001.TXT", .disk_id = "A001"}) +
          file_bytes({.name = "BFILE001.TXT", .disk_id = "B001"}) +
          file_bytes({.name = "FILE0003.TXT", .disk_id = "A003"})},
     1,
     "B001"},
    {"the disk measured again into another slot",
     true,
     {disk_bytes({.id = "A001", .comment = "one"}) +
          disk_bytes({.id = "A002", .comment = "two", .deleted = 1}) +
          disk_bytes({.id = "A003", .comment = "three"}) +
          disk_bytes({.id = "A002", .comment = "two", .free_bytes = 512}),
      FILES_BEFORE},
     1,
     "A002"},
    {"the file deleted meanwhile",
     false,
     {DISKS_BEFORE, file_bytes({.name = "FILE0001.TXT", .disk_id = "A001"}) +
                        file_bytes({.name = "FILE0002.TXT", .disk_id = "A002", .deleted = 1}) +
                        file_bytes({.name = "FILE0003.TXT", .disk_id = "A003"})},
     1,
     "file0003.txt"},
    {"the file's record reused by another file",
     false,
     {DISKS_BEFORE, file_bytes({.name = "FILE0001.TXT", .disk_id = "A001"}) +
                        file_bytes({.name = "OTHER001.TXT", .disk_id = "A002"}) +
                        file_bytes({.name = "FILE0003.TXT", .disk_id = "A003"})},
     1,
     "other001.txt"},
    {"the file's record reused by a file of that name on another disk",
     false,
     {DISKS_BEFORE + disk_bytes({.id = "B001"}),
      file_bytes({.name = "FILE0001.TXT", .disk_id = "A001"}) +
          file_bytes({.name = "FILE0002.TXT", .disk_id = "B001"}) +
          file_bytes({.name = "FILE0003.TXT", .disk_id = "A003"})},
     1,
     "file0002.txt"},
    {"the file stored again into another slot",
     false,
     {DISKS_BEFORE, file_bytes({.name = "FILE0001.TXT", .disk_id = "A001"}) +
                        file_bytes({.name = "FILE0002.TXT", .disk_id = "A002", .deleted = 1}) +
                        file_bytes({.name = "FILE0003.TXT", .disk_id = "A003"}) +
                        file_bytes({.name = "FILE0002.TXT", .disk_id = "A002", .size = 9})},
     1,
     "file0002.txt"},
};

struct StaleRows : BrowseSession {
    static void open_list(const StaleCase& c) {
        if (c.disk_list) {
            show_disk_list();
        } else {
            show_all_files();
        }
    }

    static void expect_cursor(const StaleCase& c, const std::string& what) {
        then([c, what] {
            int row = highlighted_row(c.disk_list ? DISK_HIGHLIGHT : FILE_HIGHLIGHT);
            EXPECT_EQ(row, c.row_after) << what;
            EXPECT_EQ(c.disk_list ? disk_id_at(row) : file_name_at(row), c.shown_after) << what;
        });
    }

    void put_catalogue(const Catalogue& catalogue) const {
        write_home_file("QM_DISKS.DAT", catalogue.disks);
        write_home_file("QM_FILES.DAT", catalogue.files);
    }
};

TEST_F(StaleRows, F5AndF8OnAChangedSlotWriteNothingAndReadTheListAgain) {
    for (const StaleCase& c : CASES) {
        for (Key action : {KEY_F5, KEY_F8}) {
            std::string what = std::string(c.what) + (action == KEY_F5 ? ", F5" : ", F8");
            put_catalogue({DISKS_BEFORE, FILES_BEFORE});
            key(KEY_DOWN);
            key(action);
            // The other program's change lands while the editor or the question is open.
            then([this, c] { put_catalogue(c.changed); });
            if (action == KEY_F5) {
                keys("mine");
                key(KEY_ENTER);
            } else {
                keys("y");
            }
            expect_dialog(CHANGED);
            then([c, what] {
                int row = highlighted_row(c.disk_list ? DISK_HIGHLIGHT : FILE_HIGHLIGHT);
                EXPECT_EQ(row, c.row_after) << what;
                EXPECT_EQ(c.disk_list ? disk_id_at(row) : file_name_at(row), c.shown_after) << what;
            });
            key(KEY_ESC);
            if (c.disk_list) {
                show_disk_list();
            } else {
                show_all_files();
            }
            EXPECT_EQ(keys_left(), 0) << what;
            EXPECT_EQ(read_home_file("QM_DISKS.DAT"), c.changed.disks) << what;
            EXPECT_EQ(read_home_file("QM_FILES.DAT"), c.changed.files) << what;
        }
    }
}

TEST_F(StaleRows, AListReadsAChangedCatalogueAgainBeforeItActsOnAKey) {
    for (const StaleCase& c : CASES) {
        put_catalogue({DISKS_BEFORE, FILES_BEFORE});
        key(KEY_DOWN);
        // Made as another program makes its changes: under the lock, which counts them.
        then([this, c] {
            CatalogueChangeLock change;
            put_catalogue(c.changed);
        });
        keys("x"); // a key no list acts on
        expect_cursor(c, c.what);
        key(KEY_ESC);
        open_list(c);
        EXPECT_EQ(keys_left(), 0) << c.what;
        EXPECT_EQ(read_home_file("QM_DISKS.DAT"), c.changed.disks) << c.what;
    }
}

TEST_F(StaleRows, AKeyOnARowWhoseDiskIsGoneIsNotActedOn) {
    put_catalogue({DISKS_BEFORE, FILES_BEFORE});
    const Catalogue deleted = CASES[0].changed;
    key(KEY_DOWN);
    then([this, deleted] {
        CatalogueChangeLock change;
        put_catalogue(deleted);
    });
    // F8 on the row that showed A002: no question about A003, which now stands there.
    key(KEY_F8);
    then([] { EXPECT_EQ(dialog_text(), ""); });
    key(KEY_ESC);
    show_disk_list();
    EXPECT_EQ(keys_left(), 0);
    EXPECT_EQ(read_home_file("QM_DISKS.DAT"), deleted.disks);
    EXPECT_EQ(read_home_file("QM_FILES.DAT"), deleted.files);
}

// The list's own F5 is no other program's change: the next key is acted on, though the edited
// file no longer matches the keyword the list was opened with.
TEST_F(StaleRows, TheListsOwnCommentEditIsNotTakenForAnotherProgramsChange) {
    for (const char* name : {"FILE0001.TXT", "FILE0002.TXT", "FILE0003.TXT"}) {
        add_file(name, "A001", 1, dos_date(1990, 1, 1), "old comment");
    }
    key(KEY_F5);
    keys("new");
    key(KEY_ENTER);
    key(KEY_DOWN);
    then([] { EXPECT_EQ(highlighted_row(FILE_HIGHLIGHT), 1); });
    key(KEY_ESC);
    show_file_list(FileListMode::BY_KEYWORD, "old", FOUND_FILES_CAPACITY);
    EXPECT_EQ(keys_left(), 0);
}

} // namespace
