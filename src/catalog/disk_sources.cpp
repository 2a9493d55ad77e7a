#include "catalog/disk_sources.h"

#include "catalog/catalogue_index.h"
#include "catalog/catalogue_lock.h"
#include "catalog/data_paths.h"
#include "catalog/parts.h"
#include "platform/base/ascii_text.h"
#include "platform/disk/dos/dos_file.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/hash/image_content.h"
#include "platform/disk/medium/disk_error.h"
#include "platform/disk/medium/injected_faults.h"

#include <algorithm>
#include <array>
#include <barrier>
#include <charconv>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr char FIELD_SEPARATOR = '\t';
constexpr int FIELD_COUNT = 6;
// Between the kind and the number of a partition asked for.
constexpr char PARTITION_MARK = ':';
constexpr int PARTITION_MOST = 4;
// With the content hash of the whole image before the path.
constexpr int FIELD_COUNT_WITH_CONTENT = 7;
constexpr size_t DISK_ID_LENGTH_MAX = 4;
constexpr size_t FINGERPRINT_DIGITS = 16;
constexpr int HEX_BASE = 16;
constexpr uint32_t READ_CHUNK_SIZE = 65536;

constexpr std::array<std::pair<SourceKind, std::string_view>, 3> KIND_NAMES{{
    {SourceKind::IMAGE, "image"},
    {SourceKind::DEVICE, "device"},
    {SourceKind::FOLDER, "folder"},
}};

std::string_view kind_name(SourceKind kind) {
    for (const auto& [known, name] : KIND_NAMES) {
        if (known == kind) {
            return name;
        }
    }
    // A kind missing from the table gives an empty field, and parse_disk_source_line refuses such
    // a line.
    return {};
}

std::optional<SourceKind> kind_of_name(std::string_view name) {
    for (const auto& [kind, known] : KIND_NAMES) {
        if (known == name) {
            return kind;
        }
    }
    return std::nullopt;
}

// Upper case only, so IDs from the file can be compared with == once the other side has been
// raised. The refusal of an empty ID also lets load_disk_sources use an empty one as a mark.
bool valid_disk_id(std::string_view id) {
    return !id.empty() && id.size() <= DISK_ID_LENGTH_MAX &&
           std::all_of(id.begin(), id.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// A raw TAB or newline would split the field or the line. The backslash is doubled so that a path
// really holding a backslash and a t is not read back as a TAB.
std::string escape_path(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The path unescaped into `out`, which has room for the text and may be where it lies: an
// unescaped path is never longer. Its length, or nullopt for an escape that is none.
std::optional<size_t> unescape_into(std::string_view text, char* out) {
    size_t length = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\\') {
            out[length++] = text[at];
            continue;
        }
        if (++at == text.size()) {
            return std::nullopt;
        }
        switch (text[at]) {
        case '\\':
            out[length++] = '\\';
            break;
        case 't':
            out[length++] = '\t';
            break;
        case 'n':
            out[length++] = '\n';
            break;
        default:
            return std::nullopt;
        }
    }
    return length;
}

// The path of a line, unescaped into `out` as unescape_into does; nullopt unless it is an
// absolute path.
std::optional<std::string_view> path_of_line(std::string_view escaped, char* out) {
    std::string_view path = escaped;
    if (escaped.find('\\') != std::string_view::npos) {
        std::optional<size_t> length = unescape_into(escaped, out);
        if (!length) {
            return std::nullopt;
        }
        path = std::string_view(out, *length);
    }
    if (path.empty() || path.front() != '/') {
        return std::nullopt;
    }
    return path;
}

// The whole text must be the number: "12x" stops before the end, an empty text has no digits, and
// a value too big for Number gives an error, so each yields nullopt.
template <typename Number>
std::optional<Number> parse_number(std::string_view text, int base = 10) {
    Number value{};
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return value;
}

std::string hex_digits(uint64_t value) {
    std::string digits(FINGERPRINT_DIGITS, '0');
    // Fills from the right, the test lowering `at` before the body uses it, so it runs from 15
    // down to 0. 0x1a becomes fourteen zeros and then "1a".
    for (size_t at = FINGERPRINT_DIGITS; at-- > 0; value /= HEX_BASE) {
        digits[at] = "0123456789abcdef"[value % HEX_BASE];
    }
    return digits;
}

// Opens the file to read; false when it is missing.
bool open_sources_file(DosFile& file) {
    int handle = -1;
    DosError result = dos_open(data_paths.sources.c_str(), OPEN_READ, handle);
    if (result == DOS_ERR_FILE_NOT_FOUND || result == DOS_ERR_PATH_NOT_FOUND) {
        return false;
    }
    file.handle = handle;
    file.path = data_paths.sources;
    if (result != DOS_OK) {
        file.handle = -1;
        report_disk_error(disk_error_at(data_paths.sources, DiskAction::OPEN, result));
    }
    return true;
}

// The whole file as text; empty when it is missing.
std::string read_sources_file() {
    DosFile file;
    if (!open_sources_file(file)) {
        return {};
    }
    std::string text;
    std::string chunk(READ_CHUNK_SIZE, '\0');
    while (uint32_t got = dos_file_read(file, chunk.data(), READ_CHUNK_SIZE)) {
        text.append(chunk, 0, got);
    }
    dos_file_close(file);
    return text;
}

// Removes the work file unless it has taken the old file's place.
struct WorkFile {
    std::string path;
    bool placed = false;
    ~WorkFile() {
        // The path is empty when no work file was made, and then there is nothing to delete.
        if (!path.empty() && !placed) {
            dos_delete(path.c_str());
        }
    }
};

} // namespace

std::string format_disk_source_line(const DiskSource& source) {
    std::string line = source.disk_id;
    line += FIELD_SEPARATOR;
    line += kind_name(source.identity.kind);
    if (source.partition != 0) {
        line += PARTITION_MARK;
        line += std::to_string(source.partition);
    }
    line += FIELD_SEPARATOR;
    line += std::to_string(source.identity.size);
    line += FIELD_SEPARATOR;
    line += std::to_string(source.identity.mtime_ns);
    line += FIELD_SEPARATOR;
    line += hex_digits(source.identity.fingerprint);
    line += FIELD_SEPARATOR;
    if (source.content) {
        line += hex_digits(*source.content);
        line += FIELD_SEPARATOR;
    }
    line += escape_path(source.path);
    return line;
}

namespace {

// A line's fields, its path still escaped as it lies; nullopt for a line that does not parse
// but for its path, which the caller checks.
struct SourceFields {
    std::string_view disk_id;
    SourceIdentity identity;
    std::optional<uint64_t> content;
    int partition = 0;
    std::string_view escaped_path;
};

std::optional<SourceFields> parse_source_fields(std::string_view line) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    // The path holds no TAB of its own, so their count tells the two forms apart.
    auto tabs = std::count(line.begin(), line.end(), FIELD_SEPARATOR);
    bool with_content = tabs == FIELD_COUNT_WITH_CONTENT - 1;
    if (!with_content && tabs != FIELD_COUNT - 1) {
        return std::nullopt;
    }
    std::array<std::string_view, FIELD_COUNT_WITH_CONTENT> fields;
    int count = with_content ? FIELD_COUNT_WITH_CONTENT : FIELD_COUNT;
    for (int field = 0; field < count - 1; ++field) {
        size_t tab = line.find(FIELD_SEPARATOR);
        fields[field] = line.substr(0, tab);
        line.remove_prefix(tab + 1);
    }
    fields[count - 1] = line;
    auto hex_field = [](std::string_view text) {
        return text.size() <= FINGERPRINT_DIGITS ? parse_number<uint64_t>(text, HEX_BASE)
                                                 : std::nullopt;
    };
    int partition = 0;
    if (size_t mark = fields[1].find(PARTITION_MARK); mark != std::string_view::npos) {
        std::optional<int> number = parse_number<int>(fields[1].substr(mark + 1));
        if (!number || *number < 1 || *number > PARTITION_MOST) {
            return std::nullopt;
        }
        partition = *number;
        fields[1] = fields[1].substr(0, mark);
    }
    std::optional<SourceKind> kind = kind_of_name(fields[1]);
    std::optional<uint64_t> size = parse_number<uint64_t>(fields[2]);
    std::optional<int64_t> mtime_ns = parse_number<int64_t>(fields[3]);
    std::optional<uint64_t> fingerprint = hex_field(fields[4]);
    std::optional<uint64_t> content = with_content ? hex_field(fields[5]) : std::nullopt;
    if (!valid_disk_id(fields[0]) || !kind || !size || !mtime_ns || !fingerprint ||
        (with_content && !content)) {
        return std::nullopt;
    }
    return SourceFields{
        fields[0], {*kind, *size, *mtime_ns, *fingerprint}, content, partition, fields[count - 1]};
}

} // namespace

std::optional<DiskSource> parse_disk_source_line(std::string_view line) {
    std::optional<SourceFields> fields = parse_source_fields(line);
    if (!fields) {
        return std::nullopt;
    }
    std::string path(fields->escaped_path.size(), '\0');
    std::optional<std::string_view> unescaped = path_of_line(fields->escaped_path, path.data());
    if (!unescaped) {
        return std::nullopt;
    }
    return DiskSource{std::string(fields->disk_id), fields->identity, std::string(*unescaped),
                      fields->content, fields->partition};
}

namespace {

// The lines of the text, one per ID, the later line in its place.
std::vector<DiskSource> parse_sources(std::string_view text) {
    std::vector<DiskSource> sources;
    // Where each ID's line is, so that a batch of many disks does not load in square time.
    std::unordered_map<std::string, size_t> line_of_id;
    std::string_view rest = text;
    while (!rest.empty()) {
        size_t newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
        std::optional<DiskSource> source = parse_disk_source_line(line);
        if (!source) {
            continue;
        }
        auto [known, added] = line_of_id.try_emplace(source->disk_id, sources.size());
        if (!added) {
            sources[known->second].disk_id.clear(); // the later line wins, in its place
            known->second = sources.size();
        }
        sources.push_back(std::move(*source));
    }
    std::erase_if(sources, [](const DiskSource& source) { return source.disk_id.empty(); });
    return sources;
}

void file_line(IndexedSources& index, DiskSource source) {
    size_t at = index.lines.size();
    auto [known, added] = index.line_of_id.try_emplace(source.disk_id, at);
    if (!added) {
        index.lines[known->second].disk_id.clear();
        known->second = at;
    }
    index.lines_of_content.emplace(source_content_key(source.identity), at);
    index.lines_of_path.emplace(source.path, at);
    index.lines.push_back(std::move(source));
}

// The index's sources, read from the file when not yet.
IndexedSources* loaded_sources() {
    IndexedSources* index = indexed_sources();
    if (!index || index->loaded) {
        return index;
    }
    std::string text;
    {
        CatalogueReadLock reading;
        text = read_sources_file();
    }
    for (DiskSource& source : parse_sources(text)) {
        file_line(*index, std::move(source));
    }
    index->loaded = true;
    return index;
}

// Writes `count` bytes at `at`; false when not all went.
bool write_at(DosFile& file, uint64_t at, const char* bytes, uint32_t count) {
    uint64_t position = 0;
    uint32_t done = 0;
    return dos_seek_long(file.handle, static_cast<int64_t>(at), SEEK_FROM_START, position) ==
               DOS_OK &&
           dos_write(file.handle, bytes, count, done) == DOS_OK && done == count;
}

// Adds the lines at the end of the file, where a later line for an ID wins; false, with the
// file as it was, when its end is no whole line (it is then written anew instead). Each line
// goes in without its first character, which comes last: until then the line begins with the
// zero byte of the gap and reads as damaged, so a kill in the middle leaves whole lines only.
// A write or commit that fails (a full disk) is cut back.
bool append_source_lines(const std::vector<std::string>& lines) {
    int handle = -1;
    DosError opened =
        dos_open(data_paths.sources.c_str(), OPEN_READ_WRITE | OPEN_NO_FOLLOW, handle);
    if (opened == DOS_ERR_FILE_NOT_FOUND) {
        return false;
    }
    DosFile file;
    file.handle = opened == DOS_OK ? handle : -1;
    file.path = data_paths.sources;
    report_if_failed(opened, file.path, DiskAction::OPEN);
    uint64_t length = 0;
    report_if_failed(dos_seek_long(file.handle, 0, SEEK_FROM_END, length), file.path,
                     DiskAction::READ);
    char last = '\n';
    uint64_t at = 0;
    if (length > 0 && (dos_seek_long(file.handle, -1, SEEK_FROM_END, at) != DOS_OK ||
                       dos_file_read(file, &last, 1) != 1 || last != '\n')) {
        dos_file_close(file);
        return false;
    }
    at = length;
    bool written = true;
    for (const std::string& line : lines) {
        auto rest = static_cast<uint32_t>(line.size() - 1);
        written = written && write_at(file, at + 1, line.data() + 1, rest) &&
                  write_at(file, at, line.data(), 1);
        at += line.size();
    }
    DosError committed = written ? dos_commit(file.handle) : DOS_ERR_DISK_FULL;
    if (committed != DOS_OK) {
        uint32_t none = 0;
        uint64_t position = 0;
        dos_seek_long(file.handle, static_cast<int64_t>(length), SEEK_FROM_START, position);
        dos_write(file.handle, nullptr, 0, none); // a write of nothing ends the file there
        report_disk_error(disk_error_at(file.path, DiskAction::WRITE, committed));
    }
    dos_file_close(file);
    return true;
}

// remember_disk_sources with the index: the lines of new IDs appended, so that the file is
// written anew only when a line of it is replaced.
void remember_indexed(IndexedSources& index, const std::vector<DiskSource>& given) {
    std::vector<std::string> lines;
    bool replaces = false;
    for (const DiskSource& source : given) {
        DiskSource entry = source;
        entry.disk_id = to_upper_ascii(entry.disk_id);
        replaces = replaces || index.line_of_id.count(entry.disk_id) > 0;
        lines.push_back(format_disk_source_line(entry) + '\n');
        file_line(index, std::move(entry));
    }
    IndexedWrites kept;
    bool appended = false;
    try {
        appended = !replaces && append_source_lines(lines);
    } catch (...) {
        forget_catalogue_index(); // it holds the lines that did not go in
        throw;
    }
    if (!appended) {
        std::vector<DiskSource> sources;
        for (const DiskSource& source : index.lines) {
            if (!source.disk_id.empty()) {
                sources.push_back(source);
            }
        }
        save_disk_sources(sources);
    }
}

} // namespace

std::vector<DiskSource> load_disk_sources() {
    std::string text;
    {
        CatalogueReadLock reading;
        text = read_sources_file();
    }
    return parse_sources(text);
}

namespace {

// The text is read and parsed in parts of at least this many bytes, each on a thread of its
// own.
constexpr size_t SOURCE_PART_LEAST = 1u << 20;
constexpr size_t SOURCE_PARTS_MOST = 8;
// The table has at least twice as many slots as paths, so that a look-up ends soon.
constexpr size_t SOURCE_SLOTS_PER_PATH = 2;
constexpr uint32_t DISK_ID_CODES = 37 * 37 * 37 * 37;

// An ID of 1 to 4 letters or digits as a number: each character 1 to 36 in base 37, so that
// no two IDs share one and 0 is none. 0 for any other text.
uint32_t disk_id_code(std::string_view id) {
    constexpr uint32_t BASE = 37;
    constexpr uint32_t FIRST_LETTER = 11;
    if (id.empty() || id.size() > DISK_ID_LENGTH_MAX) {
        return 0;
    }
    uint32_t code = 0;
    for (char c : id) {
        uint32_t digit = c >= '0' && c <= '9'   ? static_cast<uint32_t>(c - '0') + 1
                         : c >= 'A' && c <= 'Z' ? static_cast<uint32_t>(c - 'A') + FIRST_LETTER
                                                : 0;
        if (digit == 0) {
            return 0;
        }
        code = code * BASE + digit;
    }
    return code;
}

size_t slot_of(const SourcePaths& paths, uint32_t code) {
    // Fibonacci hashing spreads the codes, which run in order, over the table.
    constexpr uint64_t GOLDEN = 0x9E3779B97F4A7C15ULL;
    constexpr int CODE_BITS = 64;
    return static_cast<size_t>((code * GOLDEN) >> (CODE_BITS - paths.slot_bits));
}

// The paths of the parsable lines of text[from, to), each unescaped where it lies.
std::vector<SourcePath> parse_source_part(char* text, size_t length, size_t from, size_t to) {
    // Room for lines as short as they come, so that the list seldom grows.
    constexpr size_t SHORT_LINE = 48;
    std::vector<SourcePath> found;
    found.reserve((to - from) / SHORT_LINE);
    std::string_view all(text, length);
    while (from < to) {
        size_t newline = all.find('\n', from);
        size_t end = newline == std::string_view::npos ? length : newline;
        std::optional<SourceFields> fields = parse_source_fields(all.substr(from, end - from));
        from = end + 1;
        if (!fields) {
            continue;
        }
        char* place = text + (fields->escaped_path.data() - text);
        if (std::optional<std::string_view> path = path_of_line(fields->escaped_path, place)) {
            found.push_back({disk_id_code(fields->disk_id), *path});
        }
    }
    return found;
}

// Each ID's path in the table, once a look-up needs it.
void make_source_table(SourcePaths& paths) {
    size_t count = paths.lines.size();
    while ((size_t{1} << paths.slot_bits) < SOURCE_SLOTS_PER_PATH * count) {
        ++paths.slot_bits;
    }
    paths.slots.assign(size_t{1} << paths.slot_bits, 0);
    const size_t mask = paths.slots.size() - 1;
    for (uint32_t line = 0; line < count; ++line) {
        uint32_t code = paths.lines[line].code;
        if (code == 0) {
            continue;
        }
        size_t slot = slot_of(paths, code);
        while (paths.slots[slot] != 0) {
            slot = (slot + 1) & mask;
        }
        paths.slots[slot] = line + 1;
    }
}

// The first line that begins at `at` or after it.
size_t line_start_from(std::string_view text, size_t at) {
    if (at == 0 || at >= text.size()) {
        return std::min(at, text.size());
    }
    size_t newline = text.find('\n', at - 1);
    return newline == std::string_view::npos ? text.size() : newline + 1;
}

// The lines of the file, read in parts on several threads when it is large, each part then
// parsed on the thread that read it (the lines that begin in it) once every part is read.
// An armed fault counts the calls, which then come as load_disk_sources makes them.
std::vector<std::vector<SourcePath>> read_source_lines(SourcePaths& paths) {
    if (fault_armed()) {
        std::string text = read_sources_file();
        paths.text = std::make_unique_for_overwrite<char[]>(text.size());
        std::copy(text.begin(), text.end(), paths.text.get());
        paths.length = text.size();
        return {parse_source_part(paths.text.get(), paths.length, 0, paths.length)};
    }
    DosFile file;
    if (!open_sources_file(file)) {
        return {};
    }
    uint64_t length = 0;
    report_if_failed(dos_seek_long(file.handle, 0, SEEK_FROM_END, length), file.path,
                     DiskAction::READ);
    paths.text = std::make_unique_for_overwrite<char[]>(length);
    size_t parts = std::clamp<size_t>(
        std::min<size_t>(length / SOURCE_PART_LEAST, std::thread::hardware_concurrency()), 1,
        SOURCE_PARTS_MOST);
    auto start = [&](size_t part) { return length * part / parts; };
    std::vector<DosError> results(parts, DOS_OK);
    std::vector<uint64_t> got(parts, 0);
    std::vector<std::vector<SourcePath>> found(parts);
    std::barrier all_read(static_cast<std::ptrdiff_t>(parts));
    for_each_part(parts, [&](size_t part) {
        uint32_t done = 0;
        results[part] =
            dos_read_at(file.handle, paths.text.get() + start(part),
                        static_cast<uint32_t>(start(part + 1) - start(part)), start(part), done);
        got[part] = done;
        all_read.arrive_and_wait();
        if (std::any_of(results.begin(), results.end(),
                        [](DosError result) { return result != DOS_OK; })) {
            return;
        }
        // A file cut shorter meanwhile ends where its first short part does.
        size_t end = length;
        for (size_t at = 0; at < parts; ++at) {
            if (got[at] < start(at + 1) - start(at)) {
                end = start(at) + got[at];
                break;
            }
        }
        std::string_view text(paths.text.get(), end);
        found[part] = parse_source_part(paths.text.get(), end, line_start_from(text, start(part)),
                                        line_start_from(text, start(part + 1)));
        if (part == 0) {
            paths.length = end;
        }
    });
    for (DosError result : results) {
        report_if_failed(result, file.path, DiskAction::READ);
    }
    dos_file_close(file);
    return found;
}

} // namespace

SourcePaths load_source_paths() {
    SourcePaths paths;
    std::vector<std::vector<SourcePath>> found;
    {
        CatalogueReadLock reading;
        found = read_source_lines(paths);
    }
    size_t count = 0;
    for (const std::vector<SourcePath>& part : found) {
        count += part.size();
    }
    paths.lines.reserve(count);
    for (const std::vector<SourcePath>& part : found) {
        paths.lines.insert(paths.lines.end(), part.begin(), part.end());
    }
    // From the last line back: a line whose ID a later one has is no longer counted.
    std::vector<bool> seen(DISK_ID_CODES);
    for (size_t line = paths.lines.size(); line-- > 0;) {
        SourcePath& path = paths.lines[line];
        if (seen[path.code]) {
            path.code = 0;
        } else {
            seen[path.code] = true;
            paths.longest_path = std::max(paths.longest_path, path.path.size());
        }
    }
    return paths;
}

std::string_view source_path_of(SourcePaths& paths, std::string_view disk_id, size_t& hint) {
    uint32_t code = disk_id_code(disk_id);
    if (code == 0) {
        return {};
    }
    // The sources are remembered in the order the disks were added, as most lists ask for
    // them: the line after the last one found is tried first.
    if (hint < paths.lines.size() && paths.lines[hint].code == code) {
        return paths.lines[hint++].path;
    }
    std::call_once(*paths.table_made, [&] { make_source_table(paths); });
    const size_t mask = paths.slots.size() - 1;
    for (size_t slot = slot_of(paths, code); paths.slots[slot] != 0; slot = (slot + 1) & mask) {
        uint32_t line = paths.slots[slot] - 1;
        if (paths.lines[line].code == code) {
            hint = line + 1;
            return paths.lines[line].path;
        }
    }
    return {};
}

std::vector<DiskSource> remembered_candidates(const std::string& path,
                                              const SourceIdentity& identity) {
    IndexedSources* index = loaded_sources();
    if (!index) {
        return load_disk_sources();
    }
    std::vector<size_t> at;
    auto [content, content_end] = index->lines_of_content.equal_range(source_content_key(identity));
    for (; content != content_end; ++content) {
        at.push_back(content->second);
    }
    auto [same_path, path_end] = index->lines_of_path.equal_range(path);
    for (; same_path != path_end; ++same_path) {
        at.push_back(same_path->second);
    }
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    std::vector<DiskSource> candidates;
    for (size_t line : at) {
        if (!index->lines[line].disk_id.empty()) {
            candidates.push_back(index->lines[line]);
        }
    }
    return candidates;
}

void save_disk_sources(const std::vector<DiskSource>& sources) {
    std::string text;
    for (const DiskSource& source : sources) {
        text += format_disk_source_line(source);
        text += '\n';
    }
    CatalogueChangeLock changing;
    catalogue_file_written(data_paths.sources.c_str());
    WorkFile work;
    DosFile file;
    DosError created =
        dos_create_unique(data_paths.program_dir.c_str(), ATTR_ARCHIVE, work.path, file.handle);
    if (created != DOS_OK) {
        file.handle = -1;
        work.path.clear();
        report_disk_error(disk_error_at(data_paths.program_dir, DiskAction::CREATE, created));
    }
    dos_file_write(file, text.data(), static_cast<uint32_t>(text.size()));
    report_if_failed(dos_commit(file.handle), work.path, DiskAction::WRITE);
    dos_file_close(file);
    report_if_failed(dos_replace(work.path.c_str(), data_paths.sources.c_str()), data_paths.sources,
                     DiskAction::REPLACE);
    work.placed = true;
}

void remember_disk_source(const DiskSource& source) {
    remember_disk_sources({source});
}

void remember_disk_sources(const std::vector<DiskSource>& given) {
    if (given.empty()) {
        return;
    }
    CatalogueChangeLock changing;
    follow_catalogue_changes();
    if (IndexedSources* index = loaded_sources()) {
        remember_indexed(*index, given);
        return;
    }
    std::vector<DiskSource> sources = load_disk_sources();
    std::unordered_set<std::string> ids;
    for (const DiskSource& source : given) {
        ids.insert(to_upper_ascii(source.disk_id));
    }
    std::erase_if(sources, [&](const DiskSource& known) { return ids.count(known.disk_id) > 0; });
    for (const DiskSource& source : given) {
        DiskSource entry = source;
        entry.disk_id = to_upper_ascii(entry.disk_id);
        // Of two given for one ID, the later counts.
        std::erase_if(sources,
                      [&](const DiskSource& known) { return known.disk_id == entry.disk_id; });
        sources.push_back(std::move(entry));
    }
    save_disk_sources(sources);
}

void forget_disk_source(std::string_view disk_id) {
    CatalogueChangeLock changing;
    std::vector<DiskSource> sources = load_disk_sources();
    std::string id = to_upper_ascii(std::string(disk_id));
    auto same_id = [&](const DiskSource& known) { return known.disk_id == id; };
    if (std::erase_if(sources, same_id) > 0) {
        save_disk_sources(sources);
    }
}

std::optional<DiskSource> find_disk_source(std::string_view disk_id) {
    std::string id = to_upper_ascii(std::string(disk_id));
    for (DiskSource& source : load_disk_sources()) {
        if (source.disk_id == id) {
            // The loaded list belongs to this call alone, so its entry can be moved out instead of
            // copied.
            return std::move(source);
        }
    }
    return std::nullopt;
}

std::optional<DiskSource> source_as_it_is(std::string_view disk_id, const std::string& path) {
    std::optional<SourceIdentity> identity = identify_source(path);
    if (!identity) {
        return std::nullopt;
    }
    DiskSource source{to_upper_ascii(std::string(disk_id)), *identity, path, std::nullopt};
    if (identity->kind == SourceKind::IMAGE) {
        source.content = image_content_hash(path);
    }
    return source;
}

SourceState remembered_source_state(const DiskSource& source) {
    std::optional<SourceIdentity> now = identify_source(source.path);
    if (!now) {
        return SourceState::MISSING;
    }
    if (same_identity(*now, source.identity)) {
        return SourceState::UNCHANGED;
    }
    // Other leading bytes or another size are another content: no need to read it all.
    bool may_be_same = now->kind == SourceKind::IMAGE && source.content &&
                       source.identity.kind == SourceKind::IMAGE &&
                       now->size == source.identity.size &&
                       now->fingerprint == source.identity.fingerprint;
    if (may_be_same && image_content_hash(source.path) == source.content) {
        return SourceState::UNCHANGED;
    }
    return SourceState::CHANGED;
}
