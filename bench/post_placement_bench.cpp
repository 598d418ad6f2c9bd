// Times the passes after placement and the label and leader passes over
// synthetic books of two-column pages, each line placed as one Chinese run,
// with every kind of input those passes look for on every page: glyphs
// sharing an operation, "unchanged" lines, section-number pieces, math
// extension glyphs, carried glyphs, a moved block, large labels and a
// contents line. Prints the best of N runs for 35 and 350 pages: the passes
// work page by page, so ten times the pages should take about ten times the
// time.
//
//     zvk_post_placement_bench [--runs N]
//
// Run by hand; never a test.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "bench_support.h"
#include "rewrite/output/label_leader_redraw.h"
#include "rewrite/driver/post_placement.h"

namespace {

using namespace zvk;
using namespace zvk::rewrite;

font::SubsetFont bench_font() {
    font::SubsetFont font;
    font.units_per_em = 1000;
    std::uint16_t gid = 1;
    for (char32_t c = 0x20; c < 0x7F; ++c) font.glyphs[c] = {gid++, 500};
    for (const char32_t c : std::u32string(U"中文")) font.glyphs[c] = {gid++, 1000};
    return font;
}

struct Book {
    ExtractedDocument document;
    geometry::GlyphIdIndex index;
    std::vector<TextRun> runs;
    GlyphIdSet operator_redraw;
    GlyphReasons reasons;
    GlyphIdSet replaced;
    std::vector<BlockShift> blocks;
    std::vector<GlyphShift> shifts;
    std::vector<std::size_t> folio_runs;
};

Book make_book(std::uint32_t pages, const font::SubsetFont& font) {
    Book b;
    b.document = bench::two_column_pages(pages, false);
    std::vector<Glyph>& glyphs = b.document.glyphs;
    const std::size_t per_line = bench::kSyntheticLineGlyphs;
    const std::size_t lines = glyphs.size() / per_line;
    for (std::size_t l = 0; l < lines; ++l) {
        const Glyph& first = glyphs[l * per_line];
        std::vector<std::uint32_t> ids;
        for (std::size_t i = 0; i < per_line; ++i) ids.push_back(glyphs[l * per_line + i].id);
        const std::size_t on_page = l % (2 * bench::kSyntheticLines);
        if (on_page == 7) {
            // An "unchanged" line: kept, drawn by no run.
            for (const std::uint32_t id : ids) b.reasons[id] = "unchanged";
            continue;
        }
        b.runs.push_back(build_text_run(first.page_index, make_black_color(), "中文中文中文", font, first.matrix[4],
                                        first.matrix[5], 10.0f, 0.0f, "ZVK0", ids));
        if (on_page == 3) b.operator_redraw.insert(ids[0]);
        if (on_page == 5) b.shifts.push_back(GlyphShift{{ids[2]}, first.page_index, 0.0f, -2.0f, first.matrix[5]});
        for (const std::uint32_t id : ids) b.replaced.insert(id);
    }
    // Per page: a section number in pieces, an extension glyph, a large
    // label, a moved block and a contents line with its page number.
    for (std::uint32_t p = 0; p < pages; ++p) {
        const float y = 40.0f;
        for (const char* piece : {"1", ".", "2"}) {
            const float x = 72.0f + 6.0f * static_cast<float>(b.runs.size() % 3);
            b.runs.push_back(build_text_run(p, make_black_color(), piece, font, x, y, 10.0f, 0.0f, "ZVK0", {}));
        }
        Glyph ext = bench::synthetic_glyph(glyphs.size(), p, "", 100, 720, 5);
        ext.unmapped = true;
        ext.font_name = "CMEX10";
        glyphs.push_back(ext);
        Glyph label = bench::synthetic_glyph(glyphs.size(), p, "12", 300, 60, 10);
        label.font_size = 20;
        glyphs.push_back(label);
        b.blocks.push_back(BlockShift{{}, p, 400.0f, 6.0f});
        const std::uint32_t number = static_cast<std::uint32_t>(glyphs.size());
        glyphs.push_back(bench::synthetic_glyph(number, p, "7", 300, 720, 5));
        b.folio_runs.push_back(b.runs.size());
        b.runs.push_back(build_text_run(p, make_black_color(), "7", font, 300, 720, 10.0f, 0.0f, "ZVK0", {number}));
    }
    b.index = geometry::GlyphIdIndex(glyphs);
    return b;
}

constexpr const char* kPassNames[] = {"operator glyphs", "dotted numbers", "unchanged lines", "extension glyphs",
                                      "placement shifts", "runs below blocks", "large labels", "contents pages",
                                      "folio runs"};
constexpr std::size_t kPasses = std::size(kPassNames);

// The best time of each pass over `runs` runs, each on a fresh copy.
std::vector<double> time_passes(std::uint32_t pages, int runs, std::size_t& glyph_count) {
    const font::SubsetFont font = bench_font();
    const std::vector<FontEntry> entries = {FontEntry{"ZVK0", font}};
    const Book book = make_book(pages, font);
    glyph_count = book.document.glyphs.size();
    const geometry::OperatorGlyphs operators = build_operator_map(book.document.glyphs);
    std::vector<double> best(kPasses, 1e30);
    for (int r = 0; r < runs; ++r) {
        // The copy is made outside the timing: it is the bench's, not the passes' work.
        Book b = book;
        const std::span<const Glyph> glyphs = b.document.glyphs;
        std::size_t pass = 0;
        auto timed = [&](auto&& body) {
            const auto start = std::chrono::steady_clock::now();
            body();
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            best[pass] = std::min(best[pass], elapsed.count());
            ++pass;
        };
        timed([&] {
            redraw_operator_glyphs(b.runs, glyphs, b.index, b.operator_redraw, entries, b.replaced, b.reasons);
        });
        timed([&] { merge_dotted_number_runs(b.runs); });
        timed([&] {
            redraw_unchanged_lines(b.runs, glyphs, b.document.pages, b.index, operators, entries, OutputFontStyles{},
                                   b.replaced, b.reasons);
        });
        timed([&] { capture_extension_glyphs(glyphs, b.replaced); });
        timed([&] {
            std::vector<float> before;
            for (const TextRun& run : b.runs) before.push_back(run.baseline);
            update_placement_shifts(b.shifts, b.runs, before);
        });
        timed([&] { shift_runs_below_blocks(b.runs, b.blocks); });
        timed([&] { redraw_large_number_labels(b.runs, glyphs, b.blocks, entries, {}, b.replaced, b.reasons); });
        timed([&] { fit_toc_pages(b.runs, glyphs, b.document.pages); });
        timed([&] { align_folio_runs(b.runs, glyphs, b.index, b.folio_runs); });
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    }
    std::size_t small_glyphs = 0;
    std::size_t large_glyphs = 0;
    const std::vector<double> small = time_passes(35, runs, small_glyphs);
    const std::vector<double> large = time_passes(350, runs, large_glyphs);
    double small_total = 0;
    double large_total = 0;
    for (std::size_t i = 0; i < kPasses; ++i) {
        std::printf("%-18s 35 pages %.4f s, 350 pages %.4f s\n", kPassNames[i], small[i], large[i]);
        small_total += small[i];
        large_total += large[i];
    }
    std::printf("all: 35 pages (%zu glyphs) %.4f s; 350 pages (%zu glyphs) %.4f s; ratio %.1f\n", small_glyphs,
                small_total, large_glyphs, large_total, large_total / small_total);
    return 0;
}
