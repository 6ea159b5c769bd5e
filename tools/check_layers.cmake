# Fails when a file includes what its folder may not use, by the one list of
# the layers (src/layers.cmake), or when docs/HACKING.md's table of the
# layers says otherwise. Run by ctest as the test "layers":
#   cmake -DSOURCE_DIR=<the source tree> -P tools/check_layers.cmake
#
# What is checked, include by include:
#   - a folder of src/ uses only the layers it names (a back-end's program
#     files stand above every layer);
#   - a back-end includes nothing of another back-end, and the shared
#     platform nothing of any;
#   - the tests, fuzz targets, benchmarks and tools reach no further than
#     what they test;
#   - our own headers are included in quotes, never in angle brackets.
cmake_minimum_required(VERSION 3.22)
include(${SOURCE_DIR}/src/layers.cmake)

set(problems "")

# The part of the program a header of src/ belongs to: a layer, "platform",
# or "platform/<back-end>".
function(part_of path out)
  string(REGEX MATCH "^[^/]+" folder "${path}")
  if(folder STREQUAL "platform" AND path MATCHES "^platform/([^/]+)/")
    set(folder "platform/${CMAKE_MATCH_1}")
  endif()
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

# Appends a problem unless the header of src/ is among the parts (or the
# exact headers) in the list.
function(check_use source header allowed)
  part_of("${header}" part)
  if(NOT part IN_LIST allowed AND NOT header IN_LIST allowed)
    set(problems "${problems}  ${source} includes \"${header}\"\n" PARENT_SCOPE)
  endif()
endfunction()

# The includes of a file: quoted ones into `quoted`, angle-bracketed ones of
# our own into `ours`.
function(includes_of file quoted_out ours_out)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  set(quoted "")
  set(ours "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      list(APPEND quoted "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
      set(header "${CMAKE_MATCH_1}")
      foreach(root IN ITEMS src tests tools "")
        if(EXISTS "${SOURCE_DIR}/${root}/${header}" AND NOT IS_DIRECTORY "${SOURCE_DIR}/${root}/${header}")
          list(APPEND ours "${header}")
          break()
        endif()
      endforeach()
    endif()
  endforeach()
  set(${quoted_out} "${quoted}" PARENT_SCOPE)
  set(${ours_out} "${ours}" PARENT_SCOPE)
endfunction()

# ---- src/ ---------------------------------------------------------------------
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
foreach(source IN LISTS sources)
  part_of("${source}" part)
  if(part MATCHES "^platform/(.+)$")
    set(backend "${CMAKE_MATCH_1}")
    if(NOT backend IN_LIST QF_BACKENDS)
      string(APPEND problems "  src/${source}: platform/${backend}/ is no back-end of the list\n")
      continue()
    endif()
    set(allowed platform "platform/${backend}")
    if(source IN_LIST QF_PROGRAM_FILES)
      list(APPEND allowed ${QF_LAYERS})
    endif()
  elseif(DEFINED QF_LAYER_USES_${part})
    set(allowed ${part} ${QF_LAYER_USES_${part}})
  else()
    string(APPEND problems "  src/${source}: the folder ${part}/ has no place among the layers\n")
    continue()
  endif()
  includes_of(${SOURCE_DIR}/src/${source} quoted ours)
  foreach(header IN LISTS ours)
    string(APPEND problems "  src/${source} includes <${header}>: our own headers go in quotes\n")
  endforeach()
  foreach(header IN LISTS quoted)
    if(header MATCHES "/")
      check_use("src/${source}" "${header}" "${allowed}")
    endif()
  endforeach()
endforeach()

# ---- tests/, fuzz/, bench/, tools/ ----------------------------------------------
# A quoted header is the folder's own, a test's helper (tests/), the archive
# tool's (tools/), the fuzz harness (fuzz/), or a header of src/, which must
# be among the parts the folder may use.
function(check_project_file relative allowed may_use_fuzz)
  includes_of(${SOURCE_DIR}/${relative} quoted ours)
  foreach(header IN LISTS ours)
    set(problems "${problems}  ${relative} includes <${header}>: our own headers go in quotes\n")
  endforeach()
  foreach(header IN LISTS quoted)
    if(NOT header MATCHES "/" OR EXISTS ${SOURCE_DIR}/tests/${header} OR EXISTS ${SOURCE_DIR}/tools/${header})
      continue()
    endif()
    if(header MATCHES "^fuzz/" AND EXISTS ${SOURCE_DIR}/${header})
      if(NOT may_use_fuzz)
        set(problems "${problems}  ${relative} includes \"${header}\"\n")
      endif()
      continue()
    endif()
    if(NOT EXISTS ${SOURCE_DIR}/src/${header})
      set(problems "${problems}  ${relative} includes \"${header}\", which is nowhere\n")
      continue()
    endif()
    check_use("${relative}" "${header}" "${allowed}")
  endforeach()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/tests/*.h ${SOURCE_DIR}/tests/*.cpp)
foreach(relative IN LISTS files)
  string(REGEX REPLACE "^tests/([^/]+)/.*" "\\1" folder "${relative}")
  if(NOT DEFINED QF_TESTS_USE_${folder})
    string(APPEND problems "  ${relative}: tests/${folder}/ has no rule in src/layers.cmake\n")
    continue()
  endif()
  set(may_use_fuzz FALSE)
  if(folder STREQUAL "e2e" OR folder STREQUAL "fuzz" OR folder STREQUAL "support")
    set(may_use_fuzz TRUE)
  endif()
  check_project_file(${relative} "${QF_TESTS_USE_${folder}}" ${may_use_fuzz})
endforeach()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/fuzz/*.h ${SOURCE_DIR}/fuzz/*.cpp)
foreach(relative IN LISTS files)
  check_project_file(${relative} "${QF_FUZZ_USES}" TRUE)
endforeach()
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/bench/*.h ${SOURCE_DIR}/bench/*.cpp)
foreach(relative IN LISTS files)
  check_project_file(${relative} "${QF_BENCH_USES}" TRUE)
endforeach()
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/tools/*.h ${SOURCE_DIR}/tools/*.cpp)
foreach(relative IN LISTS files)
  check_project_file(${relative} "${QF_TOOLS_USE}" FALSE)
endforeach()

# ---- docs/HACKING.md --------------------------------------------------------------
# Its table of the layers: a row "| `folder/` | what it holds | may use |" for
# each layer and the platform, the last cell naming what the list names.
file(STRINGS ${SOURCE_DIR}/docs/HACKING.md rows REGEX "^\\| `[a-z]+/` \\|")
set(documented "")
foreach(row IN LISTS rows)
  string(REGEX MATCH "^\\| `([a-z]+)/` \\|[^|]*\\|([^|]*)\\|" matched "${row}")
  set(folder "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "[` ]" "" cell "${CMAKE_MATCH_2}")
  string(REPLACE "," ";" named "${cell}")
  list(REMOVE_ITEM named "" "-" "nothing")
  list(APPEND documented ${folder})
  set(expected ${QF_LAYER_USES_${folder}})
  list(SORT named)
  list(SORT expected)
  if(NOT DEFINED QF_LAYER_USES_${folder})
    string(APPEND problems "  docs/HACKING.md: the row of ${folder}/ is no layer of the list\n")
  elseif(NOT "${named}" STREQUAL "${expected}")
    string(APPEND problems "  docs/HACKING.md: ${folder}/ may use \"${expected}\", the table says \"${named}\"\n")
  endif()
endforeach()
foreach(folder IN LISTS QF_LAYERS ITEMS platform)
  if(NOT folder IN_LIST documented)
    string(APPEND problems "  docs/HACKING.md: the table of the layers has no row for ${folder}/\n")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "Against the layers (src/layers.cmake, docs/HACKING.md):\n${problems}")
endif()
