#include "maint/optimize.h"

void optimize_database() {}
