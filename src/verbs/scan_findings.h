// What a verb's scan of a source finds besides its records, told and kept the same way by
// every verb that reads a source: the disk comment of FILE_ID.DIZ, the content hashes, the
// descriptions left out and the files not read.
#pragma once

#include "register/scan_findings.h"

#include <string>

// The disk comment FILE_ID.DIZ offers the source on `medium`; empty when it offers none or
// one the catalogue cannot hold (which is told).
std::string described_disk_comment(const ScanMedium& medium, const char* id,
                                   const std::string& path);
// The content hashes go beside the catalogue, and the descriptions left out and the files
// not read are told.
void keep_scan_findings(const char* id, const std::string& path, ScanFindings& findings);
