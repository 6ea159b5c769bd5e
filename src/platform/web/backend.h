// The pieces of the browser back-end and how they call each other. The page
// (page/) loads the program, keeps the player's files in the browser's
// storage and shows the canvas; the pieces here answer the game's calls.
// The program's flush and rename of a file (fsync, renameat) are
// kept_files.js's, which wait for the page to keep the files in the
// browser's storage and fail as on a full disk when it refuses them. What a
// game that counts leaves is told to the page (game_notes.cpp), which may
// send it to a score board. Nothing here is seen by the game. The page calls
// a few functions of the program itself, each exported where it lives:
// quarryfall_is_playback_header (main.cpp), quarryfall_pause_game
// (keyboard.cpp), quarryfall_pad_state, quarryfall_pad_gone and
// quarryfall_pad_repeat (gamepad.cpp), quarryfall_touch_press,
// quarryfall_touch_release, quarryfall_touch_repeat and quarryfall_touch_key
// (touch.cpp).
#pragma once

#include <cstdint>

#include "platform/bios_keyboard.h"
#include "platform/machine.h"
#include "platform/pad_mapping.h"

namespace platform::web {

// ---- clock.cpp: the BIOS clock read off the page's clock --------------------

// Timer cycles (1193182 a second) since the local midnight before the page
// started; it runs on past the next midnight.
std::uint64_t cycles_now();
// The page's clock in milliseconds at the given cycle count.
double milliseconds_at(std::uint64_t cycles);

// ---- keyboard.cpp: the keys of the page --------------------------------------

// Listens to the page's keys, wherever its focus is.
void listen_to_keys();
bool type_ahead_holds_key();
// Types a key as if pressed (a gamepad's, or the page's pause); play goes on,
// so the page's lists give way.
void type_key(BiosKey key);
// The action keys the program gave for a pad to type; none in the menus.
std::optional<ActionKeys> action_keys_in_force();
std::uint8_t read_key_byte();
// True once the player has pressed Ctrl+Break; the wait that sees it runs
// the handler.
bool break_noted();

// ---- gamepad.cpp: the pads, and what the touch controls share with them ------

// The page's clock in milliseconds as the pad mapping's time.
PadClock::time_point pad_time(double milliseconds);
// Types a key code as the pad mapping gives it (a character, or 0x100 plus a
// scan code); 0 types nothing.
void type_code(std::uint16_t code);

// ---- presenter.cpp: the canvas and the text console -----------------------------

// Shows the display's current picture if it differs from what is shown.
void present_if_changed();

// ---- waits.cpp: giving the browser its turn ------------------------------------

// Ends the present idle wait at once (a key arrived).
void wake_idle_wait();

}  // namespace platform::web
