/*
 * Fills the catalogue files, queues a script of keys and checks, and reads back what a list has
 * drawn. The records are appended as raw bytes, so in a new file record n is the n-th one added.
 * Keys and actions wait in call order until the test calls a list, so the whole script has to be
 * queued before that call. The readers look at the screen as it stands when they run, so they
 * belong in an action passed to then().
 */
#include "browse/browse_session.h"

#include "catalog/records.h"
#include "platform/terminal/keyboard.h"
#include "support/byte_words.h"
#include "support/key_script.h"
#include "support/record_builders.h"
#include "tui/screen.h"

#include <cstdio>
#include <fstream>

namespace {

std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    // Text of blanks alone has to stop here: substr would throw on a start of npos.
    if (first == std::string::npos) {
        return "";
    }
    size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

void append_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

// The year from 1980 goes in from bit 9, the month from bit 5 and the day below it: 1993-01-01 is
// 13 * 512 + 32 + 1 = 6689. Nothing is masked, so the parts must be in range.
uint16_t dos_date(int year, int month, int day) {
    return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

void BrowseSession::key(Key typed, int times) {
    type_key_times(typed, times);
}

void BrowseSession::keys(const char* text) {
    type_text(text);
}

void BrowseSession::then(std::function<void()> action) {
    headless_push_action(std::move(action));
}

void BrowseSession::expect_dialog(const std::string& text, Key answer) {
    // Queued before the answer, so it runs while the dialog is still open. The text is captured by
    // copy because the caller's string may be gone by then.
    then([text] { EXPECT_EQ(dialog_text(), text); });
    key(answer);
}

int BrowseSession::keys_left() {
    return headless_keys_left();
}

void BrowseSession::add_disk(const char* id, uint16_t capacity_kb, uint32_t free_bytes,
                             const char* comment, uint16_t deleted) const {
    append_bytes(home + "QM_DISKS.DAT", disk_bytes({.id = id,
                                                    .comment = comment,
                                                    .capacity_kb = capacity_kb,
                                                    .free_bytes = free_bytes,
                                                    .deleted = deleted}));
}

void BrowseSession::add_file(const char* name, const char* disk_id, uint32_t size, uint16_t date,
                             const char* comment, const char* dir_path, uint16_t deleted) const {
    append_bytes(home + "QM_FILES.DAT", file_bytes({.name = name,
                                                    .disk_id = disk_id,
                                                    .size = size,
                                                    .date = date,
                                                    .comment = comment,
                                                    .dir_path = dir_path,
                                                    .deleted = deleted}));
}

void BrowseSession::add_numbered_files(int count, const char* keyword, int keyword_every) const {
    std::string all;
    for (int i = 0; i < count; ++i) {
        char name[FILE_NAME_SIZE];
        std::snprintf(name, sizeof name, "FILE%04d.TXT", i % 10000);
        // The test for 0 comes first and keeps the modulo from dividing by zero. With 3, files 0,
        // 3, 6 and so on are tagged.
        bool tagged = keyword_every > 0 && i % keyword_every == 0;
        all += file_bytes({.name = name,
                           .disk_id = "0001",
                           .size = static_cast<uint32_t>(1000 + i),
                           .date = dos_date(1993, 1 + i % 12, 1 + i % 28),
                           .comment = tagged ? keyword : ""});
    }
    append_bytes(home + "QM_FILES.DAT", all);
}

void BrowseSession::delete_file_record(uint32_t n) const {
    // Opening for both reading and writing keeps the contents; out alone would empty the file. The
    // two bytes put the word 1, low byte first, at the start of the record.
    std::fstream file(home + "QM_FILES.DAT", std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(n) * FILE_RECORD_SIZE);
    file.put(1);
    file.put(0);
}

uint16_t BrowseSession::file_deleted_word(uint32_t n) const {
    std::string bytes = read_home_file("QM_FILES.DAT");
    size_t at = static_cast<size_t>(n) * FILE_RECORD_SIZE;
    return word_at(bytes, at);
}

std::string BrowseSession::page_row(int row, int count) {
    return row_picture(row + 4, 1, count);
}

std::string BrowseSession::file_name_at(int row) {
    return trimmed(row_text(row + 4, 1, 12));
}

std::string BrowseSession::disk_id_at(int row) {
    return trimmed(row_text(row + 4, 1, 4));
}

int BrowseSession::highlighted_row(uint8_t highlight_attr) {
    for (int row = 0; row < 18; ++row) {
        if (cell_attr(2, row + 4) == highlight_attr) {
            return row;
        }
    }
    return -1;
}

std::string BrowseSession::dialog_text() {
    std::string line = row_text(11);
    size_t left = line.find('\xBA');
    size_t right = line.rfind('\xBA');
    // Equal positions mean no second border, so there is no text between two of them.
    if (left == std::string::npos || right == left) {
        return "";
    }
    return trimmed(line.substr(left + 1, right - left - 1));
}
