/*
 * Two empty command bodies: calling either returns at once and changes nothing.
 */
#include "frame/pending_commands.h"

void update_disk() {}
void find_place() {}
