// Makes catalogues of any size with names, dates, sizes and comments like those of a real
// diskette collection, for the benchmarks and the tests. The same seed always gives the
// same bytes. Optionally writes a text dump, one line per file record in use, so that a
// plain text search can be timed over the same data. Optionally also QM_NAMES.DAT, with a
// time and attributes for every file and long names for some, as Windows 95 diskettes have,
// and QM_MEMBERS.DAT, an index of members for every archive file.
#pragma once

#include "catalog/archive_index.h"
#include "catalog/long_names.h"
#include "catalog/records.h"
#include "platform/base/ascii_text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

struct CatalogueShape {
    uint32_t disks = 10000;
    uint32_t files = 1000000;
    uint64_t seed = 1991;
    // Of every thousand file records, how many are free slots left by deletions.
    uint32_t deleted_per_mille = 15;
    // Disks registered in a shuffled order of their IDs, as the sort benchmark wants them.
    bool disks_in_random_order = false;
    // Of every thousand files, how many have a long name; any but 0 writes QM_NAMES.DAT.
    uint32_t long_names_per_mille = 0;
    // How many members each archive file (ZIP, ARJ, LZH, ZOO, PAK) has in QM_MEMBERS.DAT;
    // any but 0 writes it, every disk indexed.
    uint32_t members_per_archive = 0;
};

namespace catalogue_generator_detail {

// splitmix64: small, fast and the same on every platform.
inline uint64_t next_random(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

inline uint32_t pick(uint64_t& state, uint32_t count) {
    return static_cast<uint32_t>(next_random(state) % count);
}

template <size_t N>
const char* pick_from(uint64_t& state, const char* const (&table)[N]) {
    return table[pick(state, N)];
}

inline const char* const NAME_STEMS[] = {
    "README", "SETUP",    "INSTALL", "CONFIG", "AUTOEXEC", "COMMAND", "DOOM",    "WOLF3D",
    "KEEN",   "PKZIP",    "PKUNZIP", "ARJ",    "LHA",      "NC",      "NCEDIT",  "TURBO",
    "TPC",    "BC",       "QBASIC",  "EDIT",   "FORMAT",   "CHKDSK",  "MOUSE",   "HIMEM",
    "EMM386", "SMARTDRV", "GAME",    "LEVEL",  "SOUND",    "MUSIC",   "PIC",     "LETTER",
    "REPORT", "BUDGET",   "INVOICE", "NOTES",  "MANUAL",   "HELP",    "ORDER",   "FILE_ID",
    "DESC",   "UNIT",     "GRAPH",   "EGAVGA", "SVGA",     "PRINTER", "FONTS",   "KATALOG",
    "LISTA",  "PISMO",    "FAKTURA", "DANE",   "TEKST",    "ZADANIE", "PROGRAM", "WIRUS",
};

inline const char* const EXTENSIONS[] = {
    "EXE", "COM", "TXT", "DOC", "ZIP", "ARJ", "BAT", "SYS", "DAT", "BMP", "PCX", "GIF",
    "WAV", "MOD", "C",   "H",   "PAS", "TPU", "LZH", "ZOO", "OVL", "CFG", "INI", "DRV",
    "BAS", "OBJ", "LIB", "ASM", "FNT", "HLP", "",    "ME",  "1ST", "DBF", "WK1", "PAK",
};

inline const char* const DIRECTORIES[] = {
    "\\",
    "\\",
    "\\",
    "\\GAMES\\",
    "\\UTILS\\",
    "\\DOS\\",
    "\\TP\\",
    "\\TP\\BGI\\",
    "\\DOC\\",
    "\\NC\\",
    "\\ARCHIWUM\\",
    "\\PROGRAMY\\",
    "\\GAMES\\DOOM\\",
    "\\GAMES\\KEEN\\",
    "\\SOURCE\\C\\",
    "\\SOURCE\\PASCAL\\",
    "\\MUSIC\\MOD\\",
    "\\PICTURES\\",
    "\\WINDOWS\\SYSTEM\\",
    "\\BACKUP\\1993\\MARZEC\\",
};

// Comments as users write them: mixed case, some Polish letters (internal DHN bytes).
inline const char* const FILE_COMMENTS[] = {
    "shareware game",       "Turbo Pascal unit",       "needs EGA or VGA",
    "registered version",   "do not delete",           "old copy, see backup",
    "source of the menu",   "wa\x8bny plik",           "gra dla dzieci",
    "printer driver HP",    "sound blaster samples",   "letter to the bank",
    "tax forms 1993",       "Norton Commander 3.0",    "packed with ARJ 2.30",
    "virus scanner, check", "graphics for the game",   "faktura za pr\x8d\x85\x64",
    "my best music module", "documentation in Polish", "copy of disk 12",
};

inline const char* const RARE_COMMENT = "thesis, final version";

inline const char* const DISK_COMMENTS[] = {
    "MS-DOS 5.0 tools",           "Games I",
    "Games II, shareware",        "Turbo Pascal 6.0 and units",
    "Backup of the letters 1993", "Music modules and players",
    "Pictures from the BBS",      "Utilities: Norton, PC Tools",
    "Dyskietka z programami",     "Archiwum \x8bony",
    "Windows 3.1 drivers",        "Source code, do not lend",
    "Dosshell and help files",    "Virus scanners, current",
    "Demo disk of a magazine",
};

inline const uint16_t CAPACITIES[] = {360, 720, 1200, 1440, 1440, 1440, 2880};

// Long names in the languages of a collection, the case of their letters mixed.
inline const char* const LONG_NAME_WORDS[] = {
    "My Document",      "Zażółć gęślą jaźń",
    "ŻÓŁTY ŻÓŁW",       "Größe Übersicht",
    "日本語のファイル", "Read me first",
    "Lista zakupów",    "STRASSE",
    "Doom level",       "Übung",
    "Faktura za prąd",  "ゲーム",
    "Setup Wizard",     "Notes from the BBS",
};
inline const char* const LONG_FOLDERS[] = {
    "", "", "\\Moje dokumenty\\", "\\Program Files\\Games\\", "\\Eigene Dateien\\", "\\写真\\",
};
constexpr uint8_t GENERATED_ATTRIBUTES[] = {0x20, 0x20, 0x20, 0x20, 0x00, 0x21, 0x22, 0x27, 0x04};

// A file's details from a stream of its own, so the records stay those of the seed.
inline FileDetails generated_details(uint64_t& state, const FileRecord& file, uint32_t per_mille) {
    FileDetails details;
    details.time =
        static_cast<uint16_t>((pick(state, 24) << 11) | (pick(state, 60) << 5) | pick(state, 30));
    details.attributes = GENERATED_ATTRIBUTES[pick(state, sizeof GENERATED_ATTRIBUTES)];
    if (pick(state, 1000) < per_mille) {
        const char* dot = std::strchr(file.name, '.');
        details.long_name = std::string(pick_from(state, LONG_NAME_WORDS)) + " " +
                            std::to_string(pick(state, 100)) + (dot ? dot : "");
        details.long_folder = pick_from(state, LONG_FOLDERS);
    }
    return details;
}

inline void disk_id_of(uint32_t index, char out[DISK_ID_SIZE]) {
    static const char DIGITS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    uint32_t value = index + 1;
    for (int i = 3; i >= 0; --i) {
        out[i] = DIGITS[value % 36];
        value /= 36;
    }
    out[4] = 0;
}

inline void file_name_of(uint64_t& state, char out[FILE_NAME_SIZE]) {
    std::string base = pick_from(state, NAME_STEMS);
    if (pick(state, 3) == 0) {
        base += std::to_string(pick(state, 100));
    }
    if (base.size() > 8) {
        base.resize(8);
    }
    std::string name = base;
    const char* extension = pick_from(state, EXTENSIONS);
    if (extension[0] != 0) {
        name += ".";
        name += extension;
    }
    copy_text_field(out, name.c_str(), FILE_NAME_SIZE);
}

inline uint16_t dos_date_of(uint64_t& state) {
    uint32_t year = 1985 + pick(state, 15);
    uint32_t month = 1 + pick(state, 12);
    uint32_t day = 1 + pick(state, 28);
    return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

// Sizes spread over the orders of magnitude, as a diskette's files are.
inline uint32_t file_size_of(uint64_t& state) {
    uint32_t magnitude = pick(state, 6);
    uint32_t limit = 10;
    for (uint32_t i = 0; i < magnitude; ++i) {
        limit *= 10;
    }
    return 1 + pick(state, limit > 1400000 ? 1400000 : limit);
}

// The members of an archive from a stream of their own, named as the files are.
inline ArchiveContents generated_members(uint64_t& state, uint32_t count) {
    ArchiveContents contents;
    for (uint32_t m = 0; m < count; ++m) {
        IndexedMember member;
        std::string name = pick_from(state, NAME_STEMS);
        const char* extension = pick_from(state, EXTENSIONS);
        member.path =
            (pick(state, 4) == 0 ? "DATA/" : "") + name + (*extension ? "." : "") + extension;
        member.normal_size = file_size_of(state);
        member.packed_size = member.normal_size / 2 + 1;
        member.method = "deflate";
        member.date = dos_date_of(state);
        member.time = static_cast<uint16_t>(pick(state, 0xBF7F));
        contents.members.push_back(std::move(member));
    }
    return contents;
}

inline bool is_archive_name(const char* name) {
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr) {
        return false;
    }
    for (const char* extension : {".ZIP", ".ARJ", ".LZH", ".ZOO", ".PAK"}) {
        if (std::strcmp(dot, extension) == 0) {
            return true;
        }
    }
    return false;
}

// The order in which the disk IDs are registered: 0, 1, 2, ... or a shuffle of them made
// from its own stream of the seed, so the records themselves stay the same.
inline std::vector<uint32_t> disk_order(const CatalogueShape& shape) {
    std::vector<uint32_t> order(shape.disks);
    for (uint32_t i = 0; i < shape.disks; ++i) {
        order[i] = i;
    }
    uint64_t state = shape.seed ^ 0x5EED5EED5EEDull;
    for (uint32_t i = shape.disks; shape.disks_in_random_order && i > 1; --i) {
        std::swap(order[i - 1], order[pick(state, i)]);
    }
    return order;
}

inline bool write_all(std::FILE* file, const std::vector<uint8_t>& bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

} // namespace catalogue_generator_detail

// Writes QM_DISKS.DAT and QM_FILES.DAT into `dir` (ending with '/'), and the text dump to
// `dump_path` unless it is empty. The dump's comments are in upper case, as the keyword
// search sees them. False when a file cannot be written.
inline bool generate_catalogue(const std::string& dir, const CatalogueShape& shape,
                               const std::string& dump_path = "") {
    using namespace catalogue_generator_detail;
    uint64_t state = shape.seed;
    std::FILE* disks = std::fopen((dir + "QM_DISKS.DAT").c_str(), "wb");
    std::FILE* files = std::fopen((dir + "QM_FILES.DAT").c_str(), "wb");
    std::FILE* dump = dump_path.empty() ? nullptr : std::fopen(dump_path.c_str(), "wb");
    bool ok = disks && files && (dump_path.empty() || dump);
    std::vector<uint8_t> chunk;
    std::vector<uint32_t> order = disk_order(shape);
    std::FILE* names = shape.long_names_per_mille == 0
                           ? nullptr
                           : std::fopen((dir + "QM_NAMES.DAT").c_str(), "wb");
    ok = ok && (shape.long_names_per_mille == 0 || names);
    uint64_t names_state = shape.seed ^ 0x10A6E5ull;
    std::FILE* members = shape.members_per_archive == 0
                             ? nullptr
                             : std::fopen((dir + MEMBERS_FILE_NAME).c_str(), "wb");
    ok = ok && (shape.members_per_archive == 0 || members);
    uint64_t members_state = shape.seed ^ 0xA4C41BEull;
    std::vector<uint8_t> archives;
    uint32_t number = 0;
    std::vector<uint8_t> entries;
    uint32_t files_left = shape.files;
    for (uint32_t d = 0; ok && d < shape.disks; ++d) {
        DiskRecord disk{};
        disk_id_of(order[d], disk.disk_id);
        disk.capacity_kb = CAPACITIES[pick(state, sizeof CAPACITIES / sizeof CAPACITIES[0])];
        disk.free_bytes = pick(state, disk.capacity_kb) * 1024u;
        copy_text_field(disk.comment, pick_from(state, DISK_COMMENTS), DISK_COMMENT_SIZE);
        std::vector<uint8_t> disk_bytes(DISK_RECORD_SIZE);
        encode_disk_record(disk, disk_bytes.data());
        ok = write_all(disks, disk_bytes);
        uint32_t disks_left = shape.disks - d;
        uint32_t on_disk = files_left / disks_left;
        chunk.assign(static_cast<size_t>(on_disk) * FILE_RECORD_SIZE, 0);
        std::string text;
        for (uint32_t f = 0; f < on_disk; ++f) {
            FileRecord file{};
            file.deleted = pick(state, 1000) < shape.deleted_per_mille ? 1 : 0;
            file_name_of(state, file.name);
            file.size = file_size_of(state);
            file.date = dos_date_of(state);
            copy_text_field(file.disk_id, disk.disk_id, DISK_ID_SIZE);
            copy_text_field(file.dir_path, pick_from(state, DIRECTORIES), DIR_PATH_SIZE);
            // About one file in 50 000 carries a rare comment, so that a keyword search
            // has to read the whole catalogue to find its few matches.
            const char* comment = pick(state, 50000) == 0 ? RARE_COMMENT
                                  : pick(state, 10) < 3   ? pick_from(state, FILE_COMMENTS)
                                                          : "";
            copy_text_field(file.comment, comment, FILE_COMMENT_SIZE);
            uint8_t* raw = chunk.data() + static_cast<size_t>(f) * FILE_RECORD_SIZE;
            encode_file_record(file, raw);
            if (names) {
                encode_side_entry(file_details_entry(raw, number,
                                                     generated_details(names_state, file,
                                                                       shape.long_names_per_mille)),
                                  entries);
            }
            if (members && file.deleted == 0 && is_archive_name(file.name)) {
                encode_side_entry(
                    archive_side_entry(number, raw,
                                       generated_members(members_state, shape.members_per_archive)),
                    archives);
            }
            ++number;
            if (dump && file.deleted == 0) {
                text += std::string(file.name) + "\t" + file.disk_id + "\t" +
                        std::to_string(file.size) + "\t" + std::to_string(file.date) + "\t" +
                        file.dir_path + "\t" + to_upper_ascii(std::string(file.comment)) + "\n";
            }
        }
        files_left -= on_disk;
        ok = ok && write_all(files, chunk);
        if (names) {
            ok = ok && write_all(names, entries);
            entries.clear();
        }
        if (members) {
            SideEntry built;
            built.kind = INDEX_BUILT_KIND;
            built.disk_id = to_upper_ascii(std::string(disk.disk_id));
            encode_side_entry(built, archives);
            ok = ok && write_all(members, archives);
            archives.clear();
        }
        if (dump) {
            ok = ok && std::fwrite(text.data(), 1, text.size(), dump) == text.size();
        }
    }
    for (std::FILE* file : {disks, files, dump, names, members}) {
        if (file && std::fclose(file) != 0) {
            ok = false;
        }
    }
    return ok;
}
