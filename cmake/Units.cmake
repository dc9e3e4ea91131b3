# Every top-level folder is one library made of the unit files it holds, so a new unit
# needs no edit here: adding its .h/.cpp pair is enough.
function(rp_unit_library name)
  cmake_parse_arguments(ARG "" "" "LINKS;PRIVATE_LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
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
  cmake_parse_arguments(ARG "" "" "LINKS;TOOLS;TESTS;EXCLUDE" ${ARGN})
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
endfunction()
