#include "frame/pending_commands.h"

void update_disk() {}
void optimize_database() {}
void find_place() {}
