// make-archive: writes the picture archive "quarfal.dat".
//
//   make-archive [--png DIR] OUT.dat                 draws our own two pictures
//   make-archive [--png DIR] OUT.dat GAME.pcx MENU.pcx  packs two PCX pictures
//   make-archive --icons DIR                          draws the desktop's icon
//   make-archive --window-icon FILE.h                 the window's icon, as code
//   make-archive --web-icons DIR                      the browser page's icons
//
// --png DIR also writes the two pictures as game.png and menu.png into DIR
// (made if need be), for looking at them. --icons DIR writes the icon at
// every size of the icon theme as DIR/NxN/apps/quarryfall.png.
// --window-icon FILE.h writes the icon at the window's size as a C++ header
// of constants, which the game is built with: its window shows the icon
// without drawing it or reading a file at start-up. --web-icons DIR writes
// the icons the page's manifest names: DIR/icon-N.png for each size phones
// and browsers ask for, DIR/icon-maskable-N.png (the stone to the edges, for
// launchers that cut their own shape) and DIR/icon-tab.png for the tab.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "make_archive/archive_writer.h"
#include "make_archive/icon.h"
#include "make_archive/pcx_reader.h"
#include "make_archive/pcx_writer.h"
#include "make_archive/pictures.h"
#include "platform/png_writer.h"

namespace {

using archive_maker::DecodedPcx;

struct Options {
    std::string output;
    std::string png_directory;
    std::string icon_directory;
    std::string window_icon_header;
    std::string web_icon_directory;
    std::vector<std::string> pictures;  // none, or game and menu
};

constexpr const char* USAGE =
    "usage: make-archive [--png DIR] OUT.dat [GAME.pcx MENU.pcx]\n"
    "       make-archive --icons DIR\n"
    "       make-archive --window-icon FILE.h\n"
    "       make-archive --web-icons DIR\n"
    "  Without PCX files it draws the game and menu pictures itself.\n";

std::optional<Options> parse_arguments(int argc, char** argv) {
    Options options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--png") {
            if (i + 1 >= argc) return std::nullopt;
            options.png_directory = argv[++i];
        } else if (arg == "--icons") {
            if (i + 1 >= argc) return std::nullopt;
            options.icon_directory = argv[++i];
        } else if (arg == "--window-icon") {
            if (i + 1 >= argc) return std::nullopt;
            options.window_icon_header = argv[++i];
        } else if (arg == "--web-icons") {
            if (i + 1 >= argc) return std::nullopt;
            options.web_icon_directory = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            return std::nullopt;
        } else {
            positional.push_back(arg);
        }
    }
    const int icon_kinds =
        !options.icon_directory.empty() + !options.window_icon_header.empty() + !options.web_icon_directory.empty();
    if (icon_kinds > 0) {
        const bool alone = positional.empty() && options.png_directory.empty() && icon_kinds == 1;
        return alone ? std::optional(options) : std::nullopt;
    }
    if (positional.size() != 1 && positional.size() != 3) return std::nullopt;
    options.output = positional[0];
    options.pictures.assign(positional.begin() + 1, positional.end());
    return options;
}

std::optional<std::vector<std::uint8_t>> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool write_pngs(const std::string& directory, const DecodedPcx& game, const DecodedPcx& menu) {
    std::error_code ignored;
    std::filesystem::create_directories(directory, ignored);
    const std::string base = directory.empty() || directory.back() == '/' ? directory : directory + "/";
    for (const auto& [name, picture] : {std::pair{"game.png", &game}, std::pair{"menu.png", &menu}}) {
        const std::string path = base + name;
        if (!platform::write_indexed_png(path, picture->pixels, picture->palette)) {
            std::fprintf(stderr, "make-archive: cannot write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}

bool write_icons(const std::string& directory) {
    for (const int size : archive_maker::ICON_SIZES) {
        const std::string folder = directory + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        const archive_maker::IconPicture icon = archive_maker::draw_icon(size);
        if (!platform::write_rgba_png(folder + "/quarryfall.png", size, size, icon.rgba)) {
            std::fprintf(stderr, "make-archive: cannot write %s/quarryfall.png\n", folder.c_str());
            return false;
        }
    }
    return true;
}

bool write_icon(const std::string& path, const archive_maker::IconPicture& icon) {
    if (platform::write_rgba_png(path, icon.size, icon.size, icon.rgba)) return true;
    std::fprintf(stderr, "make-archive: cannot write %s\n", path.c_str());
    return false;
}

bool write_web_icons(const std::string& directory) {
    using archive_maker::IconShape;
    std::error_code ignored;
    std::filesystem::create_directories(directory, ignored);
    for (const int size : archive_maker::WEB_ICON_SIZES)
        if (!write_icon(directory + "/icon-" + std::to_string(size) + ".png", archive_maker::draw_icon(size)))
            return false;
    const int maskable = archive_maker::MASKABLE_ICON_SIZE;
    return write_icon(directory + "/icon-maskable-" + std::to_string(maskable) + ".png",
                      archive_maker::draw_icon(maskable, IconShape::FULL_SQUARE)) &&
           write_icon(directory + "/icon-tab.png", archive_maker::draw_icon(archive_maker::TAB_ICON_SIZE));
}

// The icon as a header: its size and its pixels, sixteen bytes a line.
bool write_window_icon(const std::string& path) {
    const archive_maker::IconPicture icon = archive_maker::draw_icon(archive_maker::WINDOW_ICON_SIZE);
    std::string text =
        "// The icon of the game's window, drawn by make-archive --window-icon at build\n"
        "// time: " +
        std::to_string(icon.size) + " x " + std::to_string(icon.size) +
        " pixels, row by row, four bytes each (red, green, blue, alpha).\n"
        "#pragma once\n\n#include <cstdint>\n\n"
        "inline constexpr int WINDOW_ICON_SIZE = " +
        std::to_string(icon.size) +
        ";\n"
        "inline constexpr std::uint8_t WINDOW_ICON_RGBA[] = {";
    for (std::size_t i = 0; i < icon.rgba.size(); ++i) {
        text += i % 16 == 0 ? "\n   " : "";
        text += " " + std::to_string(icon.rgba[i]) + ",";
    }
    text += "\n};\n";
    if (write_file(path, std::vector<std::uint8_t>(text.begin(), text.end()))) return true;
    std::fprintf(stderr, "make-archive: cannot write %s\n", path.c_str());
    return false;
}

// Reads and checks one supplied picture; false (with a message) when it will
// not do.
bool load_supplied(const std::string& path, std::vector<std::uint8_t>& bytes, DecodedPcx& picture) {
    std::optional<std::vector<std::uint8_t>> file = read_file(path);
    if (!file) {
        std::fprintf(stderr, "make-archive: cannot read %s\n", path.c_str());
        return false;
    }
    const std::string problem = archive_maker::read_pcx(*file, picture);
    if (!problem.empty()) {
        std::fprintf(stderr, "make-archive: %s will not do as a picture: %s\n", path.c_str(), problem.c_str());
        return false;
    }
    bytes = std::move(*file);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = parse_arguments(argc, argv);
    if (!options) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    if (!options->icon_directory.empty()) return write_icons(options->icon_directory) ? 0 : 1;
    if (!options->window_icon_header.empty()) return write_window_icon(options->window_icon_header) ? 0 : 1;
    if (!options->web_icon_directory.empty()) return write_web_icons(options->web_icon_directory) ? 0 : 1;
    std::vector<std::uint8_t> game_pcx, menu_pcx;
    DecodedPcx game, menu;
    if (options->pictures.empty()) {
        const archive_maker::Pictures pictures = archive_maker::draw_pictures();
        game_pcx = archive_maker::encode_pcx(pictures.game.pixels, pictures.game.palette);
        menu_pcx = archive_maker::encode_pcx(pictures.menu.pixels, pictures.menu.palette);
        game = {pictures.game.pixels, pictures.game.palette};
        menu = {pictures.menu.pixels, pictures.menu.palette};
    } else if (!load_supplied(options->pictures[0], game_pcx, game) ||
               !load_supplied(options->pictures[1], menu_pcx, menu)) {
        return 1;
    }
    if (!write_file(options->output, archive_maker::build_archive(game_pcx, menu_pcx))) {
        std::fprintf(stderr, "make-archive: cannot write %s\n", options->output.c_str());
        return 1;
    }
    if (!options->png_directory.empty() && !write_pngs(options->png_directory, game, menu)) return 1;
    return 0;
}
