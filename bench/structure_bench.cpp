// What the structure pass over placed runs costs as a book grows: the
// synthetic two-column pages (about 1,900 glyphs a page), each column cut
// into paragraphs of five lines placed as one run a line a little lower than
// their source, and on every page a Courier listing of six lines (code left
// in its source glyphs) with a short comment beside its first line. The
// glyphs, runs, contents, math and quote glyphs are bucketed by page once,
// ids resolve through the index, and code lines take their pull-in band by
// binary search, so the time per glyph stays flat from 35 to 350 pages
// (under 1 µs a glyph, 0.63 s for the 350 pages, on the build machine).
//
//     zvk_structure_bench
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "geometry/glyph_id_index.h"
#include "rewrite/placement/document_structure.h"

namespace {

using namespace zvk;
using namespace zvk::rewrite;

struct Book {
    ExtractedDocument document;
    std::vector<TextRun> runs;
};

Book make_book(std::uint32_t pages) {
    Book book;
    book.document = bench::two_column_pages(pages, false);
    std::vector<Glyph>& glyphs = book.document.glyphs;
    const std::size_t per_column = bench::kSyntheticLines * bench::kSyntheticLineGlyphs;
    for (std::uint32_t p = 0; p < pages; ++p) {
        for (std::size_t column = 0; column < 2; ++column) {
            const std::size_t base = (std::size_t{p} * 2 + column) * per_column;
            for (std::size_t first = 0; first < bench::kSyntheticLines; first += 5) {
                std::vector<std::uint32_t> ids;
                for (std::size_t line = first; line < first + 5; ++line) {
                    for (std::size_t i = 0; i < bench::kSyntheticLineGlyphs; ++i) {
                        ids.push_back(glyphs[base + line * bench::kSyntheticLineGlyphs + i].id);
                    }
                }
                for (std::size_t line = first; line < first + 4; ++line) {
                    const Glyph& g = glyphs[base + line * bench::kSyntheticLineGlyphs];
                    TextRun run;
                    run.text = "translated line";
                    run.source_glyph_ids = ids;
                    run.page_index = p;
                    run.x = g.matrix[4];
                    run.baseline = g.matrix[5] - 3;
                    run.font_size = 10;
                    run.advances = {200};
                    book.runs.push_back(std::move(run));
                }
            }
        }
        // The listing under the right column, and its comment.
        for (int line = 0; line < 6; ++line) {
            const float y = 60 - 9.0f * static_cast<float>(line);
            for (int i = 0; i < 30; ++i) {
                Glyph g = bench::synthetic_glyph(glyphs.size(), p, i % 4 == 3 ? " " : "x", 324 + 6.0f * i, y, 6);
                g.font_name = "Courier";
                glyphs.push_back(std::move(g));
            }
        }
        std::vector<std::uint32_t> comment;
        for (int i = 0; i < 6; ++i) {
            comment.push_back(static_cast<std::uint32_t>(glyphs.size()));
            glyphs.push_back(bench::synthetic_glyph(glyphs.size(), p, "c", 530 + 5.0f * i, 60, 5));
        }
        TextRun run;
        run.text = "comment";
        run.source_glyph_ids = comment;
        run.page_index = p;
        run.x = 400;
        run.baseline = 50;
        run.font_size = 10;
        run.advances = {30};
        book.runs.push_back(std::move(run));
    }
    return book;
}

}  // namespace

int main() {
    for (const std::uint32_t pages : {35u, 350u}) {
        const Book book = make_book(pages);
        const geometry::GlyphIdIndex index(book.document.glyphs);
        std::size_t shifts = 0;
        const double seconds = bench::best_seconds(3, [&] {
            std::vector<TextRun> runs = book.runs;
            shifts = analyse_document_structure(runs, book.document, index).size();
        });
        std::printf("%u pages, %zu glyphs, %zu runs: %.3f s, %.1f ns a glyph, %zu redraws\n", pages,
                    book.document.glyphs.size(), book.runs.size(), seconds,
                    1e9 * seconds / static_cast<double>(book.document.glyphs.size()), shifts);
    }
    return 0;
}
