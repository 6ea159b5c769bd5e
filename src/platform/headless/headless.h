// The headless machine: the program on a virtual clock, its keys, shots and
// faults taken from a key script instead of a person.
//
// Script: one command a line, '#' starts a comment.
//   wait N          N ticks of virtual time pass
//   key K           one key: a printable character as typed, or one of enter,
//                   esc, tab, backspace, space, up, down, left, right, home,
//                   end, pgup, pgdn, ins, del, f1 .. f10
//   type TEXT       each character of the rest of the line as a key
//   shot FILE.png   save what the display shows (indexed PNG, DAC palette)
//   shot 4:3 FILE.png  the same as the player's screenshot (F12) saves it:
//                   1600 x 1200, each pixel a block of 5 x 6
//   break           Ctrl-Break
//   kill            the process dies at once, as by kill -9: nothing of the
//                   program runs after it, no file is closed or flushed
//   time HH:MM:SS   the time of day the clock starts at (first line only)
//   fail alloc      the next allocation of a screen buffer or grid fails
//   fail write N    writes fail after N more bytes (the disk is full)
//
// Keys become available when virtual time reaches their place in the script
// and queue like type-ahead. The script types no faster than the program
// reads: keys that find the type-ahead's 15 places taken wait, in order, until
// the program reads one. Virtual time moves only while the program waits.
// When the script is used up, the run ends as by Ctrl-Break.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/bios_keyboard.h"
#include "platform/platform.h"

namespace headless {

enum class CommandKind { WAIT, KEY, SHOT, BREAK, KILL, FAIL_ALLOC, FAIL_WRITE };

using ScriptKey = platform::BiosKey;

struct ScriptCommand {
    CommandKind kind = CommandKind::WAIT;
    std::uint32_t count = 0;  // ticks to wait, or bytes before the disk is full
    ScriptKey key;
    std::string file;            // shot
    bool four_by_three = false;  // shot 4:3
};

struct Script {
    std::uint32_t start_seconds = 0;  // time of day the clock starts at
    std::vector<ScriptCommand> commands;
};

// Reads a script; on a bad line, false and a message naming the line.
bool parse_script(std::string_view text, Script& script, std::string& error);

// Puts the machine in its starting state (text mode, empty type-ahead, clock
// at the script's start time) and gives it the script to run. Each thread
// has a machine of its own: runs on several threads keep out of each
// other's way.
void start_machine(const Script& script);

// The virtual clock in PIT cycles (1193182 a second) since midnight of the
// first day; tests may look at it.
std::uint64_t virtual_time();

// The action keys the program last gave for a pad to type; none outside a
// game or playback.
std::optional<platform::ActionKeys> action_keys_given();

// What the program last said it is doing.
platform::Activity activity_noted();

// Each time the program said it asks for a line of text (true) or no longer
// does (false), in order, since the script started.
const std::vector<bool>& text_entry_noted();

// How many games the program said ended in game over with their recording
// finished, and the names it said were typed for the high-score table, in
// order, since the script started.
int game_overs_recorded_noted();
const std::vector<std::string>& high_score_names_noted();

}  // namespace headless
