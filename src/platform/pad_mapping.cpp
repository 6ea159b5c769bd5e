// The one table of what a pad's buttons, D-pad and stick type, and how a
// held direction repeats.
#include "pad_mapping.h"

#include <algorithm>
#include <cstdlib>

namespace platform {
namespace {

// How far the stick is pushed towards the direction (negative: away).
int push_towards(PadDirection direction, int x, int y) {
    // The stick's y grows downwards, so a push up is a negative y: at (0, -20000) the push towards
    // UP is 20000 and towards DOWN is -20000.
    switch (direction) {
        case PadDirection::UP: return -y;
        case PadDirection::DOWN: return y;
        case PadDirection::LEFT: return -x;
        case PadDirection::RIGHT: return x;
    }
    return 0;
}

// Every field must match, so letting go of the stick's RIGHT does not stop a D-pad RIGHT held on
// the same pad.
bool same_hold(const PadHold& a, const PadHold& b) {
    return a.pad == b.pad && a.on_stick == b.on_stick && a.direction == b.direction && a.button == b.button;
}

// Keys are looked up at each press and repeat, so action keys named mid-hold apply from the next
// repeat; a held button typing nothing here gives 0.
std::uint16_t held_key(const PadHold& hold, const std::optional<ActionKeys>& keys) {
    if (hold.button) return pad_button_key(*hold.button, keys).value_or(0);
    return pad_direction_key(hold.direction, keys);
}

}  // namespace

std::uint16_t pad_direction_key(PadDirection direction, const std::optional<ActionKeys>& keys) {
    if (!keys) {
        switch (direction) {
            case PadDirection::UP: return extended_key(SCAN_UP);
            case PadDirection::DOWN: return extended_key(SCAN_DOWN);
            case PadDirection::LEFT: return extended_key(SCAN_LEFT);
            case PadDirection::RIGHT: return extended_key(SCAN_RIGHT);
        }
    }
    // In a game, up is Rotate and down is Drop, not One Down.
    switch (direction) {
        case PadDirection::LEFT: return (*keys)[ACTION_LEFT];
        case PadDirection::RIGHT: return (*keys)[ACTION_RIGHT];
        case PadDirection::DOWN: return (*keys)[ACTION_DROP];
        case PadDirection::UP: return (*keys)[ACTION_ROTATE];
    }
    return 0;
}

std::optional<std::uint16_t> pad_button_key(PadButton button, const std::optional<ActionKeys>& keys) {
    // Esc comes before the keys are checked, so the east button leaves a screen in menus and games
    // alike.
    if (button == PadButton::EAST) return KEY_ESC;
    if (!keys) {
        if (button == PadButton::SOUTH) return KEY_ENTER;
        return std::nullopt;
    }
    switch (button) {
        case PadButton::WEST: return (*keys)[ACTION_ONE_DOWN];
        case PadButton::START: return KEY_PAUSE;
        case PadButton::BACK: return KEY_VIEW;
        default: return std::nullopt;
    }
}

std::optional<PadDirection> d_pad_direction(PadButton button) {
    switch (button) {
        case PadButton::D_PAD_UP: return PadDirection::UP;
        case PadButton::D_PAD_DOWN: return PadDirection::DOWN;
        case PadButton::D_PAD_LEFT: return PadDirection::LEFT;
        case PadButton::D_PAD_RIGHT: return PadDirection::RIGHT;
        default: return std::nullopt;
    }
}

std::optional<PadDirection> pad_stick_direction(int x, int y, std::optional<PadDirection> before) {
    // The last direction holds while the push along it stays at the dead zone or more, even when
    // the other axis is larger: before RIGHT, (9000, 20000) stays RIGHT.
    if (before && push_towards(*before, x, y) >= PAD_STICK_DEAD_ZONE) return before;
    // A new direction needs the larger axis at PAD_STICK_PUSHED or beyond.
    if (std::max(std::abs(x), std::abs(y)) < PAD_STICK_PUSHED) return std::nullopt;
    // A tie goes to the horizontal: (-16000, 16000) gives LEFT.
    if (std::abs(x) >= std::abs(y)) return x < 0 ? PadDirection::LEFT : PadDirection::RIGHT;
    return y < 0 ? PadDirection::UP : PadDirection::DOWN;
}

std::uint16_t press_pad_direction(PadRepeat& repeat, PadHold hold, PadClock::time_point now,
                                  const std::optional<ActionKeys>& keys) {
    // The press replaces whatever was held, so only the last one pressed repeats.
    repeat.held = hold;
    repeat.next_repeat = now + PAD_REPEAT_DELAY;
    return held_key(hold, keys);
}

void let_go_of_pad_direction(PadRepeat& repeat, PadHold hold) {
    if (repeat.held && same_hold(*repeat.held, hold)) repeat.held.reset();
}

void forget_pad(PadRepeat& repeat, int pad) {
    if (repeat.held && repeat.held->pad == pad) repeat.held.reset();
}

std::optional<std::uint16_t> repeat_pad_direction(PadRepeat& repeat, PadClock::time_point now,
                                                  const std::optional<ActionKeys>& keys) {
    if (!repeat.held || now < repeat.next_repeat) return std::nullopt;
    repeat.next_repeat += PAD_REPEAT_INTERVAL;
    // A caller who fell more than an interval behind restarts from now: due at 1000 ms, polled at
    // 1300, 1092 has passed, so the next is 1392.
    if (repeat.next_repeat <= now) repeat.next_repeat = now + PAD_REPEAT_INTERVAL;
    return held_key(*repeat.held, keys);
}

int pad_repeat_due_in_ms(const PadRepeat& repeat, PadClock::time_point now) {
    if (!repeat.held) return -1;
    if (repeat.next_repeat <= now) return 0;
    // Rounding up keeps a wait from ending before the repeat is due: 0.5 ms left gives 1.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(repeat.next_repeat - now).count());
}

}  // namespace platform
