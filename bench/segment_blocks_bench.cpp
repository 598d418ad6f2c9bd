// What the list analysis costs as a document of contents pages grows: pages
// of 40 lines, each line three bulleted entries side by side with their kept
// page numbers (half the pages) or one italic entry with a numeral segment
// after it (the other half), and about 1,500 glyphs a page, analysed the way
// the driver does it the first time (no excluded segments). The groups are
// formed page by page and the numeral, bullet and leader lookups read the
// page's own lists, so the time per glyph stays flat from 25 to 400 pages.
//
//     zvk_segment_blocks_bench
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "geometry/glyph_id_index.h"
#include "rewrite/structure/segment_blocks.h"
#include "translate/outcome.h"

namespace {

using namespace zvk;
using namespace zvk::rewrite;

struct Document {
    std::vector<Glyph> glyphs;
    std::vector<TranslationRecord> records;
};

std::uint32_t add_glyph(Document& doc, std::string text, float x, float y, std::uint32_t page, const char* font,
                        bool toc = false) {
    Glyph g;
    g.id = static_cast<std::uint32_t>(doc.glyphs.size());
    g.page_index = page;
    g.unicode = std::move(text);
    g.font_name = font;
    g.font_size = 10;
    g.matrix = {10, 0, 0, 10, x, y};
    g.bbox = {x, y, x + 4.5f, y + 10};
    g.advance = {4.5f, 0};
    if (toc) g.disposition = GlyphDisposition::kept_original("toc");
    doc.glyphs.push_back(std::move(g));
    return doc.glyphs.back().id;
}

// A segment of `words` words of five letters (one glyph per letter, a space
// glyph between words) from x; returns the x after it.
float add_segment(Document& doc, std::uint32_t page, float x, float y, int words, const char* font,
                  std::string translated) {
    TranslationRecord record;
    record.page_index = page;
    for (int w = 0; w < words; ++w) {
        if (w > 0) {
            record.glyph_ids.push_back(add_glyph(doc, " ", x, y, page, font));
            record.source += ' ';
            x += 2.5f;
        }
        for (const char c : std::string("entry")) {
            record.glyph_ids.push_back(add_glyph(doc, std::string(1, c), x, y, page, font));
            record.source += c;
            x += 5;
        }
    }
    record.translated = std::move(translated);
    doc.records.push_back(std::move(record));
    return x;
}

Document contents_pages(std::uint32_t pages) {
    Document doc;
    for (std::uint32_t page = 0; page < pages; ++page) {
        for (int line = 0; line < 40; ++line) {
            const float y = 740.0f - 16.0f * static_cast<float>(line);
            if (page % 2 == 0) {
                float x = 60;
                for (int item = 0; item < 3; ++item) {
                    add_glyph(doc, "\u2022", x, y, page, "Times-Roman");
                    x = add_segment(doc, page, x + 10, y, 3, "Times-Roman", "\u6761\u76EE");
                    add_glyph(doc, "1", x + 4, y, page, "Times-Roman", true);
                    add_glyph(doc, "7", x + 9, y, page, "Times-Roman", true);
                    x += 40;
                }
            } else {
                const float x = add_segment(doc, page, 72, y, 8, "Times-Italic", "\u659C\u4F53\u6761\u76EE");
                TranslationRecord numeral;
                numeral.page_index = page;
                numeral.source = "12";
                numeral.translated = "12";
                numeral.glyph_ids = {add_glyph(doc, "1", x + 6, y, page, "Times-Roman"),
                                     add_glyph(doc, "2", x + 11, y, page, "Times-Roman")};
                doc.records.push_back(std::move(numeral));
                for (int dot = 0; dot < 60; ++dot) add_glyph(doc, ".", 400 + 3.0f * static_cast<float>(dot), y - 30, page, "Times-Roman");
            }
        }
    }
    return doc;
}

}  // namespace

int main() {
    std::printf("%8s %10s %9s %8s %10s %12s\n", "pages", "glyphs", "records", "blocks", "ms", "ns/glyph");
    for (const std::uint32_t pages : {25u, 50u, 100u, 200u, 400u}) {
        const Document doc = contents_pages(pages);
        const geometry::GlyphIdIndex index(doc.glyphs);
        std::size_t blocks = 0;
        const double seconds = bench::best_seconds(3, [&] {
            blocks = analyse_segment_blocks(doc.records, doc.glyphs, index, {}).size();
        });
        std::printf("%8u %10zu %9zu %8zu %10.1f %12.1f\n", pages, doc.glyphs.size(), doc.records.size(), blocks,
                    seconds * 1e3, seconds * 1e9 / static_cast<double>(doc.glyphs.size()));
    }
    return 0;
}
