#include "verbs/verbs.h"

#include "verbs/comment_verb.h"
#include "verbs/duplicates_verb.h"
#include "verbs/list_verbs.h"
#include "verbs/register_verb.h"
#include "verbs/remove_verb.h"
#include "verbs/rename_verb.h"
#include "verbs/status_verb.h"
#include "verbs/update_verb.h"

#include <CLI/CLI.hpp>

#include <cstring>
#include <map>

namespace {

constexpr int EXIT_USAGE = 64; // as the menu program's command line answers a wrong one

constexpr const char* VERBS[] = {"register", "update", "status", "rename",    "remove",
                                 "comment",  "disks",  "files",  "duplicates"};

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
        "--replace", registering.replace,
        "replace the disk that has the ID in the catalogue, keeping the comments of the files "
        "that stayed and the disk comment unless --comment gives one, as update does");
    register_verb->add_flag("--copies", registering.copies,
                            "register an image that is a copy of a registered disk's image too");
    register_verb
        ->add_option("--first-id", registering.first_id,
                     "register every SOURCE, under IDs counted up from this one "
                     "(T999 is followed by TA00, TZZZ by U000)")
        ->excludes(replace);
    register_verb
        ->add_option("ID-SOURCE", registering.words, "ID SOURCE, or the SOURCEs of a batch")
        ->required()
        ->option_text(" ");

    UpdateOptions updating;
    CLI::App* update_verb = app.add_subcommand(
        "update", "Reads registered disks anew from their sources, as Update does: the comments\n"
                  "of the files that stayed are kept, new files get none, removed files go.\n"
                  "An image unchanged since it was read is left as it is.\n"
                  "  tamsolin update [--comment TEXT] [--descriptions] ID... | SOURCE...\n"
                  "  tamsolin update [--descriptions] --all\n"
                  "Example: tamsolin update --all");
    update_verb->add_option("--comment", updating.comment,
                            "a new disk comment (UTF-8) instead of the one kept");
    update_verb->add_flag("--descriptions", updating.descriptions,
                          "comments of new files from each folder's DESCRIPT.ION, and "
                          "FILE_ID.DIZ's for a disk without a comment; a comment already there "
                          "is kept");
    CLI::Option* update_all = update_verb->add_flag(
        "--all", updating.all, "every disk whose source the catalogue remembers");
    update_verb
        ->add_option("ID-SOURCE", updating.words,
                     "disk IDs, or the image files, devices or folders of registered disks")
        ->excludes(update_all)
        ->option_text(" ");

    StatusOptions status;
    std::string status_format = "text";
    CLI::App* status_verb = app.add_subcommand(
        "status", "Tells for each registered disk whether its remembered source is unchanged (the\n"
                  "same bytes, whatever its times), changed, moved (found under a --search\n"
                  "folder), missing, or unknown (no source remembered).\n"
                  "Example: tamsolin status --search ~/floppies --relocate");
    CLI::Option* search = status_verb->add_option(
        "--search", status.search, "folders (and the folders in them) to look for moved images in");
    status_verb
        ->add_flag("--relocate", status.relocate, "remember the new place of each moved image")
        ->needs(search);
    add_format_option(*status_verb, status_format);
    status_verb->add_option("ID", status.ids, "only these disks")->option_text(" ");

    std::vector<std::string> renaming;
    CLI::App* rename_verb = app.add_subcommand(
        "rename", "Gives a disk another ID: its records, comments, hashes and remembered source\n"
                  "move to it, and the marker of a writable remembered source is rewritten.\n"
                  "Example: tamsolin rename T014 GAM1");
    rename_verb->add_option("OLD-NEW", renaming, "the disk's ID and the new one")
        ->required()
        ->expected(2)
        ->option_text(" ");

    RemoveOptions removing;
    CLI::App* remove_verb = app.add_subcommand(
        "remove", "Removes disks from the catalogue with their files, content hashes and\n"
                  "remembered sources, as F8 in the disk list does.\n"
                  "Example: tamsolin remove --marker T014 T015");
    remove_verb->add_flag("--marker", removing.marker,
                          "also take the marker off each disk's remembered image, when it may "
                          "be written");
    remove_verb->add_option("ID", removing.ids, "the disks")->required()->option_text(" ");

    CommentOptions commenting;
    std::string file_path;
    CLI::App* comment_verb = app.add_subcommand(
        "comment", "Sets the comment of a disk, or with --file of one of its files; an empty\n"
                   "TEXT clears it.\n"
                   "  tamsolin comment ID TEXT\n"
                   "  tamsolin comment ID --file DOS-PATH TEXT\n"
                   "Example: tamsolin comment T014 --file '\\GAMES\\RUN.EXE' 'the game itself'");
    CLI::Option* file_option = comment_verb->add_option(
        "--file", file_path, "the file's path on the disk, such as \\GAMES\\RUN.EXE");
    comment_verb->add_option("ID", commenting.disk, "the disk")->required();
    comment_verb->add_option("TEXT", commenting.text, "the comment (UTF-8)")->required();

    ListOptions disks;
    std::string disks_format = "text";
    CLI::App* disks_verb = app.add_subcommand(
        "disks", "Lists the registered disks, with the source each was registered from.\n"
                 "Example: tamsolin disks --comment games --format csv");
    disks_verb->add_option("--comment", disks.comment,
                           "only disks whose comment holds WORD (as Find disks)");
    add_format_option(*disks_verb, disks_format);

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
    if (update_verb->parsed()) {
        if (!updating.all && updating.words.empty()) {
            std::fputs("tamsolin update: give disk IDs or SOURCEs, or --all\n"
                       "Run with --help for more information.\n",
                       stderr);
            return EXIT_USAGE;
        }
        return run_update_verb(updating);
    }
    if (comment_verb->parsed()) {
        if (file_option->count() > 0) {
            commenting.file = file_path;
        }
        return run_comment_verb(commenting);
    }
    if (rename_verb->parsed()) {
        return run_rename_verb(renaming[0], renaming[1]);
    }
    if (remove_verb->parsed()) {
        return run_remove_verb(removing);
    }
    if (status_verb->parsed()) {
        status.format = FORMATS.at(status_format);
        return run_status_verb(status);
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
}
