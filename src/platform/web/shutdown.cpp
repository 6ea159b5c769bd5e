// The end of the program: the page shows what the console holds (the
// game's last message, if any) and offers to start again.
#include <emscripten.h>

#include <cstdio>

#include "backend.h"

namespace {
EM_JS(void, show_end_page, (int status), { Module.quarryfall.ended(status); });
// The program stops where it is; the page lives on with the end page. (The
// JavaScript is kept from clang-format, which would break its arrow.)
// clang-format off
EM_ASYNC_JS(void, stop_for_good, (), { await new Promise(() => {}); });
// clang-format on
}  // namespace

namespace platform {

void exit_program(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    web::present_if_changed();
    show_end_page(status);
    for (;;) stop_for_good();
}

}  // namespace platform
