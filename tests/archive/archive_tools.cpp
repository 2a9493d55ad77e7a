#include "archive/archive_tools.h"

#include "platform/base/little_endian.h"
#include "support/fat_tools.h"

#include <cctype>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

const char* const SAMPLE_STAMP = "1993-01-01 10:00";

std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Also false for an empty word, a sign or a percentage, so that headings and rules fail the row
// tests before std::stoll would throw on them.
bool is_number(const std::string& word) {
    return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
}

// Returns 0 for anything but an English three-letter month, which the callers use to tell member
// rows from other lines.
int month_number(const std::string& name) {
    static const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 12; ++i) {
        if (name == MONTHS[i]) {
            return i + 1;
        }
    }
    return 0;
}

// Overwrites bytes in place and does not lengthen the string, so `at` + 2 must lie within it.
void put_16(std::string& out, size_t at, uint32_t value) {
    store_16(reinterpret_cast<uint8_t*>(out.data() + at), static_cast<uint16_t>(value));
}

void put_32(std::string& out, size_t at, uint32_t value) {
    store_32(reinterpret_cast<uint8_t*>(out.data() + at), value);
}

// Also shortens years: 1993 gives "93" and 2005 gives "05".
std::string two_digits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value % 100);
    return text;
}

} // namespace

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

const std::vector<std::string>& sample_names() {
    // Must agree with the files written in make_sample_files: touch creates a file that is
    // missing, so a name added here alone would become an empty sample.
    static const std::vector<std::string> names = {"readme.txt", "data.bin", "empty.dat", "noext"};
    return names;
}

void make_sample_files(const std::string& folder) {
    // The samples cover different ratios: 9300 bytes of repeated text, 3000 bytes of noise, an
    // empty file and a tiny one without extension. `folder` must end with a slash, as names are
    // simply joined to it.
    std::string text;
    for (int i = 0; i < 300; ++i) {
        text += "a line of text that packs well\n";
    }
    write_file(folder + "readme.txt", text);
    std::string noise;
    uint32_t state = 12345;
    for (int i = 0; i < 3000; ++i) {
        // The product wraps at 32 bits, and the top byte is taken because the low bits of such a
        // generator repeat after a short cycle.
        state = state * 1103515245u + 12345u;
        noise += static_cast<char>(state >> 24);
    }
    write_file(folder + "data.bin", noise);
    write_file(folder + "empty.dat", "");
    write_file(folder + "noext", "hi\n");
    // Comes after the last write, since writing would set the modification time to now again.
    for (const std::string& name : sample_names()) {
        run_command("touch -d " + shell_quote(SAMPLE_STAMP) + " " + shell_quote(folder + name));
    }
}

// "  Length  Method  Size  Cmpr  Date  Time  CRC-32  Name", the date as 1993-01-01.
std::vector<ListedMember> unzip_listing(const std::string& archive) {
    std::vector<ListedMember> listed;
    for (const std::string& line : lines_of(run_command("unzip -v " + shell_quote(archive)))) {
        std::vector<std::string> w = words_of(line);
        // The totals line has too few words and the heading has no number in front. The length of
        // 10 fits a date like 1993-01-01, which is cut at 0, 5 and 8.
        if (w.size() >= 8 && is_number(w[0]) && is_number(w[2]) && w[4].size() == 10) {
            listed.push_back({w[7], std::stoll(w[2]), std::stoll(w[0]),
                              std::stoi(w[4].substr(0, 4)), std::stoi(w[4].substr(5, 2)),
                              std::stoi(w[4].substr(8, 2))});
        }
    }
    return listed;
}

// "name  Original  Compressed  Ratio  93-01-01  10:00:00 ...".
std::vector<ListedMember> arj_listing(const std::string& archive) {
    std::vector<ListedMember> listed;
    for (const std::string& line : lines_of(run_command("arj l " + shell_quote(archive)))) {
        std::vector<std::string> w = words_of(line);
        if (w.size() >= 6 && is_number(w[1]) && is_number(w[2]) && w[4].size() == 8 &&
            w[4][2] == '-') {
            // DOS dates start in 1980, so 93 means 1993 and 05 means 2005.
            int year = std::stoi(w[4].substr(0, 2));
            listed.push_back({w[0], std::stoll(w[2]), std::stoll(w[1]),
                              year < 80 ? 2000 + year : 1900 + year, std::stoi(w[4].substr(3, 2)),
                              std::stoi(w[4].substr(6, 2))});
        }
    }
    return listed;
}

// "name  Length  Stowage  SF  Size-now  1 Jan 93  10:00a  CRC".
std::vector<ListedMember> arc_listing(const std::string& archive) {
    std::vector<ListedMember> listed;
    for (const std::string& line : lines_of(run_command("arc v " + shell_quote(archive)))) {
        std::vector<std::string> w = words_of(line);
        // The date spreads over three words, which makes exactly ten in a member row: day in w[5],
        // month in w[6], year in w[7].
        if (w.size() == 10 && is_number(w[1]) && is_number(w[4]) && month_number(w[6]) != 0) {
            int year = std::stoi(w[7]);
            listed.push_back({w[0], std::stoll(w[4]), std::stoll(w[1]),
                              year < 80 ? 2000 + year : 1900 + year, month_number(w[6]),
                              std::stoi(w[5])});
        }
    }
    return listed;
}

// "[generic]  PACKED  SIZE  RATIO  METHOD  CRC  Jan 01 1993  NAME".
std::vector<ListedMember> lha_listing(const std::string& archive) {
    std::vector<ListedMember> listed;
    for (const std::string& line : lines_of(run_command("lha v " + shell_quote(archive)))) {
        std::vector<std::string> w = words_of(line);
        if (w.size() == 10 && w[0] == "[generic]" && is_number(w[1]) && month_number(w[6])) {
            listed.push_back({w[9], std::stoll(w[1]), std::stoll(w[2]), std::stoi(w[8]),
                              month_number(w[6]), std::stoi(w[7])});
        }
    }
    return listed;
}

// The long listing: "Name:", "Size: ... (n bytes)" or "Size: n bytes", "Compressed size:",
// "Last modified: 1993-01-01 10:00:00 +0000".
std::vector<ListedMember> lsar_listing(const std::string& archive) {
    std::vector<ListedMember> listed;
    auto bytes_in = [](const std::string& value) {
        std::vector<std::string> w = words_of(value);
        for (size_t i = 1; i < w.size(); ++i) {
            // Matches "bytes" and "bytes)" alike and takes the word before it, without its opening
            // bracket: "(250 bytes)" gives 250. A value with no such word gives -1.
            if (w[i].rfind("bytes", 0) == 0) {
                std::string number = w[i - 1];
                if (number[0] == '(') {
                    number = number.substr(1);
                }
                return int64_t{std::stoll(number)};
            }
        }
        return int64_t{-1};
    };
    for (const std::string& line : lines_of(run_command("lsar -L " + shell_quote(archive)))) {
        size_t colon = line.find(':');
        // Member fields are indented by at least two spaces. Splitting at the first colon leaves
        // those of the time in the value.
        if (colon == std::string::npos || line.rfind("  ", 0) != 0) {
            continue;
        }
        std::string key = line.substr(0, colon);
        key = key.substr(key.find_first_not_of(' '));
        std::string value = line.substr(colon + 1);
        value = value.substr(value.find_first_not_of(' '));
        if (key == "Name") {
            // A name opens a new member and the lines after it fill that one in. A size that never
            // comes stays -1 and fails the comparison.
            listed.push_back({value, -1, -1, 0, 0, 0});
        } else if (listed.empty()) {
            continue;
        } else if (key == "Size") {
            listed.back().normal = bytes_in(value);
        } else if (key == "Compressed size") {
            listed.back().packed = bytes_in(value);
        } else if (key == "Last modified") {
            listed.back().year = std::stoi(value.substr(0, 4));
            listed.back().month = std::stoi(value.substr(5, 2));
            listed.back().day = std::stoi(value.substr(8, 2));
        }
    }
    return listed;
}

std::string column_name(const std::string& name) {
    std::string last = name.substr(name.find_last_of("/\\") + 1);
    for (char& c : last) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    size_t dot = last.find('.');
    // Splits at the first dot: "readme.txt" becomes "readme  .txt", while "noext" is padded to 8
    // characters and gets no dot.
    std::string base = last.substr(0, dot).substr(0, 8);
    base.resize(8, ' ');
    return dot == std::string::npos ? base : base + "." + last.substr(dot + 1, 3);
}

void expect_rows_match(const std::vector<ArchiveEntry>& rows,
                       const std::vector<ListedMember>& listed) {
    // Without this, a tool that printed nothing usable would agree with a reader that found
    // nothing. A failed ASSERT leaves this function but not the calling test.
    ASSERT_FALSE(listed.empty()) << "the tool listed nothing";
    ASSERT_EQ(rows.size(), listed.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const ListedMember& m = listed[i];
        EXPECT_EQ(rows[i].name, column_name(m.name)) << i;
        EXPECT_EQ(rows[i].packed_size_text, std::to_string(m.packed)) << m.name;
        EXPECT_EQ(rows[i].normal_size_text, std::to_string(m.normal)) << m.name;
        EXPECT_EQ(rows[i].date_text,
                  two_digits(m.month) + "-" + two_digits(m.day) + "-" + two_digits(m.year))
            << m.name;
        // Space saved, whole percent rounded down; nothing saved or nothing there is "???".
        int64_t saved = 100 - m.packed * 100 / (m.normal == 0 ? 1 : m.normal);
        // The division drops its fraction before the subtraction, so 1 byte packed from 3 gives
        // 100 - 33 = 67%. Equal sizes give "0%".
        std::string ratio = saved >= 0 && saved <= 99 ? std::to_string(saved) + "%" : "???";
        EXPECT_EQ(rows[i].ratio_text, ratio) << m.name;
    }
}

// Archive header: 20 bytes of text, tag, first entry, its negation, version 2.0. Each
// entry: 56 bytes of type 2 with no variable part, followed by its stored data; the list
// closes with an entry whose next position is 0.
std::string make_zoo(const std::vector<ZooMember>& members) {
    constexpr size_t ARCHIVE_HEADER = 34;
    constexpr size_t ENTRY = 56;
    constexpr uint32_t TAG = 0xFDC4A7DC;
    std::string out(ARCHIVE_HEADER, '\0');
    out.replace(0, 18, "ZOO 2.10 Archive.\x1a");
    put_32(out, 20, TAG);
    put_32(out, 24, ARCHIVE_HEADER);
    // -34 as an unsigned value, 0xFFFFFFDE, so the two fields add up to 0 in 32 bits.
    put_32(out, 28, static_cast<uint32_t>(-static_cast<int32_t>(ARCHIVE_HEADER)));
    out[32] = 2;
    for (const ZooMember& m : members) {
        size_t at = out.size();
        std::string entry(ENTRY, '\0');
        put_32(entry, 0, TAG);
        entry[4] = 2;
        // Positions count from the start of the archive. A first member with 250 bytes starts at
        // 34, has its data at 90 and the next entry at 340.
        put_32(entry, 6, static_cast<uint32_t>(at + ENTRY + m.packed_bytes.size()));
        put_32(entry, 10, static_cast<uint32_t>(at + ENTRY));
        put_16(entry, 14, m.date);
        put_32(entry, 20, m.normal_size);
        put_32(entry, 24, static_cast<uint32_t>(m.packed_bytes.size()));
        entry[28] = 2;
        entry[29] = 1;
        // Replaces as many bytes as it inserts, so the entry stays at 56. README.TXT fills bytes
        // 38 to 47 and the zero after it ends the name; a long name would run into the fields
        // behind.
        entry.replace(38, m.name.size(), m.name);
        entry[53] = 127; // no time zone
        out += entry + m.packed_bytes;
    }
    // The last member's next position points here. With no members it lies at 34, where the
    // archive header already points.
    std::string closing(ENTRY, '\0');
    put_32(closing, 0, TAG);
    closing[4] = 2;
    return out + closing;
}

std::string lzh_later_level_member(int level, const std::string& name, uint32_t packed,
                                   uint32_t whole_size) {
    constexpr uint32_t JAN_1_93_UNIX = 725846400;
    constexpr size_t FIXED = 24; // up to the OS id; level 3 adds its whole size
    uint32_t width = level == 3 ? 4 : 2;
    auto size_field = [&](size_t value) {
        std::string field(width, '\0');
        width == 4 ? put_32(field, 0, static_cast<uint32_t>(value))
                   : put_16(field, 0, static_cast<uint16_t>(value));
        return field;
    };
    std::string folder = std::string("\x02") + "dir\xFF";
    std::string file = "\x01" + name;
    std::string extended = size_field(folder.size() + width) + folder +
                           size_field(file.size() + width) + file + size_field(0);
    std::string fixed(FIXED, '\0');
    fixed.replace(2, 5, "-lh0-");
    put_32(fixed, 7, packed);
    put_32(fixed, 11, packed);
    put_32(fixed, 15, JAN_1_93_UNIX);
    fixed[19] = 0x20;
    fixed[20] = static_cast<char>(level);
    fixed[23] = 'M';
    size_t total = fixed.size() + (level == 3 ? 4 : 0) + extended.size();
    uint32_t stated = whole_size != 0 ? whole_size : static_cast<uint32_t>(total);
    if (level == 3) {
        put_16(fixed, 0, 4);
        fixed += size_field(stated);
    } else {
        put_16(fixed, 0, static_cast<uint16_t>(stated));
    }
    return fixed + extended + std::string(packed, 'l');
}
