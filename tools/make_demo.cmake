# Creates the demo program directory; existing database files are never overwritten.
file(MAKE_DIRECTORY ${DEMO_DIR})
foreach(name QM_DISKS.DAT QM_FILES.DAT QM_PROGS.DAT)
  if(NOT EXISTS ${DEMO_DIR}/${name})
    file(TOUCH ${DEMO_DIR}/${name})
  endif()
endforeach()

# The demo diskette in drive A:, unpacked once from the image kept in the tree (remade by
# tools/make_demo_floppy.sh): later builds keep the user's diskette as it is.
if(NOT EXISTS ${DEMO_DIR}/drives/A AND NOT IS_SYMLINK ${DEMO_DIR}/drives/A)
  file(MAKE_DIRECTORY ${DEMO_DIR}/drives)
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${SOURCE_DIR}/tools/demo_floppy.tar.xz
                  WORKING_DIRECTORY ${DEMO_DIR}/drives RESULT_VARIABLE floppy_result)
  if(NOT floppy_result EQUAL 0 OR NOT EXISTS ${DEMO_DIR}/drives/A)
    message(FATAL_ERROR "The demo diskette could not be unpacked into ${DEMO_DIR}/drives")
  endif()
endif()
