# Each target compiles its files in batches, one compiler run per batch (a unity build). A file of
# this code base costs little to parse; what costs is generating, with the sanitizers'
# instrumentation, the inline code that every file instantiates again from the same headers (the
# published-property tables, the standard containers, Qt, gtest). A batch generates it once.
# Measured on the rich-text library of the sanitizer build: 28 files alone 290 processor seconds,
# in one batch 100. Eight files to a batch keep most of that gain while two cores still find work
# side by side, and a change to one file recompiles seven others, not a whole library.
# Files of one batch share their file-local names: give file-local helpers names of their own.
option(RP_UNITY "Compile each target's files in batches (unity build)" ON)
set(RP_UNITY_BATCH 8 CACHE STRING "Files to a batch in the unity build")
if(RP_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${RP_UNITY_BATCH})
  # gcc takes a fixture in an anonymous namespace for a leak between files once the files of a
  # batch share one translation unit; it still is one file's own.
  add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endif()
