// Games and replays run in this process on the headless machine, in an
// empty directory: without the picture archive the background is blank, so
// anything on the field is a block.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "replay/playback.h"
#include "replay/recording_format.h"
#include "support/headless_run.h"
#include "support/temp_cwd.h"

// How a failed comparison shows an outcome.
inline void PrintTo(const PlaybackOutcome& o, std::ostream* out) {
    *out << "{result " << static_cast<int>(o.result) << ", ended_by " << static_cast<int>(o.ended_by) << ", score "
         << o.score << ", lines " << o.lines_cleared << ", level " << o.level << ", " << o.field_width << " x "
         << o.field_height << ", pieces " << o.pieces << ", " << o.settled.size() << " settled cells}";
}

struct ReplayScriptRanOut {};
[[noreturn]] inline void replay_script_ran_out() { throw ReplayScriptRanOut{}; }

inline void start_replay_script(const std::string& text) {
    headless::Script script;
    std::string error;
    ASSERT_TRUE(headless::parse_script(text, script, error)) << error;
    headless::start_machine(script);
    platform::set_break_handler(replay_script_ran_out);
}

inline std::string clock_time(std::uint32_t seconds) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

// A shot a tick, named prefix + number.
inline std::string shots(const std::string& prefix, int from, int count) {
    std::string script;
    for (int i = from; i < from + count; ++i) script += "shot " + prefix + std::to_string(i) + ".png\nwait 1\n";
    return script;
}

// The highest field row (10 x 20, view 0: cell (x, y) at pixel
// (105 + 11x, 1 + 10y)) with a block on the display, or -1.
inline int top_block_row(const Png& shot) {
    for (int y = 1; y < 199; ++y)
        for (int x = 105; x < 214; ++x)
            if (shot.at(x, y) != 0) return (y - 1) / 10;
    return -1;
}

inline std::vector<int> top_rows(const std::filesystem::path& dir, const std::string& prefix, int count) {
    std::vector<int> tops;
    for (int i = 0; i < count; ++i)
        tops.push_back(top_block_row(read_png(dir / (prefix + std::to_string(i) + ".png"))));
    return tops;
}

class InProcessReplay : public InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
        set_default_settings(settings);
        settings.bombs = 0;
        settings.show_preview = 0;
    }
    void TearDown() override {
        platform::set_break_handler(nullptr);
        InTempDir::TearDown();
    }

    // A replay with nobody watching, as `quarryfall-headless replay` runs it.
    static PlaybackOutcome replay_unwatched(const std::string& name, ReplayMode mode = ReplayMode::FRAMES) {
        start_replay_script("wait 4000000000\n");
        return replay_unattended(name.c_str(), mode);
    }

    // A replay with the watcher's keys and shots of the script; it ends when
    // the script does.
    static void replay_watched(const std::string& name, const std::string& script) {
        start_replay_script(script);
        EXPECT_THROW(run_playback(name.c_str(), PlaybackOptions{}, ImageSpan{}), ReplayScriptRanOut);
    }

    // The settings the recordings are made with.
    Settings settings;
};
