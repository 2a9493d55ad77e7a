#include "browse/find_place.h"

void find_place() {}
