// The PC speaker: a square wave from the page's audio, which browsers allow
// only after the player has pressed a key; a beep before that stays silent.
#include <emscripten.h>

#include "backend.h"

namespace {
EM_JS(void, sound_tone, (unsigned hertz), { Module.quarryfall.tone(hertz); });
}

namespace platform {

void speaker_tone(unsigned hertz) { sound_tone(hertz); }

}  // namespace platform
