/*
 * Both offers return at once, without asking anything or touching the diskette.
 */
#include "browse/diskette_removal.h"

void offer_marker_removal(const char*) {}

void offer_file_removal_from_diskette(const FileListEntry&) {}
