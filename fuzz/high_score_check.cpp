// "highscrs.dat" as the game reads it, adds to it and saves it, and the
// screens that show it and ask for a name.
#include <algorithm>
#include <filesystem>
#include <memory>

#include "fuzz/harness.h"
#include "fuzz/in_process.h"
#include "scores/high_scores.h"
#include "screen/archive.h"
#include "shell/program.h"

namespace fuzzing {
namespace {

HighScoreTable table_as_read(std::span<const std::uint8_t> bytes) {
    HighScoreBytes padded{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), padded.size()), padded.begin());
    return decode_high_scores(padded);
}

const HighScoreName TYPED_NAME = {'A', 'd', 'a'};

// One new score: the name is typed into the pop-up, and the table and its
// file must then hold exactly the old entries with the new one at its place.
std::string add_score(HighScoreTable& table, const Settings& settings, std::uint32_t score) {
    const HighScoreTable before = table;
    const std::vector<std::uint8_t> file_before = file_bytes(HIGH_SCORE_FILE);
    const int place = high_score_place(before, score);
    auto game_buffer = std::make_unique<ScreenBuffer>();
    // The pop-up throws away the keys that wait when it opens.
    run_until_script_ends(parse_key_script("wait 1\ntype Ada\nkey enter\nwait 2\n"),
                          [&] { insert_high_score(table, *game_buffer, score, 3, settings); });
    if (place == HIGH_SCORE_COUNT) {
        if (!(table == before) || file_bytes(HIGH_SCORE_FILE) != file_before)
            return "a score that beats no entry changed the table";
        return {};
    }
    HighScoreTable expected = before;
    add_high_score_entry(expected, place, TYPED_NAME, score, 3, settings);
    if (!(table == expected)) return "the new entry did not go in at its place";
    const HighScoreBytes saved = encode_high_scores(expected);
    if (file_bytes(HIGH_SCORE_FILE) != std::vector<std::uint8_t>(saved.begin(), saved.end()))
        return "the table was not saved whole";
    return {};
}

// A score entered without the pop-up: the entries above its place stay, the
// new one is there, those below move down one and the last is lost.
std::string check_insertion(const HighScoreTable& before, const Settings& settings, std::uint32_t score,
                            HighScoreTable& table) {
    table = before;
    const int place = high_score_place(table, score);
    for (int i = 0; i < place; ++i)
        if (score > before[static_cast<std::size_t>(i)].score) return "a score was placed below an entry it beats";
    if (place < HIGH_SCORE_COUNT && score <= before[static_cast<std::size_t>(place)].score)
        return "a score was placed above an entry it does not beat";
    add_high_score_entry(table, place, TYPED_NAME, score, 3, settings);
    for (int i = 0; i < HIGH_SCORE_COUNT; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const HighScoreEntry& entry = table[at];
        const bool same =
            i < place    ? entry == before[at]
            : i == place ? entry.score == score && entry.name == TYPED_NAME && entry.reserved == before[at].reserved
                         : entry == before[at - 1];
        if (!same) return "entry " + std::to_string(i) + " is wrong after a score went in at " + std::to_string(place);
    }
    return {};
}

}  // namespace

std::string check_high_scores_reader(std::span<const std::uint8_t> bytes) {
    put_file(HIGH_SCORE_FILE, bytes);
    const HighScoreTable loaded = load_high_scores();
    if (!(loaded == table_as_read(bytes))) return "the table was not read as the file holds it";
    const HighScoreBytes encoded = encode_high_scores(loaded);
    if (!std::equal(encoded.begin(), encoded.begin() + std::min(bytes.size(), encoded.size()), bytes.begin()))
        return "a table does not give back the bytes it was read from";
    Settings settings;
    set_default_settings(settings);
    // The best score again, one above the last (which may wrap to 0), and
    // what the file's last four bytes say.
    std::uint32_t chosen = 0;
    for (std::size_t i = bytes.size() >= 4 ? bytes.size() - 4 : 0; i < bytes.size(); ++i)
        chosen = chosen << 8 | bytes[i];
    HighScoreTable table;
    for (const std::uint32_t score : {loaded[0].score, loaded[9].score + 1, chosen})
        if (std::string problem = check_insertion(loaded, settings, score, table); !problem.empty()) return problem;
    if (!write_high_score_file(table)) return "a table could not be saved";
    const HighScoreBytes saved = encode_high_scores(table);
    if (file_bytes(HIGH_SCORE_FILE) != std::vector<std::uint8_t>(saved.begin(), saved.end()))
        return "the table was not saved whole";
    return {};
}

std::string check_high_score_file(std::span<const std::uint8_t> bytes) {
    put_file(ARCHIVE_NAME, our_archive());
    for (const char* stale : {"options.cfg", "record.dat", "highscrs.dat.new"}) std::filesystem::remove(stale);
    put_file(HIGH_SCORE_FILE, bytes);

    Session session = run_program(parse_key_script("wait 2\nkey h\nkey enter\nwait 5\n"));
    HighScoreTable& table = session.high_scores;
    if (!(table == table_as_read(bytes))) return "the table was not read as the file holds it";

    // Equal to the best, and one above the last (which may wrap to 0).
    for (const std::uint32_t score : {table[0].score, table[9].score + 1})
        if (std::string problem = add_score(table, session.settings, score); !problem.empty()) return problem;

    run_program(parse_key_script("wait 2\nkey h\nkey enter\nwait 5\n"));
    return {};
}

}  // namespace fuzzing
