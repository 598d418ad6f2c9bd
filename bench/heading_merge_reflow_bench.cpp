// What the run-in heading merge and the bullet re-flow cost as a book grows.
// Each synthetic page has 40 lines: every fourth opens with a bold run-in
// heading whose paragraph runs on to the next line, the others are plain
// paragraph lines, each placed as runs of its own; and five lists of three
// items whose earlier runs the re-flow takes over, beside runs drawn without
// source glyphs. The merge looks for a heading's paragraph among its own
// page's groups and the re-flow finds the runs to remove through their
// glyph ids and page, so the time per page stays flat from 50 to 350 pages.
//
//     zvk_heading_merge_reflow_bench
#include <cstdio>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "bench_support.h"
#include "geometry/glyph_id_index.h"
#include "rewrite/placement/bullet_reflow.h"
#include "rewrite/placement/run_in_heading_merge.h"

namespace {

using namespace zvk;
using namespace zvk::rewrite;

font::SubsetFont bench_font() {
    font::SubsetFont f;
    f.units_per_em = 1000;
    std::uint16_t id = 1;
    for (std::uint32_t cp = 0x20; cp < 0x7F; ++cp) f.glyphs[cp] = {id++, 500};
    for (std::uint32_t cp = 0x3000; cp <= 0x30FF; ++cp) f.glyphs[cp] = {id++, 1000};
    for (std::uint32_t cp = 0x4E00; cp <= 0x4FFF; ++cp) f.glyphs[cp] = {id++, 1000};
    f.glyphs[0x25A0] = {id++, 1000};
    return f;
}

std::string ideographs(std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) append_utf8(out, 0x4E00 + static_cast<char32_t>(i));
    return out;
}

struct Book {
    std::vector<Glyph> glyphs;
    std::vector<TextRun> runs;
    std::vector<SegmentBlock> blocks;
};

std::vector<std::uint32_t> write(Book& book, std::string_view text, float x, float y, std::uint32_t page,
                                 const char* font) {
    std::vector<std::uint32_t> ids;
    for (const char c : text) {
        Glyph g = bench::synthetic_glyph(book.glyphs.size(), page, std::string(1, c), x, y, 5);
        g.font_name = font;
        ids.push_back(g.id);
        book.glyphs.push_back(std::move(g));
        x += 5;
    }
    return ids;
}

void place(Book& book, const font::SubsetFont& font, std::string text, std::vector<std::uint32_t> ids, float x,
           float y, std::uint32_t page) {
    book.runs.push_back(build_text_run(page, make_black_color(), text, font, x, y, 10, 0, "ZVK0", std::move(ids)));
}

Book make_book(std::uint32_t pages, const font::SubsetFont& font) {
    Book book;
    for (std::uint32_t p = 0; p < pages; ++p) {
        for (int line = 0; line < 40; ++line) {
            const float y = 740.0f - 16.0f * static_cast<float>(line);
            if (line % 4 == 0) {
                const auto heading = write(book, "Proof.", 72, y, p, "Times-Bold");
                auto body = write(book, "abcdefghijklmnopqrstuvwxyz", 110, y, p, "Times-Roman");
                const auto rest = write(book, "abcdefghijklmnopqrstuvwxyzabcdefghijkl", 72, y - 16, p, "Times-Roman");
                body.insert(body.end(), rest.begin(), rest.end());
                place(book, font, "\u8BC1\u660E", heading, 72, y, p);
                place(book, font, ideographs(12), body, 110, y, p);
                place(book, font, ideographs(20), body, 72, y - 16, p);
            } else if (line % 4 != 1) {
                place(book, font, ideographs(30), write(book, "plain paragraph text of a line", 72, y, p, "Times-Roman"),
                      72, y, p);
            }
        }
        for (int b = 0; b < 5; ++b) {
            const float y = 100.0f - 12.0f * static_cast<float>(b);
            SegmentBlock block;
            block.page_index = p;
            block.baselines = {y};
            block.x_min = 320;
            block.x_max = 560;
            block.font_size = 10;
            for (int i = 0; i < 3; ++i) {
                BlockItem item;
                item.text = ideographs(4);
                item.run_text = "12";
                item.glyph_ids = write(book, "item", 320 + 80.0f * static_cast<float>(i), y, p, "Times-Roman");
                item.run_glyph_ids = write(book, "12", 380 + 80.0f * static_cast<float>(i), y, p, "Times-Roman");
                place(book, font, item.text, item.glyph_ids, 320 + 80.0f * static_cast<float>(i), y, p);
                block.items.push_back(std::move(item));
            }
            book.blocks.push_back(std::move(block));
            book.runs.push_back(build_text_run(p, make_black_color(), "\u25A0", font, 310, y, 10, 0, "ZVK0", {}));
        }
    }
    return book;
}

}  // namespace

int main() {
    const font::SubsetFont font = bench_font();
    const std::vector<FontEntry> fonts = {{"ZVK0", font}};
    std::printf("%8s %8s %16s %16s\n", "pages", "runs", "merge us/page", "reflow us/page");
    for (const std::uint32_t pages : {50u, 100u, 200u, 350u}) {
        const Book book = make_book(pages, font);
        const geometry::GlyphIdIndex index(book.glyphs);
        std::size_t merged_runs = 0;
        const double merge = bench::best_seconds(3, [&] {
            std::vector<TextRun> runs = book.runs;
            std::vector<GlyphShift> shifts;
            merge_run_in_headings(runs, book.glyphs, index, fonts, shifts);
            merged_runs = runs.size();
        });
        const double reflow = bench::best_seconds(3, [&] {
            std::vector<TextRun> runs = book.runs;
            GlyphReasons keep;
            GlyphIdSet replaced;
            GlyphIdSet toc;
            BulletReflowState state{runs, keep, replaced, toc};
            reflow_bullet_blocks(book.blocks, fonts, {}, 0.9f, state);
        });
        std::printf("%8u %8zu %16.1f %16.1f\n", pages, merged_runs, 1e6 * merge / pages, 1e6 * reflow / pages);
    }
    return 0;
}
