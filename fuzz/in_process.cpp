/*
 * Runs the program inside this process: the break handler throws RunEnded, and run_program and
 * run_until_script_ends catch it, so the end of a run comes back to the caller as a return instead
 * of ending the process.
 */
#include "fuzz/in_process.h"

#include <array>
#include <stdexcept>
#include <string>

#include "platform/platform.h"
#include "shell/main_menu.h"
#include "shell/program.h"

namespace fuzzing {
namespace {

[[noreturn]] void end_run() { throw RunEnded{}; }

}  // namespace

headless::Script parse_key_script(std::string_view text) {
    headless::Script script;
    std::string error;
    if (!headless::parse_script(text, script, error)) throw std::invalid_argument("key script: " + error);
    return script;
}

void start_in_process(const headless::Script& script) {
    // Before the machine starts: a break at time 0 happens as it starts.
    platform::set_break_handler(end_run);
    headless::start_machine(script);
}

Session run_program(const headless::Script& script) {
    Session session;
    try {
        start_in_process(script);
        // Whatever load_session and run_main_menu have put in session is returned, even when the
        // run ended partway through either of them.
        load_session(session);
        run_main_menu(session);
    } catch (const RunEnded&) {}
    return session;
}

}  // namespace fuzzing
