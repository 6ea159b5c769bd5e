// `quarryfall-headless replay FILE...`: one JSON line a file, in order,
// naming the file as given, and the exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "replay/replay_support.h"

namespace {

constexpr int TWO_BLOCKS = 22;

std::vector<std::uint8_t> a_recording() {
    const Settings s = recording_settings();
    RecordingBytes r;
    r.header(s).field(empty_field(s)).spawn(0, TWO_BLOCKS).end();
    return r.bytes;
}

// A refused file gives its result and null for everything else; the status
// is 1.
TEST(ReplayCommand, ARefusedFileGivesItsResultAndNullsElse) {
    const GameDir dir = make_game_dir(false);
    std::vector<std::uint8_t> bad_magic = a_recording();
    bad_magic[30] = 0x31;
    write_file(dir.path / "bad.qfr", bad_magic);
    struct Case {
        const char* file;
        const char* result;
    };
    for (const Case c : {Case{"bad.qfr", "9"}, Case{"missing.qfr", "1"}, Case{"no/such/dir/missing.qfr", "1"}}) {
        int status = -1;
        const JsonLine report = replay_report(dir, c.file, &status);
        EXPECT_EQ(status, 1) << c.file;
        EXPECT_EQ(report.at("result"), c.result) << c.file;
        for (const char* field :
             {"ended_by", "score", "lines", "level", "field_width", "field_height", "pieces", "settled"})
            EXPECT_EQ(report.at(field), "null") << c.file << ": " << field;
    }
}

// Several files give a line each, in order, each naming its file as given;
// the status is 1 when any of them could not be replayed, and 2 for a
// command without a file.
TEST(ReplayCommand, TheLinesAndTheStatus) {
    const GameDir dir = make_game_dir(false);
    write_file(dir.path / "good.qfr", a_recording());
    std::filesystem::create_directory(dir.path / "sub");
    write_file(dir.path / "sub" / "also.qfr", a_recording());
    write_file(dir.path / "bad.qfr", {1, 2, 3});
    struct Case {
        const char* files;
        const char* results;
        int status;
    };
    const Case cases[] = {
        {"good.qfr sub/also.qfr", "{\"result\":0,{\"result\":0,", 0},
        {"good.qfr bad.qfr", "{\"result\":0,{\"result\":9,", 1},
        {"missing.qfr good.qfr", "{\"result\":1,{\"result\":0,", 1},
        {"--frames good.qfr bad.qfr", "{\"result\":0,{\"result\":9,", 1},
        {"", "", 2},
        {"--frames", "", 2},
    };
    for (const Case& c : cases) {
        int status = -1;
        const std::string output = run_command(
            "cd '" + dir.path.string() + "' && '" QF_HEADLESS_EXE "' replay " + c.files + " 2>/dev/null", &status);
        // The first field of each line, and the files named.
        std::string results, files = std::string(c.files).starts_with("--frames") ? "--frames" : "";
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            results += line.substr(0, line.find(',') + 1);
            files += (files.empty() ? "" : " ") + parse_json_line(line).at("file");
        }
        EXPECT_EQ(results, c.results) << c.files;
        EXPECT_EQ(files, c.files);
        EXPECT_EQ(status, c.status) << c.files;
    }
}

// The whole line of a replay, every field in its place: the flat piece fell
// to the floor and was locked at the end marker.
TEST(ReplayCommand, TheLineOfAReplay) {
    const GameDir dir = make_game_dir(false);
    write_file(dir.path / "good.qfr", a_recording());
    std::vector<std::uint8_t> field = empty_field(recording_settings());
    cell(field, 20, 3, 19) = cell(field, 20, 4, 19) = 9;
    const std::string settled = hex_of(field);
    EXPECT_EQ(replay_output(dir, "good.qfr"),
              "{\"result\":0,\"ended_by\":\"end_marker\",\"score\":1,\"lines\":0,\"level\":1,\"field_width\":10,"
              "\"field_height\":20,\"pieces\":1,\"settled\":\"" +
                  settled + "\",\"file\":\"good.qfr\"}\n");
}

// A name is a JSON string, whatever it holds.
TEST(ReplayCommand, TheReportNamesTheFileAsAJsonString) {
    const GameDir dir = make_game_dir(false);
    const std::string name = "a \"quoted\" \\ name\t.qfr";
    const JsonLine report = replay_report(dir, name);
    EXPECT_EQ(report.at("result"), "1");
    EXPECT_NE(replay_output(dir, "'" + name + "'").find(R"("file":"a \"quoted\" \\ name\u0009.qfr"})"),
              std::string::npos);
}

}  // namespace
