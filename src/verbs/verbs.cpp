#include "verbs/verbs.h"

#include "verbs/duplicates_verb.h"
#include "verbs/list_verbs.h"
#include "verbs/register_verb.h"

#include <CLI/CLI.hpp>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int EXIT_USAGE = 64; // as the menu program's command line answers a wrong one

const std::map<std::string, TableFormat> FORMATS{
    {"text", TableFormat::TEXT},
    {"csv", TableFormat::CSV},
    {"json", TableFormat::JSON},
};

void add_format_option(CLI::App& verb, std::string& format) {
    verb.add_option("--format", format, "text (aligned columns, the default), csv or json")
        ->check(CLI::IsMember({"text", "csv", "json"}))
        ->option_text("text|csv|json");
}

VerbRun define_register(CLI::App& verb) {
    auto options = std::make_shared<RegisterOptions>();
    verb.add_option("--comment", options->comment,
                    "the disk comment (UTF-8; Polish letters are kept)");
    verb.add_flag("--no-marker", options->no_marker,
                  "write no marker file: the source is left as it is");
    verb.add_flag("--descriptions", options->descriptions,
                  "file comments from each folder's DESCRIPT.ION, and the disk comment "
                  "from FILE_ID.DIZ in the root unless --comment gives one");
    CLI::Option* replace = verb.add_flag("--replace", options->replace,
                                         "replace the disk that has the ID in the catalogue");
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
            std::fputs("tamsolin register: give an ID and one SOURCE, or --first-id ID and the "
                       "SOURCEs\nRun with --help for more information.\n",
                       stderr);
            return EXIT_USAGE;
        }
        return run_register_verb(*options);
    };
}

struct ListCall {
    ListOptions options;
    std::string format = "text";
};

VerbRun define_disks(CLI::App& verb) {
    auto call = std::make_shared<ListCall>();
    verb.add_option("--comment", call->options.comment,
                    "only disks whose comment holds WORD (as Find disks)");
    add_format_option(verb, call->format);
    return [call] {
        call->options.format = FORMATS.at(call->format);
        return run_disks_verb(call->options);
    };
}

VerbRun define_files(CLI::App& verb) {
    auto call = std::make_shared<ListCall>();
    verb.add_option("--name", call->options.name, "only names that match PATTERN (as Find files)");
    verb.add_option("--comment", call->options.comment,
                    "only files whose comment holds WORD (as Find files)");
    verb.add_option("--disk", call->options.disk, "only the files of disk ID");
    add_format_option(verb, call->format);
    return [call] {
        call->options.format = FORMATS.at(call->format);
        return run_files_verb(call->options);
    };
}

VerbRun define_duplicates(CLI::App& verb) {
    struct Call {
        DuplicatesOptions options;
        std::string by = "name";
        std::string format = "text";
    };
    auto call = std::make_shared<Call>();
    verb.add_option("--by", call->by, "name (the default) or content")
        ->check(CLI::IsMember({"name", "content"}))
        ->option_text("name|content");
    add_format_option(verb, call->format);
    return [call] {
        call->options.by = call->by == "content" ? DuplicateBy::content : DuplicateBy::name;
        call->options.format = FORMATS.at(call->format);
        return run_duplicates_verb(call->options);
    };
}

const Verb VERBS[] = {
    {"register", "registers diskette images, devices or folders, one or many at a time",
     "Registers diskettes (image files, devices or folders) with no questions.\n"
     "  tamsolin register [--comment TEXT] [--no-marker] [--replace] ID SOURCE\n"
     "  tamsolin register [--comment TEXT] [--no-marker] --first-id ID SOURCE...",
     "--first-id T001 ~/floppies/*.img", define_register},
    {"disks", "lists the registered disks and where each came from",
     "Lists the registered disks, with the source each was registered from.",
     "--comment games --format csv", define_disks},
    {"files", "lists the catalogued files, by a name pattern, a comment word or a disk",
     "Lists the catalogued files; every filter given must match.",
     "--name '*.ZIP' --disk T001 --format json", define_files},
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
    std::vector<std::pair<CLI::App*, VerbRun>> defined;
    for (const Verb& verb : VERBS) {
        CLI::App* command =
            app.add_subcommand(verb.name, std::string(verb.description) + "\nExample: tamsolin " +
                                              verb.name + " " + verb.example);
        defined.emplace_back(command, verb.define(*command));
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        int code = app.exit(error);
        return code == 0 ? 0 : EXIT_USAGE;
    }
    for (const auto& [command, run] : defined) {
        if (command->parsed()) {
            return run();
        }
    }
    return EXIT_USAGE; // require_subcommand leaves none unparsed; kept for the compiler
}
