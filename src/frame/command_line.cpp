#include "frame/command_line.h"

#include "verbs/verbs.h"

#include <cstdio>
#include <cstring>

#ifndef TAMSOLIN_VERSION
#error "the build gives the version"
#endif

namespace {

// Printed after a mistake, and as the head of the full help.
constexpr const char* USAGE = "Usage: tamsolin [--help | --version]\n"
                              "       tamsolin register | disks | files [OPTION...] [--help]\n";

constexpr const char* HELP =
    "\n"
    "A catalogue of diskettes on an 80 x 25 terminal screen: register each diskette once,\n"
    "then list, search, comment and report on every file of every disk. The terminal must\n"
    "have at least 80 columns and 25 lines (the common 80 x 24 is one line short).\n"
    "\n"
    "First use of an installed copy:\n"
    "  1. tamsolin        the first start makes the catalogue in ~/.local/share/tamsolin/\n"
    "                     with an empty drives/ folder; F10 quits\n"
    "  2. ln -s \"$PWD/floppy.img\" ~/.local/share/tamsolin/drives/A\n"
    "                     puts a diskette image into drive A: (TAMSOLIN_DRIVE_A=floppy.img\n"
    "                     does the same for one run)\n"
    "  3. tamsolin        Disk, New disk registers the diskette in drive A:\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and end\n"
    "      --version  show the version and end\n"
    "\n"
    "Verbs (no terminal needed; each answers --help):\n"
    "  register   registers diskette images, devices or folders, one or many at a time:\n"
    "               tamsolin register --first-id T001 ~/floppies/*.img\n"
    "  disks      lists the registered disks and where each came from:\n"
    "               tamsolin disks --format csv\n"
    "  files      lists the catalogued files, by a name pattern, a comment word or a disk:\n"
    "               tamsolin files --name '*.ZIP' --format json\n"
    "\n"
    "Program folder: the database files QM_DISKS.DAT, QM_FILES.DAT and QM_PROGS.DAT and\n"
    "the settings file QM_CNFG.CFG live in the first of:\n"
    "  $TAMSOLIN_HOME\n"
    "  the folder of the executable, when it holds QM_DISKS.DAT (a portable copy)\n"
    "  $XDG_DATA_HOME/tamsolin/, by default ~/.local/share/tamsolin/; only this folder is\n"
    "  made, with an empty catalogue, on the first start\n"
    "\n"
    "Drives A: to O: are $TAMSOLIN_DRIVE_A ... $TAMSOLIN_DRIVE_O, else the drive map\n"
    "<program folder>/drives/A ... drives/O: each a FAT12/FAT16 image file, a floppy\n"
    "device such as /dev/fd0, or a folder. Pointing drives/A elsewhere inserts another\n"
    "diskette. Drives count from A: up to the first letter that has none. An image may\n"
    "also be compressed, the one image in an archive, or an ImageDisk file: read-only.\n"
    "\n"
    "Environment:\n"
    "  TAMSOLIN_HOME      the program folder\n"
    "  TAMSOLIN_DRIVE_X   the medium in drive X: (X from A to O)\n"
    "  TAMSOLIN_PRINTER   the command that prints a report from its standard input\n"
    "                     (default lpr, when it is on the PATH)\n"
    "  TAMSOLIN_MOUSE     0 turns the mouse off\n"
    "  XDG_DATA_HOME      the folder of the per-user program folder\n"
    "  NO_COLOR           the monochrome screen\n"
    "  COMSPEC, SHELL     the command interpreter of DOS Shell and of batch files\n"
    "                     (default /bin/sh)\n"
    "\n"
    "Exit codes:\n"
    "  0   the program was quit (or --help, --version)\n"
    "  1   a database file is missing, read-only, a link or not a plain file\n"
    "  2   not enough memory\n"
    "  3   the system version is too old\n"
    "  4   no terminal on standard input and output\n"
    "  64  a wrong command line\n"
    "The verbs end with 0 when all was done, 1 when a source was skipped or failed, a list\n"
    "could not be read or written, or another program held the catalogue longer than\n"
    "--wait SECONDS (default 10), 2 for a disk ID or a text the catalogue cannot take, and\n"
    "with 1 to 3 as above when the program folder is not usable.\n"
    "\n"
    "Several programs may use one catalogue at once; a change waits for another program's\n"
    "change (WAIT, or one line on standard error), and Optimize runs only when no other\n"
    "program has the catalogue open.\n";

// Whole words only, case included: "--Help" or "--vers" do not match.
bool is(const char* argument, const char* option) {
    return std::strcmp(argument, option) == 0;
}

bool is_help(const char* argument) {
    return is(argument, "--help") || is(argument, "-h");
}

} // namespace

int answer_command_line(int argc, const char* const* argv) {
    // Also keeps argv[1] below from being read when it does not exist.
    if (argc < 2) {
        return -1;
    }
    // Only the first word can be a verb: "disks --help" goes to the verb, while "--help disks"
    // ends as an unexpected argument.
    if (is_verb(argv[1])) {
        return run_verb(argc, argv);
    }
    // Any other word is a mistake; among the options that answer, the first one decides.
    const char* decides = nullptr;
    // No answer is printed until the loop is through, so "--help nonsense" gives just the error
    // and 64. With "--version --help" the first is kept and the version is shown.
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (is_help(argument) || is(argument, "--version")) {
            decides = decides ? decides : argument;
            continue;
        }
        // The first wrong word ends the check. A lone "-" counts as an option, an empty word as an
        // argument.
        std::fprintf(stderr, "tamsolin: %s '%s'\n",
                     argument[0] == '-' ? "unknown option" : "unexpected argument", argument);
        std::fputs(USAGE, stderr);
        std::fputs("Try 'tamsolin --help' for more information.\n", stderr);
        return EXIT_USAGE;
    }
    // Never null here: there is at least one word, and each pass either left it set or returned.
    if (is_help(decides)) {
        std::fputs(USAGE, stdout);
        std::fputs(HELP, stdout);
    } else {
        std::printf("tamsolin %s\n", TAMSOLIN_VERSION);
    }
    return 0;
}
