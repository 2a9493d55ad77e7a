#include "catalog/data_paths.h"
#include "catalog/side_file.h"
#include "platform/disk/dos/dos_files.h"
#include "support/headless_session.h"
#include "support/record_builders.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using SideFiles = HeadlessSession;

constexpr SideFile TEST_SIDE{"QM_TEST.DAT"};
constexpr uint8_t FILE_KIND = 1;
constexpr uint8_t DISK_KIND = 2;

const uint8_t* raw_of(const std::string& record) {
    return reinterpret_cast<const uint8_t*>(record.data());
}

SideEntry entry_for(const std::string& record, uint32_t number, std::string payload) {
    SideEntry entry;
    entry.kind = FILE_KIND;
    entry.disk_id = "T001";
    entry.record = number;
    entry.key = file_record_key(raw_of(record));
    entry.payload = std::move(payload);
    return entry;
}

// What the index gives for each record of the catalogue's QM_FILES.DAT.
std::vector<std::string> payloads(const std::string& files) {
    SideIndex index = load_side_index(TEST_SIDE, FILE_KIND);
    std::vector<std::string> found;
    std::string joined;
    for (uint32_t n = 0; n * FILE_RECORD_SIZE < files.size(); ++n) {
        std::optional<SideEntryView> entry =
            side_entry_of(index, n, raw_of(files.substr(size_t{n} * FILE_RECORD_SIZE)), joined);
        found.push_back(entry ? std::string(entry->payload) : "-");
    }
    return found;
}

const std::string A = file_bytes({.name = "A.TXT", .disk_id = "T001", .size = 1});
const std::string B = file_bytes({.name = "B.TXT", .disk_id = "t001", .size = 2});
const std::string C = file_bytes({.name = "C.TXT", .disk_id = "T001", .size = 3});

TEST_F(SideFiles, EntriesOfEveryLengthComeBackWholeAndBrokenOnesAreSkipped) {
    const std::vector<size_t> lengths = {0, 1, 35, 36, 37, 93, 94, 95, 765, 5000};
    std::vector<uint8_t> bytes;
    for (size_t length : lengths) {
        std::string payload;
        for (size_t i = 0; i < length; ++i) {
            payload += static_cast<char>('a' + (i * 7 + length) % 26);
        }
        encode_side_entry(entry_for(A, static_cast<uint32_t>(length), payload), bytes);
    }
    ASSERT_EQ(bytes.size() % SIDE_RECORD_SIZE, 0u);
    auto decoded = [&](const std::vector<uint8_t>& records) {
        std::vector<std::pair<uint32_t, size_t>> seen;
        std::string joined;
        decode_side_entries(records.data(), records.size(), joined,
                            [&](const SideEntryView& entry, uint32_t, uint32_t) {
                                EXPECT_EQ(entry.disk_id, "T001");
                                EXPECT_EQ(entry.key, file_record_key(raw_of(A)));
                                bool generated = entry.record == entry.payload.size();
                                for (size_t i = 0; generated && i < entry.payload.size(); ++i) {
                                    EXPECT_EQ(entry.payload[i],
                                              static_cast<char>('a' + (i * 7 + entry.record) % 26));
                                }
                                seen.emplace_back(entry.record, entry.payload.size());
                            });
        return seen;
    };
    std::vector<std::pair<uint32_t, size_t>> all = decoded(bytes);
    ASSERT_EQ(all.size(), lengths.size());
    for (size_t i = 0; i < lengths.size(); ++i) {
        EXPECT_EQ(all[i], std::make_pair(static_cast<uint32_t>(lengths[i]), lengths[i]));
    }
    // Cut after every record: the entries before the cut stay, the one cut off goes, and an
    // entry appended after a cut one is found again.
    std::vector<uint8_t> last;
    encode_side_entry(entry_for(A, 7, "after"), last);
    for (size_t cut = 0; cut <= bytes.size(); cut += SIDE_RECORD_SIZE) {
        std::vector<uint8_t> records(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        records.insert(records.end(), last.begin(), last.end());
        std::vector<std::pair<uint32_t, size_t>> seen = decoded(records);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), std::make_pair(7u, size_t{5}));
        size_t whole = 0;
        for (size_t at = 0, i = 0; i < lengths.size(); ++i) {
            at += SIDE_RECORD_SIZE * (1 + (lengths[i] > 36 ? (lengths[i] - 36 + 57) / 58 : 0));
            whole += at <= cut;
        }
        EXPECT_EQ(seen.size(), whole + 1) << "cut at " << cut;
    }
}

TEST_F(SideFiles, ALargeFileReadInPartsGivesWhatOneWalkThroughItGives) {
    // Entries of one to many pieces, later ones for the same numbers, and entries cut short,
    // over enough records that the file is decoded in several parts and entries straddle
    // the parts' edges.
    constexpr uint32_t NUMBERS = 20000;
    constexpr uint32_t ENTRIES = 120000;
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < ENTRIES; ++i) {
        size_t length = i % 97 == 0 ? 4000 + i % 500 : (i * 37) % 180;
        std::string payload(length, static_cast<char>('a' + i % 26));
        payload.replace(0, std::min<size_t>(length, 8), std::to_string(i).substr(0, length));
        size_t before = bytes.size();
        encode_side_entry(entry_for(A, (i * 7919) % NUMBERS, payload), bytes);
        if (i % 211 == 0 && bytes.size() - before > SIDE_RECORD_SIZE) {
            bytes.resize(bytes.size() - SIDE_RECORD_SIZE); // its last piece never written
        }
    }
    ASSERT_GT(bytes.size() / SIDE_RECORD_SIZE, 8u * (1u << 15));
    // The model: one walk from the first record, the last whole entry of each number.
    std::vector<std::string> expected(NUMBERS, "-");
    std::string joined;
    decode_side_entries(bytes.data(), bytes.size(), joined,
                        [&](const SideEntryView& entry, uint32_t, uint32_t) {
                            expected[entry.record] = std::string(entry.payload);
                        });
    std::string files;
    for (uint32_t n = 0; n < NUMBERS; ++n) {
        files += A;
    }
    write_home_file(FILES_FILE_NAME, files);
    write_home_file(TEST_SIDE.name, std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(payloads(files), expected);
    size_t entries = 0;
    for_each_side_entry(load_side_index(TEST_SIDE, FILE_KIND),
                        [&](const SideEntryView&) { ++entries; });
    EXPECT_EQ(entries, decode_side_entries(bytes.data(), bytes.size(), joined,
                                           [](const SideEntryView&, uint32_t, uint32_t) {}));
    EXPECT_EQ(dos_open_file_count(), 0);
}

TEST_F(SideFiles, AnEntryCountsWhileItsRecordIsInUseWithTheSameContent) {
    const std::string deleted_b = file_bytes({.name = "B.TXT", .disk_id = "T001", .deleted = 1});
    const std::string other_c = file_bytes({.name = "C.TXT", .disk_id = "T002", .size = 3});
    std::string files = A + B + C;
    write_home_file(FILES_FILE_NAME, files);
    EXPECT_EQ(payloads(files), (std::vector<std::string>{"-", "-", "-"}));
    append_side_entries(TEST_SIDE, {entry_for(A, 0, "first a"), entry_for(B, 1, "b"),
                                    entry_for(A, 0, "second a"), entry_for(A, 2, "a at c")});
    EXPECT_EQ(payloads(files), (std::vector<std::string>{"second a", "b", "-"}));
    EXPECT_EQ(payloads(A + deleted_b + other_c), (std::vector<std::string>{"second a", "-", "-"}));
    forget_disk_side_entries(TEST_SIDE, "t001");
    EXPECT_EQ(payloads(files), (std::vector<std::string>{"-", "-", "-"}));
    EXPECT_EQ(dos_open_file_count(), 0);
}

TEST_F(SideFiles, RenumberedRecordsKeepTheirEntriesMarkedAndRewritten) {
    write_home_file(DISKS_FILE_NAME, disk_bytes({.id = "T001"}));
    std::string before = A + B + C;
    write_home_file(FILES_FILE_NAME, before);
    SideEntry disk;
    disk.kind = DISK_KIND;
    disk.disk_id = "T001";
    SideEntry gone = disk;
    gone.disk_id = "T009";
    append_side_entries(
        TEST_SIDE, {entry_for(A, 0, "a"), entry_for(B, 1, "b"), entry_for(C, 2, "c"), disk, gone});
    // Sorted: the records change places; the mark makes the readers look them up by key.
    std::string sorted = C + A + B;
    mark_side_file_renumbering(TEST_SIDE);
    write_home_file(FILES_FILE_NAME, sorted);
    EXPECT_EQ(payloads(sorted), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(rewrite_side_file(TEST_SIDE), 2u); // the mark and the unregistered disk's entry
    EXPECT_EQ(payloads(sorted), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_FALSE(load_side_index(TEST_SIDE, FILE_KIND).renumbering);
    std::string once = read_home_file(TEST_SIDE.name);
    EXPECT_EQ(once.size(), 4 * SIDE_RECORD_SIZE);
    EXPECT_EQ(rewrite_side_file(TEST_SIDE), 0u);
    EXPECT_EQ(read_home_file(TEST_SIDE.name), once);
    // Compacted: B's record deleted and dropped, C's entry follows it to its new number.
    write_home_file(FILES_FILE_NAME, C + A);
    EXPECT_EQ(rewrite_side_file(TEST_SIDE), 1u);
    EXPECT_EQ(payloads(C + A), (std::vector<std::string>{"c", "a"}));
    EXPECT_EQ(dos_open_file_count(), 0);
}

TEST_F(SideFiles, WithoutTheFileNothingIsThereAndNothingIsMade) {
    write_home_file(FILES_FILE_NAME, A);
    EXPECT_EQ(payloads(A), (std::vector<std::string>{"-"}));
    forget_disk_side_entries(TEST_SIDE, "T001");
    mark_side_file_renumbering(TEST_SIDE);
    EXPECT_EQ(rewrite_side_file(TEST_SIDE), 0u);
    cut_stray_side_tail(TEST_SIDE);
    EXPECT_FALSE(std::filesystem::exists(home + TEST_SIDE.name));
}

} // namespace
