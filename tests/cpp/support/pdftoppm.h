// A page rendered by pdftoppm in grey, as an independent oracle of what a
// PDF shows; none when the tool is missing or fails.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace zvk::test {

struct GrayImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // row by row from the top, 255 white

    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Whether pdftoppm can be started at all.
inline bool have_pdftoppm() { return std::system("command -v pdftoppm >/dev/null 2>&1") == 0; }

// A binary PGM (P5, 8 bits) read from its bytes; none for anything else.
inline std::optional<GrayImage> parse_pgm(const std::string& bytes) {
    std::istringstream in(bytes);
    std::string magic;
    int width = 0;
    int height = 0;
    int maximum = 0;
    in >> magic >> width >> height >> maximum;
    if (magic != "P5" || width <= 0 || height <= 0 || maximum != 255) return std::nullopt;
    in.get();  // the one white-space byte before the raster
    GrayImage image{width, height, {}};
    image.pixels.resize(static_cast<std::size_t>(width) * height);
    in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
    if (in.gcount() != static_cast<std::streamsize>(image.pixels.size())) return std::nullopt;
    return image;
}

// Page `page` (1-based) of `pdf` at `dpi`, anti-aliased as pdftoppm does by
// default.
inline std::optional<GrayImage> render_gray_page(const std::string& pdf, int page, int dpi) {
    char dir[] = "/tmp/zvk-pdftoppm-XXXXXX";
    if (::mkdtemp(dir) == nullptr) return std::nullopt;
    const std::string prefix = std::string(dir) + "/page";
    const std::string number = std::to_string(page);
    std::vector<std::string> args{"pdftoppm", "-q", "-gray", "-r", std::to_string(dpi), "-f", number, "-l", number,
                                  "-singlefile", pdf, prefix};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::optional<GrayImage> image;
    pid_t pid = 0;
    if (posix_spawnp(&pid, "pdftoppm", nullptr, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            std::ifstream in(prefix + ".pgm", std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            image = parse_pgm(bytes.str());
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return image;
}

}  // namespace zvk::test
