// Update: the catalogue entry of a registered diskette read anew, with the disk comment
// offered again and every file comment kept for a file still in the same folder under the
// same name.
#pragma once

#include "catalog/change_journal.h"
#include "catalog/records.h"
#include "register/directory_scan.h"

#include <cstdint>

constexpr int COMMENT_TABLE_START = 10;
constexpr int COMMENT_TABLE_STEP = 20;
// The table must fit in 64 KB of 120-byte entries.
constexpr int COMMENT_TABLE_MAX = 546;

// The comments of a disk's file records, in file order, with the record number of each so
// that exactly those records can be dropped once the new ones are stored.
struct CommentTable {
    SavedComment* entries = nullptr;
    uint32_t* records = nullptr;
    int capacity = 0;

    CommentTable() = default;
    CommentTable(const CommentTable&) = delete;
    CommentTable& operator=(const CommentTable&) = delete;
    ~CommentTable();
};

// Zero-filled room for `capacity` entries; false when memory runs out.
bool allocate_comment_table(CommentTable& table, int capacity);
// Fills the table with every file record in use whose disk_id is exactly disk_id, growing
// it by COMMENT_TABLE_STEP the moment it is full. The count, or -1 when it could not grow.
int collect_file_comments(CommentTable& table, const char* disk_id);

// What an Update knows before the catalogue changes, for the menu command and the verb
// alike: the comments of the disk's files and the entry the new one replaces.
struct DiskUpdate {
    CommentTable table;
    int count = 0; // entries of the table in use
    DiskReplacement change;
    DiskRecord old_record{}; // the disk's record in use, whose comment is kept or offered
};
// Collects the comments of disk_id's files and describes the entry they belong to, into a
// table of COMMENT_TABLE_START entries that grows as needed. False when the table cannot
// hold them all; nothing has changed then. A table already allocated is filled as it is.
bool prepare_disk_update(const char* disk_id, DiskUpdate& update);

// Menu command. The comments are collected and the disk comment asked before anything is
// written; the diskette is then scanned into new records, and the new entry replaces the
// old one in one journalled step. An interrupted scan drops the new records instead.
void update_disk();
