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

// The synthetic pages, every five lines of a column a paragraph.
Document synthetic_document(std::uint32_t pages) {
    Document out{zvk::bench::two_column_pages(pages, false), {}};
    constexpr std::size_t kParagraph = 5 * zvk::bench::kSyntheticLineGlyphs;
    for (std::size_t start = 0; start < out.extracted.glyphs.size(); start += kParagraph) {
        out.segments.emplace_back();
        for (std::size_t k = start; k < start + kParagraph; ++k) out.segments.back().push_back(k);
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
                if (fit_translated_segment(glyphs, text, font, 0, context, false, "ZVK0", ladder).runs) ++placed;
            }
        });
        std::printf("%4u pages, %zu segments (%zu placed): %.3f s, %.3f ms a page\n", pages,
                    document.segments.size(), placed, seconds, 1000.0 * seconds / pages);
    }
    return 0;
}
