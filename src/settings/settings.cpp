#include "settings/settings.h"

Settings settings = DEFAULT_SETTINGS;
