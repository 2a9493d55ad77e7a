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

// Hands to `take` every member of each indexed archive that `archives` hands on whose
// stand-in file record (member_file_record) `matches` takes, with its archive's record. The
// archives noted as not read whole are told on standard error, one line each.
using MemberTaker = std::function<void(const uint8_t* archive, const IndexedMember& member)>;
using ArchiveSource = std::function<void(const IndexedArchiveTaker& take)>;
void for_each_listed_member(const ArchiveSource& archives,
                            const std::function<bool(const uint8_t* member)>& matches,
                            const MemberTaker& take);
