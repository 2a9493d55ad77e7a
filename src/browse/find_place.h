// Options > Find place: the disks with at least the given free space.
#pragma once

void find_place();
