// What the board's tests share: the replay corpus's recordings, copies of
// one that differ only in their title (a title the replay never reads, so
// each copy is its own upload with the same verdict), a board answering in
// this process on an SQLite file, and the verdict line the command gives.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/api.h"
#include "engine/levels.h"
#include "engine/settings.h"
#include "platform/headless/verdict.h"
#include "replay/recording_format.h"
#include "support/recording_bytes.h"

namespace board_test {

namespace fs = std::filesystem;

// A player's key as the page makes one.
inline const std::string KEY_A = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
inline const std::string KEY_B = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";

inline std::vector<std::uint8_t> corpus_recording(const std::string& name) {
    std::ifstream in(fs::path(QF_REPLAY_CORPUS) / (name + ".qfr"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string corpus_verdict(const std::string& name) {
    std::ifstream in(fs::path(QF_REPLAY_CORPUS) / (name + ".verdict"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The recording with a number written into the title's last bytes.
inline std::vector<std::uint8_t> titled_copy(std::vector<std::uint8_t> recording, std::uint32_t number) {
    for (int i = 0; i < 4; ++i) recording[24 + i] = static_cast<std::uint8_t>(number >> (8 * i));
    return recording;
}

// A whole game written byte by byte: the header, the starting field, one
// piece of the shape, which falls to the floor, and the end marker. With
// the game's own settings it counts, with a score of 1.
struct OnePieceGame {
    Settings settings;
    int start_level = 1;
    int practice = 0;
    int fall_delay = level_fall_delay(1);
    std::vector<std::uint8_t> field;
    int shape = 0;

    OnePieceGame() {
        set_default_settings(settings);
        field.assign(static_cast<std::size_t>(settings.field_width * settings.field_height), 0);
    }
    std::vector<std::uint8_t> bytes() const {
        RecordingBytes recording;
        recording.header(settings, start_level, practice, fall_delay).field(field).spawn(0, shape).end();
        return recording.bytes;
    }
};

// A fresh, empty directory for the test's files, removed after it.
struct ScratchFolder {
    fs::path path;
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "quarryfall-board-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~ScratchFolder() {
        std::error_code error;
        fs::remove_all(path, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
};

// A board in this process, its verdicts given here on this thread's
// machine, its runs in an SQLite file of the folder.
struct InProcessBoard {
    ScratchFolder folder;
    Board board;
    std::int64_t seconds = 1'800'000'000;
    double steady = 0;

    InProcessBoard() {
        board.store = open_sqlite_store((folder.path / "board.sqlite").string());
        board.verify = [](std::span<const std::uint8_t> recording) {
            Verification verification;
            verification.status = VerifyStatus::VERDICT;
            verification.verdict = recording_verdict(recording, ReplayMode::VERDICT, &verification.shapes_dealt);
            return verification;
        };
        board.seconds_now = [this] { return seconds++; };
        board.steady_now = [this] { return steady; };
        board.uploads.limit = {60, 1000};
    }
};

inline HttpRequest get(const std::string& path, const std::string& query = "") {
    HttpRequest request;
    request.method = "GET";
    request.raw_path = path;
    request.raw_query = query;
    request.client = "192.0.2.1";
    return request;
}

inline HttpRequest post(const std::vector<std::uint8_t>& recording, const std::string& name,
                        const std::string& key = KEY_A) {
    HttpRequest request;
    request.method = "POST";
    request.raw_path = "/api/runs";
    request.raw_query = "name=" + name;
    request.player_key = key;
    request.client = "192.0.2.1";
    request.body = recording;
    return request;
}

}  // namespace board_test
