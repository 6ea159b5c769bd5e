// The video mode put back on every way out, and the out-of-memory exit that
// every screen shares.
#pragma once

// The mode the program found at entry: the text mode every back-end starts
// it in.
void restore_entry_video_mode();

// A buffer or grid the heap refused: a message on the text screen, one key,
// and the end of the program with status 1.
[[noreturn]] void fatal_out_of_memory();
