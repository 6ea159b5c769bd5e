/*
 * Drives read_line on the headless machine in two ways: with a parsed script that types keys,
 * waits ticks and saves PNG shots, or with every key already waiting in the type-ahead. The screen
 * tests compare shots against a patterned background with draw_text output laid over it. This
 * shows where the text starts, where the caret line sits and when it blinks. The key table checks
 * the returned InputEnd, the text and bytes left in the buffer, the virtual time spent in beeps,
 * and the text-entry notes the machine received. Each case starts a fresh machine before calling
 * read_line.
 */
#include "screen/text_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/font.h"
#include "shell/screen_driver.h"
#include "support/headless_run.h"
#include "support/temp_cwd.h"

namespace {

// ASSERT_TRUE returns only from this helper, so a bad script fails the test with the parser's
// message. The break handler makes a read past the script's end throw ScriptEnded.
void start_script(std::string_view text) {
    headless::Script script;
    std::string error;
    ASSERT_TRUE(headless::parse_script(text, script, error)) << error;
    headless::start_machine(script);
    platform::set_break_handler(throw_script_ended);
}

// The tests expect text of row 26 at y 130 and the caret line five pixels lower, at y 135.
constexpr int COLUMN = 26, ROW = 26;
constexpr int TEXT_Y = 130, CURSOR_Y = 135;

// A background with something on every pixel, so that a copy shows.
ScreenBuffer patterned_background() {
    ScreenBuffer b;
    // Values 40 to 46 repeat along the buffer, so every pixel is non-zero and none equals the text
    // colour 15.
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(40 + i % 7);
    return b;
}

using TextInput = InTempDir;

// Each shot is taken five ticks after a key: by then the cursor has hidden
// (two ticks) and shown again (four ticks).
TEST_F(TextInput, TextIsCentredInWholeCellsAndTheCaretFollowsIt) {
    // Six edits with a shot after each, then enter. The final wait gives read_line time to return
    // before the script ends.
    start_script(
        "type 1\nwait 5\nshot 1.png\n"
        "type 2\nwait 5\nshot 2.png\n"
        "type 3\nwait 5\nshot 3.png\n"
        "key backspace\nwait 5\nshot 4.png\n"
        "key backspace\nwait 5\nshot 5.png\n"
        "type 4\nwait 5\nshot 6.png\n"
        "key enter\nwait 20\n");
    const ScreenBuffer background = patterned_background();
    std::array<char, 9> buffer{};
    // Nine bytes hold the maximum of eight characters plus the terminator.
    EXPECT_EQ(read_line(buffer, 8, {}, InputMode::CURSOR, COLUMN, ROW, platform::video_memory(), background),
              InputEnd::ENTER);
    EXPECT_STREQ(buffer.data(), "14");

    struct Expected {
        const char* shot;
        const char* text;
        int start_column, caret_column;
    };
    // Typing the second character moves the start one cell left, but backspace never moves it
    // back, so shot 5's single character stays at 25. The caret column is always start plus
    // length: 25 + 3 = 28 for "123".
    const Expected cases[] = {
        {"1.png", "1", 26, 27},   {"2.png", "12", 25, 27},
        {"3.png", "123", 25, 28}, {"4.png", "12", 25, 27},  // drawn where three characters started
        {"5.png", "1", 25, 26},   {"6.png", "14", 25, 27},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.shot);
        const Png shot = read_png(dir_ / c.shot);
        ScreenBuffer expected = background;
        draw_text(6 * c.start_column, TEXT_Y, c.text, expected, 15);
        // The whole width of all five text rows is compared, so pixels left over from longer text
        // would fail.
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            for (int y = TEXT_Y; y < TEXT_Y + 5; ++y) ASSERT_EQ(shot.at(x, y), expected[y * 320 + x]) << x << "," << y;
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            // The caret covers one six-pixel cell, so caret column 27 spans x 162 to 167.
            const bool under_caret = x >= 6 * c.caret_column && x < 6 * c.caret_column + 6;
            EXPECT_EQ(shot.at(x, CURSOR_Y), under_caret ? 15 : background[CURSOR_Y * 320 + x]) << x;
        }
    }
    // On return the cursor line is gone and the last redraw stays.
    ScreenBuffer last = background;
    // After enter, "14" stays at column 25 and the caret row shows the background again.
    draw_text(6 * 25, TEXT_Y, "14", last, 15);
    EXPECT_EQ(platform::video_memory(), last);
}

TEST_F(TextInput, TheCursorBlinksBelowTheStartCellBeforeAnyTextAndNeverWithoutACursorMode) {
    const ScreenBuffer background = patterned_background();
    std::string script;
    for (int tick = 1; tick <= 8; ++tick) script += "wait 1\nshot " + std::to_string(tick) + ".png\n";
    script += "key enter\nwait 5\n";
    // Mode 9 is none of the named modes and must show no cursor, like NO_CURSOR.
    for (const InputMode mode : {InputMode::CURSOR, InputMode::NO_CURSOR, static_cast<InputMode>(9)}) {
        SCOPED_TRACE(static_cast<int>(mode));
        start_script(script);
        // The screen starts as the background, so a shot without the line shows background pixels
        // at y 135.
        copy_buffer(platform::video_memory(), background);
        std::array<char, 9> buffer{};
        EXPECT_EQ(read_line(buffer, 8, {}, mode, COLUMN, ROW, platform::video_memory(), background), InputEnd::ENTER);
        std::string seen;  // '#' for a shot with the line shown, '.' without
        for (int tick = 1; tick <= 8; ++tick) {
            const Png shot = read_png(dir_ / (std::to_string(tick) + ".png"));
            bool shown = true;
            // Cell 26 spans x 156 to 161. Pixels 155 and 162 just outside must never change, so
            // the line is exactly one cell wide.
            for (int x = 156; x < 162; ++x) shown = shown && shot.at(x, CURSOR_Y) == 15;
            seen += shown ? '#' : '.';
            EXPECT_EQ(shot.at(155, CURSOR_Y), background[CURSOR_Y * 320 + 155]);
            EXPECT_EQ(shot.at(162, CURSOR_Y), background[CURSOR_Y * 320 + 162]);
        }
        // The phase flips every two ticks: at tick 2 to hidden, at 4 to shown.
        EXPECT_EQ(seen, mode == InputMode::CURSOR ? "....##.." : "........");
    }
}

// ---- keys, by a table --------------------------------------------------------

const Key TAB = ch(9), BACKSPACE = ch(8);

// Each character becomes a plain key with a scan code of 0.
std::vector<Key> typed(std::string_view text) {
    std::vector<Key> keys;
    for (const char c : text) keys.push_back(ch(c));
    return keys;
}

// Runs one beep on an idle machine and returns the virtual time it took, in timer ticks.
std::uint64_t one_beep_duration() {
    start_script("wait 100\n");
    const std::uint64_t before = headless::virtual_time();
    beep();
    return headless::virtual_time() - before;
}

TEST(TextInputBeep, LastsFiftyMilliseconds) {
    // At 1193182 ticks per second, 50 ms is about 59659 ticks, with one tick allowed for rounding.
    EXPECT_NEAR(static_cast<double>(one_beep_duration()), 1193182 * 0.050, 1.0);
}

// One row of the key table: the field's mode and maximum, the text placed in it before any key,
// the keys, and the expected end, text and number of beeps.
struct KeyCase {
    const char* name;
    InputMode mode;
    int max_length;
    std::string preset;
    std::vector<Key> keys;
    InputEnd result;
    std::string text;
    int beeps;
};

TEST(TextInputKeys, EachKeyDoesWhatItsModeSays) {
    // Past the maximum, each extra character beeps once and is dropped. The preset "abcdef" with
    // maximum 4 keeps "abcd" and beeps for e and f, and backspace then leaves "abc". Codes 200 and
    // 255 are kept as text, while 1, 10 and 31 vanish without a beep.
    const std::vector<KeyCase> cases = {
        {"enter on an empty field", InputMode::CURSOR, 8, "", {ENTER}, InputEnd::ENTER, "", 0},
        {"ninth character beeps", InputMode::NO_CURSOR, 8, "", typed("abcdefghi") + std::vector{ENTER}, InputEnd::ENTER,
         "abcdefgh", 1},
        {"backspace after overflow", InputMode::CURSOR, 8, "", typed("abcdefghi") + std::vector{BACKSPACE, ENTER},
         InputEnd::ENTER, "abcdefg", 1},
        {"esc keeps the text", InputMode::NO_CURSOR, 18, "", typed("ab") + std::vector{ESC}, InputEnd::ESCAPE, "ab", 0},
        {"tab ends in cursor-tab mode", InputMode::CURSOR_TAB, 12, "", typed("ab") + std::vector{TAB}, InputEnd::TAB,
         "ab", 0},
        {"tab ignored with cursor", InputMode::CURSOR, 12, "", typed("ab") + std::vector{TAB, ch('c'), ENTER},
         InputEnd::ENTER, "abc", 0},
        {"tab ignored without cursor", InputMode::NO_CURSOR, 12, "", typed("ab") + std::vector{TAB, ch('c'), ENTER},
         InputEnd::ENTER, "abc", 0},
        {"unknown mode acts as no cursor", static_cast<InputMode>(7), 12, "",
         typed("ab") + std::vector{TAB, ch('c'), ESC}, InputEnd::ESCAPE, "abc", 0},
        {"preset as if typed", InputMode::CURSOR_TAB, 12, "rec", typed("x") + std::vector{ENTER}, InputEnd::ENTER,
         "recx", 0},
        {"preset beyond the maximum beeps", InputMode::CURSOR_TAB, 4, "abcdef", std::vector{BACKSPACE, ENTER},
         InputEnd::ENTER, "abc", 2},
        {"editing keys do nothing, del beeps", InputMode::CURSOR, 8, "",
         std::vector{ch('a'), ext(platform::SCAN_LEFT), ext(platform::SCAN_RIGHT), ext(platform::SCAN_UP),
                     ext(platform::SCAN_HOME), ext(platform::SCAN_END), ext(platform::SCAN_INS),
                     ext(platform::SCAN_DEL), ENTER},
         InputEnd::ENTER, "a", 1},
        {"backspace on nothing", InputMode::NO_CURSOR, 8, "", {BACKSPACE, ch('x'), ENTER}, InputEnd::ENTER, "x", 0},
        {"other control characters", InputMode::NO_CURSOR, 8, "", std::vector{ch('a'), ch(1), ch(10), ch(31), ENTER},
         InputEnd::ENTER, "a", 0},
        {"high codes are text", InputMode::NO_CURSOR, 8, "", std::vector<Key>{ch('a'), {200, 0}, {255, 0}, ENTER},
         InputEnd::ENTER, "a\xC8\xFF", 0},
    };
    // Measured once so each case's elapsed time can be checked as a whole number of beeps.
    const std::uint64_t beep_time = one_beep_duration();
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        start_with_keys(c.keys);  // all waiting: time passes only in beeps
        const ScreenBuffer background{};
        std::array<char, 20> buffer;
        // 'Z' marks the bytes read_line leaves alone.
        buffer.fill('Z');
        const std::uint64_t start = headless::virtual_time();
        EXPECT_EQ(read_line(buffer, c.max_length, c.preset, c.mode, COLUMN, ROW, platform::video_memory(), background),
                  c.result);
        EXPECT_EQ(std::string(buffer.data()), c.text);
        // For example, the overflowing preset case must take exactly twice beep_time.
        EXPECT_EQ(headless::virtual_time() - start, c.beeps * beep_time);
        // The machine heard that a line was asked for, and then that it was had.
        EXPECT_EQ(headless::text_entry_noted(), (std::vector<bool>{true, false}));
        // max_length + 1 bytes are the field's; the rest of the buffer is not.
        for (std::size_t i = c.text.size(); i <= static_cast<std::size_t>(c.max_length); ++i) EXPECT_EQ(buffer[i], 0);
        EXPECT_EQ(buffer[static_cast<std::size_t>(c.max_length) + 1], 'Z');
    }
}

TEST(TextInputKeys, AMaximumBeyondTheBufferIsCutToIt) {
    start_with_keys(typed("abcdef") + std::vector{ENTER});
    const ScreenBuffer background{};
    std::array<char, 4> buffer{};
    // The maximum of 18 is cut to the 4-byte buffer, so three characters fit and the terminator
    // goes at index 3.
    EXPECT_EQ(read_line(buffer, 18, {}, InputMode::NO_CURSOR, COLUMN, ROW, platform::video_memory(), background),
              InputEnd::ENTER);
    EXPECT_EQ(std::string(buffer.data(), 3), "abc");
    EXPECT_EQ(buffer[3], 0);
}

}  // namespace
