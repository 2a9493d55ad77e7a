#include "verbs/verbs.h"

#include "catalog/catalogue_lock.h"
#include "verbs/duplicates_verb.h"
#include "verbs/list_verbs.h"
#include "verbs/register_verb.h"
#include "verbs/verb_session.h"

#include <CLI/CLI.hpp>

#include <cstring>
#include <map>

namespace {

constexpr int EXIT_USAGE = 64; // as the menu program's command line answers a wrong one
constexpr int EXIT_BUSY = 1;

constexpr const char* VERBS[] = {"register", "disks", "files", "duplicates"};

const std::map<std::string, TableFormat> FORMATS{
    {"text", TableFormat::TEXT},
    {"csv", TableFormat::CSV},
    {"json", TableFormat::JSON},
};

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

void add_format_option(CLI::App& verb, std::string& format) {
    verb.add_option("--format", format, "text (aligned columns, the default), csv or json")
        ->check(CLI::IsMember({"text", "csv", "json"}))
        ->option_text("text|csv|json");
}

} // namespace

bool is_verb(const char* word) {
    for (const char* verb : VERBS) {
        if (std::strcmp(word, verb) == 0) {
            return true;
        }
    }
    return false;
}

int run_verb(int argc, const char* const* argv) {
    CLI::App app{"Tamsolin, a catalogue of diskettes: the command-line verbs.", "tamsolin"};
    app.require_subcommand(1, 1);
    int wait_seconds = DEFAULT_WAIT_SECONDS;

    RegisterOptions registering;
    CLI::App* register_verb = app.add_subcommand(
        "register", "Registers diskettes (image files, devices or folders) with no questions.\n"
                    "  tamsolin register [--comment TEXT] [--no-marker] [--replace] ID SOURCE\n"
                    "  tamsolin register [--comment TEXT] [--no-marker] --first-id ID SOURCE...\n"
                    "Example: tamsolin register --first-id T001 --no-marker ~/floppies/*.img");
    register_verb->add_option("--comment", registering.comment,
                              "the disk comment (UTF-8; Polish letters are kept)");
    register_verb->add_flag("--no-marker", registering.no_marker,
                            "write no marker file: the source is left as it is");
    register_verb->add_flag("--descriptions", registering.descriptions,
                            "file comments from each folder's DESCRIPT.ION, and the disk comment "
                            "from FILE_ID.DIZ in the root unless --comment gives one");
    CLI::Option* replace = register_verb->add_flag(
        "--replace", registering.replace, "replace the disk that has the ID in the catalogue");
    register_verb
        ->add_option("--first-id", registering.first_id,
                     "register every SOURCE, under IDs counted up from this one "
                     "(T999 is followed by TA00, TZZZ by U000)")
        ->excludes(replace);
    register_verb
        ->add_option("ID-SOURCE", registering.words, "ID SOURCE, or the SOURCEs of a batch")
        ->required()
        ->option_text(" ");
    add_wait_option(*register_verb, wait_seconds);

    ListOptions disks;
    std::string disks_format = "text";
    CLI::App* disks_verb = app.add_subcommand(
        "disks", "Lists the registered disks, with the source each was registered from.\n"
                 "Example: tamsolin disks --comment games --format csv");
    disks_verb->add_option("--comment", disks.comment,
                           "only disks whose comment holds WORD (as Find disks)");
    add_format_option(*disks_verb, disks_format);
    add_wait_option(*disks_verb, wait_seconds);

    ListOptions files;
    std::string files_format = "text";
    CLI::App* files_verb = app.add_subcommand(
        "files", "Lists the catalogued files; every filter given must match.\n"
                 "Example: tamsolin files --name '*.ZIP' --disk T001 --format json");
    files_verb->add_option("--name", files.name, "only names that match PATTERN (as Find files)");
    files_verb->add_option("--comment", files.comment,
                           "only files whose comment holds WORD (as Find files)");
    files_verb->add_option("--disk", files.disk, "only the files of disk ID");
    add_format_option(*files_verb, files_format);
    add_wait_option(*files_verb, wait_seconds);

    DuplicatesOptions duplicates;
    std::string duplicates_by = "name";
    std::string duplicates_format = "text";
    CLI::App* duplicates_verb = app.add_subcommand(
        "duplicates",
        "Lists the files that stand on more than one disk, and the disks whose files are all\n"
        "the same. By name: the same name, size and date. By content: the same bytes, as far\n"
        "as the register verb took their hashes; a file without one is matched by name.\n"
        "Example: tamsolin duplicates --by content --format csv");
    duplicates_verb->add_option("--by", duplicates_by, "name (the default) or content")
        ->check(CLI::IsMember({"name", "content"}))
        ->option_text("name|content");
    add_format_option(*duplicates_verb, duplicates_format);
    add_wait_option(*duplicates_verb, wait_seconds);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        int code = app.exit(error);
        return code == 0 ? 0 : EXIT_USAGE;
    }
    set_catalogue_wait_limit(wait_seconds * MILLISECONDS_PER_SECOND);
    auto run_parsed = [&] {
        if (register_verb->parsed()) {
            bool batch = !registering.first_id.empty();
            if (!batch && registering.words.size() != 2) {
                std::fputs("tamsolin register: give an ID and one SOURCE, or --first-id ID and "
                           "the SOURCEs\nRun with --help for more information.\n",
                           stderr);
                return EXIT_USAGE;
            }
            return run_register_verb(registering);
        }
        if (duplicates_verb->parsed()) {
            duplicates.by = duplicates_by == "content" ? DuplicateBy::content : DuplicateBy::name;
            duplicates.format = FORMATS.at(duplicates_format);
            return run_duplicates_verb(duplicates);
        }
        if (disks_verb->parsed()) {
            disks.format = FORMATS.at(disks_format);
            return run_disks_verb(disks);
        }
        files.format = FORMATS.at(files_format);
        return run_files_verb(files);
    };
    try {
        return run_parsed();
    } catch (const CatalogueBusy& busy) {
        tell_catalogue_busy(busy);
        return EXIT_BUSY;
    }
}
