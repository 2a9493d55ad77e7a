#include "register/update_disk.h"

void update_disk() {}
