// One playback as its steps share it: the game, its pictures, the recording
// and where the replay stands in it. The playback's own files use it; the
// rest of the program knows only playback.h.
#pragma once

#include <array>
#include <cstdint>

#include "engine/field.h"
#include "engine/game.h"
#include "replay/playback.h"
#include "replay/recording_reader.h"
#include "screen/game_screen.h"

// Where the replay goes after a step.
enum class Next { PASS, SCHEDULING };

// Where the replay stands in its recording, apart from its clock.
struct ReplayPlace {
    PlaybackState state = PlaybackState::READ_NEXT;
    RecordedPosition event;        // the key event read ahead
    std::uint8_t landing_row = 0;  // the ROW of the SpawnEvent in WAIT_LANDING
    std::int16_t key_delay = 0;
    int pieces = 0;  // spawned from the recording and placed
    bool operator==(const ReplayPlace&) const = default;
};

// The game and the place as a pass left them, for the stall watch.
struct PassState {
    FallingPiece piece;
    bool noted = false;  // the rest was noted too
    Game game;
    ReplayPlace place;
};

struct StallWatch {
    int passes_since_read = 0;
    std::array<PassState, 2> passes;  // this pass and the one before, in turn
    std::size_t this_pass = 0;
};

struct Playback {
    PlaybackOptions options;
    Game game;
    GamePictures pictures;
    PictureDescription description;  // the frame, with frames off
    RecordingReader recording;
    ReplayPlace place;
    std::uint32_t position_tick = 0;  // when AT_POSITION began
    // Where the replay goes after a pass that the recording ended at a piece
    // at rest.
    Next after_rest = Next::PASS;
    StallWatch stall;
    std::uint32_t shapes_dealt = 0;
    bool over = false;
    PlaybackEnd ended_by = PlaybackEnd::END_MARKER;
};

// The replay ends; the first end counts.
void finish(Playback& pb, PlaybackEnd end);

// ---- Reading (playback.cpp) ---------------------------------------------------------

// Whether a read went through; a fault ends the replay. Nothing is read
// once it is over.
bool read_went_through(Playback& pb, std::optional<ReadFault> fault);
bool read_byte(Playback& pb, std::uint8_t& byte);

// ---- Frames (playback.cpp) ------------------------------------------------------

// The frame composed from the display grid and shown (described with frames
// off).
void show_playback_frame(Playback& pb);

// ---- A piece at rest (playback_landing.cpp) -------------------------------------

// The recorded piece entering at the column, in place of chance.
SpawnResult spawn_recorded_piece(Playback& pb, const SpawnRecord& spawn, int column);
// Entered with the ROW of a SpawnEvent: the piece is locked once it rests
// there, and the recorded piece enters.
Next lock_and_spawn(Playback& pb, std::uint8_t row);
// The playback's call for a piece at rest: the pass goes on, or the
// recording ended it and says where the replay goes.
PassEnd follow_recording_at_rest(Playback& pb);
// A bomb is at its landing row only once it is used up.
bool at_landing_row(const Game& game, std::uint8_t row);

// ---- Stalls (playback_stall.cpp) ------------------------------------------------------

// A read went through: the watch counts passes from here.
void note_read(StallWatch& watch);
// Whether the replay has stalled: no byte read for STALL_PASSES passes,
// or a pass that read nothing left everything as the one before it.
bool stalled(Playback& pb);

// ---- Scheduling and the watcher (playback_schedule.cpp) ------------------------------

// The recorded event due next, read and applied when the piece reaches its
// place, after the wait for it.
Next schedule_and_wait(Playback& pb);
