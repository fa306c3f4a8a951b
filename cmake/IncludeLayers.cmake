# The folders of code as layers, lowest first, and the check that no file
# includes a header of a folder above its own.
#
# A source's folder is its top-level folder, or engines/<name> and
# tests/<name>; its tests/ and fuzz/ files belong to it. The shared test
# helpers (tests/support/) are open to every test and fuzz file. A file may include
# headers of its own folder and of folders on lower lines; folders on one
# line are peers and include nothing of each other. A folder missing from
# the list fails the check until it is given its line.
set(QDR_INCLUDE_LAYERS
  "platform"
  "core"
  "resources"
  "widgets"
  "tests/support"
  "found"
  "carving"
  "engines/common"
  "raid"
  "engines/fat,engines/exfat,engines/ntfs,engines/ext,engines/hfs,engines/optical"
  "engines/registry"
  "scaninfo"
  "lostpartition"
  "saving"
  "preview"
  "imaging"
  "settings"
  "results"
  "startup"
  "pages"
  "app"
  "tests/tools,tests/manual,bench")

# Includes that run up on purpose, as "<file regex>@<included folder>":
# - ext's tests scan their images through the engine table, as the program
#   does (engines/ext/tests/).
set(QDR_INCLUDE_LAYER_EXCEPTIONS
  "(^|/)(tests|fuzz)/@tests/support"
  "^engines/ext/tests/@engines/registry")

# The layer folder of a path relative to the source root; empty outside the
# folders of code.
function(_qdr_layer_folder path out)
  if(path MATCHES "^(engines|tests)/([^/]+)/")
    set(${out} "${CMAKE_MATCH_1}/${CMAKE_MATCH_2}" PARENT_SCOPE)
  elseif(path MATCHES "^([^/]+)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# The C++ sources under `root` the check reads (absolute paths): those of
# every top-level folder but the build trees and cmake/.
function(qdr_layer_sources root out)
  file(GLOB children LIST_DIRECTORIES true RELATIVE "${root}" "${root}/*")
  set(all)
  set(watch CONFIGURE_DEPENDS)   # a configured build globs again when files come or go
  if(CMAKE_SCRIPT_MODE_FILE)
    set(watch)
  endif()
  foreach(child IN LISTS children)
    if(NOT IS_DIRECTORY "${root}/${child}" OR child MATCHES "^(build|cmake|\\.)")
      continue()
    endif()
    file(GLOB_RECURSE found ${watch} "${root}/${child}/*.h" "${root}/${child}/*.cpp")
    list(APPEND all ${found})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# Fails with one line per include that runs up (file, line of the include,
# and the two folders) when a source under `root` includes a header of a
# folder above its own.
function(qdr_check_include_layers root)
  set(rank 0)
  set(known)
  foreach(line IN LISTS QDR_INCLUDE_LAYERS)
    string(REPLACE "," ";" peers "${line}")
    foreach(folder IN LISTS peers)
      string(REPLACE "/" "_" key "${folder}")
      set(_rank_${key} ${rank})
      list(APPEND known "${folder}")
    endforeach()
    math(EXPR rank "${rank} + 1")
  endforeach()

  qdr_layer_sources("${root}" sources)
  list(TRANSFORM sources REPLACE "^${root}/" "")
  set(faults)
  foreach(source IN LISTS sources)
    _qdr_layer_folder("${source}" from)
    if(from STREQUAL "")
      continue()
    endif()
    string(REPLACE "/" "_" from_key "${from}")
    if(NOT DEFINED _rank_${from_key})
      list(APPEND faults "${source}: the folder ${from} has no layer in cmake/IncludeLayers.cmake")
      continue()
    endif()
    file(STRINGS "${root}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(include IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${include}")
      _qdr_layer_folder("${header}" to)
      if(to STREQUAL "" OR to STREQUAL from)
        continue()
      endif()
      string(REPLACE "/" "_" to_key "${to}")
      if(NOT DEFINED _rank_${to_key})
        continue()   # a header of a library outside the folders of code
      endif()
      if(_rank_${to_key} LESS _rank_${from_key})
        continue()
      endif()
      set(excepted FALSE)
      foreach(exception IN LISTS QDR_INCLUDE_LAYER_EXCEPTIONS)
        string(FIND "${exception}" "@" at)
        string(SUBSTRING "${exception}" 0 ${at} file_regex)
        math(EXPR at "${at} + 1")
        string(SUBSTRING "${exception}" ${at} -1 folder)
        if(source MATCHES "${file_regex}" AND to STREQUAL folder)
          set(excepted TRUE)
        endif()
      endforeach()
      if(NOT excepted)
        if(_rank_${to_key} EQUAL _rank_${from_key})
          set(how "a peer of")
        else()
          set(how "above")
        endif()
        list(APPEND faults "${source}: #include \"${header}\" reaches ${to}/, ${how} ${from}/")
      endif()
    endforeach()
  endforeach()
  if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Includes against the layers of cmake/IncludeLayers.cmake:\n  ${text}")
  endif()
endfunction()
