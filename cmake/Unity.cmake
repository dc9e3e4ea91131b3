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

# A target whose files differ much in cost gets batches of even cost instead of even count: in
# the GUI layer the batch of Controls, Dialogs, Forms and Gdi took more than twice as long as the
# smallest one and held up every target above the layer. A file's cost is its size plus 2,600
# bytes for each published member it describes (a line beginning with "c." or "ui_published::"):
# each one instantiates the class builder's templates, and the layer's compile times fit that
# (about 15 s a batch, 0.18 s a kilobyte and 0.47 s a published member in the sanitizer build).
# The files stay in name order, so that an edit moves at most the files at a batch's edge; a
# batch ends before a file that would take it more than half that file's cost past its share.
# BATCHES sets the number of batches (default: one per RP_UNITY_BATCH files).
function(rp_unity_batches_by_cost target)
  cmake_parse_arguments(ARG "" "BATCHES" "" ${ARGN})
  if(NOT RP_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  math(EXPR batches "(${count} + ${RP_UNITY_BATCH} - 1) / ${RP_UNITY_BATCH}")
  if(ARG_BATCHES)
    set(batches ${ARG_BATCHES})
  endif()
  set(total 0)
  set(costs "")
  foreach(source IN LISTS sources)
    file(SIZE ${source} size)
    file(STRINGS ${source} published REGEX "^[ \t]*(c\\.|ui_published::)")
    list(LENGTH published members)
    math(EXPR cost "${size} + 2600 * ${members}")
    list(APPEND costs ${cost})
    math(EXPR total "${total} + ${cost}")
  endforeach()
  math(EXPR share "${total} / ${batches}")
  math(EXPR last "${batches} - 1")
  set(batch 0)
  set(filled 0)
  foreach(source cost IN ZIP_LISTS sources costs)
    math(EXPR reach "${filled} + ${cost} / 2")
    if(filled GREATER 0 AND reach GREATER share AND batch LESS last)
      math(EXPR batch "${batch} + 1")
      set(filled 0)
    endif()
    math(EXPR filled "${filled} + ${cost}")
    set_property(SOURCE ${source} PROPERTY UNITY_GROUP ${batch})
  endforeach()
  set_property(TARGET ${target} PROPERTY UNITY_BUILD_MODE GROUP)
endfunction()
