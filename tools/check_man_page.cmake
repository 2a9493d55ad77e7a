# Lints the manual page MAN_PAGE with mandoc and groff: any warning fails.
foreach(tool_and_package mandoc:mandoc groff:groff-base)
  string(REPLACE ":" ";" tool_and_package ${tool_and_package})
  list(GET tool_and_package 0 tool)
  list(GET tool_and_package 1 package)
  find_program(${tool}_program ${tool})
  if(NOT ${tool}_program)
    message(FATAL_ERROR "${tool} is not installed (Debian package ${package})")
  endif()
endforeach()

execute_process(COMMAND ${mandoc_program} -T lint ${MAN_PAGE}
                RESULT_VARIABLE mandoc_result OUTPUT_VARIABLE mandoc_out ERROR_VARIABLE mandoc_out)
execute_process(COMMAND ${groff_program} -ww -man -z ${MAN_PAGE}
                RESULT_VARIABLE groff_result OUTPUT_VARIABLE groff_out ERROR_VARIABLE groff_out)
if(NOT mandoc_result EQUAL 0 OR NOT mandoc_out STREQUAL "")
  message(FATAL_ERROR "mandoc -T lint:\n${mandoc_out}")
endif()
if(NOT groff_result EQUAL 0 OR NOT groff_out STREQUAL "")
  message(FATAL_ERROR "groff -ww:\n${groff_out}")
endif()
