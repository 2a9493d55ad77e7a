// New disk: brings the diskette in the current drive into the catalogue under a new ID.
#pragma once

// Menu command. Order of writes: marker, file records, disk record.
void register_new_disk();
