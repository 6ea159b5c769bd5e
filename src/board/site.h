// The files a board's server serves besides its API: the game's site (the
// browser build) from a folder, and the board's own page, built into the
// program. Only ordinary files whose real path lies inside the site's
// folder are served, never a listing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct ServedFile {
    int status = 404;
    std::string content_type;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// The folder's real path; nothing when it is no folder.
[[nodiscard]] std::optional<std::string> site_root(const std::string& folder);

// The file the path names (already decoded, starting with '/'): "/" is
// index.html. A copy compressed ahead (NAME.br, NAME.gz) goes to a browser
// that accepts it. 304 when the browser's copy is the same (If-None-Match).
[[nodiscard]] ServedFile site_file(const std::string& root, std::string_view path, std::string_view accept_encoding,
                                   std::string_view if_none_match);

// The board's page and its script and style, by path (/board, /board/...);
// nothing for another path.
[[nodiscard]] std::optional<ServedFile> board_page_file(std::string_view path);
