/*
 * Serves static files: site_file from a folder on disk, choosing a copy compressed ahead when the
 * browser accepts it, and board_page_file from pages built into the program. Each disk path passes
 * is_plain_path, then read_site_file, which resolves the real path, keeps it inside the root that
 * site_root gave and reads only ordinary files up to a size cap.
 */
#include "board/site.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <memory>

#include "board_page_files.h"

namespace {

// 64 MiB: larger files are refused rather than loaded into memory.
constexpr off_t LARGEST_SITE_FILE = 64 << 20;

struct TypeOfExtension {
    std::string_view extension;
    std::string_view type;
};

constexpr std::array<TypeOfExtension, 14> TYPES = {{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".json", "application/json"},
    {".webmanifest", "application/manifest+json"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"},
    {".txt", "text/plain; charset=utf-8"},
    {".qfr", "application/octet-stream"},
    {".dat", "application/octet-stream"},
    {".data", "application/octet-stream"},
}};

// The first matching suffix wins; a name with no known extension is served as plain bytes.
std::string_view type_of(std::string_view path) {
    for (const TypeOfExtension& known : TYPES)
        if (path.ends_with(known.extension)) return known.type;
    return "application/octet-stream";
}

// Each component a plain name: no "..", ".", empty component or hidden
// file, no backslash.
bool is_plain_path(std::string_view path) {
    // Walks the parts between slashes: "/a/b.js" passes, while "/a//b", "/a/" and "/.git/x" each
    // hold an empty or dotted part and fail.
    if (!path.starts_with('/')) return false;
    std::size_t at = 1;
    while (at <= path.size()) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string_view part = path.substr(at, end - at);
        if (part.empty() || part.front() == '.' || part.find('\\') != std::string_view::npos) return false;
        at = end + 1;
    }
    return true;
}

// Empty when the path cannot be resolved; links are followed, so the caller sees where a link
// really leads.
std::string real_path(const std::string& path) {
    std::array<char, PATH_MAX> resolved{};
    if (!realpath(path.c_str(), resolved.data())) return {};
    return resolved.data();
}

struct OpenFile {
    std::string body;
    struct stat info {};
};

// An ordinary file whose real path is inside the root.
std::optional<OpenFile> read_site_file(const std::string& root, const std::string& path) {
    const std::string real = real_path(root + path);
    // The slash keeps a sibling folder such as the root's name plus "-old" from passing as inside;
    // an empty real path fails here too.
    if (!real.starts_with(root + "/")) return std::nullopt;
    // O_NONBLOCK keeps opening a FIFO from hanging; fstat then turns away anything but a regular
    // file.
    const int descriptor = open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0) return std::nullopt;
    const std::unique_ptr<int, void (*)(int*)> closer(new int(descriptor), [](int* d) {
        close(*d);
        delete d;
    });
    OpenFile file;
    if (fstat(descriptor, &file.info) != 0 || !S_ISREG(file.info.st_mode) || file.info.st_size > LARGEST_SITE_FILE)
        return std::nullopt;
    file.body.resize(static_cast<std::size_t>(file.info.st_size));
    std::size_t done = 0;
    while (done < file.body.size()) {
        const ssize_t count = read(descriptor, file.body.data() + done, file.body.size() - done);
        // A read error, or a file that shrank since fstat, gives nothing rather than a short body.
        if (count <= 0) return std::nullopt;
        done += static_cast<std::size_t>(count);
    }
    return file;
}

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Whether Accept-Encoding names the coding without refusing it (q=0).
bool accepts(std::string_view accept_encoding, std::string_view coding) {
    while (!accept_encoding.empty()) {
        const std::size_t comma = accept_encoding.find(',');
        const std::string_view item = accept_encoding.substr(0, comma);
        accept_encoding = comma == std::string_view::npos ? std::string_view() : accept_encoding.substr(comma + 1);
        const std::size_t semicolon = item.find(';');
        if (trimmed(item.substr(0, semicolon)) != coding) continue;
        if (semicolon == std::string_view::npos) return true;
        const std::string_view weight = trimmed(item.substr(semicolon + 1));
        // The first item naming the coding decides: "gzip;q=0.000" is refused, since only zeros
        // and dots follow "q=", while "gzip;q=0.5" and "gzip;q=1" are accepted.
        return !weight.starts_with("q=0") || weight.find_first_not_of("0.", 2) != std::string_view::npos;
    }
    return false;
}

std::string etag_of(const struct stat& info, std::string_view coding) {
    // A file of 1234 bytes changed at 17.5 seconds and sent as br gets "1234-17.500000000-br", so
    // each compressed copy has a tag of its own.
    return "\"" + std::to_string(info.st_size) + "-" + std::to_string(info.st_mtim.tv_sec) + "." +
           std::to_string(info.st_mtim.tv_nsec) + (coding.empty() ? "" : "-") + std::string(coding) + "\"";
}

}  // namespace

std::optional<std::string> site_root(const std::string& folder) {
    const std::string real = real_path(folder);
    struct stat info {};
    if (real.empty() || stat(real.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    return real;
}

ServedFile site_file(const std::string& root, std::string_view path, std::string_view accept_encoding,
                     std::string_view if_none_match) {
    ServedFile served;
    const std::string wanted = path == "/" ? std::string("/index.html") : std::string(path);
    if (!is_plain_path(wanted)) return served;
    std::optional<OpenFile> file;
    std::string_view coding;
    bool compressed_too = false;
    // Brotli is tried before gzip; every copy found is read and sets compressed_too, but only the
    // first the browser accepts is kept.
    for (const auto& [name, suffix] : {std::pair{"br", ".br"}, std::pair{"gzip", ".gz"}}) {
        std::optional<OpenFile> variant = read_site_file(root, wanted + suffix);
        if (!variant) continue;
        compressed_too = true;
        if (!file && accepts(accept_encoding, name)) {
            file = std::move(variant);
            coding = name;
        }
    }
    if (!file) file = read_site_file(root, wanted);
    if (!file) return served;
    const std::string etag = etag_of(file->info, coding);
    // The type comes from the name without .br or .gz; Content-Encoding says how the body is
    // packed.
    served.content_type = type_of(wanted);
    served.headers.emplace_back("Cache-Control", "no-cache");
    served.headers.emplace_back("ETag", etag);
    if (!coding.empty()) served.headers.emplace_back("Content-Encoding", std::string(coding));
    // Sent whenever a compressed copy exists, even with the plain file, as another Accept-Encoding
    // could get a different body.
    if (compressed_too) served.headers.emplace_back("Vary", "Accept-Encoding");
    // Only one exact tag matches, not a list or a weak tag; a 304 keeps the headers but has no
    // body.
    if (if_none_match == etag) {
        served.status = 304;
        return served;
    }
    served.status = 200;
    served.body = std::move(file->body);
    return served;
}

std::optional<ServedFile> board_page_file(std::string_view path) {
    // These files carry no ETag, so they are always sent whole.
    if (path == "/board" || path == "/board/") path = "/board/index.html";
    for (const EmbeddedFile& file : BOARD_PAGE_FILES) {
        if (path != file.path) continue;
        ServedFile served;
        served.status = 200;
        served.content_type = type_of(file.path);
        served.body = std::string(file.bytes);
        served.headers.emplace_back("Cache-Control", "no-cache");
        return served;
    }
    return std::nullopt;
}
