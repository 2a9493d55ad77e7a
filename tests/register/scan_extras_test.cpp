// A scan asked for content hashes reads every file it stores through the drive and hashes
// what it reads; without the ask it reads none.
#include "register/scan_extras.h"

#include "catalog/content_hashes.h"
#include "platform/disk/dos_files.h"
#include "platform/disk/file_content_hash.h"
#include "register/directory_scan.h"
#include "register_session.h"
#include "support/fat_tools.h"

#include <filesystem>

#include <map>
#include <string>

namespace {

struct ScanExtrasTest : RegisterSession {
    void SetUp() override {
        RegisterSession::SetUp();
        scan_harvest = ScanHarvest{};
    }
    void TearDown() override {
        scan_extras = ScanExtras{};
        scan_harvest = ScanHarvest{};
        RegisterSession::TearDown();
    }
};

std::string patterned(size_t size, int seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 131 + seed * 7 + i / 509) & 0xFF);
    }
    return bytes;
}

TEST_F(ScanExtrasTest, EveryStoredFileIsHashedAsItsBytesAre) {
    make_image(1440);
    const std::map<std::string, std::string> contents = {
        {"\\SMALL.TXT", "small"},
        {"\\EMPTY.DAT", ""},
        {"\\BIG.BIN", patterned(300000, 1)}, // many clusters, more than one read block
        {"\\SUB\\DEEP.TXT", patterned(4097, 2)},
        {"\\SUB\\SAME.TXT", "small"},
    };
    make_dir("::/SUB");
    for (const auto& [path, bytes] : contents) {
        std::string dos_path = "::" + path;
        for (char& c : dos_path) {
            c = c == '\\' ? '/' : c;
        }
        put_file(dos_path, bytes);
    }
    scan_extras.content_hashes = true;
    ASSERT_EQ(scan_disk("T1"), SCAN_COMPLETE);

    std::map<std::string, ContentHash> hashed;
    for (const ContentHash& hash : scan_harvest.hashes) {
        hashed[hash.dir_path + hash.name] = hash;
    }
    ASSERT_EQ(hashed.size(), contents.size());
    EXPECT_TRUE(scan_harvest.unhashed.empty());
    for (const FileRecord& record : records_of("T1")) {
        std::string path = std::string(record.dir_path) + record.name;
        const ContentHash& hash = hashed[path];
        EXPECT_TRUE(hash_fits_record(hash, record)) << path;
        EXPECT_EQ(hash.hash, hash_bytes(contents.at(path).data(), contents.at(path).size()))
            << path;
    }
    EXPECT_EQ(hashed["\\SMALL.TXT"].hash, hashed["\\SUB\\SAME.TXT"].hash);
    EXPECT_NE(hashed["\\SMALL.TXT"].hash, hashed["\\EMPTY.DAT"].hash);
    EXPECT_EQ(dos_open_file_count(), 0);

    scan_extras.content_hashes = false;
    scan_harvest = ScanHarvest{};
    ASSERT_EQ(scan_disk("T2"), SCAN_COMPLETE);
    EXPECT_TRUE(scan_harvest.hashes.empty()) << "a scan not asked for hashes reads no file";
    EXPECT_EQ(records_of("T2").size(), contents.size());
}

TEST_F(ScanExtrasTest, AFileWhoseClustersLieBeyondTheImageIsRegisteredWithoutHash) {
    make_image(1440);
    put_file("::/FIRST.TXT", "first");
    put_file("::/LAST.BIN", patterned(200000, 3));
    // Cut the image short: the last file's clusters are no longer there to be read.
    std::filesystem::resize_file(image, 100 * 1024);
    scan_extras.content_hashes = true;
    CriticalErrorScript failing; // every device error answered Fail
    ASSERT_EQ(scan_disk("T1"), SCAN_COMPLETE);
    EXPECT_EQ(records_of("T1").size(), 2u);
    ASSERT_EQ(scan_harvest.hashes.size(), 1u);
    EXPECT_EQ(scan_harvest.hashes[0].name, "FIRST.TXT");
    EXPECT_EQ(scan_harvest.unhashed, (std::vector<std::string>{"\\LAST.BIN"}));
    EXPECT_EQ(dos_open_file_count(), 0);
}

} // namespace
