#include "catalog/data_paths.h"

DataPaths data_paths{};
