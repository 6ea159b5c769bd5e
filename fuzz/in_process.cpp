#include "fuzz/in_process.h"

#include <array>
#include <stdexcept>
#include <string>

#include "platform/platform.h"
#include "scores/high_scores.h"
#include "screen/exits.h"
#include "shell/main_menu.h"
#include "shell/program.h"
#include "shell/settings_file.h"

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

void run_program(const headless::Script& script) {
    try {
        start_in_process(script);
        note_entry_video_mode();
        load_settings(settings);
        load_archive_index();
        load_high_scores();
        run_main_menu();
    } catch (const RunEnded&) {
    }
}

}  // namespace fuzzing
