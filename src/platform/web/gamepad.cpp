// Gamepads in a page: the browser's Gamepad API. The page reads every pad
// in the standard layout (navigator.getGamepads()) a frame apart while one
// is connected, and hands each reading here; what changed since the last one
// types what the shared pad mapping says (pad_mapping.h), exactly as on the
// desktop, and a held direction repeats on the page's clock.
#include <emscripten.h>

#include <array>
#include <optional>

#include "backend.h"
#include "platform/pad_mapping.h"

namespace platform::web {
namespace {

// Pads beyond these are not read (browsers number four).
constexpr int MAX_PADS = 8;

// The standard layout's button numbers, by where the buttons sit.
constexpr std::array<std::pair<int, PadButton>, 10> STANDARD_BUTTONS = {{
    {0, PadButton::SOUTH},
    {1, PadButton::EAST},
    {2, PadButton::WEST},
    {3, PadButton::NORTH},
    {8, PadButton::BACK},
    {9, PadButton::START},
    {12, PadButton::D_PAD_UP},
    {13, PadButton::D_PAD_DOWN},
    {14, PadButton::D_PAD_LEFT},
    {15, PadButton::D_PAD_RIGHT},
}};

// A pad as last read: its buttons (bit n for button n) and where its stick
// pointed.
struct PageGamepad {
    std::uint32_t buttons = 0;
    std::optional<PadDirection> stick;
};

struct Gamepads {
    std::array<PageGamepad, MAX_PADS> pads{};
    PadRepeat repeat;
};

Gamepads& the_gamepads() {
    static Gamepads the_gamepads;
    return the_gamepads;
}

void handle_button(int pad, PadButton button, bool down, PadClock::time_point now) {
    Gamepads& g = the_gamepads();
    if (const auto direction = d_pad_direction(button)) {
        const PadHold hold{pad, false, *direction, std::nullopt};
        if (down)
            type_code(press_pad_direction(g.repeat, hold, now, action_keys_in_force()));
        else
            let_go_of_pad_direction(g.repeat, hold);
        return;
    }
    if (!down) return;
    if (const auto key = pad_button_key(button, action_keys_in_force())) type_code(*key);
}

void handle_stick(int pad, int x, int y, PadClock::time_point now) {
    Gamepads& g = the_gamepads();
    PageGamepad& read = g.pads[static_cast<std::size_t>(pad)];
    const std::optional<PadDirection> before = read.stick;
    read.stick = pad_stick_direction(x, y, before);
    if (read.stick == before) return;
    if (before) let_go_of_pad_direction(g.repeat, {pad, true, *before, std::nullopt});
    if (read.stick)
        type_code(press_pad_direction(g.repeat, {pad, true, *read.stick, std::nullopt}, now, action_keys_in_force()));
}

}  // namespace

PadClock::time_point pad_time(double milliseconds) {
    return PadClock::time_point(
        std::chrono::duration_cast<PadClock::duration>(std::chrono::duration<double, std::milli>(milliseconds)));
}

void type_code(std::uint16_t code) {
    if (const std::optional<BiosKey> key = bios_key_for_code(code)) type_key(*key);
}

}  // namespace platform::web

using namespace platform;
using namespace platform::web;

// One reading of pad number `pad`: its pressed buttons in the standard
// layout (bit n for button n), its left stick scaled to -32768..32767, and
// the page's clock in milliseconds.
extern "C" EMSCRIPTEN_KEEPALIVE void quarryfall_pad_state(int pad, std::uint32_t buttons, int x, int y, double now_ms) {
    if (pad < 0 || pad >= MAX_PADS) return;
    PageGamepad& read = the_gamepads().pads[static_cast<std::size_t>(pad)];
    const PadClock::time_point now = pad_time(now_ms);
    const std::uint32_t changed = read.buttons ^ buttons;
    read.buttons = buttons;
    for (const auto& [number, button] : STANDARD_BUTTONS)
        if (changed & (1u << number)) handle_button(pad, button, (buttons & (1u << number)) != 0, now);
    handle_stick(pad, x, y, now);
}

// A pad pulled out: a game goes on as it was, and nothing it held repeats.
extern "C" EMSCRIPTEN_KEEPALIVE void quarryfall_pad_gone(int pad) {
    if (pad < 0 || pad >= MAX_PADS) return;
    the_gamepads().pads[static_cast<std::size_t>(pad)] = PageGamepad{};
    forget_pad(the_gamepads().repeat, pad);
}

// Types the held direction again when its repeat is due.
extern "C" EMSCRIPTEN_KEEPALIVE void quarryfall_pad_repeat(double now_ms) {
    if (const auto key = repeat_pad_direction(the_gamepads().repeat, pad_time(now_ms), action_keys_in_force()))
        type_code(*key);
}
