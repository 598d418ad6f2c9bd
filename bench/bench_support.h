// What the benchmarks share: the best time of several runs, and the 350-page
// book that `python3 bench/extract.py --book` writes, extracted.
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <string>

#include "api/pdf_files.h"

namespace zvk::bench {

// The shortest wall-clock time of `runs` calls of `body`, in seconds.
template <typename Body>
double best_seconds(int runs, Body&& body) {
    double best = std::numeric_limits<double>::infinity();
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        body();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

// Where bench/extract.py --book leaves the book.
inline std::string default_book_path() {
    return (std::filesystem::temp_directory_path() / "zvk-bench-book.pdf").string();
}

// The file loaded and extracted with the default limits.
inline Result<ExtractedDocument> extract_file(const std::string& path) {
    auto document = load_pdf_document(path, LoadOptions{});
    if (!document) return std::unexpected(document.error());
    return extract_document_default_limits(*document);
}

// A 10-point Times glyph of `width` at (x, y) with the next id of `glyphs`.
inline Glyph synthetic_glyph(std::size_t id, std::uint32_t page, std::string text, float x, float y, float width) {
    Glyph g;
    g.id = static_cast<std::uint32_t>(id);
    g.page_index = page;
    g.unicode = std::move(text);
    g.font_name = "Times-Roman";
    g.font_size = 10;
    g.matrix = {10, 0, 0, 10, x, y};
    g.bbox = {x, y - 2, x + width, y + 7};
    g.advance = {width, 0};
    return g;
}

// Synthetic pages of two columns of 50 lines, 19 glyphs a line (words of
// four letters and a space, size 10), glyphs in page, column, line order; with
// `figure`, one path region beside the right column of every page.
inline constexpr std::size_t kSyntheticLines = 50;
inline constexpr std::size_t kSyntheticLineGlyphs = 19;

inline ExtractedDocument two_column_pages(std::uint32_t pages, bool figure) {
    ExtractedDocument document;
    for (std::uint32_t p = 0; p < pages; ++p) {
        document.pages.push_back(PageInfo{.index = p, .object_id = {}, .media_box = {0, 0, 612, 792}, .rotate = 0});
        if (figure) document.regions.push_back(Region{p, {420, 300, 500, 420}, "path"});
        for (int column = 0; column < 2; ++column) {
            for (std::size_t line = 0; line < kSyntheticLines; ++line) {
                const float y = 720 - 13.0f * static_cast<float>(line);
                float x = 72 + 252.0f * static_cast<float>(column);
                for (std::size_t i = 0; i < kSyntheticLineGlyphs; ++i) {
                    document.glyphs.push_back(synthetic_glyph(
                        document.glyphs.size(), p,
                        i % 5 == 4 ? " " : std::string(1, static_cast<char>('a' + (i + line) % 26)), x, y, 5));
                    x += 5.5f;
                }
            }
        }
    }
    return document;
}

}  // namespace zvk::bench
