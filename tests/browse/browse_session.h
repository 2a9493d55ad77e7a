// A headless session for the lists: a catalogue written record by record, keys typed one
// at a time while the program waits (so that dialogs, which throw away keys typed in
// advance, still get theirs), and readers for the rows the lists draw.
#pragma once

#include "platform/terminal/key.h"
#include "support/headless_session.h"

#include <cstdint>
#include <functional>
#include <string>

struct BrowseSession : HeadlessSession {
    // The key script: keys, texts, and actions run when the program next waits for a key.
    static void key(Key typed, int times = 1);
    static void keys(const char* text);
    static void then(std::function<void()> action);
    // Checks the text of the open dialog's message line, then answers with `answer`.
    static void expect_dialog(const std::string& text, Key answer = KEY_ENTER);
    static int keys_left();

    // Appends records to the catalogue files.
    void add_disk(const char* id, uint16_t capacity_kb, uint32_t free_bytes, const char* comment,
                  uint16_t deleted = 0) const;
    void add_file(const char* name, const char* disk_id, uint32_t size, uint16_t date,
                  const char* comment, const char* dir_path = "\\", uint16_t deleted = 0) const;
    // Files NAME0000.TXT, NAME0001.TXT, ... on disk 0001; the keyword goes into the
    // comment of every `keyword_every`-th file (0: none).
    void add_numbered_files(int count, const char* keyword = "", int keyword_every = 0) const;
    // Marks record n of QM_FILES.DAT (or QM_DISKS.DAT) deleted, behind the list's back.
    void delete_file_record(uint32_t n) const;
    uint16_t file_deleted_word(uint32_t n) const;

    // Page row r of a list is screen row r + 4; its picture from x 1 (to x 78 in full).
    static std::string page_row(int row, int count = 78);
    // The name column of a file list row, or the ID column of a disk list row, trimmed.
    static std::string file_name_at(int row);
    static std::string disk_id_at(int row);
    // The page row drawn in the highlight attribute of the list (a colour), -1 if none.
    static int highlighted_row(uint8_t highlight_attr);
    // The message line of the dialog on rows 10 to 14, trimmed; empty when none is open.
    static std::string dialog_text();
};

uint16_t dos_date(int year, int month, int day);
