// The walk over an archive's member headers, one header per step. Each format's reader
// reads the header at the running position and either produces a member and moves the
// position to the next header, or ends the list, or fails with the format's error.
#pragma once

#include "archive_headers/archive_input.h"
#include "archive_headers/member_row.h"

#include <array>
#include <cstdint>

// The largest header any reader takes in at once: an ARJ basic header of 2600 bytes with
// its identifier and size word.
constexpr uint32_t HEADER_BUFFER_SIZE = 2604;

struct HeaderWalk {
    ArchiveInput& input;
    ArchiveFormat format;
    int64_t position = 0; // the start of the next header
    bool first = true;
    ArchiveError error = ArchiveError::OK;
    // ZIP: once a local header leaves its sizes to a descriptor after the data, the members
    // from that header on are read from the central directory; -1 until then.
    int64_t zip_central_from = -1;
    // The header just read; a produced member's name points into it.
    std::array<uint8_t, HEADER_BUFFER_SIZE> header{};
};

enum class HeaderOutcome : uint8_t {
    MEMBER,   // `member` is filled, the position moved on
    SKIPPED,  // an archive header was passed: read again at the new position
    LIST_END, // the member list ended normally
    FAILED,   // walk.error says why
};

// Reads `count` bytes (at most HEADER_BUFFER_SIZE) at `position` into walk.header. False
// with walk.error set when the seek or the read failed; `done` may be short at the end.
bool read_header_bytes(HeaderWalk& walk, int64_t position, uint32_t count, uint32_t& done);
HeaderOutcome fail_header(HeaderWalk& walk, ArchiveError error);
// The text from `offset` up to its NUL, within the first `limit` bytes of the header.
std::string_view header_text(const HeaderWalk& walk, uint32_t offset, uint32_t limit);

HeaderOutcome read_zip_header(HeaderWalk& walk, ArchiveMember& member);
// True for the last part of a ZIP split over several files (zip -s, PKZIP's spanned
// diskettes): its members' headers begin in the parts before it.
bool zip_ends_a_split_archive(const char* path);
HeaderOutcome read_arj_header(HeaderWalk& walk, ArchiveMember& member);
HeaderOutcome read_pak_header(HeaderWalk& walk, ArchiveMember& member);
HeaderOutcome read_lzh_header(HeaderWalk& walk, ArchiveMember& member);
HeaderOutcome read_zoo_header(HeaderWalk& walk, ArchiveMember& member);
