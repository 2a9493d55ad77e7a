// A headless program session for tests: blank 80 x 25 screen, default settings, the
// shared save areas, colour attributes, an empty key queue and a temporary program
// directory holding empty database files.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// One row of an expected screen: its number and its cells as row_text gives them, all 80 of
// them; a shorter text stands for the row with blanks to its end.
struct ScreenRow {
    int row;
    std::string cells;
};

struct HeadlessSession : ::testing::Test {
    std::string home; // the program directory, ending with '/'

    void SetUp() override;
    void TearDown() override;

    // The main menu opens the About box before it reads a key: this Enter, typed once the
    // box waits, closes it. Call it before pushing the keys of each run of the menu.
    static void close_about_at_start();
    // The text of a screen row (characters as stored, untranslated), columns from..from+count.
    static std::string row_text(int row, int from = 0, int count = 80);
    // The same cells as the terminal shows them, code page 437 glyphs in UTF-8 ("┌──┐").
    static std::string row_picture(int row, int from = 0, int count = 80);
    // Compares each given row whole with the screen. A difference fails the test at the
    // caller's line with both pictures: the expected rows, and the whole screen as it is with
    // the rows that differ marked.
    static void expect_screen(const std::vector<ScreenRow>& rows, const std::string& what = "",
                              const char* file = __builtin_FILE(), int line = __builtin_LINE());
    // Writes a file in the program directory (host path).
    void write_home_file(const std::string& name, const std::string& bytes) const;
    std::string read_home_file(const std::string& name) const;
    // Makes every uncommitted file record in QM_FILES.DAT live and every pending volume
    // count, as a commit does: for a
    // test that scans a disk into the catalogue and writes its disk record itself.
    void commit_scanned_files() const;
};
