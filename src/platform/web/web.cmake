# The game for the browser, built with emscripten (emcmake cmake): the
# game's layers, the platform layer's shared parts and the web back-end,
# linked into quarryfall.js and quarryfall.wasm; tools/build-web.sh puts them
# into the site with the page, its manifest and icons, the archive and the
# service worker. Nothing else of the project is built
# this way: the archive is drawn by the native tool.
set(QF_WEB_DIR ${PROJECT_SOURCE_DIR}/src/platform/web)

# The shared parts of the machine, and the web back-end under them
# (src/layers.cmake). Screenshots are the desktop's; the page has no libpng.
qf_add_platform_libraries(EXCLUDE "/png_writer\\.cpp$" BACKENDS web)

# The game's layers, the same libraries as on the desktop (src/layers.cmake).
qf_add_layer_libraries()

add_executable(quarryfall ${QF_WEB_DIR}/main.cpp)
set_target_properties(quarryfall PROPERTIES SUFFIX ".js" QF_BACKEND qf_platform_web)
# The page calls some of the back-end's functions itself (EMSCRIPTEN_KEEPALIVE),
# which nothing in the program calls: the back-end is linked whole.
target_link_libraries(quarryfall PRIVATE qf_shell -Wl,--whole-archive qf_platform_web -Wl,--no-whole-archive
  qf_warnings)
# The game's loops wait as under DOS; ASYNCIFY lets such a wait give the
# browser its turn (emscripten_sleep) and carry on where it was.
target_link_options(quarryfall PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  -sENVIRONMENT=web -sINITIAL_MEMORY=16777216 -sALLOW_MEMORY_GROWTH=0
  -sFORCE_FILESYSTEM=1 -lidbfs.js -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  # A flush and a rename of the player's files wait for the browser's
  # storage (kept_files.js).
  "SHELL:--js-library ${QF_WEB_DIR}/kept_files.js" -sASYNCIFY_IMPORTS=__syscall_renameat
  "SHELL:--pre-js ${QF_WEB_DIR}/page/page.js" "SHELL:--pre-js ${QF_WEB_DIR}/page/touch.js"
  "SHELL:--pre-js ${QF_WEB_DIR}/page/offline.js" "SHELL:--pre-js ${QF_WEB_DIR}/page/board.js")
set_property(TARGET quarryfall APPEND PROPERTY LINK_DEPENDS ${QF_WEB_DIR}/page/page.js ${QF_WEB_DIR}/page/touch.js
  ${QF_WEB_DIR}/page/offline.js ${QF_WEB_DIR}/page/board.js ${QF_WEB_DIR}/kept_files.js)
