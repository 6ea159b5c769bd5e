// The page's touch controls (page/touch.js): its buttons and the gestures on
// the picture come here as the controls of a pad and type what the shared
// pad mapping says (pad_mapping.h), the action keys in force in a game or a
// playback and the arrows, Enter and Esc in the menus, so that a touch is a
// key like any other. Left and Right, the arrows of the menus and One Down
// repeat while held, as a held key does; Rotate and Drop type once, as a
// thumb resting on them means no more. The phone's keyboard and the page's
// letter buttons type keys by their browser names, as a keyboard does.
#include <emscripten.h>

#include <optional>
#include <string_view>

#include "backend.h"

namespace platform::web {
namespace {

// The controls by the numbers the page gives them (touch.js, CONTROLS).
enum class TouchControl { LEFT, RIGHT, UP, DOWN, ONE_DOWN, PAUSE, VIEW, ESC, ENTER };
constexpr int TOUCH_CONTROLS = 9;

// The touch controls are one pad of their own for the repeat.
constexpr int TOUCH_PAD = 0;

struct TouchControls {
    PadRepeat repeat;
};

TouchControls& the_touch_controls() {
    static TouchControls controls;
    return controls;
}

std::optional<PadDirection> direction_of(TouchControl control) {
    switch (control) {
        case TouchControl::LEFT: return PadDirection::LEFT;
        case TouchControl::RIGHT: return PadDirection::RIGHT;
        case TouchControl::UP: return PadDirection::UP;
        case TouchControl::DOWN: return PadDirection::DOWN;
        default: return std::nullopt;
    }
}

// The pad's button for the controls that are not directions.
PadButton button_of(TouchControl control) {
    switch (control) {
        case TouchControl::ONE_DOWN: return PadButton::WEST;
        case TouchControl::PAUSE: return PadButton::START;
        case TouchControl::VIEW: return PadButton::BACK;
        case TouchControl::ESC: return PadButton::EAST;
        default: return PadButton::SOUTH;
    }
}

PadHold one_down_hold() { return {TOUCH_PAD, false, PadDirection::DOWN, PadButton::WEST}; }
PadHold direction_hold(PadDirection direction) { return {TOUCH_PAD, false, direction, std::nullopt}; }

// What a held control repeats as, if it repeats at all.
std::optional<PadHold> hold_of(TouchControl control, const std::optional<ActionKeys>& keys) {
    if (control == TouchControl::ONE_DOWN) return one_down_hold();
    const std::optional<PadDirection> direction = direction_of(control);
    if (!direction) return std::nullopt;
    const bool rotate_or_drop = keys && (*direction == PadDirection::UP || *direction == PadDirection::DOWN);
    if (rotate_or_drop) return std::nullopt;
    return direction_hold(*direction);
}

std::optional<TouchControl> control_numbered(int number) {
    if (number < 0 || number >= TOUCH_CONTROLS) return std::nullopt;
    return static_cast<TouchControl>(number);
}

}  // namespace
}  // namespace platform::web

using namespace platform;
using namespace platform::web;

// A control touched, at the page's clock in milliseconds.
extern "C" EMSCRIPTEN_KEEPALIVE void quarryfall_touch_press(int number, double now_ms) {
    const std::optional<TouchControl> control = control_numbered(number);
    if (!control) return;
    const std::optional<ActionKeys> keys = action_keys_in_force();
    if (const std::optional<PadHold> hold = hold_of(*control, keys)) {
        type_code(press_pad_direction(the_touch_controls().repeat, *hold, pad_time(now_ms), keys));
        return;
    }
    if (const std::optional<PadDirection> direction = direction_of(*control)) {
        type_code(pad_direction_key(*direction, keys));
        return;
    }
    if (const std::optional<std::uint16_t> key = pad_button_key(button_of(*control), keys)) type_code(*key);
}

// A control let go of: it stops repeating, if it was the one that repeated.
extern "C" EMSCRIPTEN_KEEPALIVE void quarryfall_touch_release(int number) {
    const std::optional<TouchControl> control = control_numbered(number);
    if (!control) return;
    if (*control == TouchControl::ONE_DOWN)
        let_go_of_pad_direction(the_touch_controls().repeat, one_down_hold());
    else if (const std::optional<PadDirection> direction = direction_of(*control))
        let_go_of_pad_direction(the_touch_controls().repeat, direction_hold(*direction));
}

// Types the held control again when its repeat is due; returns the
// milliseconds until it is due next (-1: nothing is held).
extern "C" EMSCRIPTEN_KEEPALIVE int quarryfall_touch_repeat(double now_ms) {
    TouchControls& touch = the_touch_controls();
    const PadClock::time_point now = pad_time(now_ms);
    if (const auto key = repeat_pad_direction(touch.repeat, now, action_keys_in_force())) type_code(*key);
    return pad_repeat_due_in_ms(touch.repeat, now);
}

// A key by its browser name ("a", "Enter", "Backspace", "Escape"), from the
// phone's keyboard or a letter button, typed as the keyboard types it.
extern "C" EMSCRIPTEN_KEEPALIVE void quarryfall_touch_key(const char* name, int length) {
    if (!name || length <= 0) return;
    if (const std::optional<BiosKey> key = bios_key_for_browser_key(std::string_view(name, std::size_t(length))))
        type_key(*key);
}
