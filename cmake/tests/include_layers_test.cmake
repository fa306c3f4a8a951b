# cmake -DWORK=<scratch folder> -P include_layers_test.cmake
# Runs the layer check (check_include_layers.cmake) on small made-up source
# trees, each with one include, and compares its verdict and message.
set(check ${CMAKE_CURRENT_LIST_DIR}/../check_include_layers.cmake)
file(REMOVE_RECURSE "${WORK}")

set(failures 0)
# name, file, the header it includes, expected message (empty: passes).
function(layer_case name file header expected)
  set(tree "${WORK}/${name}")
  file(WRITE "${tree}/${file}" "#include \"${header}\"\n#include <vector>\n")
  if(NOT header MATCHES "^gtest/")   # a header outside the tree
    file(WRITE "${tree}/${header}" "#pragma once\n")
  endif()
  # Every tree holds a file that includes downward, which never fails.
  file(WRITE "${tree}/core/down.cpp" "#include \"platform/base.h\"\n")
  file(WRITE "${tree}/platform/base.h" "#pragma once\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${tree} -P ${check}
                  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  string(REGEX REPLACE "[ \t\r\n]+" " " err "${err}")
  if(expected STREQUAL "")
    if(NOT rc EQUAL 0)
      message(SEND_ERROR "${name}: expected to pass, failed with: ${err}")
      math(EXPR failures "${failures} + 1")
    endif()
  else()
    string(FIND "${err}" "${expected}" at)
    if(rc EQUAL 0 OR at EQUAL -1)
      message(SEND_ERROR "${name}: expected a failure naming '${expected}', got rc ${rc}: ${err}")
      math(EXPR failures "${failures} + 1")
    endif()
  endif()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

layer_case(upward core/clock.cpp results/scan_view.h
  "core/clock.cpp: #include \"results/scan_view.h\" reaches results/, above core/")
layer_case(store_up found/store.cpp engines/registry/table.h
  "found/store.cpp: #include \"engines/registry/table.h\" reaches engines/registry/, above found/")
layer_case(peer engines/fat/dir.cpp engines/ntfs/mft.h
  "engines/fat/dir.cpp: #include \"engines/ntfs/mft.h\" reaches engines/ntfs/, a peer of engines/fat/")
layer_case(test_up saving/tests/save_test.cpp results/scan_view.h
  "saving/tests/save_test.cpp: #include \"results/scan_view.h\" reaches results/, above saving/")
layer_case(unknown_folder newfolder/thing.cpp core/clock.h
  "newfolder/thing.cpp: the folder newfolder has no layer")
layer_case(downward results/scan_view.cpp found/found_entry.h "")
layer_case(test_support carving/tests/carve_test.cpp tests/support/test_util.h "")
layer_case(kept_exception engines/ext/tests/ext_test.cpp engines/registry/engine_table.h "")
layer_case(outside_library core/clock.cpp gtest/gtest.h "")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} layer case(s) failed")
endif()
