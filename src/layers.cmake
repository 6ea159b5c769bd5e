# The layers of the program, written once. Each folder of src/ is one
# library, linked only to the layers it may use, so that a call up a layer
# fails to link. The native build (CMakeLists.txt), the browser build
# (src/platform/web/web.cmake), the layer check (tools/check_layers.cmake,
# which also holds docs/HACKING.md's table to this list) all read it.

# The program's layers, lowest first.
set(QF_LAYERS engine screen replay scores game shell)

# What each folder may use besides itself: layers, "platform" (the machine's
# contract and the shared parts behind it, src/platform/*), or one header.
# The engine uses no other layer, only two headers of the platform, which
# are all inline: the little-endian readers and writers of file records, and
# the keyboard's codes.
set(QF_LAYER_USES_engine platform/little_endian.h platform/key_codes.h)
set(QF_LAYER_USES_screen engine platform)
set(QF_LAYER_USES_replay screen engine platform)
set(QF_LAYER_USES_scores screen engine platform)
set(QF_LAYER_USES_game replay scores screen engine platform)
set(QF_LAYER_USES_shell game replay scores screen engine platform)
set(QF_LAYER_USES_platform "")

# The score board's server stands above the replay: it gives its verdicts
# on the headless machine, and is no part of the game's program.
set(QF_LAYER_USES_board replay engine platform platform/headless)

# The back-ends, each a folder of src/platform/ that implements the rest of
# the contract; none uses another.
set(QF_BACKENDS sdl headless web)

# A back-end's program: its main starts the whole program and may use every
# layer, and so may what the headless program prints.
set(QF_PROGRAM_FILES
  platform/headless/main.cpp platform/headless/replay_report.cpp platform/headless/replay_report.h
  platform/headless/verdict.cpp platform/headless/verdict.h
  platform/sdl/main.cpp platform/web/main.cpp)

# What the other folders of the project may use of src/, beside their own
# files, the tests' helpers and tools/make_archive: a test folder mirrors the
# folder it tests and runs on the headless machine.
set(QF_TESTS_USE_engine engine ${QF_LAYER_USES_engine})
foreach(layer IN ITEMS screen replay scores game shell)
  set(QF_TESTS_USE_${layer} ${layer} ${QF_LAYER_USES_${layer}} platform/headless)
endforeach()
set(QF_TESTS_USE_platform platform platform/headless platform/sdl)
set(QF_TESTS_USE_tools platform)
set(QF_TESTS_USE_board board ${QF_LAYER_USES_board})
# The whole program: on the headless machine, never the window or the page.
set(QF_WHOLE_PROGRAM ${QF_LAYERS} platform platform/headless)
set(QF_TESTS_USE_e2e ${QF_WHOLE_PROGRAM})
set(QF_TESTS_USE_fuzz ${QF_WHOLE_PROGRAM})
set(QF_TESTS_USE_support ${QF_WHOLE_PROGRAM})
# The board's fuzz target posts to the board in process.
set(QF_FUZZ_USES ${QF_WHOLE_PROGRAM} board)
# The benchmarks also time the board's verdicts.
set(QF_BENCH_USES ${QF_WHOLE_PROGRAM} board)
# The tools draw the archive and measure the window: the machine only.
set(QF_TOOLS_USE platform platform/sdl)

# The libraries of the layers, qf_<folder>, each linked to the layers it
# uses. A layer that uses the machine links qf_machine, which stands for the
# back-end the program is built with: the program names it in its property
# QF_BACKEND (qf_platform_headless, qf_platform_sdl or qf_platform_web).
function(qf_add_layer_libraries)
  add_library(qf_machine INTERFACE)
  target_link_libraries(qf_machine INTERFACE "$<TARGET_PROPERTY:QF_BACKEND>")
  foreach(layer IN LISTS QF_LAYERS)
    file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${layer}/*.cpp)
    add_library(qf_${layer} STATIC ${sources})
    target_include_directories(qf_${layer} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(qf_${layer} PRIVATE qf_warnings)
    foreach(used IN LISTS QF_LAYER_USES_${layer})
      if(used STREQUAL "platform")
        target_link_libraries(qf_${layer} PUBLIC qf_machine)
      elseif(used IN_LIST QF_LAYERS)
        target_link_libraries(qf_${layer} PUBLIC qf_${used})
      endif()
    endforeach()
  endforeach()
endfunction()

# The platform layer's libraries, defined here once for the native build
# and the browser build: qf_platform_common, the shared parts of the machine
# (src/platform/*.cpp, less the files named in EXCLUDE, regular
# expressions), which call into the back-end the program is built with
# (qf_machine); and qf_platform_<back-end> for each back-end named, its
# folder's files less its program's own (QF_PROGRAM_FILES).
function(qf_add_platform_libraries)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "" "EXCLUDE;BACKENDS")
  file(GLOB common CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/*.cpp)
  foreach(regex IN LISTS ARG_EXCLUDE)
    list(FILTER common EXCLUDE REGEX "${regex}")
  endforeach()
  add_library(qf_platform_common STATIC ${common})
  target_include_directories(qf_platform_common PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(qf_platform_common PUBLIC qf_machine PRIVATE qf_warnings)
  foreach(backend IN LISTS ARG_BACKENDS)
    if(NOT backend IN_LIST QF_BACKENDS)
      message(FATAL_ERROR "${backend} is no back-end of the list")
    endif()
    file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/${backend}/*.cpp)
    foreach(program_file IN LISTS QF_PROGRAM_FILES)
      list(REMOVE_ITEM sources ${PROJECT_SOURCE_DIR}/src/${program_file})
    endforeach()
    add_library(qf_platform_${backend} STATIC ${sources})
    target_link_libraries(qf_platform_${backend} PUBLIC qf_platform_common PRIVATE qf_warnings)
  endforeach()
endfunction()

# For each layer a program that links all of the layer's library and only
# what the layer may use (the headless machine for the platform): a call up
# a layer leaves a symbol undefined and the build fails.
function(qf_add_layer_link_checks main_source)
  foreach(layer IN LISTS QF_LAYERS)
    add_executable(layer-link-${layer} ${main_source})
    set_target_properties(layer-link-${layer} PROPERTIES QF_BACKEND qf_platform_headless)
    target_link_libraries(layer-link-${layer} PRIVATE
      -Wl,--whole-archive qf_${layer} -Wl,--no-whole-archive qf_warnings)
  endforeach()
  # The platform too: its shared parts and the headless back-end, whole,
  # with nothing of the layers above.
  add_executable(layer-link-platform ${main_source})
  set_target_properties(layer-link-platform PROPERTIES QF_BACKEND qf_platform_headless)
  target_link_libraries(layer-link-platform PRIVATE
    -Wl,--whole-archive qf_platform_common qf_platform_headless -Wl,--no-whole-archive qf_warnings)
endfunction()
