#include "rewrite/placement/line_typesetting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "segment/glyph_fixture.h"

namespace zvk::rewrite {
namespace {

using test::kInf;
using test::kNaN;

const Color kRed = make_rgb_color(0.8f, 0.1f, 0.1f);
const Color kBlue = make_rgb_color(0.1f, 0.1f, 0.7f);

// n ideographs from U+4E00 on: text that breaks anywhere and is never taken
// for a heading, a caption or a list.
std::string ideographs(std::size_t n, char32_t first = 0x4E00) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) append_utf8(out, static_cast<char32_t>(first + i));
    return out;
}

// Every character of the texts one em wide (1000 units), glyph ids from 1.
font::SubsetFont font_of(std::initializer_list<std::string_view> texts) {
    font::SubsetFont font;
    font.units_per_em = 1000;
    std::uint16_t id = 1;
    for (const std::string_view text : texts) {
        for (const Utf8Step step : Utf8Range(text)) {
            if (!font.glyphs.contains(step.scalar)) font.glyphs[step.scalar] = {id++, 1000};
        }
    }
    return font;
}

// A source segment: its glyphs in segment order, dense ids.
struct Source {
    std::vector<Glyph> glyphs;
    std::string font_name = "Times-Roman";

    Glyph& add(std::string text, float x, float baseline, std::uint32_t page, float width, float size = 10,
               const Color& color = make_black_color()) {
        Glyph g = test::make_glyph({.text = std::move(text), .x0 = x, .x1 = x + width, .size = size,
                                    .baseline = baseline, .font = font_name},
                                   static_cast<std::uint32_t>(glyphs.size()), page);
        g.advance = {width, 0};
        g.fill_color = color;
        glyphs.push_back(std::move(g));
        return glyphs.back();
    }

    // A line of `count` letters spread evenly from x0 so that its right edge
    // is x0 + width (each glyph 0.9 of its step wide); the first glyph's text
    // may be given (a bullet).
    void line(float x0, float width, float baseline, std::uint32_t page, std::size_t count = 10,
              std::string first = "a", const Color& color = make_black_color()) {
        const float step = width / static_cast<float>(count);
        for (std::size_t i = 0; i < count; ++i) {
            const float x = x0 + step * static_cast<float>(i);
            const float w = i + 1 == count ? x0 + width - x : 0.9f * step;
            add(i == 0 ? first : std::string(1, static_cast<char>('a' + i % 26)), x, baseline, page, w, 10, color);
        }
    }

    std::vector<const Glyph*> refs() const { return test::refs(glyphs); }
};

// A page record whose media box starts at y0 (and ends at 792).
PageInfo page(std::uint32_t index, float y0 = 0) {
    PageInfo info;
    info.index = index;
    info.media_box = {0, y0, 612, 792};
    return info;
}

const std::vector<PageInfo> kPages = {page(0), page(1)};

CjkSizeLadder ladder(float k0) {
    CjkSizeLadder l;
    l.k0 = k0;
    l.leading = 1.5f;
    return l;
}

std::optional<std::vector<TextRun>> typeset(const Source& source, const std::string& text,
                                            const font::SubsetFont& font, float k0 = 0.9f,
                                            const std::vector<PageInfo>& pages = kPages) {
    const std::vector<const Glyph*> refs = source.refs();
    return typeset_segment_lines(refs, text, font, 0.25f, pages, "ZVK3", ladder(k0), {});
}

// One source line at the foot of page 0 and one at the head of page 1, both
// `width` wide from x 100: 18 ideographs fit exactly when ten of them do (the
// first line loses its indent of two ems). Body class, S = 10, s = 0.9: the
// start is 9 and the floor 7.02, so the sizes tried are 9, 8.46, 8 (0.8 of
// S, between two steps), 7.9524, 7.47526, 7.02674 and none after that.
TEST(TypesetSegmentLines, SearchesDownFromTheStartSizeToTheFloor) {
    struct Case {
        float width;
        std::optional<float> size;
    };
    const std::vector<Case> cases = {
        {90.5f, 9.0f}, {84.7f, 8.46f}, {80.1f, 8.0f}, {79.6f, 7.9524f}, {74.8f, 7.47526f}, {70.3f, 7.02674f}, {70.2f, std::nullopt},
    };
    const std::string text = ideographs(18);
    const font::SubsetFont font = font_of({text});
    for (const Case& c : cases) {
        Source source;
        source.line(100, c.width, 60, 0);
        source.line(100, c.width, 720, 1);
        const auto runs = typeset(source, text, font);
        ASSERT_EQ(runs.has_value(), c.size.has_value()) << c.width;
        if (!runs) continue;
        ASSERT_EQ(runs->size(), 2u) << c.width;
        const float f = (*runs)[0].font_size;
        EXPECT_NEAR(f, *c.size, 1e-4f) << c.width;
        EXPECT_EQ((*runs)[0].text, ideographs(8)) << c.width;
        EXPECT_EQ((*runs)[1].text, ideographs(10, 0x4E08)) << c.width;
        // The first line alone is indented by two ems of the found size.
        EXPECT_FLOAT_EQ((*runs)[0].x, 100 + 2 * f) << c.width;
        EXPECT_FLOAT_EQ((*runs)[1].x, 100) << c.width;
    }
}

TEST(TypesetSegmentLines, EveryLineRunCarriesTheSegmentsStyleAndIds) {
    const std::string text = ideographs(18);
    const font::SubsetFont font = font_of({text});
    Source source;
    source.line(100, 90.5f, 60, 0, 10, "a", kRed);
    source.line(100, 90.5f, 720, 1, 10, "a", kBlue);
    const auto runs = typeset(source, text, font);
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->size(), 2u);
    std::vector<std::uint32_t> all_ids;
    for (std::uint32_t i = 0; i < 20; ++i) all_ids.push_back(i);
    const std::vector<std::uint32_t> pages = {0, 1};
    const std::vector<float> baselines = {60, 720};
    for (std::size_t i = 0; i < 2; ++i) {
        const TextRun& run = (*runs)[i];
        const std::size_t n = i == 0 ? 8 : 10;
        EXPECT_EQ(run.page_index, pages[i]);
        EXPECT_EQ(run.baseline, baselines[i]);
        EXPECT_EQ(run.font_size, 9.0f);
        EXPECT_EQ(run.skew, 0.25f);
        EXPECT_EQ(run.font_resource, "ZVK3");
        EXPECT_EQ(run.fill_color, kRed) << "the first glyph's colour, on both pages";
        EXPECT_EQ(run.source_glyph_ids, all_ids);
        EXPECT_EQ(run.output_glyph_ids.size(), n);
        EXPECT_EQ(run.output_glyph_ids.front(), i == 0 ? 1 : 9);
        EXPECT_EQ(run.advances, std::vector<float>(n, 9.0f));
        EXPECT_EQ(run.gap_adjustments, std::vector<float>(n - 1, 0.0f));
        // No note markers: still one flag per character, all 0.
        EXPECT_EQ(run.marker_flags, std::vector<std::uint8_t>(n, 0));
        EXPECT_EQ(run.marker_size_factor, 1.0f);
        EXPECT_EQ(run.marker_rise_factor, 0.0f);
    }
}

// The head of page 1 holds a gap of 20 where a relation sign drawn without
// text stands (no glyph of the segment): with the sign given, the gap is the
// formula's and the paragraph is set; without it, the gap reads as a column
// gap and the paragraph keeps its source.
TEST(TypesetSegmentLines, ASignWithoutTextFillsTheGapItLeaves) {
    Source source;
    source.line(100, 90.5f, 60, 0);
    source.line(100, 40, 720, 1, 5);
    source.line(160, 30.5f, 720, 1, 5);
    Glyph sign = test::make_glyph({.text = "", .x0 = 144, .x1 = 152, .size = 10, .baseline = 720}, 99, 1);
    sign.unmapped = true;
    const std::vector<const Glyph*> symbols = {&sign};
    const std::string text = ideographs(18);
    const font::SubsetFont font = font_of({text});
    const std::vector<const Glyph*> refs = source.refs();
    EXPECT_TRUE(typeset_segment_lines(refs, text, font, 0, kPages, "ZVK3", ladder(0.9f), {}, false, symbols));
    EXPECT_FALSE(typeset_segment_lines(refs, text, font, 0, kPages, "ZVK3", ladder(0.9f), {}, false, {}));
}

// The cases that give nothing, each set against the same paragraph (which
// does give runs) changed in one place.
// Sets a glyph's origin at baseline y, its box moving with it (a box left
// lines below its origin reads as a sign hanging from it).
void lift(Glyph& g, float y) {
    const float dy = y - g.matrix[5];
    g.matrix[5] = y;
    g.bbox[1] += dy;
    g.bbox[3] += dy;
}

TEST(TypesetSegmentLines, GivesNothingWhenTheParagraphCannotBeSetInItsLines) {
    struct Case {
        const char* name;
        // Changes the source (foot of page 0 at baseline 60, head of page 1 at 720).
        void (*change)(Source&);
        std::vector<PageInfo> pages;
        bool placed;
    };
    const auto plain = [](Source&) {};
    const std::vector<Case> cases = {
        {"the paragraph as it is", plain, kPages, true},
        {"page 1 only a footnote marker: one slot",
         [](Source& s) {
             s.glyphs.resize(10);
             s.add("*", 100, 720, 1, 4, 6);
         },
         kPages, false},
        {"first baseline exactly at the media box top", [](Source& s) { lift(s.glyphs[10], 792); }, kPages,
         true},
        {"first baseline 0.01 above the top", [](Source& s) { lift(s.glyphs[10], 792.01f); }, kPages, false},
        {"below the bottom less 0.5 of a raised media box", plain,
         {page(0, 60.6f), page(1)}, false},
        {"at the bottom less 0.5 of a raised media box", plain,
         {page(0, 60.5f), page(1)}, true},
        {"no page records: a letter page", plain, {}, true},
        {"a column gap in a line",
         [](Source& s) {
             for (std::size_t i = 5; i < 10; ++i) {
                 s.glyphs[i].matrix[4] += 60;
                 s.glyphs[i].bbox[0] += 60;
                 s.glyphs[i].bbox[2] += 60;
             }
         },
         kPages, false},
        // A content stream cannot carry these: the segment keeps its source.
        {"a NaN origin y",
         [](Source& s) {
             for (std::size_t i = 0; i < 10; ++i) s.glyphs[i].matrix[5] = kNaN;
         },
         kPages, false},
        {"a NaN origin y on the lower page",
         [](Source& s) {
             for (std::size_t i = 10; i < 20; ++i) s.glyphs[i].matrix[5] = kNaN;
         },
         kPages, false},
        {"a +inf origin y",
         [](Source& s) {
             for (std::size_t i = 0; i < 10; ++i) s.glyphs[i].matrix[5] = kInf;
         },
         kPages, false},
        // Below a finite top line the page test cannot see it.
        {"a second line at -inf origin y", [](Source& s) { s.line(100, 90.5f, -kInf, 0); }, kPages, false},
        {"a -inf x",
         [](Source& s) {
             for (std::size_t i = 0; i < 10; ++i) s.glyphs[i].matrix[4] = -kInf, s.glyphs[i].bbox[0] = -kInf;
         },
         kPages, false},
    };
    const std::string text = ideographs(18);
    const font::SubsetFont font = font_of({text});
    for (const Case& c : cases) {
        Source source;
        source.line(100, 90.5f, 60, 0);
        source.line(100, 90.5f, 720, 1);
        c.change(source);
        const auto runs = typeset(source, text, font, 0.9f, c.pages);
        EXPECT_EQ(runs.has_value(), c.placed) << c.name;
        if (!runs) continue;
        for (const TextRun& run : *runs) {
            EXPECT_TRUE(std::isfinite(run.x) && std::isfinite(run.baseline)) << c.name;
        }
    }
}

// A bulleted paragraph whose second line starts 6 right of the bullet, at
// S = 10: placed at x0 + 6, its slot 6 narrower, and its first line hangs
// out by 0.6 of the found size, near the bullet's own x.
TEST(TypesetSegmentLines, HangingBulletBlockStartsRightOfTheBullet) {
    const std::string text = "\u2022" + ideographs(45);
    const font::SubsetFont font = font_of({text});
    Source source;
    source.line(100, 180, 300, 0, 18, "\u2022");
    source.line(106, 174, 286, 0, 17);
    source.line(100, 180, 720, 1, 18);
    const auto runs = typeset(source, text, font);
    ASSERT_TRUE(runs);
    ASSERT_GE(runs->size(), 3u);
    const float f = (*runs)[0].font_size;
    EXPECT_EQ(f, 9.0f);
    EXPECT_FLOAT_EQ((*runs)[0].x, 106 - 0.6f * f) << "5.4 left of the block";
    EXPECT_EQ((*runs)[0].baseline, 300);
    EXPECT_EQ((*runs)[1].x, 106);
    EXPECT_EQ((*runs)[1].baseline, 286);
    // The slot: 180 less 6. Its first line is 5.4 wider (19 characters at 9),
    // the second takes 19 too, the rest goes to page 1.
    ASSERT_EQ(runs->size(), 3u);
    EXPECT_EQ((*runs)[0].text, "\u2022" + ideographs(18));
    EXPECT_EQ((*runs)[1].text, ideographs(19, 0x4E12));
    EXPECT_EQ((*runs)[2].text, ideographs(8, 0x4E25));
    EXPECT_EQ((*runs)[2].page_index, 1u);
    EXPECT_EQ((*runs)[2].x, 100) << "the hang is the first page's alone";
}

// The same paragraph with a red bullet before blue text: the bullet becomes
// a piece of its own in red, and every other piece takes the body's blue,
// though the runs were set in the first glyph's red.
TEST(TypesetSegmentLines, BulletKeepsItsColourApartFromTheBody) {
    const std::string text = "\u2022" + ideographs(45);
    const font::SubsetFont font = font_of({text});
    Source source;
    source.add("\u2022", 100, 300, 0, 9, 10, kRed);
    source.line(110, 170, 300, 0, 17, "a", kBlue);
    source.line(106, 174, 286, 0, 17, "a", kBlue);
    source.line(100, 180, 720, 1, 18, "a", kBlue);
    const auto runs = typeset(source, text, font);
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->size(), 4u);
    EXPECT_EQ((*runs)[0].text, "\u2022");
    EXPECT_EQ((*runs)[0].fill_color, kRed);
    EXPECT_FLOAT_EQ((*runs)[0].x, 106 - 0.6f * 9);
    EXPECT_EQ((*runs)[1].text, ideographs(18));
    EXPECT_FLOAT_EQ((*runs)[1].x, (*runs)[0].x + 9) << "right after the bullet";
    EXPECT_EQ((*runs)[1].baseline, 300);
    std::string set;
    for (std::size_t i = 1; i < runs->size(); ++i) {
        EXPECT_EQ((*runs)[i].fill_color, kBlue) << i;
        set += (*runs)[i].text;
    }
    EXPECT_EQ(set, ideographs(45));
}

// "Note" in red before a blue body: the label run comes first, in the
// label's colour at its x, shrunk until it ends 1.5 before the body; the body
// starts at the body's x, in the body's colour.
TEST(TypesetSegmentLines, CalloutLabelRunComesFirst) {
    const std::string label = "\u6CE8\u610F\uFF1A";  // 注意：
    const std::string body = ideographs(20);
    const std::string text = label + body;
    const font::SubsetFont font = font_of({text});
    Source source;
    float x = 100;
    for (const char* c : {"N", "o", "t", "e"}) {
        source.add(c, x, 300, 0, 4.5f, 10, kRed);
        x += 5;
    }
    source.line(130, 100, 300, 0, 10, "a", kBlue);
    source.line(100, 130, 286, 0, 13, "a", kBlue);
    source.line(100, 130, 720, 1, 13, "a", kBlue);
    const auto runs = typeset(source, text, font, 1.0f);
    ASSERT_TRUE(runs);
    ASSERT_GE(runs->size(), 2u);
    const TextRun& label_run = (*runs)[0];
    const TextRun& first = (*runs)[1];
    EXPECT_EQ(label_run.text, label);
    EXPECT_EQ(label_run.fill_color, kRed);
    EXPECT_EQ(label_run.x, 100);
    EXPECT_EQ(label_run.baseline, first.baseline);
    EXPECT_EQ(label_run.page_index, first.page_index);
    EXPECT_TRUE(label_run.marker_flags.empty());
    // At 10 the label would end at 130; one step down (9.4) it ends at 128.2.
    EXPECT_EQ(first.font_size, 10.0f);
    EXPECT_FLOAT_EQ(label_run.font_size, 9.4f);
    EXPECT_EQ(label_run.advances, std::vector<float>(3, label_run.font_size));
    EXPECT_EQ(first.x, 130);
    EXPECT_EQ(first.fill_color, kBlue);
    EXPECT_EQ(first.text.substr(0, 3), body.substr(0, 3)) << "the label is cut off the body";
    // The body goes on to page 1's source line, its share of the text:
    // nothing of the source is left to draw again.
    std::string set;
    std::size_t redrawn = 0;
    bool on_page_1 = false;
    for (std::size_t i = 1; i < runs->size(); ++i) {
        const TextRun& run = (*runs)[i];
        EXPECT_EQ(run.fill_color, kBlue) << i;
        if (run.marker_flags.empty()) {
            ++redrawn;
            continue;
        }
        on_page_1 = on_page_1 || run.page_index == 1u;
        set += run.text;
    }
    EXPECT_EQ(set, body);
    EXPECT_TRUE(on_page_1);
    EXPECT_EQ(redrawn, 0u);
}

// A raised footnote marker in the source (size 6 against 10): the marker in
// the translation is flagged and narrowed to 0.6 of an em, and every run
// carries the source's marker factors: the marker rises 3 over its own line
// (0.3 of the body), whatever the baseline of the segment's line on the next
// page. The 3 after an ideograph reads like a marker too (a figure number:
// 图3), but the source raised only its note 1.
TEST(TypesetSegmentLines, NoteMarkersAreFlaggedAndNarrowed) {
    const std::string text = ideographs(6) + "3\uFF0C" + ideographs(2, 0x4E20) + "1\uFF0C" + ideographs(9, 0x4E10);
    const font::SubsetFont font = font_of({text});
    Source source;
    source.line(100, 100.5f, 60, 0);
    source.add("1", 201, 63, 0, 3, 6);
    source.line(100, 100.5f, 720, 1);
    const auto runs = typeset(source, text, font);
    ASSERT_TRUE(runs);
    std::size_t flagged = 0;
    for (const TextRun& run : *runs) {
        EXPECT_EQ(run.marker_size_factor, 0.6f);
        EXPECT_FLOAT_EQ(run.marker_rise_factor, 0.3f);
        const std::vector<char32_t> chars = [&] {
            std::vector<char32_t> out;
            for (const Utf8Step step : Utf8Range(run.text)) out.push_back(step.scalar);
            return out;
        }();
        ASSERT_EQ(run.marker_flags.size(), chars.size());
        ASSERT_EQ(run.advances.size(), chars.size());
        for (std::size_t k = 0; k < chars.size(); ++k) {
            const bool marker = chars[k] == U'1';
            EXPECT_EQ(run.marker_flags[k], marker ? 1 : 0) << k;
            EXPECT_FLOAT_EQ(run.advances[k], marker ? 0.6f * run.font_size : run.font_size) << k;
            flagged += marker;
        }
    }
    EXPECT_EQ(flagged, 1u);
}

// Keep or split: a body block of two source lines keeps its flowed line when
// its slot is at least 16 × S wide, and is split towards its source line
// count when it is narrower. The line on page 1, which the short text never
// reaches, is words the text carries: no run is drawn there, not even a copy
// of the last character set (the redraw runs would carry no marker flags).
TEST(TypesetSegmentLines, NarrowBodyBlockIsSplitTowardsItsSourceLines) {
    struct Case {
        float width;
        std::vector<float> page0_baselines;
        std::size_t redrawn;
    };
    const std::vector<Case> cases = {{170, {300}, 0}, {150, {300, 286}, 0}};
    const std::string text = ideographs(12);
    const font::SubsetFont font = font_of({text});
    for (const Case& c : cases) {
        Source source;
        source.line(100, c.width, 300, 0, 16, "a", kBlue);
        source.line(100, c.width, 286, 0, 16);
        source.line(100, c.width, 720, 1, 16);
        const auto runs = typeset(source, text, font);
        ASSERT_TRUE(runs) << c.width;
        std::vector<float> baselines;
        std::string set;
        std::vector<const TextRun*> redrawn;
        for (const TextRun& run : *runs) {
            if (run.marker_flags.empty()) {
                redrawn.push_back(&run);
                continue;
            }
            if (run.page_index == 0) baselines.push_back(run.baseline);
            set += run.text;
        }
        EXPECT_EQ(baselines, c.page0_baselines) << c.width;
        EXPECT_EQ(set, text) << c.width;
        EXPECT_EQ(redrawn.size(), c.redrawn) << c.width;
    }
}

// Plain Franklin text keeps 1.05 × F between baselines: source lines 9 apart
// at F = 10 are pushed to 10.5, and each later line moves down with them.
TEST(TypesetSegmentLines, FranklinLinesArePushedApart) {
    struct Case {
        const char* font;
        std::vector<float> page0_baselines;
    };
    const std::vector<Case> cases = {
        {"FranklinGothic-Book", {300, 289.5f, 279}},
        {"Times-Roman", {300, 291, 282}},
    };
    // 18 + 20 + 20 on page 0 (the first line indented by two ems), 5 on page 1.
    const std::string text = ideographs(63);
    const font::SubsetFont font = font_of({text});
    for (const Case& c : cases) {
        Source source;
        source.font_name = c.font;
        source.line(100, 200, 300, 0, 20);
        source.line(100, 200, 291, 0, 20);
        source.line(100, 200, 282, 0, 20);
        source.line(100, 200, 720, 1, 20);
        const auto runs = typeset(source, text, font, 1.0f);
        ASSERT_TRUE(runs) << c.font;
        std::vector<float> baselines;
        for (const TextRun& run : *runs) {
            EXPECT_EQ(run.font_size, 10.0f) << c.font;
            if (run.page_index == 0) baselines.push_back(run.baseline);
        }
        EXPECT_EQ(baselines, c.page0_baselines) << c.font;
    }
}

}  // namespace
}  // namespace zvk::rewrite

namespace zvk::rewrite {
namespace {

geometry::RewriteLine line_from(float x0, float x1, float baseline) {
    return geometry::RewriteLine{.glyphs = {}, .baseline = baseline, .x0 = x0, .x1 = x1};
}

// Lines cut into columns where every line so far ends left of the next one's
// start; each column keeps its lines in their order.
TEST(SplitLinesIntoColumns, ColumnsLeftToRightEachInItsOrder) {
    struct Case {
        const char* name;
        std::vector<geometry::RewriteLine> lines;
        std::vector<std::vector<float>> baselines;  // per column
    };
    const std::vector<Case> cases = {
        {"one column, indented first line, short last line",
         {line_from(86, 290, 700), line_from(72, 290, 688), line_from(72, 150, 676)},
         {{700, 688, 676}}},
        {"foot of the left column, head of the right",
         {line_from(72, 290, 100), line_from(72, 290, 88), line_from(310, 530, 720), line_from(310, 530, 708)},
         {{100, 88}, {720, 708}}},
        {"three columns in any order",
         {line_from(420, 540, 700), line_from(72, 190, 90), line_from(250, 370, 400), line_from(72, 190, 78)},
         {{90, 78}, {400}, {700}}},
        {"touching edges are no gutter", {line_from(72, 200, 700), line_from(200, 300, 688)}, {{700, 688}}},
        {"a NaN edge separates nothing", {line_from(72, 200, 700), line_from(kNaN, kNaN, 688), line_from(150, 300, 676)},
         {{700, 688, 676}}},
        // An item's first line set after its label ("Reorderings: margin of
        // error") ends right of where its short later lines start and end
        // ("-> error margin"): they read on under it, no column before it.
        {"first line after a label over a short last line",
         {line_from(462, 536, 690.7f), line_from(337, 407, 678.8f)},
         {{690.7f, 678.8f}}},
        {"first line after a label over two short lines",
         {line_from(462, 536, 690.7f), line_from(337, 407, 678.8f), line_from(337, 380, 666.9f)},
         {{690.7f, 678.8f, 666.9f}}},
        {"a one-line head of the next column stands high above",
         {line_from(72, 290, 100), line_from(72, 290, 88), line_from(310, 530, 720)},
         {{100, 88}, {720}}},
        {"side by side on one baseline", {line_from(72, 200, 700), line_from(310, 400, 700)}, {{700}, {700}}},
    };
    for (const Case& c : cases) {
        const auto columns = split_lines_into_columns(c.lines, 10);
        ASSERT_EQ(columns.size(), c.baselines.size()) << c.name;
        for (std::size_t k = 0; k < columns.size(); ++k) {
            std::vector<float> got;
            for (const geometry::RewriteLine& l : columns[k]) got.push_back(l.baseline);
            EXPECT_EQ(got, c.baselines[k]) << c.name << " column " << k;
        }
    }
    EXPECT_TRUE(split_lines_into_columns({}, 10).empty());
}

// A paragraph that ends the left column and goes on at the head of the
// right one, on one page, is set in both columns' lines: left first.
TEST(TypesetSegmentLines, ParagraphContinuedInTheNextColumn) {
    Source source;
    source.line(72, 90.5f, 100, 0);
    source.line(72, 90.5f, 88, 0);
    source.line(320, 90.5f, 720, 0);
    source.line(320, 90.5f, 708, 0);
    const std::string text = ideographs(34);
    const font::SubsetFont font = font_of({text});
    const auto runs = typeset(source, text, font);
    ASSERT_TRUE(runs.has_value());
    std::string set;
    std::vector<std::pair<float, float>> places;
    for (const TextRun& run : *runs) {
        EXPECT_EQ(run.page_index, 0u);
        set += run.text;
        places.emplace_back(run.x, run.baseline);
    }
    EXPECT_EQ(set, text);
    ASSERT_EQ(places.size(), 4u);
    EXPECT_EQ(places[0].second, 100.0f);
    EXPECT_EQ(places[1], (std::pair<float, float>{72.0f, 88.0f}));
    EXPECT_EQ(places[2], (std::pair<float, float>{320.0f, 720.0f}));
    EXPECT_EQ(places[3], (std::pair<float, float>{320.0f, 708.0f}));
}

// The same paragraph whose left part ends in blanks, the last of them set at
// the right column's left edge (a layout program's space between the
// columns' text on the left column's last line), or a blank at the column's
// own edge only: blanks draw nothing, the paragraph still goes on in the
// right column and is set in both columns' lines.
TEST(TypesetSegmentLines, ABlankAtTheNextColumnsEdgeKeepsTheColumnBreak) {
    const struct {
        const char* name;
        float blank_x;
    } cases[] = {
        {"a blank at the next column's left edge", 320},
        {"a blank at the column's own edge", 162.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Source source;
        source.line(72, 90.5f, 100, 0);
        source.line(72, 90.5f, 88, 0);
        source.add(" ", c.blank_x, 88.1f, 0, 2.5f);
        source.line(320, 90.5f, 720, 0);
        source.line(320, 90.5f, 708, 0);
        EXPECT_EQ(split_segment_into_column_runs(source.refs()).size(), 2u);
        const std::string text = ideographs(34);
        const font::SubsetFont font = font_of({text});
        const auto runs = typeset(source, text, font);
        ASSERT_TRUE(runs.has_value());
        std::string set;
        std::vector<std::pair<float, float>> places;
        for (const TextRun& run : *runs) {
            set += run.text;
            places.emplace_back(run.x, run.baseline);
        }
        EXPECT_EQ(set, text);
        ASSERT_EQ(places.size(), 4u);
        EXPECT_EQ(places[1], (std::pair<float, float>{72.0f, 88.0f}));
        EXPECT_EQ(places[2], (std::pair<float, float>{320.0f, 720.0f}));
        EXPECT_EQ(places[3], (std::pair<float, float>{320.0f, 708.0f}));
    }
}

// The same paragraph with 44 ideographs: its four source lines take them
// only at 7.47526 (0.75 of the source's 10; at 9, the start, they take 38).
// Where the right column has room under its last line, its part runs on
// there at the source's pitch (12) and the paragraph keeps the start size;
// what stands under that part (text of size 10 at x 320, or a rule) bounds
// the lines it may add; without room it shrinks as before.
TEST(TypesetSegmentLines, AContinuedParagraphRunsOnUnderItsLastPartRatherThanShrink) {
    struct Case {
        const char* name;
        const char* under;  // "text" or "rule" at x 320 to 410, or nothing
        float y;
        float size;
        std::vector<float> right_baselines;
    };
    const std::vector<Case> cases = {
        {"nothing under", "", 0, 9.0f, {720, 708, 696}},
        {"text two lines under", "text", 672, 9.0f, {720, 708, 696}},
        {"text right under", "text", 690, 7.47526f, {720, 708}},
        {"a rule right under", "rule", 700, 7.47526f, {720, 708}},
    };
    const std::string text = ideographs(44);
    const font::SubsetFont font = font_of({text});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Source source;
        // It opens a sentence (a capital) on an indented line, so it takes
        // the first-line indent.
        source.line(87, 75.5f, 100, 0, 10, "A");
        source.line(72, 90.5f, 88, 0);
        source.line(320, 90.5f, 720, 0);
        source.line(320, 90.5f, 708, 0);
        const std::size_t segment_size = source.glyphs.size();
        if (std::string_view(c.under) == "text") source.line(320, 90.5f, c.y, 0);
        ExtractedDocument document;
        document.glyphs = source.glyphs;
        document.pages = kPages;
        if (std::string_view(c.under) == "rule") document.regions.push_back({0, {320, c.y, 410, c.y + 0.5f}, "path"});
        std::vector<const Glyph*> segment;
        for (std::size_t i = 0; i < segment_size; ++i) segment.push_back(&document.glyphs[i]);
        PageContext context(document);
        const auto runs = typeset_segment_lines(segment, text, font, 0.25f, kPages, "ZVK3", ladder(0.9f), {}, false,
                                                {}, &context);
        ASSERT_TRUE(runs.has_value());
        std::string set;
        std::vector<float> right;
        for (const TextRun& run : *runs) {
            set += run.text;
            EXPECT_NEAR(run.font_size, c.size, 1e-4f);
            if (run.x >= 320) right.push_back(run.baseline);
        }
        EXPECT_EQ(set, text);
        EXPECT_EQ(right, c.right_baselines);
    }
}

// The same paragraph with the right column's part closed by text right under
// it (x 320, y 690) and a running foot at y 30 under the left column, the
// page's lowest line. Where a note (text of size 10 at y 64) or a rule (y 70)
// closes the left column over that foot, the left part runs on under its
// last line into the room over it, at its pitch (12), and the paragraph keeps
// the start size; with the foot alone under it, or a second line of the foot
// (y 45) that runs on under the right column, or a rule across both columns,
// the left part ended where its column was full and the room under it is the
// page's margin: it shrinks.
TEST(TypesetSegmentLines, AContinuedParagraphRunsOnUnderAnEarlierPartOverWhatClosesItsColumn) {
    struct Case {
        const char* name;
        const char* under;  // under the left part over the foot: "note", "rule", "wide foot", "wide rule"
        float size;
        std::vector<float> left_baselines;
        std::vector<float> right_baselines;
    };
    const std::vector<Case> cases = {
        {"a note closes the left column", "note", 9.0f, {100, 88, 76}, {720, 708}},
        {"a rule closes the left column", "rule", 9.0f, {100, 88, 76}, {720, 708}},
        {"only the running foot under it", "", 7.47526f, {100, 88}, {720, 708}},
        {"a line of the foot across both columns", "wide foot", 7.47526f, {100, 88}, {720, 708}},
        {"a rule across both columns", "wide rule", 7.47526f, {100, 88}, {720, 708}},
    };
    const std::string text = ideographs(44);
    const font::SubsetFont font = font_of({text});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Source source;
        source.line(87, 75.5f, 100, 0, 10, "A");
        source.line(72, 90.5f, 88, 0);
        source.line(320, 90.5f, 720, 0);
        source.line(320, 90.5f, 708, 0);
        const std::size_t segment_size = source.glyphs.size();
        source.line(320, 90.5f, 690, 0);
        source.line(72, 90.5f, 30, 0);
        const std::string_view under = c.under;
        if (under == "note") source.line(72, 90.5f, 64, 0);
        if (under == "wide foot") source.line(72, 338.5f, 45, 0, 30);
        ExtractedDocument document;
        document.glyphs = source.glyphs;
        document.pages = kPages;
        if (under == "rule") document.regions.push_back({0, {72, 70, 162, 70.5f}, "path"});
        if (under == "wide rule") document.regions.push_back({0, {72, 70, 410, 70.5f}, "path"});
        std::vector<const Glyph*> segment;
        for (std::size_t i = 0; i < segment_size; ++i) segment.push_back(&document.glyphs[i]);
        PageContext context(document);
        const auto runs = typeset_segment_lines(segment, text, font, 0.25f, kPages, "ZVK3", ladder(0.9f), {}, false,
                                                {}, &context);
        ASSERT_TRUE(runs.has_value());
        std::string set;
        std::vector<float> left;
        std::vector<float> right;
        for (const TextRun& run : *runs) {
            set += run.text;
            EXPECT_NEAR(run.font_size, c.size, 1e-4f);
            (run.x >= 320 ? right : left).push_back(run.baseline);
        }
        EXPECT_EQ(set, text);
        EXPECT_EQ(left, c.left_baselines);
        EXPECT_EQ(right, c.right_baselines);
    }
}

// The same paragraph whose first line starts at 120, after the end of the
// block before it (in the case that says so: 72 to 110 on that line, outside
// the segment). Given the page's text, the first line starts where the
// source's did and leaves that text alone; without such text it takes the
// first-line indent from the block's left edge.
TEST(TypesetSegmentLines, AFirstLineAfterOtherTextOnItsLineStartsWhereTheSourceDid) {
    for (const bool text_before : {false, true}) {
        SCOPED_TRACE(text_before);
        Source source;
        source.line(120, 42.5f, 100, 0, 5);
        source.line(72, 90.5f, 88, 0);
        source.line(320, 90.5f, 720, 0);
        source.line(320, 90.5f, 708, 0);
        const std::size_t segment_size = source.glyphs.size();
        if (text_before) source.line(72, 38, 100, 0, 4);
        ExtractedDocument document;
        document.glyphs = source.glyphs;
        document.pages = kPages;
        std::vector<const Glyph*> segment;
        for (std::size_t i = 0; i < segment_size; ++i) segment.push_back(&document.glyphs[i]);
        PageContext context(document);
        const std::string text = ideographs(30);
        const font::SubsetFont font = font_of({text});
        const auto runs = typeset_segment_lines(segment, text, font, 0.25f, kPages, "ZVK3", ladder(0.9f), {}, false,
                                                {}, &context);
        ASSERT_TRUE(runs.has_value());
        std::string set;
        for (const TextRun& run : *runs) set += run.text;
        EXPECT_EQ(set, text);
        const TextRun& first = runs->front();
        EXPECT_EQ(first.baseline, 100.0f);
        if (text_before) {
            EXPECT_GE(first.x, 119.5f);
        } else {
            EXPECT_LT(first.x, 110.0f);
        }
    }
}

// A paragraph over a page break in lines 200 wide (a block set as wrapped,
// 22 ems at size 9) whose part on page 1 holds a formula slot (two ems
// wide) reaching 6 below the baseline in its first line: the line under
// the slot stands 6 + 0.88 × 9 + 0.9 below it instead of on the next source
// baseline, 12 lower, while the block's source lines leave room for that;
// where they do not (the part fills them all), its lines stay on them.
TEST(TypesetSegmentLines, TheLineUnderATallSlotMovesDownWithinItsBlock) {
    struct Case {
        const char* name;
        std::size_t page_lines;  // source lines on page 1 from 720 down, 12 apart
        std::vector<float> expected;
    };
    const float opened = 720 - (6 + 0.88f * 9 + 0.9f);
    const std::vector<Case> cases = {
        {"a spare source line under the part", 3, {720, opened}},
        {"no source line to spare", 2, {720, 708}},
    };
    const std::string text = ideographs(26) + "00\u3000" + ideographs(20, 0x4E20);
    const font::SubsetFont font = font_of({text});
    const DigitPairWidthMap widths = {{0, 18.0f}};
    const SlotExtents extents = {{0, {9.5f, 6.0f}}};
    for (const Case& c : cases) {
        Source source;
        source.line(100, 200, 60, 0, 30);
        for (std::size_t k = 0; k < c.page_lines; ++k) {
            source.line(100, 200, 720 - 12 * static_cast<float>(k), 1, 30);
        }
        const std::vector<const Glyph*> refs = source.refs();
        const auto runs = typeset_segment_lines(refs, text, font, 0, kPages, "ZVK3", ladder(0.9f), widths, false, {},
                                                nullptr, {}, nullptr, extents);
        ASSERT_TRUE(runs) << c.name;
        std::vector<float> on_page_1;
        for (const TextRun& run : *runs) {
            if (run.page_index == 1) on_page_1.push_back(run.baseline);
        }
        ASSERT_EQ(on_page_1.size(), c.expected.size()) << c.name;
        for (std::size_t k = 0; k < on_page_1.size(); ++k) EXPECT_NEAR(on_page_1[k], c.expected[k], 1e-3f) << c.name;
    }
}

// The same paragraph's part on page 1 is one line, 720, whose slot reaches
// 6 under it, over a display line that stays (not the segment's) whose
// radical stands up to `under_top`: the line rises until the slot stands
// 0.1 × 9 over that, unless that is more than half a size or something over
// the block (its foot at `over_foot`) leaves no room for the line's top
// reach (the slot's 9.5, and 0.9 more) there.
TEST(TypesetSegmentLines, ALastLineRisesForItsTallSlotOverTextThatStays) {
    struct Case {
        const char* name;
        float under_top;  // NaN: nothing under the line
        float over_foot;  // NaN: nothing over it
        float expected;
    };
    const std::vector<Case> cases = {
        {"a radical under the slot, room over the line", 716, kNaN, 716 + 0.9f + 6},
        {"nothing under the line", kNaN, kNaN, 720},
        {"text under the line clear of the slot", 712, kNaN, 720},
        {"rising more than half a size", 719, kNaN, 720},
        {"a line over the block in the way", 716, 731, 720},
        {"a line over the block leaving room", 716, 734, 716 + 0.9f + 6},
    };
    const std::string text = ideographs(26) + "00\u3000" + ideographs(4, 0x4E20);
    const font::SubsetFont font = font_of({text});
    const DigitPairWidthMap widths = {{0, 18.0f}};
    const SlotExtents extents = {{0, {9.5f, 6.0f}}};
    for (const Case& c : cases) {
        Source source;
        source.line(100, 200, 60, 0, 30);
        source.line(100, 200, 720, 1, 30);
        const std::size_t segment_size = source.glyphs.size();
        if (!std::isnan(c.under_top)) source.add("", 250, 708, 1, 10).bbox = {250, 700, 260, c.under_top};
        if (!std::isnan(c.over_foot)) {
            source.add("x", 150, c.over_foot + 2, 1, 5).bbox = {150, c.over_foot, 155, c.over_foot + 8};
        }
        ExtractedDocument document;
        document.glyphs = source.glyphs;
        document.pages = kPages;
        std::vector<const Glyph*> segment;
        for (std::size_t i = 0; i < segment_size; ++i) segment.push_back(&document.glyphs[i]);
        PageContext context(document);
        const auto runs = typeset_segment_lines(segment, text, font, 0, kPages, "ZVK3", ladder(0.9f), widths, false,
                                                {}, &context, {}, nullptr, extents);
        ASSERT_TRUE(runs) << c.name;
        std::vector<float> on_page_1;
        std::string set;
        for (const TextRun& run : *runs) {
            set += run.text;
            if (run.page_index == 1) on_page_1.push_back(run.baseline);
        }
        EXPECT_EQ(set, text) << c.name;
        ASSERT_EQ(on_page_1.size(), 1u) << c.name;
        EXPECT_NEAR(on_page_1[0], c.expected, 1e-3f) << c.name;
    }
}

}  // namespace
}  // namespace zvk::rewrite
