// Key presses from the window become the BIOS codes the game reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "backend.h"
#include "platform/platform.h"

namespace {

using namespace platform::sdl;

SDL_KeyboardEvent key_down(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_KeyboardEvent event{};
    event.type = SDL_KEYDOWN;
    event.keysym.sym = sym;
    event.keysym.mod = mod;
    return event;
}

SDL_TextInputEvent text(const char* typed) {
    SDL_TextInputEvent event{};
    event.type = SDL_TEXTINPUT;
    std::snprintf(event.text, sizeof event.text, "%s", typed);
    return event;
}

// Everything waiting, byte by byte as the BIOS read delivers it.
std::vector<int> drain() {
    std::vector<int> bytes;
    while (type_ahead_holds_key()) bytes.push_back(read_key_byte());
    return bytes;
}

TEST(SdlKeyboard, KeysBecomeCharactersOrZeroAndAScanCode) {
    struct Case {
        SDL_Keycode sym;
        std::vector<int> bytes;
    };
    drain();
    for (const Case& c :
         {Case{SDLK_RETURN, {13}}, Case{SDLK_KP_ENTER, {13}}, Case{SDLK_ESCAPE, {27}}, Case{SDLK_BACKSPACE, {8}},
          Case{SDLK_TAB, {9}}, Case{SDLK_UP, {0, 0x48}}, Case{SDLK_DOWN, {0, 0x50}}, Case{SDLK_LEFT, {0, 0x4B}},
          Case{SDLK_RIGHT, {0, 0x4D}}, Case{SDLK_HOME, {0, 0x47}}, Case{SDLK_END, {0, 0x4F}},
          Case{SDLK_PAGEUP, {0, 0x49}}, Case{SDLK_PAGEDOWN, {0, 0x51}}, Case{SDLK_INSERT, {0, 0x52}},
          Case{SDLK_DELETE, {0, 0x53}}, Case{SDLK_F1, {0, 0x3B}}, Case{SDLK_F10, {0, 0x44}}, Case{SDLK_F11, {}}}) {
        handle_key_down(key_down(c.sym));
        EXPECT_EQ(drain(), c.bytes) << SDL_GetKeyName(c.sym);
    }
}

TEST(SdlKeyboard, PrintableCharactersComeFromTextInputOnly) {
    drain();
    handle_key_down(key_down(SDLK_a));  // the letter arrives as text, not here
    handle_text_input(text("Q"));
    handle_text_input(text(" "));
    handle_text_input(text("\xC3\xA9"));  // an accented letter has no code the game knows
    handle_text_input(text("~"));
    EXPECT_EQ(drain(), (std::vector<int>{'Q', ' ', '~'}));
}

// What a pad types: the codes the settings keep for keys, and nothing for a
// code that no key gives.
TEST(SdlKeyboard, KeyCodesAreTypedAsTheKeyboardWouldTypeThem) {
    struct Case {
        std::uint16_t code;
        std::vector<int> bytes;
    };
    drain();
    for (const Case& c : {Case{'j', {'j'}}, Case{27, {27}}, Case{0x148, {0, 0x48}}, Case{0x1FF, {0, 0xFF}}, Case{0, {}},
                          Case{0x100, {}}, Case{0x200, {}}, Case{0xFFFF, {}}}) {
        type_key_code(c.code);
        EXPECT_EQ(drain(), c.bytes) << c.code;
    }
}

TEST(SdlKeyboard, TheKeypadIsACursorBlockWhileNumLockIsOff) {
    drain();
    handle_key_down(key_down(SDLK_KP_8));
    handle_key_down(key_down(SDLK_KP_2, KMOD_NUM));  // with Num Lock the digit comes as text
    EXPECT_EQ(drain(), (std::vector<int>{0, 0x48}));
}

TEST(SdlKeyboard, TheTypeAheadHoldsFifteenKeysAndAnExtendedKeyTakesOne) {
    drain();
    for (int i = 0; i < 14; ++i) handle_text_input(text("x"));
    handle_key_down(key_down(SDLK_LEFT));
    handle_key_down(key_down(SDLK_RIGHT));  // the sixteenth is dropped
    handle_text_input(text("y"));
    const std::vector<int> bytes = drain();
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(bytes[14], 0);
    EXPECT_EQ(bytes[15], 0x4B);
}

// SDL's dummy driver: a window that shows nothing, with SDL's own event
// queue, which the test fills as the window system would.
void open_dummy_window() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_TRUE(open_window()) << SDL_GetError();
}

void queue_key_presses(int count) {
    for (int i = 0; i < count; ++i) {
        SDL_Event down{};
        down.key = key_down(SDLK_r);
        SDL_PushEvent(&down);
        SDL_Event typed{};
        typed.text = text("R");
        SDL_PushEvent(&typed);
    }
}

int queued_key_events() { return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_TEXTINPUT); }

// The program empties the type-ahead by reading while a key waits; keys the
// window system has sent but that are not yet in the type-ahead go as well.
TEST(SdlKeyboard, EmptyingTheTypeAheadTakesTheKeysStillInTheWindowQueue) {
    // A break left by another test in this process would end it at the first wait.
    ASSERT_FALSE(break_noted());
    open_dummy_window();
    struct Case {
        int in_type_ahead, in_window_queue;
    };
    for (const Case& c : {Case{0, 1}, Case{3, 6}, Case{15, 20}}) {
        drain();
        for (int i = 0; i < c.in_type_ahead; ++i) handle_text_input(text("x"));
        platform::key_waiting();  // the window system has just been asked
        queue_key_presses(c.in_window_queue);
        while (platform::key_waiting()) platform::read_key();
        EXPECT_EQ(queued_key_events(), 0) << c.in_type_ahead << " + " << c.in_window_queue;
        EXPECT_FALSE(type_ahead_holds_key());
    }
    // A key that comes later is read as usual.
    queue_key_presses(1);
    ASSERT_TRUE(platform::key_waiting());
    EXPECT_EQ(platform::read_key(), 'R');
    close_window();
}

// More keys than the type-ahead holds, typed while the program was busy:
// the rest wait in the window's queue and are all read, in order.
TEST(SdlKeyboard, KeysBeyondTheTypeAheadWaitInTheWindowQueue) {
    ASSERT_FALSE(break_noted());
    open_dummy_window();
    drain();
    queue_key_presses(20);
    SDL_Event enter{};
    enter.key = key_down(SDLK_RETURN);
    SDL_PushEvent(&enter);
    platform::delay_ms(30);  // a beep: the program reads nothing meanwhile
    std::string read;
    while (platform::key_waiting()) read += static_cast<char>(platform::read_key());
    EXPECT_EQ(read, std::string(20, 'R') + '\r');
    close_window();
}

TEST(SdlKeyboard, CtrlCAndCtrlBreakAreNotKeysButABreak) {
    drain();
    EXPECT_FALSE(break_noted());
    handle_key_down(key_down(SDLK_c, KMOD_LCTRL));
    EXPECT_FALSE(type_ahead_holds_key());
    EXPECT_TRUE(break_noted());
}

}  // namespace
