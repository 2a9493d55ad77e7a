# Creates the demo program directory; existing database files are never overwritten.
file(MAKE_DIRECTORY ${DEMO_DIR})
foreach(name QM_DISKS.DAT QM_FILES.DAT QM_PROGS.DAT)
  if(NOT EXISTS ${DEMO_DIR}/${name})
    file(TOUCH ${DEMO_DIR}/${name})
  endif()
endforeach()
