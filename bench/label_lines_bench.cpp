// What the contents-line and label-and-value layouts cost per page as a
// document grows: a synthetic document of 35 and of 350 pages, each page with
// 20 numbered contents lines (leader and kept page number), a column of 12
// "Label: Value" lines with an "and ..." continuation, and 20 body lines
// (about 2,000 glyphs a page). Every contents line goes through the contents
// layout, every other line through the label-and-value layout and the
// contents-marker test, as the fitting engine tries them. Both read the page
// through the page context, so the cost per page stays flat; for contrast,
// the marker test over the whole glyph list (timed on two pages only) grows
// with the document.
//
//     zvk_label_lines_bench
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "layout/size_ladder.h"
#include "geometry/glyph_classes.h"
#include "geometry/geometry_predicates.h"
#include "geometry/rewrite_lines.h"
#include "rewrite/placement/label_value_lines.h"
#include "rewrite/placement/page_context.h"
#include "rewrite/placement/toc_entry_line.h"
#include "segment/text_line.h"

namespace {

using namespace zvk;
using namespace zvk::rewrite;

enum class LineKind { Contents, Label, Continuation, Other };

struct SegmentLine {
    std::uint32_t page = 0;
    LineKind kind = LineKind::Other;
    std::size_t first = 0;  // glyph ids [first, end) of the segment
    std::size_t end = 0;
};

struct Synthetic {
    ExtractedDocument document;
    std::vector<SegmentLine> lines;
};

void add_glyph(ExtractedDocument& d, std::uint32_t page, std::string text, float x, float y, float width) {
    d.glyphs.push_back(zvk::bench::synthetic_glyph(d.glyphs.size(), page, std::move(text), x, y, width));
}

// One glyph a character, 5 wide and 5.5 apart; returns the x after the text.
float write(ExtractedDocument& d, std::uint32_t page, std::string_view text, float x, float y) {
    for (const char c : text) {
        add_glyph(d, page, std::string(1, c), x, y, 5);
        x += 5.5f;
    }
    return x;
}

Synthetic synthetic_document(std::uint32_t pages) {
    Synthetic s;
    ExtractedDocument& d = s.document;
    for (std::uint32_t p = 0; p < pages; ++p) {
        d.pages.push_back(PageInfo{.index = p, .object_id = {}, .media_box = {0, 0, 612, 792}, .rotate = 0});
        for (int i = 0; i < 20; ++i) {
            const float y = 740 - 13.0f * static_cast<float>(i);
            const std::size_t first = d.glyphs.size();
            float x = write(d, p, "2." + std::to_string(i + 1), 72, y);
            write(d, p, "Results of part " + std::to_string(i), x + 8, y);
            s.lines.push_back({p, LineKind::Contents, first, d.glyphs.size()});
            add_glyph(d, p, "........", 300, y, 200);
            add_glyph(d, p, std::to_string(i % 10), 520, y, 5);
            d.glyphs.back().disposition = GlyphDisposition::kept_original("toc");
        }
        for (int i = 0; i < 12; ++i) {
            const float y = 460 - 13.0f * static_cast<float>(i);
            const std::size_t first = d.glyphs.size();
            const std::string label = i % 2 == 0 ? "Name" : "Address";
            write(d, p, label, 150 - 5.5f * static_cast<float>(label.size()), y);
            add_glyph(d, p, ":", 150, y, 3);
            write(d, p, "Value " + std::to_string(i), 160, y);
            s.lines.push_back({p, LineKind::Label, first, d.glyphs.size()});
        }
        {
            const std::size_t first = d.glyphs.size();
            write(d, p, "and more", 160, 460 - 13.0f * 12);
            s.lines.push_back({p, LineKind::Continuation, first, d.glyphs.size()});
        }
        for (int i = 0; i < 20; ++i) {
            const float y = 280 - 13.0f * static_cast<float>(i);
            const std::size_t first = d.glyphs.size();
            std::string text;
            for (int k = 0; k < 60; ++k) text += k % 5 == 4 ? ' ' : static_cast<char>('a' + (k + i) % 26);
            write(d, p, text, 72, y);
            s.lines.push_back({p, LineKind::Other, first, d.glyphs.size()});
        }
    }
    return s;
}

font::SubsetFont synthetic_font() {
    font::SubsetFont font;
    font.units_per_em = 1000;
    std::uint16_t gid = 1;
    for (const char32_t c : std::u32string(U"0123456789.: 结果部分姓名地址值和更多\uFF1A")) {
        font.glyphs[static_cast<std::uint32_t>(c)] = {gid++, static_cast<std::uint16_t>(c < 0x80 ? 500 : 1000)};
    }
    return font;
}

// The marker test over the whole glyph list, as a document-wide search would
// run it.
bool marker_over_document(const ExtractedDocument& d, const geometry::RewriteLine& line) {
    const Glyph& first = *line.glyphs.front();
    const float tolerance = 0.55f * std::fmax(representative_font_size(line.glyphs), 1.0f);
    for (const Glyph& g : d.glyphs) {
        if (g.page_index != first.page_index || !(std::fabs(g.matrix[5] - line.baseline) <= tolerance)) continue;
        if (geometry::is_dot_leader_text(g.unicode) || geometry::is_toc_page_number_glyph(g)) return true;
    }
    return false;
}

void run(std::uint32_t pages) {
    const Synthetic s = synthetic_document(pages);
    const ExtractedDocument& d = s.document;
    std::vector<std::vector<const Glyph*>> segment_glyphs;
    std::vector<geometry::RewriteLine> lines;
    for (const SegmentLine& l : s.lines) {
        std::vector<const Glyph*> glyphs;
        for (std::size_t i = l.first; i < l.end; ++i) glyphs.push_back(&d.glyphs[i]);
        lines.push_back(geometry::summarize_rewrite_line(glyphs));
        segment_glyphs.push_back(std::move(glyphs));
    }
    const font::SubsetFont font = synthetic_font();
    const CjkSizeLadder ladder = make_cjk_size_ladder(0.9f, 1.5f);

    std::size_t contents_placed = 0, labels_placed = 0, markers = 0;
    const double seconds = bench::best_seconds(3, [&] {
        contents_placed = labels_placed = markers = 0;
        PageContext context(d);
        for (std::size_t i = 0; i < s.lines.size(); ++i) {
            const std::span<const geometry::RewriteLine> one(&lines[i], 1);
            if (s.lines[i].kind == LineKind::Contents) {
                if (layout_toc_entry_line(segment_glyphs[i], lines[i], "结果部分", 0, font, context, "ZVK1",
                                          ladder)) {
                    ++contents_placed;
                }
                continue;
            }
            if (line_has_toc_marker(context, lines[i])) ++markers;
            const std::string_view text = s.lines[i].kind == LineKind::Continuation ? "和更多" : "姓名：值";
            if (place_label_value_lines(segment_glyphs[i], one, text, 0, 10, 0.9f, 0, font, context, "ZVK1")) {
                ++labels_placed;
            }
        }
    });
    // The document-wide marker search on the lines of the first two pages.
    std::size_t sampled = 0, found = 0;
    const double direct = bench::best_seconds(1, [&] {
        sampled = found = 0;
        for (std::size_t i = 0; i < s.lines.size() && s.lines[i].page < 2; ++i) {
            found += marker_over_document(d, lines[i]) ? 1 : 0;
            ++sampled;
        }
    });
    std::printf(
        "%u pages, %zu glyphs, %zu lines: %.1f us/page (contents placed %zu, label lines placed %zu, markers %zu); "
        "marker search over the whole document %.2f us/line (%zu lines, %zu found)\n",
        pages, d.glyphs.size(), s.lines.size(), 1e6 * seconds / static_cast<double>(pages), contents_placed,
        labels_placed, markers, 1e6 * direct / static_cast<double>(sampled), sampled, found);
}

}  // namespace

int main() {
    run(35);
    run(350);
    return 0;
}
