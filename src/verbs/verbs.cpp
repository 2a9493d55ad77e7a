#include "verbs/verbs.h"

#include "browse/name_search.h"
#include "catalog/catalogue_lock.h"
#include "platform/disk/image/partition_table.h"
#include "platform/disk/medium/disk_error.h"
#include "verbs/comment_verb.h"
#include "verbs/duplicates_verb.h"
#include "verbs/list_verbs.h"
#include "verbs/members_verb.h"
#include "verbs/register_verb.h"
#include "verbs/remove_verb.h"
#include "verbs/rename_verb.h"
#include "verbs/status_verb.h"
#include "verbs/update_verb.h"
#include "verbs/verb_session.h"

#include <CLI/CLI.hpp>

#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int EXIT_USAGE = 64; // as the menu program's command line answers a wrong one
constexpr int EXIT_BUSY = 1;
constexpr int EXIT_FAILED = 1; // as for a source that failed

// A few seconds: a change by another program takes well under a second, and a script
// learns soon enough that the catalogue stays busy.
constexpr int DEFAULT_WAIT_SECONDS = 10;
constexpr int MILLISECONDS_PER_SECOND = 1000;

void add_wait_option(CLI::App& verb, int& seconds) {
    verb.add_option("--wait", seconds,
                    "wait at most SECONDS for another program that holds the catalogue "
                    "(default 10), then fail with exit code 1")
        ->check(CLI::Range(0, 86400))
        ->option_text("SECONDS");
}

// --format NAME sets `format`; the help lists the names: "text (...), csv or json".
void add_format_option(CLI::App& verb, TableFormat& format) {
    std::vector<std::string> names;
    std::string help;
    std::string choices;
    for (const TableFormatName& named : TABLE_FORMAT_NAMES) {
        bool first = names.empty();
        bool last = names.size() + 1 == TABLE_FORMAT_NAMES.size();
        help += std::string(first ? "" : (last ? " or " : ", ")) + named.name;
        if (named.note) {
            help += std::string(" (") + named.note + ")";
        }
        choices += (first ? "" : "|") + std::string(named.name);
        names.emplace_back(named.name);
    }
    auto set = [&format](const std::string& name) {
        for (const TableFormatName& named : TABLE_FORMAT_NAMES) {
            if (name == named.name) {
                format = named.format;
            }
        }
    };
    verb.add_option_function<std::string>("--format", set, help)
        ->check(CLI::IsMember(names))
        ->option_text(choices);
}

// What a verb's words lack, which its options cannot say: told as a wrong command line is.
int wrong_words(const char* verb, const char* what) {
    std::fprintf(stderr, "tamsolin %s: %s\nRun with --help for more information.\n", verb, what);
    return EXIT_USAGE;
}

// Once a disk has an index, every update of it, in the menu program too, keeps it up to date.
constexpr const char* ARCHIVES_HELP =
    "index the members of every ZIP, ARJ, LZH, PAK and ZOO archive on the disk "
    "(files --in-archives and members list them)";

VerbRun define_register(CLI::App& verb) {
    auto options = std::make_shared<RegisterOptions>();
    verb.add_option("--comment", options->comment,
                    "the disk comment (UTF-8; Polish letters are kept)");
    verb.add_flag("--no-marker", options->no_marker,
                  "write no marker file: the source is left as it is");
    verb.add_flag("--descriptions", options->descriptions,
                  "file comments from each folder's DESCRIPT.ION, and the disk comment "
                  "from FILE_ID.DIZ in the root unless --comment gives one");
    verb.add_flag("--archives", options->archives, ARCHIVES_HELP);
    CLI::Option* replace = verb.add_flag(
        "--replace", options->replace,
        "replace the disk that has the ID in the catalogue, keeping the comments of the files "
        "that stayed and the disk comment unless --comment gives one, as update does");
    verb.add_flag("--copies", options->copies,
                  "register an image that is a copy of a registered disk's image too");
    verb.add_option("--partition", options->partition,
                    "read a hard-disk image through its partition N (1 to 4, as fdisk numbers "
                    "them) instead of its first FAT12 or FAT16 one")
        ->check(CLI::Range(1, PARTITION_NUMBER_MOST))
        ->option_text("N");
    verb.add_option("--first-id", options->first_id,
                    "register every SOURCE, under IDs counted up from this one "
                    "(T999 is followed by TA00, TZZZ by U000)")
        ->excludes(replace);
    verb.add_option("ID-SOURCE", options->words, "ID SOURCE, or the SOURCEs of a batch")
        ->required()
        ->option_text(" ");
    return [options] {
        bool batch = !options->first_id.empty();
        if (!batch && options->words.size() != 2) {
            return wrong_words("register",
                               "give an ID and one SOURCE, or --first-id ID and the SOURCEs");
        }
        return run_register_verb(*options);
    };
}

VerbRun define_update(CLI::App& verb) {
    auto options = std::make_shared<UpdateOptions>();
    verb.add_option("--comment", options->comment,
                    "a new disk comment (UTF-8) instead of the one kept");
    verb.add_flag("--descriptions", options->descriptions,
                  "comments of new files from each folder's DESCRIPT.ION, and FILE_ID.DIZ's for "
                  "a disk without a comment; a comment already there is kept");
    verb.add_flag("--archives", options->archives, ARCHIVES_HELP);
    CLI::Option* all =
        verb.add_flag("--all", options->all, "every disk whose source the catalogue remembers");
    verb.add_option("ID-SOURCE", options->words,
                    "disk IDs, or the image files, devices or folders of registered disks")
        ->excludes(all)
        ->option_text(" ");
    return [options] {
        if (!options->all && options->words.empty()) {
            return wrong_words("update", "give disk IDs or SOURCEs, or --all");
        }
        return run_update_verb(*options);
    };
}

VerbRun define_status(CLI::App& verb) {
    auto options = std::make_shared<StatusOptions>();
    CLI::Option* search =
        verb.add_option("--search", options->search,
                        "folders (and the folders in them) to look for moved images in");
    verb.add_flag("--relocate", options->relocate, "remember the new place of each moved image")
        ->needs(search);
    add_format_option(verb, options->format);
    verb.add_option("ID", options->ids, "only these disks")->option_text(" ");
    return [options] { return run_status_verb(*options); };
}

VerbRun define_rename(CLI::App& verb) {
    auto ids = std::make_shared<std::vector<std::string>>();
    verb.add_option("OLD-NEW", *ids, "the disk's ID and the new one")
        ->required()
        ->expected(2)
        ->option_text(" ");
    return [ids] { return run_rename_verb((*ids)[0], (*ids)[1]); };
}

VerbRun define_remove(CLI::App& verb) {
    auto options = std::make_shared<RemoveOptions>();
    verb.add_flag("--marker", options->marker,
                  "also take the marker off each disk's remembered image, when it may be written");
    verb.add_option("ID", options->ids, "the disks")->required()->option_text(" ");
    return [options] { return run_remove_verb(*options); };
}

VerbRun define_comment(CLI::App& verb) {
    struct Call {
        CommentOptions options;
        std::string file_path;
        CLI::Option* file = nullptr;
    };
    auto call = std::make_shared<Call>();
    call->file = verb.add_option("--file", call->file_path,
                                 "the file's path on the disk, such as \\GAMES\\RUN.EXE");
    verb.add_option("ID", call->options.disk, "the disk")->required();
    verb.add_option("TEXT", call->options.text, "the comment (UTF-8)")->required();
    return [call] {
        if (call->file->count() > 0) {
            call->options.file = call->file_path;
        }
        return run_comment_verb(call->options);
    };
}

VerbRun define_disks(CLI::App& verb) {
    auto options = std::make_shared<ListOptions>();
    verb.add_option("--comment", options->comment,
                    "only disks whose comment holds WORD (as Find disks)");
    add_format_option(verb, options->format);
    return [options] { return run_disks_verb(*options); };
}

VerbRun define_members(CLI::App& verb) {
    auto options = std::make_shared<MembersOptions>();
    verb.add_option("ID", options->disk, "the disk")->required();
    verb.add_option("ARCHIVE-PATH", options->archive,
                    "only the members of this archive, such as '\\GAMES\\DOOM.ZIP'");
    add_format_option(verb, options->format);
    return [options] { return run_members_verb(*options); };
}

// An option whose text `parse` makes into `value`; a text it refuses is a wrong command
// line, told with the reason parse gives.
template <typename Value, typename Parse>
CLI::Option* add_parsed_option(CLI::App& verb, const char* name, std::optional<Value>& value,
                               Parse parse, const char* help, const char* text) {
    auto check = [parse](const std::string& given) {
        std::string why;
        return parse(given, why) ? std::string() : why;
    };
    auto set = [&value, parse](const std::string& given) {
        std::string why;
        value = parse(given, why);
    };
    return verb.add_option_function<std::string>(name, set, help)
        ->check(CLI::Validator(check, ""))
        ->option_text(text);
}

struct FileOrderName {
    const char* name;
    FileOrder order;
};
constexpr std::array<FileOrderName, 5> FILE_ORDER_NAMES{{
    {"name", FileOrder::NAME},
    {"size", FileOrder::SIZE},
    {"date", FileOrder::DATE},
    {"disk", FileOrder::DISK},
    {"path", FileOrder::PATH},
}};

void add_search_options(CLI::App& verb, ListOptions& options) {
    FileQuery& query = options.query;
    CLI::Option* contains = verb.add_option_function<std::string>(
        "--contains", [&query](const std::string& text) { set_contains_text(query, text); },
        "only files whose short or long name holds TEXT, in any letter case");
    contains->option_text("TEXT");
    verb.add_flag("--in-path", query.in_path,
                  "--contains looks in the whole path, the folders and the name")
        ->needs(contains);
    verb.add_option_function<std::string>(
            "--glob",
            [&query](const std::string& text) {
                query.glob = fold_case(text);
                query.has_glob = true;
            },
            "only files whose whole name (the long one when there is one) matches PATTERN, in "
            "any letter case: * any characters, ? one, anywhere")
        ->option_text("PATTERN");
    add_parsed_option(verb, "--larger", query.larger, parse_size_text,
                      "only files of more than SIZE bytes (K and M after the digits: KB, MB)",
                      "SIZE");
    add_parsed_option(verb, "--smaller", query.smaller, parse_size_text,
                      "only files of fewer than SIZE bytes", "SIZE");
    add_parsed_option(verb, "--newer", query.newer, parse_date_text,
                      "only files dated after DATE (YYYY-MM-DD)", "DATE");
    add_parsed_option(verb, "--older", query.older, parse_date_text, "only files dated before DATE",
                      "DATE");
    verb.add_option_function<std::string>(
            "--attributes",
            [&query](const std::string& text) {
                std::string why;
                query.attributes = parse_attribute_letters(text, why).value_or(0);
            },
            "only files with every attribute named: r read-only, h hidden, s system, a archive")
        ->check(CLI::Validator(
            [](const std::string& text) {
                std::string why;
                return parse_attribute_letters(text, why) ? std::string() : why;
            },
            ""))
        ->option_text("LETTERS");
    std::vector<std::string> names;
    std::string choices;
    for (const FileOrderName& named : FILE_ORDER_NAMES) {
        choices += (names.empty() ? "" : "|") + std::string(named.name);
        names.emplace_back(named.name);
    }
    verb.add_option_function<std::string>(
            "--sort",
            [&options](const std::string& name) {
                for (const FileOrderName& named : FILE_ORDER_NAMES) {
                    if (name == named.name) {
                        options.order = named.order;
                    }
                }
            },
            "the order of the list (by default the catalogue's); files of equal keys keep "
            "the catalogue's order")
        ->check(CLI::IsMember(names))
        ->option_text(choices);
}

VerbRun define_files(CLI::App& verb) {
    auto options = std::make_shared<ListOptions>();
    verb.add_option("--name", options->name,
                    "only names that match PATTERN by the Find files rule, which looks at "
                    "nothing after a * in the name or the extension");
    verb.add_option("--comment", options->comment,
                    "only files whose comment holds WORD (as Find files)");
    verb.add_option("--disk", options->disk, "only the files of disk ID");
    verb.add_flag("--in-archives", options->in_archives,
                  "the members of the indexed archives too, after the files: the filters "
                  "apply to a member's name, size and date, the archive column names its "
                  "archive");
    add_search_options(verb, *options);
    add_format_option(verb, options->format);
    return [options] { return run_files_verb(*options); };
}

VerbRun define_duplicates(CLI::App& verb) {
    struct Call {
        DuplicatesOptions options;
        std::string by = "name";
    };
    auto call = std::make_shared<Call>();
    verb.add_option("--by", call->by, "name (the default) or content")
        ->check(CLI::IsMember({"name", "content"}))
        ->option_text("name|content");
    add_format_option(verb, call->options.format);
    return [call] {
        call->options.by = call->by == "content" ? DuplicateBy::CONTENT : DuplicateBy::NAME;
        return run_duplicates_verb(call->options);
    };
}

const Verb VERBS[] = {
    {"register", "registers diskette images, devices or folders, one or many at a time",
     "Registers diskettes (image files, devices or folders) with no questions.\n"
     "  tamsolin register [--comment TEXT] [--no-marker] [--archives] [--replace] ID SOURCE\n"
     "  tamsolin register [--comment TEXT] [--no-marker] [--archives] --first-id ID SOURCE...",
     "--first-id T001 ~/floppies/*.img", define_register},
    {"update", "reads registered disks anew from their sources, keeping their comments",
     "Reads registered disks anew from their sources, as Update does: the comments\n"
     "of the files that stayed are kept, new files get none, removed files go.\n"
     "An image unchanged since it was read is left as it is.\n"
     "  tamsolin update [--comment TEXT] [--descriptions] [--archives] ID... | SOURCE...\n"
     "  tamsolin update [--descriptions] [--archives] --all",
     "--all", define_update},
    {"status", "tells which remembered sources are unchanged, changed, moved or missing",
     "Tells for each registered disk whether its remembered source is unchanged (the\n"
     "same bytes, whatever its times), changed, moved (found under a --search\n"
     "folder), missing, or unknown (no source remembered).",
     "--search ~/floppies --relocate", define_status},
    {"rename", "gives a disk another ID, its comments, hashes and source with it",
     "Gives a disk another ID: its records, comments, hashes and remembered source\n"
     "move to it, and the marker of a writable remembered source is rewritten.",
     "T014 GAM1", define_rename},
    {"remove", "removes disks with their files, hashes and remembered sources",
     "Removes disks from the catalogue with their files, content hashes and\n"
     "remembered sources, as F8 in the disk list does.",
     "--marker T014 T015", define_remove},
    {"comment", "sets the comment of a disk or of one of its files",
     "Sets the comment of a disk, or with --file of one of its files; an empty\n"
     "TEXT clears it.\n"
     "  tamsolin comment ID TEXT\n"
     "  tamsolin comment ID --file DOS-PATH TEXT",
     "T014 --file '\\GAMES\\RUN.EXE' 'the game itself'", define_comment},
    {"disks", "lists the registered disks and where each came from",
     "Lists the registered disks, with the source each was registered from.",
     "--comment games --format csv", define_disks},
    {"files", "lists and searches the catalogued files, by name, size, date, comment or disk",
     "Lists the catalogued files; every filter given must match.\n"
     "  tamsolin files --contains gpl --larger 100K --newer 1995-01-01 --sort size\n"
     "  tamsolin files --glob '*setup*.exe' --in-path --contains games",
     "--name '*.ZIP' --disk T001 --format json", define_files},
    {"members", "lists the indexed members of one disk's archives",
     "Lists the members of the archives of a disk whose index register --archives or\n"
     "update --archives built: name with its path inside the archive, original and packed\n"
     "size, method, date and time, and a note for an archive not read whole (damaged,\n"
     "continued on the next volume, encrypted).",
     "T001 '\\GAMES\\DOOM.ZIP' --format json", define_members},
    {"duplicates", "lists the files and the whole disks that stand on more than one disk",
     "Lists the files that stand on more than one disk, and the disks whose files are all\n"
     "the same. By name: the same name, size and date. By content: the same bytes, as far\n"
     "as the register verb took their hashes; a file without one is matched by name, and\n"
     "empty files are left out.",
     "--by content --format csv", define_duplicates},
};

} // namespace

std::span<const Verb> verbs() {
    return VERBS;
}

bool is_verb(const char* word) {
    for (const Verb& verb : VERBS) {
        if (std::strcmp(word, verb.name) == 0) {
            return true;
        }
    }
    return false;
}

int run_verb(int argc, const char* const* argv) {
    CLI::App app{"Tamsolin, a catalogue of diskettes: the command-line verbs.", "tamsolin"};
    app.require_subcommand(1, 1);
    int wait_seconds = DEFAULT_WAIT_SECONDS;
    std::vector<std::pair<CLI::App*, VerbRun>> defined;
    for (const Verb& verb : VERBS) {
        CLI::App* command =
            app.add_subcommand(verb.name, std::string(verb.description) + "\nExample: tamsolin " +
                                              verb.name + " " + verb.example);
        defined.emplace_back(command, verb.define(*command));
        add_wait_option(*command, wait_seconds);
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        int code = app.exit(error);
        return code == 0 ? 0 : EXIT_USAGE;
    }
    set_catalogue_wait_limit(wait_seconds * MILLISECONDS_PER_SECOND);
    try {
        for (const auto& [command, run] : defined) {
            if (command->parsed()) {
                return run();
            }
        }
    } catch (const CatalogueBusy& busy) {
        tell_catalogue_busy(busy);
        return EXIT_BUSY;
    } catch (const DiskOperationAbandoned& abandoned) {
        // A verb tells its own failures; one that reaches here still ends in one line.
        std::fprintf(stderr, "tamsolin: %s\n", failure_text(abandoned).c_str());
        return EXIT_FAILED;
    } catch (const std::bad_alloc&) {
        std::fputs("tamsolin: not enough memory\n", stderr);
        return EXIT_FAILED;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tamsolin: %s\n", error.what());
        return EXIT_FAILED;
    }
    return EXIT_USAGE; // require_subcommand leaves none unparsed; kept for the compiler
}
