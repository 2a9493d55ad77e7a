// The check that closes every gzip member, its CRC-32 and length of the data, which
// libarchive reads past without making.
#pragma once

#include <cstdint>
#include <string>

// Decompresses the gzip stream on `fd` from its start, member by member, and answers what
// is wrong with it ("incorrect data check"), or an empty text when every member's check
// holds. Stops, as wrong, once more than `most_bytes` came out.
std::string gzip_check_failure(int fd, uint64_t most_bytes);
