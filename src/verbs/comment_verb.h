// tamsolin comment: the comment of a disk, or of one of its files, set from the command line
// as F5 in the lists sets it.
#pragma once

#include <optional>
#include <string>

struct CommentOptions {
    std::string disk;                // the disk ID
    std::optional<std::string> file; // its path on the disk ("\GAMES\RUN.EXE"); none: the disk
    std::string text;                // UTF-8; empty clears the comment
};

// Returns the exit code: 0 when the comment was set, 1 when the disk or the file is not in
// the catalogue or the write failed, 2 for an ID or a text the catalogue cannot take.
int run_comment_verb(const CommentOptions& options);
