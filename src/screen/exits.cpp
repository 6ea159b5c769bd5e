/*
 * Puts back the video mode found at entry, and ends the program on a refused allocation with a
 * message on the text screen.
 */
#include "screen/exits.h"

#include "platform/platform.h"

void restore_entry_video_mode() { platform::set_video_mode(platform::MODE_AT_START); }

void fatal_out_of_memory() {
    restore_entry_video_mode();
    platform::console_set_colour(15);
    platform::console_print("Not enough memory!\n\r");
    platform::console_print("Try removing resident programs from memory (TSRs).....\n\r");
    platform::console_print("or rebooting your computer...\n\r");
    platform::console_set_colour(10);
    platform::console_print("Quarryfall will be waiting for you....!\n\r");
    // One key keeps the message up until the player has seen it.
    platform::read_key();
    platform::console_set_colour(7);
    platform::exit_program(1);
}
