#include "config_menu/settings_saving.h"

#include "catalog/catalogue_lock.h"
#include "catalog/data_paths.h"
#include "settings/settings_file.h"
#include "tui/disk_operation.h"

void save_settings() {
    run_disk_operation([] {
        CatalogueChangeLock changing;
        write_settings_file(data_paths.config.c_str());
    });
}
