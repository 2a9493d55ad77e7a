// The key-help line of a file list shows the long name of the file under the cursor, read from
// QM_NAMES.DAT one entry at a time; every other row, and every list of a catalogue without
// long names, is the screen it always was, cell for cell.
#include "browse/browse_session.h"

#include "browse/browse_commands.h"
#include "browse/long_name_line.h"
#include "catalog/long_names.h"
#include "tui/screen.h"

#include <string>
#include <vector>

namespace {

// The five keys, each with a blank either side, 4, 4, 4 and 3 blanks apart: the whole row.
const std::string KEY_HELP = " F5 Comment      F6 Print      F7 To file      F8 Delete     "
                             "ENTER List archive ";

// Every cell of the screen, character and attribute.
std::vector<uint8_t> screen_cells() {
    std::vector<uint8_t> cells;
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        for (int column = 0; column < SCREEN_COLS; ++column) {
            cells.push_back(cell_char(column, row));
            cells.push_back(cell_attr(column, row));
        }
    }
    return cells;
}

struct LongNameLineTest : BrowseSession {
    void SetUp() override {
        BrowseSession::SetUp();
        add_file("PLAZA.JPG", "T1", 100, dos_date(1997, 5, 1), "beach", "\\MOJEDO~1\\");
        add_file("README.TXT", "T1", 10, dos_date(1997, 5, 1), "plain");
        add_file("NIHON~1.TXT", "T1", 20, dos_date(1997, 5, 1), "", "\\");
        add_file("VERYLO~1.DOC", "T1", 30, dos_date(1997, 5, 1), "", "\\DEEP\\");
    }

    // Details for record `number` as a scan stores them.
    void describe(uint32_t number, const std::string& long_name, const std::string& folder) {
        std::string files = read_home_file("QM_FILES.DAT");
        const auto* raw =
            reinterpret_cast<const uint8_t*>(files.data()) + size_t{number} * FILE_RECORD_SIZE;
        append_side_entries(NAMES_SIDE,
                            {file_details_entry(raw, number, {0, 0x20, long_name, folder})});
    }

    void describe_all() {
        describe(0, "Plaża.jpeg", "\\Moje dokumenty\\");
        describe(2, "日本 notes.txt", "");
        describe(3, std::string(90, 'L') + ".doc", "\\Deep folder\\");
    }

    // The whole screen after Down `downs` times in Show all.
    std::vector<uint8_t> screen_at(int downs) {
        std::vector<uint8_t> seen;
        key(KEY_DOWN, downs);
        then([&] { seen = screen_cells(); });
        key(KEY_ESC);
        show_all_files();
        EXPECT_EQ(keys_left(), 0);
        return seen;
    }
};

TEST_F(LongNameLineTest, TheLineShowsTheFolderAndNameInLongNamesWhileTheCursorStandsOnTheFile) {
    describe_all();
    then([] {
        expect_screen({{24, " \\Moje dokumenty\\Plaz"
                            "a.jpeg"}},
                      "on a file with a long name and a long folder");
    });
    key(KEY_DOWN);
    then([] { expect_screen({{24, KEY_HELP}}, "on a file without one, the keys again"); });
    key(KEY_DOWN);
    then([] { expect_screen({{24, " \\?? notes.txt"}}, "what the code page lacks is ?"); });
    key(KEY_DOWN);
    then([] {
        std::string tail = "\\Deep folder\\" + std::string(90, 'L') + ".doc";
        expect_screen({{24, " ..." + tail.substr(tail.size() - 75)}},
                      "too long: the start goes, the name stays");
    });
    key(KEY_UP, 3);
    then([] {
        expect_screen({{24, " \\Moje dokumenty\\Plaz"
                            "a.jpeg"}},
                      "back on the first file");
    });
    key(KEY_ESC);
    show_all_files();
    EXPECT_EQ(keys_left(), 0);
    expect_screen({{24, ""}}, "the list gives row 24 back as it found it");
}

// A file without a long name, in a catalogue that keeps them and in one that does not, shows
// the screen a list showed before long names were kept.
TEST_F(LongNameLineTest, AFileWithoutALongNameShowsTheSameScreenCellForCell) {
    std::vector<uint8_t> without_side_file = screen_at(1);
    std::vector<uint8_t> first_without = screen_at(0);
    describe_all();
    // From a long-named file down onto the plain one: the key help is drawn back whole.
    EXPECT_EQ(screen_at(1), without_side_file);
    EXPECT_NE(screen_at(0), first_without) << "the long-named file shows its name";
}

// The entry counts only for the record it was stored for: a record put in the same slot by
// another program has no long name, and one marked renumbering by Optimize still finds its
// entries by what the records hold.
TEST_F(LongNameLineTest, TheEntryCountsOnlyWhileItsRecordHoldsWhatItWasStoredFor) {
    describe_all();
    std::string files = read_home_file("QM_FILES.DAT");
    // Record 0 moved to slot 1 and slot 0 given to another file, as Optimize would leave them
    // before the side file follows.
    std::string moved = files.substr(0, FILE_RECORD_SIZE);
    std::string other = files.substr(FILE_RECORD_SIZE, FILE_RECORD_SIZE);
    files.replace(0, FILE_RECORD_SIZE, other);
    files.replace(FILE_RECORD_SIZE, FILE_RECORD_SIZE, moved);
    write_home_file("QM_FILES.DAT", files);
    then([] { expect_screen({{24, KEY_HELP}}, "README.TXT in the slot: not its name"); });
    key(KEY_DOWN);
    then([] { expect_screen({{24, KEY_HELP}}, "PLAZA.JPG under a number that is not its own"); });
    key(KEY_ESC);
    show_all_files();
    mark_side_file_renumbering(NAMES_SIDE);
    key(KEY_DOWN);
    then([] {
        expect_screen({{24, " \\Moje dokumenty\\Plaz"
                            "a.jpeg"}},
                      "while marked, found by its content");
    });
    key(KEY_ESC);
    show_all_files();
    EXPECT_EQ(keys_left(), 0);
}

} // namespace
