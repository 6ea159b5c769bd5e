// Ctrl-Break. Under DOS the BIOS noticed the key at any moment and the game's
// handler ran at once; here every way of breaking (Ctrl+Break or Ctrl+C in
// the window, closing it, Ctrl+C in the terminal) only raises a flag, and
// the next wait runs the handler, where the program is in a tidy state.
#include <signal.h>

#include <atomic>

#include "backend.h"

namespace platform::sdl {
namespace {

// The one piece of state a signal handler may touch.
std::atomic<bool> break_flag{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void on_interrupt_signal(int) { break_flag.store(true); }

}  // namespace

void install_interrupt_handler() {
    struct sigaction action {};
    action.sa_handler = on_interrupt_signal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART, so a sleep is cut short; SA_RESETHAND, so a second
    // Ctrl+C still ends a program that has stopped waiting for anything.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
}

void note_break() { break_flag.store(true); }

bool break_noted() { return break_flag.load(); }

}  // namespace platform::sdl
