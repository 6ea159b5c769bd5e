# Fails when a folder of src/ includes a folder above it (and so makes a
# circle). Run by ctest as the test "layers":
#   cmake -DSOURCE_DIR=<the source tree> -P tools/check_layers.cmake
#
# The layers, lowest first; a folder may include its own headers and those
# of the folders listed after it. The rules use one header of the platform:
# the little-endian readers and writers of file records.
cmake_minimum_required(VERSION 3.22)

set(ALLOWED_platform platform)
set(ALLOWED_engine   engine platform/little_endian.h)
set(ALLOWED_screen   screen engine platform)
set(ALLOWED_replay   replay screen engine platform)
set(ALLOWED_scores   scores screen engine platform)
set(ALLOWED_game     game replay scores screen engine platform)
set(ALLOWED_shell    shell game replay scores screen engine platform)
# The back-ends' mains start the whole program: they stand above every folder.
set(PROGRAM_MAINS platform/headless/main.cpp platform/sdl/main.cpp platform/web/main.cpp)

set(problems "")
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
foreach(source IN LISTS sources)
  if(source IN_LIST PROGRAM_MAINS)
    continue()
  endif()
  string(REGEX MATCH "^[^/]+" folder ${source})
  if(NOT DEFINED ALLOWED_${folder})
    string(APPEND problems "  src/${source}: the folder ${folder}/ has no place among the layers\n")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/src/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
    if(NOT header MATCHES "/")
      continue()  # a header beside the file, in its own folder
    endif()
    string(REGEX MATCH "^[^/]+" included ${header})
    if(NOT included IN_LIST ALLOWED_${folder} AND NOT header IN_LIST ALLOWED_${folder})
      string(APPEND problems "  src/${source} includes \"${header}\"\n")
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Includes against the layers (see docs/HACKING.md):\n${problems}")
endif()
