// pad-idle: what the SDL back-end's waits cost while a gamepad is plugged
// in. No pad can be plugged into a running game from outside, so this opens
// the game's window itself on $DISPLAY, plugs in SDL's virtual pad (none
// with --no-pad) and then polls the clock and the keyboard as a game waiting
// for its next gravity step does.
//
// usage: pad-idle [--no-pad] [SECONDS]   (default 10)
//
// Prints the share of one core used and the wake-ups a second (voluntary
// context switches), for example
//   with a pad: 0.47 % of one core, 127.6 wake-ups/s
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/machine.h"
#include "platform/sdl/backend.h"

namespace {

using Clock = std::chrono::steady_clock;

double cpu_seconds(const rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool plug_in_virtual_pad() {
    SDL_VirtualJoystickDesc pad{};
    pad.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    pad.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    pad.naxes = SDL_CONTROLLER_AXIS_MAX;
    pad.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    pad.name = "virtual pad";
    return SDL_JoystickAttachVirtualEx(&pad) >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool with_pad = true;
    int seconds = 10;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--no-pad")
            with_pad = false;
        else
            seconds = std::max(1, std::atoi(argv[i]));
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    platform::set_video_mode(platform::MODE_GRAPHICS);
    if (!platform::sdl::open_window()) {
        std::fprintf(stderr, "pad-idle: no window: %s\n", SDL_GetError());
        return 1;
    }
    // The window starts the gamepads once it shows its first picture; the
    // virtual pad needs them now.
    platform::sdl::start_gamepads();
    if (with_pad && !plug_in_virtual_pad()) {
        std::fprintf(stderr, "pad-idle: no virtual pad: %s\n", SDL_GetError());
        return 1;
    }
    // Settle: the pad arrives, the first picture is shown.
    for (const Clock::time_point end = Clock::now() + std::chrono::seconds(1); Clock::now() < end;)
        platform::key_waiting();
    if (with_pad != platform::sdl::gamepad_plugged_in()) {
        std::fprintf(stderr, "pad-idle: the pad did not arrive\n");
        return 1;
    }
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const Clock::time_point start = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(seconds)) {
        platform::tick_count();
        platform::key_waiting();
    }
    getrusage(RUSAGE_SELF, &after);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%s: %.2f %% of one core, %.1f wake-ups/s\n", with_pad ? "with a pad" : "without",
                100 * (cpu_seconds(after) - cpu_seconds(before)) / elapsed,
                static_cast<double>(after.ru_nvcsw - before.ru_nvcsw) / elapsed);
    platform::exit_program(0);
}
