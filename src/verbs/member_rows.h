// The rows of archive members among the files verbs' lists: each member of an indexed
// archive as a file of its own, named by its path inside the archive, with the archive's path
// beside it.
#pragma once

#include "catalog/archive_index.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// An internal code page text in UTF-8.
std::string member_text(std::string_view internal);

// The line told on standard error of an archive noted as not read whole, with its disk and
// path; empty for one read whole.
std::string archive_note_line(const uint8_t* archive, const ArchiveContents& contents);

// Hands to `take` every member of the archive of record `archive` whose stand-in file record
// (member_file_record) `matches` takes. Uses nothing but its arguments, so archives may be
// gone through on several threads at once.
using MemberTaker = std::function<void(const uint8_t* archive, const IndexedMember& member)>;
void for_each_matching_member(const uint8_t* archive, const ArchiveContents& contents,
                              const std::function<bool(const uint8_t* member)>& matches,
                              const MemberTaker& take);
