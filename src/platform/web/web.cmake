# The game for the browser, built with emscripten (emcmake cmake): the game's
# code, the platform layer's shared parts and the web back-end, linked into
# quarryfall.js and quarryfall.wasm; tools/build-web.sh puts them into the
# site with the page and the archive. Nothing else of the project is built
# this way: the archive is drawn by the native tool.
set(QF_WEB_DIR ${PROJECT_SOURCE_DIR}/src/platform/web)

file(GLOB QF_PLATFORM_COMMON CONFIGURE_DEPENDS src/platform/*.cpp)
# Screenshots are the desktop's; the page has no libpng.
list(FILTER QF_PLATFORM_COMMON EXCLUDE REGEX "/png_writer\\.cpp$")
file(GLOB QF_PLATFORM_WEB CONFIGURE_DEPENDS ${QF_WEB_DIR}/*.cpp)
file(GLOB QF_GAME_SOURCES CONFIGURE_DEPENDS
  src/engine/*.cpp src/game/*.cpp src/replay/*.cpp src/screen/*.cpp src/shell/*.cpp src/scores/*.cpp)

add_executable(quarryfall ${QF_GAME_SOURCES} ${QF_PLATFORM_COMMON} ${QF_PLATFORM_WEB})
set_target_properties(quarryfall PROPERTIES SUFFIX ".js")
target_include_directories(quarryfall PRIVATE src)
target_link_libraries(quarryfall PRIVATE qf_warnings)
# The game's loops wait as under DOS; ASYNCIFY lets such a wait give the
# browser its turn (emscripten_sleep) and carry on where it was.
target_link_options(quarryfall PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  -sENVIRONMENT=web -sINITIAL_MEMORY=16777216 -sALLOW_MEMORY_GROWTH=0
  -sFORCE_FILESYSTEM=1 -lidbfs.js -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  --pre-js ${QF_WEB_DIR}/page/page.js)
set_property(TARGET quarryfall APPEND PROPERTY LINK_DEPENDS ${QF_WEB_DIR}/page/page.js)
