#include "verbs/verbs.h"

#include "verbs/duplicates_verb.h"
#include "verbs/list_verbs.h"
#include "verbs/register_verb.h"

#include <CLI/CLI.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int EXIT_USAGE = 64; // as the menu program's command line answers a wrong one

constexpr const char* VERBS[] = {"register", "disks", "files", "duplicates"};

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

    ListOptions disks;
    CLI::App* disks_verb = app.add_subcommand(
        "disks", "Lists the registered disks, with the source each was registered from.\n"
                 "Example: tamsolin disks --comment games --format csv");
    disks_verb->add_option("--comment", disks.comment,
                           "only disks whose comment holds WORD (as Find disks)");
    add_format_option(*disks_verb, disks.format);

    ListOptions files;
    CLI::App* files_verb = app.add_subcommand(
        "files", "Lists the catalogued files; every filter given must match.\n"
                 "Example: tamsolin files --name '*.ZIP' --disk T001 --format json");
    files_verb->add_option("--name", files.name, "only names that match PATTERN (as Find files)");
    files_verb->add_option("--comment", files.comment,
                           "only files whose comment holds WORD (as Find files)");
    files_verb->add_option("--disk", files.disk, "only the files of disk ID");
    add_format_option(*files_verb, files.format);

    DuplicatesOptions duplicates;
    std::string duplicates_by = "name";
    CLI::App* duplicates_verb = app.add_subcommand(
        "duplicates",
        "Lists the files that stand on more than one disk, and the disks whose files are all\n"
        "the same. By name: the same name, size and date. By content: the same bytes, as far\n"
        "as the register verb took their hashes; a file without one is matched by name.\n"
        "Example: tamsolin duplicates --by content --format csv");
    duplicates_verb->add_option("--by", duplicates_by, "name (the default) or content")
        ->check(CLI::IsMember({"name", "content"}))
        ->option_text("name|content");
    add_format_option(*duplicates_verb, duplicates.format);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        int code = app.exit(error);
        return code == 0 ? 0 : EXIT_USAGE;
    }
    if (register_verb->parsed()) {
        bool batch = !registering.first_id.empty();
        if (!batch && registering.words.size() != 2) {
            std::fputs("tamsolin register: give an ID and one SOURCE, or --first-id ID and the "
                       "SOURCEs\nRun with --help for more information.\n",
                       stderr);
            return EXIT_USAGE;
        }
        return run_register_verb(registering);
    }
    if (duplicates_verb->parsed()) {
        duplicates.by = duplicates_by == "content" ? DuplicateBy::content : DuplicateBy::name;
        return run_duplicates_verb(duplicates);
    }
    if (disks_verb->parsed()) {
        return run_disks_verb(disks);
    }
    return run_files_verb(files);
}
