// Recording is not written yet: every game runs unrecorded.
#include "replay/recorder.h"

void start_recording(const Game&, int) {}
void record_initial_field(const Game&) {}
void record_spawn_event(const Game&, int, int) {}
void record_key_event(const Game&, std::uint8_t) {}
void record_scan_byte(std::uint8_t) {}
void finish_recording() {}
