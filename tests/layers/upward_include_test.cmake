# The layer check passes on the sources as they are and fails on a scratch copy given an
# include that reaches upward (or across, between the catalogue and the windows), the
# platform's own libraries among them.
set(scratch ${WORK_DIR}/layer_check_scratch)

function(run_check expected_to_pass what)
  execute_process(COMMAND ${PYTHON} ${CHECKER} ${scratch}/src RESULT_VARIABLE result
                  ERROR_VARIABLE report)
  if(expected_to_pass AND NOT result EQUAL 0)
    message(FATAL_ERROR "${what}: the check failed:\n${report}")
  elseif(NOT expected_to_pass AND result EQUAL 0)
    message(FATAL_ERROR "${what}: the check let it pass")
  endif()
endfunction()

foreach(case "catalog/store.cpp|frame/main_menu.h" "catalog/store.cpp|tui/dialogs.h"
             "tui/dialogs.cpp|register/new_disk.h" "platform/terminal/video.cpp|settings/settings.h"
             "browse/search.cpp|frame/startup.h" "settings/drives.cpp|tui/screen.h"
             "platform/terminal/video.cpp|platform/disk/drive.h"
             "platform/host/spawn.cpp|platform/disk/dos_files.h"
             "platform/base/ascii_text.cpp|platform/terminal/key.h")
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 source)
  list(GET parts 1 header)
  file(REMOVE_RECURSE ${scratch})
  file(COPY ${SOURCE_DIR}/src DESTINATION ${scratch})
  run_check(TRUE "the sources as they are")
  file(APPEND ${scratch}/src/${source} "#include \"${header}\"\n")
  run_check(FALSE "${source} including ${header}")
endforeach()
file(REMOVE_RECURSE ${scratch})
