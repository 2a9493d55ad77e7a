# Creates the demo program directory; existing database files are never overwritten.
file(MAKE_DIRECTORY ${DEMO_DIR})
foreach(name QM_DISKS.DAT QM_FILES.DAT QM_PROGS.DAT)
  if(NOT EXISTS ${DEMO_DIR}/${name})
    file(TOUCH ${DEMO_DIR}/${name})
  endif()
endforeach()

# The demo diskette in drive A:, made once: later builds keep the user's diskette as it is.
if(NOT EXISTS ${DEMO_DIR}/drives/A AND NOT IS_SYMLINK ${DEMO_DIR}/drives/A)
  execute_process(COMMAND sh ${SOURCE_DIR}/tools/make_demo_floppy.sh ${DEMO_DIR}/drives/A
                  RESULT_VARIABLE floppy_result)
  if(NOT floppy_result EQUAL 0)
    message(WARNING "The demo diskette could not be made")
  endif()
endif()
