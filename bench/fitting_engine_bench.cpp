// What fitting every paragraph of a document costs per page as the document
// grows: a synthetic two-column document (20 five-line paragraphs a page) of
// 35 and of 350 pages, each paragraph fitted with a Chinese text of about its
// length. The engine reads only the segment's page through the page context,
// so the time per page stays flat.
//
//     zvk_fitting_engine_bench
#include <cstdio>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "bench_support.h"
#include "rewrite/placement/fitting_engine.h"
#include "rewrite/placement/page_context.h"

namespace {

using namespace zvk;
using namespace zvk::rewrite;

struct Document {
    ExtractedDocument extracted;
    std::vector<std::vector<std::size_t>> segments;  // glyph positions of each paragraph
};

// Two columns of 50 lines, 19 glyphs a line; every five lines a paragraph.
Document synthetic_document(std::uint32_t pages) {
    Document out;
    ExtractedDocument& document = out.extracted;
    for (std::uint32_t p = 0; p < pages; ++p) {
        document.pages.push_back(PageInfo{.index = p, .object_id = {}, .media_box = {0, 0, 612, 792}, .rotate = 0});
        for (int column = 0; column < 2; ++column) {
            for (int line = 0; line < 50; ++line) {
                if (line % 5 == 0) out.segments.emplace_back();
                const float y = 720 - 13.0f * static_cast<float>(line);
                float x = 72 + 252.0f * static_cast<float>(column);
                for (int i = 0; i < 19; ++i) {
                    Glyph g;
                    g.id = static_cast<std::uint32_t>(document.glyphs.size());
                    g.page_index = p;
                    g.unicode = i % 5 == 4 ? " " : std::string(1, static_cast<char>('a' + (i + line) % 26));
                    g.font_name = "Times-Roman";
                    g.font_size = 10;
                    g.matrix = {10, 0, 0, 10, x, y};
                    g.bbox = {x, y - 2, x + 5, y + 7};
                    g.advance = {5, 0};
                    out.segments.back().push_back(document.glyphs.size());
                    document.glyphs.push_back(std::move(g));
                    x += 5.5f;
                }
            }
        }
    }
    return out;
}

font::SubsetFont filler_font(const std::u32string& characters) {
    font::SubsetFont font;
    font.units_per_em = 1000;
    std::uint16_t id = 1;
    for (const char32_t c : characters) font.glyphs[c] = {id++, 1000};
    font.glyphs[U' '] = {id++, 250};
    return font;
}

}  // namespace

int main() {
    const std::u32string filler = U"\u8FD9\u662F\u4E00\u6BB5\u7528\u4E8E\u6D4B\u8BD5\u7684\u4E2D\u6587\u6587\u672C";
    const font::SubsetFont font = filler_font(filler);
    // About 45 characters for a paragraph of 95 glyphs: Chinese runs shorter.
    std::string text;
    for (int i = 0; i < 45; ++i) append_utf8(text, filler[static_cast<std::size_t>(i) % filler.size()]);
    const CjkSizeLadder ladder = make_cjk_size_ladder(1.0f, 1.5f);

    for (const std::uint32_t pages : {35u, 350u}) {
        const Document document = synthetic_document(pages);
        std::size_t placed = 0;
        const double seconds = bench::best_seconds(3, [&] {
            PageContext context(document.extracted);
            placed = 0;
            for (const std::vector<std::size_t>& segment : document.segments) {
                std::vector<const Glyph*> glyphs;
                glyphs.reserve(segment.size());
                for (const std::size_t i : segment) glyphs.push_back(&document.extracted.glyphs[i]);
                if (fit_translated_segment(glyphs, text, font, 0, context, false, "ZVK0", ladder)) ++placed;
            }
        });
        std::printf("%4u pages, %zu segments (%zu placed): %.3f s, %.3f ms a page\n", pages,
                    document.segments.size(), placed, seconds, 1000.0 * seconds / pages);
    }
    return 0;
}
