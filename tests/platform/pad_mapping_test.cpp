// The repeat of a held control, as the pads and the page's touch controls
// share it: a direction, or a button held as a key (One Down).
#include "platform/pad_mapping.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace platform;
using std::chrono::milliseconds;

// Left, Right, Drop, Rotate, One Down, redefined.
constexpr ActionKeys REDEFINED = {'j', 'l', 0x150, 'i', ' '};

// The keys typed by a press at 0 and the repeats looked for at each time.
std::vector<std::uint16_t> typed_while_held(PadHold hold, const std::optional<ActionKeys>& keys,
                                            std::initializer_list<int> looks_ms) {
    PadRepeat repeat;
    const PadClock::time_point start{};
    std::vector<std::uint16_t> typed = {press_pad_direction(repeat, hold, start, keys)};
    for (const int at : looks_ms)
        if (const auto key = repeat_pad_direction(repeat, start + milliseconds(at), keys)) typed.push_back(*key);
    return typed;
}

TEST(PadRepeat, AHeldDirectionOrOneDownRepeatsAfterHalfASecondThenElevenTimesASecond) {
    const PadHold left{0, false, PadDirection::LEFT, std::nullopt};
    const PadHold one_down{0, false, PadDirection::DOWN, PadButton::WEST};
    const std::initializer_list<int> looks = {499, 500, 591, 592, 683, 684};
    EXPECT_EQ(typed_while_held(left, REDEFINED, looks), (std::vector<std::uint16_t>{'j', 'j', 'j', 'j'}));
    EXPECT_EQ(typed_while_held(one_down, REDEFINED, looks), (std::vector<std::uint16_t>{' ', ' ', ' ', ' '}));
    // In the menus the direction is an arrow; One Down types nothing there.
    EXPECT_EQ(typed_while_held(left, std::nullopt, {500}), (std::vector<std::uint16_t>{0x14B, 0x14B}));
    EXPECT_EQ(typed_while_held(one_down, std::nullopt, {500}), (std::vector<std::uint16_t>{0, 0}));
}

TEST(PadRepeat, OnlyTheLastHeldRepeatsAndLettingGoOfAnotherLeavesIt) {
    const PadHold left{0, false, PadDirection::LEFT, std::nullopt};
    const PadHold one_down{0, false, PadDirection::DOWN, PadButton::WEST};
    const PadHold drop{0, false, PadDirection::DOWN, std::nullopt};
    PadRepeat repeat;
    const PadClock::time_point start{};
    press_pad_direction(repeat, left, start, REDEFINED);
    press_pad_direction(repeat, one_down, start + milliseconds(100), REDEFINED);
    let_go_of_pad_direction(repeat, left);
    let_go_of_pad_direction(repeat, drop);  // the same direction, but not the held button
    EXPECT_EQ(pad_repeat_due_in_ms(repeat, start + milliseconds(100)), 500);
    EXPECT_EQ(repeat_pad_direction(repeat, start + milliseconds(600), REDEFINED), std::optional<std::uint16_t>(' '));
    let_go_of_pad_direction(repeat, one_down);
    EXPECT_EQ(pad_repeat_due_in_ms(repeat, start + milliseconds(700)), -1);
    EXPECT_EQ(repeat_pad_direction(repeat, start + milliseconds(2000), REDEFINED), std::nullopt);
}

}  // namespace
