# Helpers that give every library, program and test the same flags.
#
#   project_add_library(NAME SOURCES ... [DEPS ...] [PUBLIC_DEPS ...])
#   project_add_executable(NAME SOURCES ... [DEPS ...])
#   project_add_test(NAME SOURCES ... [DEPS ...] [GUI] [LABELS ...] [TIMEOUT s])
#   project_add_fuzzer(NAME SOURCES ... [DEPS ...])
#
# Source lists are explicit: no file(GLOB).

set(QDR_COMMON_WARNINGS -Wall -Wextra -Wno-unused-parameter)

function(_qdr_apply_flags target)
  target_compile_options(${target} PRIVATE ${QDR_COMMON_WARNINGS})
  if(QDR_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(QDR_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    # Compressed debug sections keep the test tree small (the symbolizers of
    # Debian 12 read zlib, not zstd).
    target_link_options(${target} PRIVATE -fsanitize=address,undefined -Wl,--compress-debug-sections=zlib)
  endif()
  if(QDR_TSAN)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  endif()
  if(QDR_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_NO_CAST_FROM_BYTEARRAY)
  if(QDR_PCH)
    # One precompiled header for the whole tree: clang accepts it wherever the
    # code model, sanitizers and optimisation match, so programs are compiled
    # position-independent like the libraries.
    target_compile_options(${target} PRIVATE -fPIC)
    if(NOT target STREQUAL "qdr_pch")
      target_precompile_headers(${target} REUSE_FROM qdr_pch)
    endif()
  endif()
endfunction()

# QDR_PCH: the target whose precompiled header (cmake/precompiled.h, and
# GoogleTest's in the test build) every other target reuses. Most of a test
# program's compile time is spent parsing Qt, GoogleTest and the standard
# library; with the header precompiled once (templates instantiated in it) the
# test tree compiles in about half the processor time.
function(project_add_pch)
  add_library(qdr_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/precompiled.cpp)
  set_target_properties(qdr_pch PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_link_libraries(qdr_pch PRIVATE Qt6::Widgets)
  # Programs that do not link Qt get its headers too: no reference to Qt's
  # version tag from them.
  target_compile_definitions(qdr_pch PRIVATE QT_NO_VERSION_TAGGING)
  # Without a build time stamp in it, ccache can store the header and match
  # every file compiled with it.
  target_compile_options(qdr_pch PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  set(headers ${PROJECT_SOURCE_DIR}/cmake/precompiled.h)
  if(QDR_BUILD_TESTS)
    target_link_libraries(qdr_pch PRIVATE GTest::gtest)
    list(APPEND headers <gtest/gtest.h>)
  endif()
  target_precompile_headers(qdr_pch PRIVATE ${headers})
  _qdr_apply_flags(qdr_pch)
  # The header is made through a launcher that writes a checksum of its
  # inputs beside it; ccache hashes that instead of the header, which holds
  # the checkout's paths (see cmake/pch-launcher).
  get_target_property(launcher qdr_pch CXX_COMPILER_LAUNCHER)
  if(launcher)
    set_target_properties(qdr_pch PROPERTIES
      CXX_COMPILER_LAUNCHER "${PROJECT_SOURCE_DIR}/cmake/pch-launcher;${launcher}")
  endif()
endfunction()

# With QDR_SHARED_LIBS (the test presets) every library is a shared object,
# so the two hundred test programs link the libraries' code once instead of
# each carrying a static copy of it. Private dependencies are then linked
# publicly, as a static library's are, so a program links exactly what it
# linked before.
function(project_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  if(QDR_SHARED_LIBS)
    add_library(${name} SHARED ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} ${ARG_DEPS})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  _qdr_apply_flags(${name})
endfunction()

# The project's own shared libraries that `target` links, directly or through
# one another (none in a build of static libraries), into `out`.
function(project_shared_libraries_of target out)
  set(found)
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    get_target_property(direct ${current} LINK_LIBRARIES)
    get_target_property(through ${current} INTERFACE_LINK_LIBRARIES)
    foreach(dep IN LISTS direct through)
      if(NOT TARGET "${dep}" OR dep IN_LIST found)
        continue()
      endif()
      get_target_property(imported ${dep} IMPORTED)
      get_target_property(type ${dep} TYPE)
      if(NOT imported AND type STREQUAL "SHARED_LIBRARY")
        list(APPEND found ${dep})
        list(APPEND pending ${dep})
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(project_add_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  _qdr_apply_flags(${name})
endfunction()

# GUI tests run on the offscreen platform; every test gets the folder of its
# sources as QDR_TEST_SOURCE_DIR and a scratch folder in the build tree.
# ARGS are given to the test program when CTest runs it (a GoogleTest filter
# that leaves some cases to a second entry, see project_add_test_part).
function(project_add_test name)
  if(NOT QDR_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "GUI" "TIMEOUT" "SOURCES;DEPS;LABELS;ARGS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} qdr_test_main_gui GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} qdr_test_main GTest::gtest GTest::gmock)
  endif()
  target_compile_definitions(${name} PRIVATE
    QDR_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    QDR_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  _qdr_apply_flags(${name})
  add_test(NAME ${name} COMMAND ${name} ${ARG_ARGS})
  set(env "QT_QPA_PLATFORM=offscreen" "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0" "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
      "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/tsan.supp:second_deadlock_stack=1")
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}")
endfunction()

# A second CTest entry `name` running the test program of `program` (made by
# project_add_test) with ARGS, in the same environment and time limit.
function(project_add_test_part name program)
  if(NOT QDR_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "ARGS" ${ARGN})
  add_test(NAME ${name} COMMAND ${program} ${ARG_ARGS})
  foreach(property ENVIRONMENT TIMEOUT LABELS)
    get_test_property(${program} ${property} value)
    if(value)
      set_tests_properties(${name} PROPERTIES ${property} "${value}")
    endif()
  endforeach()
endfunction()

function(project_add_fuzzer name)
  if(NOT QDR_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  _qdr_apply_flags(${name})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# Collects into OUT the targets defined in every fuzz/ folder below DIR.
function(project_collect_fuzz_targets out dir)
  set(found "")
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    if(sub MATCHES "/fuzz$")
      get_property(targets DIRECTORY ${sub} PROPERTY BUILDSYSTEM_TARGETS)
      list(APPEND found ${targets})
    endif()
    project_collect_fuzz_targets(below ${sub})
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Shared fixtures: a fixture script (tests/fixtures/SCRIPT of a folder, taking
# only its output folder) that several test programs run is run once per ctest
# run by a setup test, and each program that names it with
# project_test_uses_fixture copies its output (testutil::runFixtureScript)
# instead of making it again. A program run by hand makes its own.
function(_qdr_fixture_key script out_key)
  get_filename_component(dir ${script} DIRECTORY)        # <folder>/tests/fixtures
  get_filename_component(dir ${dir} DIRECTORY)
  get_filename_component(dir ${dir} DIRECTORY)
  get_filename_component(folder ${dir} NAME)
  get_filename_component(stem ${script} NAME_WE)
  string(TOUPPER "${folder}_${stem}" key)
  string(REPLACE "-" "_" key ${key})
  set(${out_key} ${key} PARENT_SCOPE)
endfunction()

function(project_add_shared_fixture script)
  if(NOT QDR_BUILD_TESTS)
    return()
  endif()
  _qdr_fixture_key(${script} key)
  set(dir ${CMAKE_BINARY_DIR}/shared-fixtures/${key})
  add_test(NAME fixture_${key}
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/support/make_shared_fixture.sh ${dir} ${script})
  set_tests_properties(fixture_${key} PROPERTIES FIXTURES_SETUP ${key} SKIP_RETURN_CODE 77 TIMEOUT 900
    LABELS fixture)
  set_property(GLOBAL PROPERTY QDR_FIXTURE_DIR_${key} ${dir})
endfunction()

function(project_test_uses_fixture test script)
  if(NOT QDR_BUILD_TESTS)
    return()
  endif()
  _qdr_fixture_key(${script} key)
  get_property(dir GLOBAL PROPERTY QDR_FIXTURE_DIR_${key})
  if(NOT dir)
    message(FATAL_ERROR "project_test_uses_fixture: no shared fixture for ${script}")
  endif()
  set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED ${key})
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "QDR_FIXTURE_${key}=${dir}")
endfunction()
