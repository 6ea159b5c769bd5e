// The program's entry and every way out.
#include "shell/program.h"

#include "platform/platform.h"
#include "replay/recording_format.h"
#include "scores/high_scores.h"
#include "screen/exits.h"
#include "shell/main_menu.h"
#include "shell/settings_file.h"
#include "shell/ways_out.h"

namespace {

bool archive_exists() { return platform::file_open(ARCHIVE_NAME, platform::FileMode::READ) != nullptr; }

// The end of a start-up without a usable archive: one white line.
[[noreturn]] void leave_without_archive(const char* message) {
    restore_entry_video_mode();
    platform::console_set_colour(15);
    platform::console_print(message);
    platform::console_set_colour(7);
    platform::exit_program(1);
}

}  // namespace

void load_session(Session& session) {
    load_settings(session.settings);
    read_archive_index(ARCHIVE_NAME, session.archive_index);
    session.high_scores = load_high_scores();
}

void program_entry(Session& session) {
    platform::set_break_handler(on_ctrl_break);
    if (!archive_exists()) leave_without_archive("Can't find \"quarfal.dat\"! \r\n");
    // A cut or damaged archive would give black screens; it is checked before
    // any other file is touched.
    if (!archive_whole(ARCHIVE_NAME)) leave_without_archive("\"quarfal.dat\" is damaged! \r\n");
    // What a save killed half-way left; the files themselves are whole.
    for (const char* name : {SETTINGS_FILE, HIGH_SCORE_FILE}) platform::remove_unfinished_replacement(name);
    load_session(session);
    run_main_menu(session);
}
