// tamsolin disks and tamsolin files: the disk list and the file lists of the catalogue,
// filtered by the match rules of Find disks and Find files, written for scripts.
#pragma once

#include "formats/table_output.h"
#include "verbs/file_query.h"

#include <optional>
#include <string>

// The orders --sort gives the file list; CATALOGUE is the order of the records.
enum class FileOrder { CATALOGUE, NAME, SIZE, DATE, DISK, PATH };

struct ListOptions {
    TableFormat format = TableFormat::TEXT;
    std::optional<std::string> name;    // a Find files pattern (UTF-8)
    std::optional<std::string> comment; // a keyword of the comments (UTF-8)
    std::optional<std::string> disk;    // the files of one disk
    FileQuery query;                    // the search filters of files
    FileOrder order = FileOrder::CATALOGUE;
};

// Each returns the exit code: 0 when the list was written, 1 when the catalogue could not
// be read, the output not written or the disk asked for is not in the catalogue, 2 for a
// filter the catalogue cannot take.
int run_disks_verb(const ListOptions& options);
int run_files_verb(const ListOptions& options);

// The end of a list: 0, or 1 when its last rows could not be written (which is told).
int finish_list(TableOutput& table);
// Tells that the catalogue could not be read, with the failure; returns the exit code.
struct DiskOperationAbandoned;
int catalogue_unreadable(const DiskOperationAbandoned& abandoned);
