# cmake -DROOT=<source folder> [-DSTAMP=<file>] -P check_include_layers.cmake
# Fails when a source under ROOT includes a header of a folder above its own
# (the layers of IncludeLayers.cmake); writes STAMP when none does.
include(${CMAKE_CURRENT_LIST_DIR}/IncludeLayers.cmake)
qdr_check_include_layers("${ROOT}")
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
