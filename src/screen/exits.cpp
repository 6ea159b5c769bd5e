#include "screen/exits.h"

#include <cstdint>

#include "platform/platform.h"

namespace {

std::uint8_t saved_video_mode = 0;

}  // namespace

void note_entry_video_mode() { saved_video_mode = platform::get_video_mode(); }

void restore_entry_video_mode() { platform::set_video_mode(saved_video_mode); }

void fatal_out_of_memory() {
    restore_entry_video_mode();
    platform::console_set_colour(15);
    platform::console_print("Not enough memory!\n\r");
    platform::console_print("Try removing resident programs from memory (TSRs).....\n\r");
    platform::console_print("or rebooting your computer...\n\r");
    platform::console_set_colour(10);
    platform::console_print("Quarryfall will be waiting for you....!\n\r");
    platform::read_key();
    platform::console_set_colour(7);
    platform::exit_program(1);
}
