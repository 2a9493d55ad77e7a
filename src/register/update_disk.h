// Disk > Update: reads a registered diskette again and stores what changed.
#pragma once

void update_disk();
