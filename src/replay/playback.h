// The playback: a recording shown again through the engine's own steps. The
// shapes and kinds of the pieces and the keys come from the file; each
// recorded event is applied when the replayed piece reaches the position
// stored with it, so the schedule follows positions, never time. The
// watcher can stop ('q', Esc), change the speed (right and left arrows) and
// pause ('p').
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "screen/archive.h"

// How a playback went for the main menu, which reports every result but OK
// as "Invalid Playback File".
enum class PlaybackResult : std::uint8_t { OK = 0, CANNOT_OPEN = 1, BAD_MAGIC = 9, NO_FIRST_SPAWN = 2 };

// The slowest speed the watcher can choose, in ticks between two rows.
constexpr std::int16_t PLAYBACK_DELAY_MAX = 25;
// A replay gives up on a recording the engine does not follow after this
// many passes without reading a byte, or sooner, as soon as a pass that
// read nothing leaves the game as it found it: every pass after it would do
// the same. A watcher then sees the ending of a recording cut short.
constexpr int STALL_PASSES = 20000;

// LAST_PIECE: the end marker has been read; the piece in flight goes on
// under the clock until it comes to rest, and is then locked.
enum class PlaybackState { READ_NEXT, WAIT_POSITION, AT_POSITION, SPAWN_DUE, WAIT_LANDING, LAST_PIECE };

// What ended a replay that opened.
enum class PlaybackEnd {
    END_MARKER,     // the recording's end marker
    END_OF_FILE,    // a read met the end of the file
    BLOCKED,        // a recorded piece could not be placed
    RECORDED_QUIT,  // a recorded 'q' or Esc
    DAMAGED,        // a byte the format cannot hold
    STALLED,        // the recording stopped moving the replay (STALL_PASSES)
    WATCHER_QUIT,   // the watcher pressed 'q' or Esc
};

struct PlaybackOptions {
    // Without a watcher: no key is waited for at the end and the speed is
    // held at its fastest.
    bool unattended = false;
    // Off for a verdict alone: no picture is composed, copied or shown, and
    // the ending is not shown. Each frame is described to the machine
    // instead and the waits of the pictures are kept, so that the replay
    // runs on the same clock and ends exactly as with frames.
    bool frames = true;
    // Where a caller that checks a recording against its rules learns which
    // shapes it dealt (bit s: shape s; a recording may name any shape,
    // whether its settings deal it or not).
    std::uint32_t* shapes_dealt = nullptr;
};

// How a replay went, and the state it left.
struct PlaybackOutcome {
    PlaybackResult result = PlaybackResult::OK;
    PlaybackEnd ended_by = PlaybackEnd::END_MARKER;
    std::uint32_t score = 0;
    std::int16_t lines_cleared = 0;
    std::int16_t level = 0;
    std::int16_t field_width = 0;
    std::int16_t field_height = 0;
    int pieces = 0;  // spawned from the recording and placed (the first always)
    std::vector<std::uint8_t> settled;

    bool operator==(const PlaybackOutcome&) const = default;
};

// Replays the file with the settings stored in it, the game picture of the
// archive behind the field.
[[nodiscard]] PlaybackOutcome run_playback(const char* file_name, const PlaybackOptions& options,
                                           const ImageSpan& game_image);

// How a replay without a watcher runs: frame by frame, every picture drawn
// and shown as a watcher would see it, or for its verdict alone, without
// pictures; both end the same way with the same state.
enum class ReplayMode { FRAMES, VERDICT };

// Replays the file with nobody watching (PlaybackOptions::unattended), as
// tools and tests do: without the archive the field is drawn over a blank
// background.
[[nodiscard]] PlaybackOutcome replay_unattended(const char* file_name, ReplayMode mode);

// The same with the recording's bytes in memory: nothing is read from a
// disk. On the headless machine of the calling thread this is the verdict
// of the bytes (platform/headless/verdict.h).
[[nodiscard]] PlaybackOutcome replay_bytes(std::span<const std::uint8_t> recording, ReplayMode mode,
                                           std::uint32_t* shapes_dealt = nullptr);

// Replays a saved recording for the player; PlaybackResult::OK when it was a valid
// playback file.
[[nodiscard]] PlaybackResult play_recording(const char* file_name, const ImageSpan& game_image);

// The watcher's speed keys: the right arrow one tick faster, down to 0; the
// left arrow one tick slower, up to PLAYBACK_DELAY_MAX. Other scan codes
// leave the delay as it is.
std::int16_t watcher_speed(std::int16_t fall_delay, std::uint8_t scan);
