// The video mode the program found at entry, put back on every way out, and
// the out-of-memory exit that every screen shares.
#pragma once

// At entry: the mode to return to.
void note_entry_video_mode();
void restore_entry_video_mode();

// A buffer or grid the heap refused: a message on the text screen, one key,
// and the end of the program with status 1.
[[noreturn]] void fatal_out_of_memory();
