// What the contents pass costs: a synthetic book of body pages (about 1,900
// glyphs a page) and contents pages (40 lines a page, one operation a line
// showing a translated title, its leader dots and page number). The pass
// buckets glyphs and runs by page and line once per call and reaches an
// operation's glyphs through the operation map, so twenty contents pages
// should cost about one pass over the book's glyphs (the operation map
// build is shown for scale), and doubling the contents pages about doubles
// the contents share.
//
//     zvk_toc_rewrite_bench
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "geometry/glyph_id_index.h"
#include "rewrite/placement/operator_map.h"
#include "rewrite/placement/toc_rewrite.h"

namespace {

using namespace zvk;
using namespace zvk::rewrite;

struct Book {
    std::vector<Glyph> glyphs;
    GlyphIdSet co_drawn, erased;
    GlyphReasons keep_reasons;
    std::vector<TextRun> runs;
};

Glyph& add(Book& book, std::uint32_t page, std::string text, float x, float y, float width, std::uint32_t object,
           std::uint64_t op) {
    Glyph g = zvk::bench::synthetic_glyph(book.glyphs.size(), page, std::move(text), x, y, width);
    g.source.object_id = ObjectId{object, 0};
    g.source.byte_start = op * 100;
    g.source.byte_end = op * 100 + 90;
    book.glyphs.push_back(std::move(g));
    return book.glyphs.back();
}

Book make_book(std::uint32_t contents_pages, std::uint32_t body_pages) {
    Book book;
    std::uint32_t page = 0;
    for (; page < contents_pages; ++page) {
        for (int line = 0; line < 40; ++line) {
            const float y = 720 - 16.0f * static_cast<float>(line);
            const auto op = static_cast<std::uint64_t>(line);
            TextRun run;
            run.text = "译文";
            run.advances = {40, 40};
            run.gap_adjustments = {0};
            run.page_index = page;
            run.x = 72;
            run.baseline = y;
            run.font_size = 10;
            for (int i = 0; i < 30; ++i) {
                const Glyph& g = add(book, page, std::string(1, static_cast<char>('a' + i % 26)),
                                     72 + 6.0f * static_cast<float>(i), y, 6, 1000 + page, op);
                book.erased.insert(g.id);
                run.source_glyph_ids.push_back(g.id);
            }
            book.runs.push_back(std::move(run));
            const auto kept = [&](Glyph& g) {
                g.disposition = GlyphDisposition::kept_original("toc");
                book.keep_reasons[g.id] = "toc";
                book.co_drawn.insert(g.id);
            };
            for (int i = 0; i < 96; ++i) kept(add(book, page, ".", 260 + 2.5f * static_cast<float>(i), y, 2.5f, 1000 + page, op));
            kept(add(book, page, std::to_string(line % 10), 505, y, 5, 1000 + page, op));
            kept(add(book, page, std::to_string((line + 3) % 10), 510, y, 5, 1000 + page, op));
        }
    }
    for (; page < contents_pages + body_pages; ++page) {
        for (int line = 0; line < 100; ++line) {
            const float y = 720 - 7.0f * static_cast<float>(line);
            for (int i = 0; i < 19; ++i) {
                add(book, page, i % 5 == 4 ? " " : "e", 72 + 5.5f * static_cast<float>(i), y, 5, 2000 + page,
                    static_cast<std::uint64_t>(line));
            }
        }
    }
    return book;
}

void measure(std::uint32_t contents_pages, std::uint32_t body_pages) {
    const Book book = make_book(contents_pages, body_pages);
    const geometry::OperatorGlyphs ops = build_operator_map(book.glyphs);
    const geometry::GlyphIdIndex index(book.glyphs);
    std::vector<FontEntry> fonts(1);
    fonts[0].resource_name = "ZVKF";
    fonts[0].font.units_per_em = 1000;
    for (const char c : std::string(".0123456789")) fonts[0].font.glyphs[static_cast<unsigned char>(c)] = {1, 250};
    const OutputFontStyles styles;
    std::size_t runs_after = 0;
    double best = 1e9;
    for (int r = 0; r < 3; ++r) {
        GlyphIdSet erased = book.erased;
        GlyphReasons reasons = book.keep_reasons;
        std::vector<TextRun> runs = book.runs;
        const auto start = std::chrono::steady_clock::now();
        rewrite_table_of_contents(ops, book.co_drawn, {}, {}, erased, reasons, runs, book.glyphs, index, fonts, styles);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
        runs_after = runs.size();
    }
    const double map_seconds = bench::best_seconds(3, [&] { (void)build_operator_map(book.glyphs); });
    std::printf("%3u contents + %3u body pages, %7zu glyphs: pass %7.1f ms (%5.1f ns a glyph), %zu runs after; "
                "operation map %6.1f ms\n",
                contents_pages, body_pages, book.glyphs.size(), best * 1e3,
                best * 1e9 / static_cast<double>(book.glyphs.size()), runs_after, map_seconds * 1e3);
}

}  // namespace

int main() {
    measure(20, 0);
    measure(40, 0);
    measure(20, 330);
    measure(40, 330);
    return 0;
}
