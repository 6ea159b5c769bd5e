// The recorder: writes the game in progress into "record.dat" so that it can
// be replayed. Every call does nothing while recording_active is 0.
#pragma once

#include <cstdint>

#include "engine/game.h"

void start_recording(const Game& game, int start_fall_delay);
void record_initial_field(const Game& game);
void record_spawn_event(const Game& game, int previous_row, int shape);
void record_key_event(const Game& game, std::uint8_t key_char);
void record_scan_byte(std::uint8_t scan);
void finish_recording();
