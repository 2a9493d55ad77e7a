// make_catalogue DIR [DISKS FILES [SEED [DUMP [LONG [MEMBERS]]]]]: writes a generated catalogue
// into DIR, ready for TAMSOLIN_HOME=DIR (QM_PROGS.DAT is added empty when missing); LONG files
// of every thousand get a long name in QM_NAMES.DAT (DUMP may be "" for none), and every
// archive file MEMBERS members in QM_MEMBERS.DAT.
#include "catalogue_generator.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR [DISKS FILES [SEED [DUMP [LONG [MEMBERS]]]]]\n",
                     argv[0]);
        return 2;
    }
    std::string dir = argv[1];
    if (dir.back() != '/') {
        dir += '/';
    }
    CatalogueShape shape;
    if (argc >= 4) {
        shape.disks = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
        shape.files = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    }
    if (argc >= 5) {
        shape.seed = std::strtoull(argv[4], nullptr, 10);
    }
    std::string dump = argc >= 6 ? argv[5] : "";
    if (argc >= 7) {
        shape.long_names_per_mille = static_cast<uint32_t>(std::strtoul(argv[6], nullptr, 10));
    }
    if (argc >= 8) {
        shape.members_per_archive = static_cast<uint32_t>(std::strtoul(argv[7], nullptr, 10));
    }
    if (shape.disks == 0 || !generate_catalogue(dir, shape, dump)) {
        std::fprintf(stderr, "%s: cannot write the catalogue into %s\n", argv[0], dir.c_str());
        return 1;
    }
    std::FILE* progs = std::fopen((dir + "QM_PROGS.DAT").c_str(), "ab");
    if (progs) {
        std::fclose(progs);
    }
    std::printf("%u disks, %u file records in %s\n", shape.disks, shape.files, dir.c_str());
    return 0;
}
