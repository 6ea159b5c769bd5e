// The program's ways out from the menu and from Ctrl-Break: each restores
// the video mode the program found.
#include "shell/ways_out.h"

#include "platform/platform.h"
#include "replay/recording_format.h"
#include "screen/exits.h"
#include "shell/settings_file.h"

void shut_down() {
    restore_entry_video_mode();
    platform::file_delete(RECORDING_FILE_NAME);
    platform::exit_program(0);
}

void on_ctrl_break() {
    restore_entry_video_mode();
    platform::exit_program(0);
}

// The original ended here with status 0, as if all were well; a save that
// failed ends with 1, the message and the ending as they were.
void save_settings(const Settings& settings) {
    if (write_settings_file(settings)) return;
    restore_entry_video_mode();
    platform::console_print("Couldn't create configuration file");
    platform::exit_program(1);
}
