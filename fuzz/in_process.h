// The whole program in this process on the headless machine: the start-up
// and the main menu, driven by a key script until the script is used up.
// A run that ends (the script runs out, or a "break") comes back here
// instead of ending the process, so that one process can make many runs.
#pragma once

#include <string_view>

#include "platform/headless/headless.h"
#include "shell/session.h"

namespace fuzzing {

// The script, which must parse (a bad one is a mistake in the caller).
headless::Script parse_key_script(std::string_view text);

// Starts the machine with the script and runs the start-up and the main
// menu in the current directory, as program_entry does, until the script
// ends; the session as the run left it. The exits that end the process
// (Quit, out of memory, a settings file that cannot be written) still end
// it: scripts that want to come back avoid them.
Session run_program(const headless::Script& script);

// Starts the machine with the script and a break handler that comes back
// to the caller, for code that calls the game's screens directly. The
// screen then returns normally or the script ends it: true when it returned.
template <typename Step>
bool run_until_script_ends(const headless::Script& script, Step step);

// ---- internals of the above -----------------------------------------------

struct RunEnded {};
void start_in_process(const headless::Script& script);

template <typename Step>
bool run_until_script_ends(const headless::Script& script, Step step) {
    try {
        start_in_process(script);
        step();
        return true;
    } catch (const RunEnded&) {
        return false;
    }
}

}  // namespace fuzzing
