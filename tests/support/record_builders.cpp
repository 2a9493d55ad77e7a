#include "support/record_builders.h"

#include "catalog/records.h"

#include <cstring>

std::string disk_bytes(const DiskFields& fields) {
    DiskRecord record{};
    record.deleted = fields.deleted;
    copy_text_field(record.disk_id, fields.id, DISK_ID_SIZE);
    record.capacity_kb = fields.capacity_kb;
    record.free_bytes = fields.free_bytes;
    copy_text_field(record.comment, fields.comment, DISK_COMMENT_SIZE);
    uint8_t raw[DISK_RECORD_SIZE];
    encode_disk_record(record, raw);
    // The length is given explicitly, because the record may contain zero bytes, at which a plain
    // C string would end.
    return std::string(reinterpret_cast<const char*>(raw), sizeof raw);
}

std::string file_bytes(const FileFields& fields) {
    FileRecord record{};
    record.deleted = fields.deleted;
    copy_text_field(record.name, fields.name, FILE_NAME_SIZE);
    record.size = fields.size;
    record.date = fields.date;
    copy_text_field(record.disk_id, fields.disk_id, DISK_ID_SIZE);
    copy_text_field(record.dir_path, fields.dir_path, DIR_PATH_SIZE);
    copy_text_field(record.comment, fields.comment, FILE_COMMENT_SIZE);
    uint8_t raw[FILE_RECORD_SIZE];
    encode_file_record(record, raw);
    return std::string(reinterpret_cast<const char*>(raw), sizeof raw);
}

std::string program_bytes(const ProgramFields& fields) {
    std::string bytes(PROGRAM_RECORD_SIZE, '\0');
    bytes[0] = static_cast<char>(fields.deleted & 0xFF);
    bytes[1] = static_cast<char>(fields.deleted >> 8);
    // Replacing as many bytes as the text has keeps the record's length, and the bytes behind the
    // text stay zero. The description has the 33 bytes from 2 to 34 before the command begins.
    bytes.replace(2, std::strlen(fields.description), fields.description);
    bytes.replace(35, std::strlen(fields.command), fields.command);
    return bytes;
}

OtherDisks other_disks(int disks, int files, int free_slots) {
    OtherDisks other;
    for (int i = 0; i < files; ++i) {
        std::string name = "O" + std::to_string(i) + ".DAT";
        std::string id = "D" + std::to_string(i % disks);
        other.files +=
            file_bytes({.name = name.c_str(),
                        .disk_id = id.c_str(),
                        .deleted = static_cast<uint16_t>(i % (files / free_slots) == 5)});
    }
    for (int i = 0; i < disks; ++i) {
        std::string id = "D" + std::to_string(i);
        other.disks += disk_bytes({.id = id.c_str(), .comment = "other disk"});
    }
    return other;
}
