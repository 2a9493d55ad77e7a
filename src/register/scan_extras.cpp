#include "register/scan_extras.h"

#include "platform/disk/file_content_hash.h"
#include "settings/drives.h"

#include <string>

ScanExtras scan_extras;
ScanHarvest scan_harvest;

void hash_scanned_file(const char* dir, const FileRecord& record) {
    std::string path = std::string(dir) + "\\" + record.name;
    ContentHash hash{record.disk_id, record.dir_path, record.name, record.size, record.date, 0};
    select_logical_drive();
    if (hash_file_content(path.c_str(), hash.hash)) {
        scan_harvest.hashes.push_back(std::move(hash));
    } else {
        scan_harvest.unhashed.push_back(std::string(record.dir_path) + record.name);
    }
}
