// The pieces of the SDL back-end and how they call each other. Each piece
// lives in the file named beside it and keeps its own record; nothing here
// is seen by the game.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace platform::sdl {

// SDL's window, renderer, textures and surfaces, each given back when its
// owner lets it go. A window, renderer or texture left at the end of the
// process went with SDL's video, which no longer runs.
struct SdlDeleter {
    void operator()(SDL_Window* window) const {
        if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_DestroyWindow(window);
    }
    void operator()(SDL_Renderer* renderer) const {
        if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_DestroyRenderer(renderer);
    }
    void operator()(SDL_Texture* texture) const {
        if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_DestroyTexture(texture);
    }
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using OwnedWindow = std::unique_ptr<SDL_Window, SdlDeleter>;
using OwnedRenderer = std::unique_ptr<SDL_Renderer, SdlDeleter>;
using OwnedTexture = std::unique_ptr<SDL_Texture, SdlDeleter>;
using OwnedSurface = std::unique_ptr<SDL_Surface, SdlDeleter>;

// ---- interrupt.cpp: Ctrl-Break from every source ----------------------------

// Ctrl+C in the terminal (SIGINT).
void install_interrupt_handler();
// Ctrl+Break or Ctrl+C in the window, or the window closed.
void note_break();
// True once the user has broken; the wait that sees it runs the handler.
bool break_noted();

// ---- clock.cpp: the BIOS clock read off the wall clock ------------------------

struct ClockReading {
    std::uint32_t tick = 0;             // ticks since local midnight
    std::uint32_t second = 0;           // whole seconds since local midnight
    int milliseconds_to_next_tick = 1;  // at least 1
};
ClockReading read_clock();
// Milliseconds (at least 1) until the given tick of today starts; a tick
// past the last of the day means midnight.
int milliseconds_until_tick(std::uint32_t tick);

// ---- keyboard.cpp: the type-ahead buffer ------------------------------------

// Window keys (fullscreen, screenshot) are taken out before these see them.
void handle_key_down(const SDL_KeyboardEvent& key);
void handle_text_input(const SDL_TextInputEvent& text);
// A key (or the scan code of an extended key read halfway) is waiting.
bool type_ahead_holds_key();
// All 15 places of the type-ahead hold a key.
bool type_ahead_full();
// The next byte as the BIOS read delivers it: a character, or 0 and then
// the scan code of an extended key. 0 when nothing waits.
std::uint8_t read_key_byte();
// Types a key code as the game keeps it (a character, or 0x100 + the scan
// code of an extended key); a code no key gives (0, or beyond a byte of
// scan code) types nothing.
void type_key_code(std::uint16_t code);

// ---- gamepad.cpp: game controllers typing keys ---------------------------------

using PadClock = std::chrono::steady_clock;  // as the shared pad mapping's

// SDL's game controllers come and go with the window, starting once it shows
// its first picture; the pads plugged in already arrive as
// SDL_CONTROLLERDEVICEADDED events. A start after a start (even one that
// found no controller support) does nothing until the next stop.
void start_gamepads();
void stop_gamepads();
bool gamepad_plugged_in();
// A controller plugged in or out, a button, or a move of an axis.
void handle_controller_event(const SDL_Event& event, PadClock::time_point now);
// Types the held direction again once its repeat is due.
void repeat_held_direction(PadClock::time_point now);
// Milliseconds until a held direction repeats; -1 when none is held.
int milliseconds_until_pad_repeat(PadClock::time_point now);

// ---- events.cpp: SDL's event queue ---------------------------------------------

// Handles every event already in SDL's queue, without blocking; asks the
// window system for more only if it has not been asked for a moment.
void drain_events();
// Handles every event the window system has sent so far, however recently
// it was last asked.
void handle_delivered_events();
// Blocks until an event arrives or the time is up, then drains the queue.
// Without a window it simply sleeps (a signal cuts the sleep short).
void wait_for_events(int timeout_ms);

// ---- window_identity.cpp: the class and icon a dock knows our windows by ----------

// The application id (the window's class on X11 and Wayland) and name;
// called before SDL's video starts.
void name_the_application();
// Gives the window the game's icon.
void give_window_icon(SDL_Window* window);

// ---- session_bus.cpp: the desktop's message bus -----------------------------------

// Tells SDL there is no session bus when none runs, so that starting its
// video does not start one; called before SDL's video starts.
void skip_absent_session_bus();

// ---- compose_cache.cpp: Xlib's Compose table, kept compiled -------------------------

// What decides where Xlib may keep the compiled table.
struct ComposeCacheFacts {
    bool administrator = false;     // Xlib keeps no cache for root
    bool named_cache = false;       // XCOMPOSECACHE is set
    bool xlib_has_a_cache = false;  // /var/cache/libx11/compose or ~/.compose-cache
    std::string cache_home;         // XDG_CACHE_HOME
    std::string home;               // HOME
};
// The directory of ours for Xlib's cache; empty when Xlib has one or keeps
// none.
std::string compose_cache_directory(const ComposeCacheFacts& facts);
// Gives Xlib that directory (XCOMPOSECACHE), made private; called before
// SDL's video starts.
void keep_compose_table_compiled();

// ---- window.cpp: the window and its renderer --------------------------------------

// Draw through a graphics card (OpenGL) rather than into the window's own
// pixels; asked before the window opens.
void use_gpu_renderer(bool wanted);
bool window_is_open();
// Opens the window (and SDL video) the first time it is needed; false when
// there is no display to open it on.
bool open_window();
void close_window();
void toggle_fullscreen();
// The window system may have changed the window (any window event): its
// real size is asked again before the next picture.
void forget_window_size();
// The graphics card lost every texture (a driver reset): make them anew.
void forget_textures();
// The shortest time between two presents: one refresh of the display.
int refresh_interval_ms();
// Shows a picture of width x height ARGB pixels, 4:3 and letterboxed.
// Only the `changed` part (in picture pixels) differs from the picture shown
// before, unless the window has lost that one.
void show_picture(std::span<const std::uint32_t> pixels, int width, int height, const SDL_Rect& changed);
// Shows a note in the window's title for two seconds, then the title again.
void show_title_note(const std::string& note);
// Puts the title back once its note has stood for its time.
void restore_title_when_due();
// Milliseconds until the title's note goes; -1 when there is none.
int milliseconds_until_title_restored();

// ---- shared_pixels.cpp: the window's pixels shared with the X server -------------

// Pixels the X server reads straight from our memory, 32 bits each with red,
// green and blue in the low three bytes.
struct SharedPixels {
    std::uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    int pitch = 0;       // in pixels
    bool fresh = false;  // made just now: holds nothing yet
};
// The window's shared pixels at the given size (made anew when the size
// changes); none when the window is not on an X server that shares memory
// with us, such as one on another machine: then SDL's window surface serves.
std::optional<SharedPixels> shared_pixels(SDL_Window* window, int width, int height);
// Hands the part of the pixels to the X server for the window, awaiting no
// answer.
void show_shared_pixels(const SDL_Rect& part);
// Lets go of them (before the window goes).
void drop_shared_pixels();
// The window's pixels are shared with the X server.
bool window_pixels_shared();

// ---- drawable.cpp: the window's real size, the X server's errors -------------------

// The size in pixels of what the window really shows, asked of the window
// system where SDL's own idea of it can be out of date.
SDL_Point drawable_size(SDL_Window* window);

// Keeps the X server's refusal of SDL's wake-up of a window that has just
// gone from ending the program (drawable.cpp). Called before SDL starts its
// video, so that SDL's own error handler passes errors on to it.
void keep_x_errors();

// ---- scaler.cpp: the enlargement on the CPU ----------------------------------------

// For each output pixel along one axis: the source pixel it starts from and
// the share (in 256ths) of the next source pixel blended into it.
struct ScaleAxis {
    std::vector<int> first;
    std::vector<std::uint16_t> weight;
};
ScaleAxis map_scale_axis(int source, int output);

// A half-open range [begin, end) of pixels along one axis.
struct ScaleSpan {
    int begin = 0, end = 0;
};
// The output pixels along an axis that show any of the source pixels in
// [from, to).
ScaleSpan output_span(const ScaleAxis& axis, int from, int to);

// Draws the given columns and rows of the enlarged source picture into
// output, the top-left of the enlarged picture (pitch in pixels).
void scale_picture(std::span<const std::uint32_t> source, int source_width, const ScaleAxis& across,
                   const ScaleAxis& down, ScaleSpan columns, ScaleSpan rows, std::uint32_t* output, int output_pitch);

// ---- presenter.cpp: what is on screen, and when it is brought up to date -----------

// Shows the display's current picture if it differs from what is on screen
// and one refresh has passed since the last present.
void present_when_due();
// Milliseconds until a waiting picture may be presented; -1 when none waits.
int milliseconds_until_present();
// Forgets what is on screen, so the next wait draws it again (after a resize,
// an expose or a fullscreen switch).
void mark_screen_stale();
// Saves the picture on screen as a PNG where screenshots go (making the
// pictures directory there if need be), and says where in the window's
// title and on the error output.
void save_screenshot();

// ---- note.cpp: a note of the machine's own over the picture ------------------------

// Puts a note over the pictures the window shows, from the next one on,
// until the player's next key, which it takes.
void put_note(std::string_view text);
bool note_shown();
// A key came: the note, if one is shown, takes it and goes (true).
bool take_key_for_note();
// Draws the note over a picture of width x height ARGB pixels.
void draw_note(std::span<std::uint32_t> picture, int width, int height);

// ---- text_console_view.cpp: the text mode picture -------------------------------

constexpr int CONSOLE_CELL_WIDTH = 8;
constexpr int CONSOLE_CELL_HEIGHT = 16;
constexpr int CONSOLE_PIXEL_WIDTH = TEXT_COLUMNS * CONSOLE_CELL_WIDTH;  // 640
constexpr int CONSOLE_PIXEL_HEIGHT = TEXT_ROWS * CONSOLE_CELL_HEIGHT;   // 400

// Draws the 80 x 25 cells (and the cursor) into 640 x 400 ARGB pixels.
void draw_text_console(const TextConsole& console, std::span<std::uint32_t> pixels);

// ---- console_font.cpp: the bitmap font of the text console ---------------------

constexpr int GLYPH_WIDTH = 5;
constexpr int GLYPH_HEIGHT = 8;
// Eight rows of five pixels, bit 4 leftmost; characters outside 32..126 are
// drawn as a box.
const std::uint8_t* glyph_rows(char character);

// ---- shutdown.cpp and message_window.cpp: the messages the game prints ---------

// The console's text as lines ending in a plain newline, without the spaces
// at their ends; empty when nothing is written on it.
std::string console_message(const TextConsole& console);
// Puts on the error output, one message to a line, each text screen the
// program has left since it was last called (a failed save of the high
// scores); on the terminal that shows the standard output, only the line
// end a message lacked. Called by every wait and at the end.
void tell_left_text_screens();
// What the error output and the message window add to the message the game
// ends with (the console's text): for a missing archive, a line saying
// where the game looked and how to get it; else nothing.
std::string last_words_hint(const TextConsole& console);
// The program's messages as the message window shows them: the text
// screens it left, the one it ends on and the hint after it, one below the
// other, the last TEXT_ROWS rows of them.
TextConsole last_words_screen(const Display& d, std::string_view hint);
// Shows the console's text in a small window of its own until the player
// closes it, when a window system is there (DISPLAY or WAYLAND_DISPLAY) and
// something is written; false when nothing was shown.
bool show_message_window(const TextConsole& console);

// ---- command_line.cpp: where the game looks for its files ----------------------

// Where the game looked for "quarfal.dat" and how to get it, in one line.
std::string missing_archive_hint();

// ---- speaker.cpp: the PC speaker as a square wave ----------------------------------

// Closes the audio device once the speaker has been silent for a while, so an
// idle program has no audio thread waking it.
void close_speaker_when_quiet();
void close_speaker();

}  // namespace platform::sdl
