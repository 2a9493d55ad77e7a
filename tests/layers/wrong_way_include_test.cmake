# The layer check passes on the sources as they are and fails on a scratch copy given an
# include that reaches the wrong way, quoted or angled: upward, across between the catalogue
# and the windows, between the platform's own libraries or the disk's rooms, against the
# order of the command folders, or to the screen from below the windows or from the verbs;
# on a table of the command folders whose order turns round; and on a source of the disk
# outside its rooms. A screen call from catalogue code, and an include of a higher room from
# a lower one, fail the compile as well: the lower include root does not hold the headers.
set(scratch ${WORK_DIR}/layer_check_scratch)

# Runs the command after `what`; fails the test unless it passes or fails as expected.
function(expect expected_to_pass what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result ERROR_VARIABLE report)
  if(expected_to_pass AND NOT result EQUAL 0)
    message(FATAL_ERROR "${what}: refused:\n${report}")
  elseif(NOT expected_to_pass AND result EQUAL 0)
    message(FATAL_ERROR "${what}: let pass")
  endif()
endfunction()

function(run_check expected_to_pass what)
  expect(${expected_to_pass} "the check, ${what}" ${PYTHON} ${CHECKER} ${scratch}/src)
endfunction()

# Compiles a source of the scratch copy with nothing but the include root of its layer.
function(run_compile expected_to_pass source root what)
  expect(${expected_to_pass} "the compile, ${what}" ${CXX} -std=c++20 -fsyntax-only
         -I${INCLUDE_ROOTS}/${root} ${scratch}/src/${source})
endfunction()

# One copy serves every case: each case's line goes into one file, which is then put back.
file(REMOVE_RECURSE ${scratch})
file(COPY ${SOURCE_DIR}/src DESTINATION ${scratch})
run_check(TRUE "the sources as they are")

function(put_back source)
  file(COPY_FILE ${SOURCE_DIR}/src/${source} ${scratch}/src/${source})
endfunction()

# source|line added to it
foreach(case "catalog/store.cpp|#include \"frame/main_menu.h\""
             "catalog/store.cpp|#include \"tui/dialogs.h\""
             "catalog/store.cpp|#include <tui/dialogs.h>"
             "catalog/store.cpp|#include \"../tui/dialogs.h\""
             "tui/dialogs.cpp|#include \"register/new_disk.h\""
             "tui/dialogs.cpp|#include <catalog/store.h>"
             "platform/terminal/video.cpp|#include \"settings/settings.h\""
             "browse/search.cpp|#include \"frame/startup.h\""
             "browse/search.cpp|#include <frame/startup.h>"
             "settings/drives.cpp|#include \"tui/screen.h\""
             "platform/terminal/video.cpp|#include \"platform/disk/drive/drive.h\""
             "platform/host/spawn.cpp|#include <platform/disk/dos/dos_files.h>"
             "platform/base/ascii_text.cpp|#include \"platform/terminal/key.h\""
             "register/disk_store.cpp|#include \"browse/list_browser.h\""
             "archive/archive_window.cpp|#include <browse/disk_list.h>"
             "formats/formats.cpp|#include \"archive/member_row.h\""
             "config_menu/settings_saving.cpp|#include \"progmenu/program_menu.h\""
             "settings/settings_file.cpp|#include \"tui/input.h\""
             "about/about_box.cpp|#include <maint/compaction.h>"
             "catalog/store.cpp|#include <platform/terminal/video.h>"
             "settings/settings.cpp|#include \"platform/terminal/video.h\""
             "platform/disk/drive/drive.cpp|#include \"platform/terminal/screen_presenter.h\""
             "platform/disk/fat/fat_volume.cpp|#include \"platform/disk/drive/drive.h\""
             "platform/disk/medium/sector_device.cpp|#include <platform/disk/image/packed_medium.h>"
             "platform/disk/folder/host_folder_volume.cpp|#include \"../dos/dos_files.h\""
             "platform/disk/drive/drive.cpp|#include <platform/disk/hash/file_content_hash.h>"
             "verbs/verb_session.cpp|#include \"frame/startup.h\""
             "verbs/verbs.cpp|#include <platform/terminal/video.h>"
             "startup/environment_check.cpp|#include \"verbs/verbs.h\"")
  string(FIND "${case}" "|" bar)
  string(SUBSTRING "${case}" 0 ${bar} source)
  math(EXPR after "${bar} + 1")
  string(SUBSTRING "${case}" ${after} -1 line)
  file(APPEND ${scratch}/src/${source} "${line}\n")
  run_check(FALSE "${source} with ${line}")
  put_back(${source})
endforeach()
run_check(TRUE "the sources put back")

# The table of the command folders: a folder that names one standing below it, or stands in
# the table twice, would let the order turn round.
set(table ${scratch}/src/command_folders.txt)
file(READ ${table} original_table)
foreach(case "archive: formats register|archive: formats register browse"
             "browse: formats register archive|browse: formats register archive\nformats: browse")
  string(FIND "${case}" "|" bar)
  string(SUBSTRING "${case}" 0 ${bar} line)
  math(EXPR after "${bar} + 1")
  string(SUBSTRING "${case}" ${after} -1 changed)
  string(REPLACE "${line}" "${changed}" changed_table "${original_table}")
  file(WRITE ${table} "${changed_table}")
  run_check(FALSE "the table with ${changed}")
  put_back(command_folders.txt)
endforeach()
run_check(TRUE "the table put back")

# A source of the disk outside its rooms belongs to no layer.
file(WRITE ${scratch}/src/platform/disk/stray.cpp "#include \"platform/disk/fat/fat_volume.h\"\n")
run_check(FALSE "a source in platform/disk outside its rooms")
file(REMOVE ${scratch}/src/platform/disk/stray.cpp)

# A room of the disk cannot even compile an include of a room above it: the FAT volume's
# include root does not hold the drive calls.
run_compile(TRUE platform/disk/fat/fat_volume.cpp platform_disk_fat "the FAT volume as it is")
file(APPEND ${scratch}/src/platform/disk/fat/fat_volume.cpp "#include <platform/disk/drive/drive.h>\n")
run_compile(FALSE platform/disk/fat/fat_volume.cpp platform_disk_fat "the FAT volume with the drive calls")
put_back(platform/disk/fat/fat_volume.cpp)

# A screen call from catalogue code, through the windows' header.
run_compile(TRUE catalog/store.cpp catalog "the catalogue as it is")
file(APPEND ${scratch}/src/catalog/store.cpp
     "#include <tui/screen.h>\nuint8_t desktop_colour() { return ui_attr(UiAttr::DESKTOP); }\n")
run_check(FALSE "a screen call from the catalogue")
run_compile(FALSE catalog/store.cpp catalog "a screen call from the catalogue")
file(REMOVE_RECURSE ${scratch})
