// tamsolin register: one source under a given ID, or many under IDs counted up, with no
// questions and no screen.
#pragma once

#include <string>
#include <vector>

struct RegisterOptions {
    std::string comment; // UTF-8, as given
    bool no_marker = false;
    bool replace = false;
    bool descriptions = false;      // comments from DESCRIPT.ION and FILE_ID.DIZ
    bool copies = false;            // a copy of a registered disk's image is registered too
    bool content_hashes = true;     // off only to measure what the hashes cost
    int partition = 0;              // of hard-disk images; 0: the first FAT12/FAT16 one
    std::string first_id;           // set: the batch form, every argument a source
    std::vector<std::string> words; // ID SOURCE, or the sources of a batch
};

// Returns the exit code: 0 when every source went in (in a batch, also when some were found
// registered already), 1 when one failed or the one source of ID SOURCE was registered
// already, 2 for an ID or a comment the catalogue cannot take (or an ID in use, without
// replace).
int run_register_verb(const RegisterOptions& options);
