// Disk > Optimize: the catalogue files without their deleted records.
#pragma once

void optimize_database();
