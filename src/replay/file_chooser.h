// The playback file chooser: the ".qfr" files of the current directory, or
// any name typed.
#pragma once

#include <optional>
#include <string>

#include "screen/buffers.h"

// The chosen file's name (shorter than 80 characters), or nothing when the
// player leaves the chooser.
[[nodiscard]] std::optional<std::string> run_playback_chooser(const ScreenBuffer& menu_background);
