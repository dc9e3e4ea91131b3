# Every top-level folder is one library made of the unit files it holds, so a new unit
# needs no edit here: adding its .h/.cpp pair is enough. A folder whose units are sorted into
# sub-folders by role says SUBFOLDERS; the others keep to their top level, so that a folder
# holding another target's folder (script/bindings) does not take that target's files.
function(rp_unit_library name)
  cmake_parse_arguments(ARG "SUBFOLDERS" "" "LINKS;PRIVATE_LINKS" ${ARGN})
  if(ARG_SUBFOLDERS)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LINKS} ${ARG_PRIVATE_LINKS})
  endif()
endfunction()

# The tests' own code (test programs, test support libraries) is compiled without optimisation in
# the test build: most of CI's compile time went into optimising the assertion macros of the test
# files, and a test runs no faster for it. The libraries under test keep the build's level, so
# the sanitizers see the product code as it is built.
function(rp_test_code target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O0>)
endfunction()

# One test program per test folder; every *_test.cpp in it is part of it. TOOLS names the
# programs its tests run as processes, so that building the test program builds them too. A
# folder that holds the tests of two targets names one program's files in TESTS and leaves them
# out of the other's with EXCLUDE.
function(rp_test_folder name)
  cmake_parse_arguments(ARG "" "CASES_PER_GROUP" "LINKS;TOOLS;TESTS;EXCLUDE" ${ARGN})
  if(ARG_TESTS)
    list(TRANSFORM ARG_TESTS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE tests)
  else()
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  endif()
  if(ARG_EXCLUDE)
    list(TRANSFORM ARG_EXCLUDE PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE excluded)
    list(REMOVE_ITEM tests ${excluded})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp
    ${PROJECT_SOURCE_DIR}/tests/shared/*.cpp)
  # What the shared test libraries (tests/support) compile is linked from there, not again here.
  get_property(shared GLOBAL PROPERTY rp_shared_test_sources)
  if(shared)
    list(REMOVE_ITEM sources ${shared})
  endif()
  list(PREPEND sources ${tests})
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  rp_test_code(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} testkit leaksuppressions GTest::gtest
    GTest::gmock GTest::gtest_main)
  if(ARG_TOOLS)
    add_dependencies(${name} ${ARG_TOOLS})
  endif()
  target_compile_definitions(${name} PRIVATE
    RP_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    RP_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    RP_CORPUS_DIR="${PROJECT_SOURCE_DIR}/tests/import/fixtures/corpus"
    RP_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    RP_LIB_DIR="${CMAKE_BINARY_DIR}/lib")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  if(NOT ARG_CASES_PER_GROUP)
    set(ARG_CASES_PER_GROUP ${RP_CASES_PER_GROUP})
  endif()
  rp_whole_program_tests(${name} ${ARG_CASES_PER_GROUP})
endfunction()

# CTest knows a test program's cases one by one (gtest discovery), so that `ctest -R Suite.Case`
# runs one case. Every case then pays a whole program start (loading and relocating an
# instrumented program with Qt), which on a small machine cost CI more than running the cases.
# With RP_TEST_PROGRAMS set in ctest's environment (CI sets it), a program's cases run instead in
# groups of RP_CASES_PER_GROUP (or the folder's CASES_PER_GROUP, where its cases run long), one
# process per group (`test_ui/03`): the gtest output of a failing group names its failing cases,
# a crash names the case that was running, and a group stays far inside the time limit however
# many cases the program gets. The groups are chosen with a filter, not with gtest's sharding
# variables, which the tests' own child processes would inherit.
set(RP_CASES_PER_GROUP 5 CACHE STRING "Test cases per process when ctest runs whole programs")
function(rp_whole_program_tests name per_group)
  # gtest_discover_tests has just appended its own include file; this one takes its place and
  # includes it only when ctest runs the cases one by one.
  get_property(includes DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  list(POP_BACK includes discovery)
  set(wrapper ${CMAKE_CURRENT_BINARY_DIR}/${name}_groups.cmake)
  set(NAME ${name})
  set(DIR ${CMAKE_CURRENT_BINARY_DIR})
  set(DISCOVERY ${discovery})
  string(CONFIGURE [==[
if("$ENV{RP_TEST_PROGRAMS}" STREQUAL "")
  include("@DISCOVERY@")
  return()
endif()
set(program "$<TARGET_FILE:@NAME@>")
set(properties WORKING_DIRECTORY "@DIR@" ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 300)
execute_process(COMMAND "${program}" --gtest_list_tests OUTPUT_VARIABLE listing
  RESULT_VARIABLE listed TIMEOUT 60)
if(NOT listed EQUAL 0)
  # The program's own run shows why it cannot list its cases.
  add_test("@NAME@" "${program}")
  set_tests_properties("@NAME@" PROPERTIES ${properties})
  return()
endif()
# Only the names matter; what the listing prints after them (parameter values) could hold the
# characters that CMake's lists treat specially.
string(REGEX REPLACE "[][;]" "_" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
list(APPEND lines "#end")
set(group "")
set(count 0)
set(number 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #]+\\.)( *#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([^ #]+)( *#.*)?$")
    set(case "${suite}${CMAKE_MATCH_1}")
    if(NOT case MATCHES "(^|\\.)DISABLED_")
      string(APPEND group ":${case}")
      math(EXPR count "${count} + 1")
    endif()
  endif()
  if(count EQUAL @per_group@ OR (count GREATER 0 AND line STREQUAL "#end"))
    string(SUBSTRING "${group}" 1 -1 filter)
    set(test "@NAME@/${number}")
    if(number LESS 10)
      set(test "@NAME@/0${number}")
    endif()
    add_test("${test}" "${program}" "--gtest_filter=${filter}")
    set_tests_properties("${test}" PROPERTIES ${properties})
    math(EXPR number "${number} + 1")
    set(group "")
    set(count 0)
  endif()
endforeach()
]==] content @ONLY)
  file(GENERATE OUTPUT ${wrapper} CONTENT "${content}")
  list(APPEND includes ${wrapper})
  set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${includes})
endfunction()

# The versioned runtime name ("libcurl.so.4") of a library that a unit opens on first use
# (platform/rtl/SharedLibrary.h) instead of linking: the file behind the link name of its -dev
# package, cut after the major version. The unversioned name is the -dev package's own and is
# not there on a machine without it.
function(rp_runtime_library var name)
  find_library(${var}_LINK_NAME ${name} HINTS ${ARGN} REQUIRED)
  file(REAL_PATH ${${var}_LINK_NAME} real)
  get_filename_component(real ${real} NAME)
  string(REGEX REPLACE "([.+])" "\\\\\\1" pattern "lib${name}.so")
  string(REGEX MATCH "^${pattern}\\.[0-9]+" runtime "${real}")
  if(NOT runtime)
    message(FATAL_ERROR "${name}: no versioned runtime library behind ${${var}_LINK_NAME}")
  endif()
  set(${var} ${runtime} PARENT_SCOPE)
endfunction()
