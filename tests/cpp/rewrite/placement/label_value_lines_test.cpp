/*
 * These tests set up a one-page document of "label: value" lines and place one line's translation
 * with place_label_value_lines, checking the label and value runs it returns or that it refuses.
 * LabelPage turns LabelLineSpec rows, plus an optional continuation line, into glyphs and
 * remembers each line's glyph range. place() then hands that line's glyphs and its single
 * RewriteLine to the placer, together with a fresh PageContext over the same document. Further
 * tests check the helpers directly: splitting a line box at its label colon, the two sort orders
 * of LabelColonLine, and joining glyph texts with spaces where the gaps are wide.
 */
#include "rewrite/placement/label_value_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "formula_fixture.h"
#include "placement_fixture.h"

namespace zvk::rewrite {
namespace {

// NaN and infinity are put into glyph origins and sizes to check that no run carries a non-finite
// number, and are used as sort keys in LabelLineOrders.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// ASCII 500 units, everything else 1000 (one em).
const font::SubsetFont& full_font() {
    // Built once and returned by reference; tests copy it and erase entries to get fonts without
    // the fullwidth colon or the space. "定" is not in the set, which is how the "a character the
    // font lacks" cases fail.
    static const font::SubsetFont font =
        test::make_font(U"姓名地址约翰街道和简甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳午未申酉戌亥金木水火土日月星云风雨雪\uFF1A: ");
    return font;
}

// A line "label: value": the label one glyph ending 1 before the colon, the
// colon 3 wide (its right edge colon_x + 3), the value one glyph.
struct LabelLineSpec {
    std::string label;
    // The colon glyph's left edge; with its width of 3 the colon's right edge is colon_x + 3.
    float colon_x = 0;
    std::string value;
    // The left edge of the value glyph, which is what the value column is taken from.
    float value_x = 0;
    float baseline = 0;
    float size = 10;
};

// The column of the tests: colons ending at 113 and 114 (colon column 114),
// values at 120 and 122 (value column 122), 14 apart.
std::vector<LabelLineSpec> two_line_column() {
    // Colons at 110 and 111 end at 113 and 114. The two baselines, 700 and 686, are 14 apart at
    // size 10, which is inside the 3.4 × size limit that ColumnTests probes.
    return {{"Name", 110, "John Smith", 120, 700}, {"Address", 111, "Main Street", 122, 686}};
}

// The spec lines come first, then the optional continuation line, so with two_line_column the
// continuation is line index 2.
struct LabelPage {
    ExtractedDocument doc;
    // The indices point into doc.glyphs. Each add call yields one glyph, so a spec line takes
    // three (label, colon, value), and the continuation starts at glyph 6.
    std::vector<std::pair<std::size_t, std::size_t>> ranges;  // glyphs [first, last] of each line

    // The continuation line defaults to the value column at 122 and to 672, which is 14 below the
    // second line.
    explicit LabelPage(const std::vector<LabelLineSpec>& specs, std::string continuation = {},
                       float continuation_x = 122, float continuation_baseline = 672) {
        doc.pages.push_back(PageInfo{});
        zvk::test::PageGlyphs page;
        for (const LabelLineSpec& s : specs) {
            const std::size_t first = page.glyphs.size();
            // Half the size per byte, matching the font's 500-unit ASCII advance: "Name" at size
            // 10 is 20 wide and so spans 89 to 109, ending 1 before the colon at 110.
            const float label_width = 0.5f * s.size * static_cast<float>(s.label.size());
            page.add(s.label, s.colon_x - 1 - label_width, s.baseline, s.size, label_width);
            page.add(":", s.colon_x, s.baseline, s.size, 3);
            page.add(s.value, s.value_x, s.baseline, s.size, 0.5f * s.size * static_cast<float>(s.value.size()));
            ranges.emplace_back(first, page.glyphs.size() - 1);
        }
        if (!continuation.empty()) {
            const std::size_t first = page.glyphs.size();
            page.write(continuation, continuation_x, continuation_baseline);
            ranges.emplace_back(first, page.glyphs.size() - 1);
        }
        // Glyphs are moved in only once every line has been added, and place() takes pointers into
        // doc.glyphs afterwards, so those pointers stay valid while the runs are built.
        doc.glyphs = std::move(page.glyphs);
    }

    // The size, the scale and page_left go straight to the placer. A fresh PageContext is built on
    // every call, so calls don't share state, and the skew is fixed at 0.25.
    std::optional<std::vector<TextRun>> place(std::size_t line_index, std::string_view translation,
                                              float size = 10, float scale = 1, float page_left = 0,
                                              const font::SubsetFont& font = full_font()) {
        PageContext context(doc);
        const auto [first, last] = ranges.at(line_index);
        std::vector<const Glyph*> glyphs;
        for (std::size_t i = first; i <= last; ++i) glyphs.push_back(&doc.glyphs[i]);
        // Exactly one line is passed. SegmentLineTests shows that zero lines or two lines are
        // refused.
        const std::vector<geometry::RewriteLine> lines = {zvk::test::line_of(doc.glyphs, first, last)};
        return place_label_value_lines(glyphs, lines, translation, 0.25f, size, scale, page_left, font, context,
                                       "ZVK2");
    }
};

TEST(LabelValueLines, LabelEndsAtTheColonColumnAndTheValueStartsAtTheValueColumn) {
    LabelPage page(two_line_column());
    page.doc.glyphs[0].fill_color = Color{ColorSpace::DeviceRGB, {1, 0, 0}};
    const auto runs = page.place(0, "姓名：约翰");
    ASSERT_TRUE(runs.has_value());
    ASSERT_EQ(runs->size(), 2u);
    const TextRun& label = (*runs)[0];
    const TextRun& value = (*runs)[1];
    EXPECT_EQ(label.text, "姓名：");
    EXPECT_EQ(value.text, "约翰");
    // Colon column: the upper median of 113 and 114; value column of 120 and 122.
    EXPECT_EQ(label.x, 114.0f - 30.0f);
    EXPECT_EQ(value.x, 122.0f);
    for (const TextRun* run : {&label, &value}) {
        EXPECT_EQ(run->baseline, 700.0f);
        EXPECT_EQ(run->font_size, 10.0f);
        EXPECT_EQ(run->skew, 0.25f);
        EXPECT_EQ(run->font_resource, "ZVK2");
        EXPECT_EQ(run->fill_color, (Color{ColorSpace::DeviceRGB, {1, 0, 0}}));
        EXPECT_EQ(run->source_glyph_ids, (std::vector<std::uint32_t>{0, 1, 2}));
    }
    // The second line of the column is a label line too.
    const auto second = page.place(1, "地址：街道");
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ((*second)[0].baseline, 686.0f);
    EXPECT_EQ((*second)[0].x, 114.0f - 30.0f);
}

TEST(LabelValueLines, TranslationTests) {
    // Each variant font lacks one glyph the translation needs: the fullwidth colon, the space, or
    // every glyph.
    font::SubsetFont no_fullwidth_colon = full_font();
    no_fullwidth_colon.glyphs.erase(0xFF1A);
    font::SubsetFont no_space = full_font();
    no_space.glyphs.erase(U' ');
    const font::SubsetFont empty;
    struct Case {
        const char* name;
        std::string translation;
        const font::SubsetFont* font;
        std::optional<std::pair<std::string, std::string>> texts;  // label run, value run
    };
    // Exactly 24 ideographs, the longest label accepted. One more character is refused.
    const std::string label24 = "甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳午未申酉戌亥金木";
    const std::vector<Case> cases = {
        {"fullwidth colon", "姓名：约翰", &full_font(), std::pair{"姓名：", "约翰"}},
        {"ASCII colon, drawn fullwidth", " 姓名 : 约翰 ", &full_font(), std::pair{"姓名：", "约翰"}},
        {"the first colon cuts", "姓名：约翰：简", &full_font(), std::pair{"姓名：", "约翰：简"}},
        {"font without U+FF1A", "姓名：约翰", &no_fullwidth_colon, std::pair{"姓名:", "约翰"}},
        {"no colon", "姓名约翰", &full_font(), std::nullopt},
        {"only white space before the colon", " \u3000：约翰", &full_font(), std::nullopt},
        {"a label of 24 characters", label24 + "：约翰", &full_font(), std::pair{label24 + "：", "约翰"}},
        {"a label of 25 characters", label24 + "水：约翰", &full_font(), std::nullopt},
        {"a label without ideographs", "Name：约翰", &full_font(), std::nullopt},
        {"nothing after the colon", "姓名： ", &full_font(), std::nullopt},
        {"a value character the font lacks", "姓名：约定", &full_font(), std::nullopt},
        {"a space the font lacks", "姓名：约 翰", &no_space, std::nullopt},
        {"an empty map draws nothing", "姓名：约翰", &empty, std::nullopt},
    };
    for (const Case& c : cases) {
        LabelPage page(two_line_column());
        // A page_left of -1000 keeps the label from ever reaching the page edge, so no shrinking
        // interferes with the text checks.
        const auto runs = page.place(0, c.translation, 10, 1, -1000, *c.font);
        ASSERT_EQ(runs.has_value(), c.texts.has_value()) << c.name;
        if (!runs) continue;
        ASSERT_EQ(runs->size(), 2u) << c.name;
        EXPECT_EQ((*runs)[0].text, c.texts->first) << c.name;
        EXPECT_EQ((*runs)[1].text, c.texts->second) << c.name;
    }
}

TEST(LabelValueLines, ColumnTests) {
    struct Case {
        const char* name;
        std::function<void(std::vector<LabelLineSpec>&)> change;
        bool placed;
    };
    // Each case changes the second line of the column. The colon edges compared are the right
    // edges: 115 + 3 = 118 against 113 gives 5 apart. A baseline of 666 is 700 − 34, which is 3.4
    // × 10. A size of 7.5 is exactly a quarter below 10.
    const std::vector<Case> cases = {
        {"the column as it is", [](auto&) {}, true},
        {"a single label line", [](auto& s) { s.pop_back(); }, false},
        {"values 3 apart", [](auto& s) { s[1].value_x = 123; }, true},
        {"values 3.5 apart", [](auto& s) { s[1].value_x = 123.5f; }, false},
        {"colons 5 apart", [](auto& s) { s[1].colon_x = 115; }, true},
        {"colons 5.5 apart", [](auto& s) { s[1].colon_x = 115.5f; }, false},
        {"sizes within a quarter of the larger", [](auto& s) { s[1].size = 7.5f; }, true},
        {"sizes further apart", [](auto& s) { s[1].size = 7.4f; }, false},
        {"baselines 3.4 × size apart", [](auto& s) { s[1].baseline = 666; }, true},
        {"baselines further apart", [](auto& s) { s[1].baseline = 665.5f; }, false},
        {"a value starting with a digit is no label line", [](auto& s) { s[1].value = "12 Main Street"; }, false},
        {"nor one starting in lower case", [](auto& s) { s[1].value = "main street"; }, false},
        {"a colon before a slash is an address", [](auto& s) { s[1].value = "//Main"; }, false},
        {"a label of 40 characters", [](auto& s) { s[1].label = std::string(40, 'A'); }, true},
        {"a label of 41 characters", [](auto& s) { s[1].label = std::string(41, 'A'); }, false},
        {"a value of 48 characters", [](auto& s) { s[1].value = std::string(48, 'M'); }, true},
        {"a value of 49 characters", [](auto& s) { s[1].value = std::string(49, 'M'); }, false},
    };
    for (const Case& c : cases) {
        std::vector<LabelLineSpec> specs = two_line_column();
        c.change(specs);
        LabelPage page(specs);
        EXPECT_EQ(page.place(0, "姓名：约翰", 10, 1, -1000).has_value(), c.placed) << c.name;
    }
}

TEST(LabelValueLines, ContinuationAtTheValueColumn) {
    struct Case {
        const char* name;
        std::string source;
        float x;
        float baseline;
        std::string translation;
        bool placed;
    };
    // The value column is 122; the column's top line is 10 pt, so a line
    // within 18 of one of its lines is close enough.
    std::string ideographs48;
    // 48 copies of an ideograph the font has, the longest continuation accepted.
    for (int i = 0; i < 48; ++i) ideographs48 += "和";
    const std::vector<Case> cases = {
        {"and under the value", "and Jane", 122, 672, "和简", true},
        {"4 right of the value column", "and Jane", 126, 672, "和简", true},
        {"4.5 right", "and Jane", 126.5f, 672, "和简", false},
        {"18 below the last line", "and Jane", 122, 668, "和简", true},
        {"18.5 below", "and Jane", 122, 667.5f, "和简", false},
        {"And in capitals", "And Jane", 122, 672, "和简", false},
        {"andrew", "andrew", 122, 672, "和简", false},
        {"48 characters", "and Jane", 122, 672, ideographs48, true},
        {"49 characters", "and Jane", 122, 672, ideographs48 + "和", false},
        {"a character the font lacks", "and Jane", 122, 672, "和定", false},
        {"only white space", "and Jane", 122, 672, " \u3000 ", false},
    };
    for (const Case& c : cases) {
        LabelPage page(two_line_column(), c.source, c.x, c.baseline);
        // Index 2 is the continuation line's glyph range, appended after the two spec lines.
        const auto runs = page.place(2, c.translation);
        ASSERT_EQ(runs.has_value(), c.placed) << c.name;
        if (!runs) continue;
        ASSERT_EQ(runs->size(), 1u) << c.name;
        EXPECT_EQ((*runs)[0].x, 122.0f) << c.name;
        EXPECT_EQ((*runs)[0].baseline, c.baseline) << c.name;
        EXPECT_EQ((*runs)[0].font_size, 10.0f) << c.name;
        // The run text is the translation trimmed of white space, so a translation of only white
        // space leaves nothing and is refused.
        EXPECT_EQ((*runs)[0].text, trim_white_space(c.translation)) << c.name;
    }
}

TEST(LabelValueLines, LabelShrinksInStepsToTheFloor) {
    // Size 8.775 with the scale 9 / 8.775: the label starts at 9 and may
    // shrink to 0.8 × 8.775 = 7.02. "甲乙丙丁：" is 5 ems wide and ends at the
    // colon column 114, so it starts at 114 - 5 × size.
    const float size = 8.775f;
    const float scale = 9.0f / 8.775f;
    struct Case {
        float page_left;
        float expected;
    };
    // Each size is 0.94 of the one before, for example 9 × 0.94 = 8.46. The first that lets the
    // label start at or right of page_left is kept: for page_left 70, 114 − 5 × 8.46 = 71.7.
    const std::vector<Case> cases = {
        {60, 9},              // starts at 69: fits at once
        {70, 8.46f},          // 71.7
        {73, 7.9524f},        // 74.238
        {75, 7.47526f},       // 76.6237
        {77, 7.02674f},       // 78.8663
        // Never fits: the next step would reach the floor 7.02 by less than
        // 0.01, so the search ends at 7.02674 with the label left of the page edge.
        {90, 7.02674f},
    };
    for (const Case& c : cases) {
        LabelPage page(two_line_column());
        const auto runs = page.place(0, "甲乙丙丁：约翰", size, scale, c.page_left);
        ASSERT_TRUE(runs.has_value()) << c.page_left;
        EXPECT_NEAR((*runs)[0].font_size, c.expected, 1e-4f) << c.page_left;
        EXPECT_EQ((*runs)[1].font_size, (*runs)[0].font_size) << c.page_left;
        EXPECT_FLOAT_EQ((*runs)[0].x, 114.0f - 5.0f * (*runs)[0].font_size) << c.page_left;
        EXPECT_EQ((*runs)[1].x, 122.0f) << c.page_left;
    }
    // At 10 pt with the scale 1 the floor 8 is reached and taken.
    LabelPage page(two_line_column());
    // A page_left of 1000 never fits. Ten shrinks by 0.94 through 9.4, 8.836 and 8.306, and the
    // next step would fall below the floor 0.8 × 10 = 8, so 8 is used.
    const auto floor = page.place(0, "甲乙丙丁：约翰", 10, 1, 1000);
    ASSERT_TRUE(floor.has_value());
    EXPECT_EQ((*floor)[0].font_size, 8.0f);
    // A scale above 1.35 counts as 1.35.
    const auto large = page.place(0, "甲乙：约翰", 10, 2, -1000);
    ASSERT_TRUE(large.has_value());
    EXPECT_EQ((*large)[0].font_size, 13.5f);
}

TEST(LabelValueLines, SegmentLineTests) {
    LabelPage page(two_line_column());
    PageContext context(page.doc);
    // The three glyphs of the first label line, used with different line spans to test which spans
    // are accepted.
    std::vector<const Glyph*> glyphs = {&page.doc.glyphs[0], &page.doc.glyphs[1], &page.doc.glyphs[2]};
    const geometry::RewriteLine line = zvk::test::line_of(page.doc.glyphs, 0, 2);
    const auto place = [&](std::span<const geometry::RewriteLine> lines) {
        return place_label_value_lines(glyphs, lines, "姓名：约翰", 0, 10, 1, 0, full_font(), context, "ZVK2");
    };
    EXPECT_TRUE(place(std::vector<geometry::RewriteLine>{line}).has_value());
    EXPECT_FALSE(place(std::vector<geometry::RewriteLine>{line, line}).has_value());
    EXPECT_FALSE(place(std::vector<geometry::RewriteLine>{}).has_value());
    // A default-constructed RewriteLine is refused.
    EXPECT_FALSE(place(std::vector<geometry::RewriteLine>{geometry::RewriteLine{}}).has_value());
    // A line 8.5 left of the column's line, or 1 below it, is not one of its lines.
    geometry::RewriteLine shifted = line;
    shifted.x0 -= 8.5f;
    EXPECT_FALSE(place(std::vector<geometry::RewriteLine>{shifted}).has_value());
    shifted = line;
    shifted.baseline -= 1;
    EXPECT_FALSE(place(std::vector<geometry::RewriteLine>{shifted}).has_value());
}

TEST(LabelValueLines, NoRunCarriesANonFiniteNumber) {
    // Glyph 0 starts the first label line, glyph 6 the continuation line.
    struct Case {
        const char* name;
        std::size_t glyph;
        float origin_y;
        std::size_t line;
        float size;
    };
    const std::vector<Case> cases = {
        {"label line, a glyph at a NaN origin y", 0, kNaN, 0, 10},
        {"label line, a glyph at +inf", 0, kInf, 0, 10},
        {"continuation, a glyph at a NaN origin y", 6, kNaN, 2, 10},
        {"continuation, a glyph at +inf", 6, kInf, 2, 10},
        {"label line, an infinite size", 0, 700, 0, kInf},
        {"continuation, an infinite size", 6, 672, 2, kInf},
    };
    for (const Case& c : cases) {
        LabelPage page(two_line_column(), "and Jane");
        // matrix[5] is the glyph's origin y. One non-finite value on the line is enough for place
        // to return nothing.
        page.doc.glyphs[c.glyph].matrix[5] = c.origin_y;
        EXPECT_FALSE(page.place(c.line, c.line == 0 ? "姓名：约翰" : "和简", c.size).has_value()) << c.name;
    }
    // The same page with finite numbers places both lines.
    LabelPage page(two_line_column(), "and Jane");
    EXPECT_TRUE(page.place(0, "姓名：约翰").has_value());
    EXPECT_TRUE(page.place(2, "和简").has_value());
}

TEST(LabelValueLines, LabelLineOrders) {
    // The size field tags each line so the order can be read back.
    const auto tags = [](const std::vector<LabelColonLine>& lines) {
        std::vector<float> out;
        for (const LabelColonLine& l : lines) out.push_back(l.size);
        return out;
    };
    std::vector<LabelColonLine> by_x = {
        {.size = 1, .value_x = 2},    {.size = 2, .value_x = kNaN}, {.size = 3, .value_x = 0.0f},
        {.size = 4, .value_x = -0.0f}, {.size = 5, .value_x = 2},    {.size = 6, .value_x = -kInf},
    };
    // Ascending by value_x, stable for the equal keys 1 and 5.
    sort_label_lines_by_value_x(by_x);
    // -inf, -0 before +0, equal keys keep their order, NaN last.
    EXPECT_EQ(tags(by_x), (std::vector<float>{6, 4, 3, 1, 5, 2}));

    std::vector<LabelColonLine> by_baseline = {
        {.baseline = 600, .size = 1}, {.baseline = kNaN, .size = 2}, {.baseline = 700, .size = 3},
        {.baseline = 600, .size = 4}, {.baseline = -0.0f, .size = 5}, {.baseline = 0.0f, .size = 6},
    };
    // Descending by baseline, so the top line comes first. NaN sorts first, +0 comes before −0,
    // and the two lines at 600 keep their order.
    sort_label_lines_by_baseline(by_baseline);
    EXPECT_EQ(tags(by_baseline), (std::vector<float>{2, 3, 1, 4, 6, 5}));
}

struct BoxGlyph {
    std::string text;
    float x = 0;
    // The default width of 5 makes a colon at 106 end at 111.
    float width = 5;
};

// The glyphs as one line box at baseline 500, size 10.
std::optional<LabelColonLine> split(const std::vector<BoxGlyph>& glyphs) {
    zvk::test::PageGlyphs page;
    for (const BoxGlyph& g : glyphs) page.add(g.text, g.x, 500, 10, g.width);
    std::vector<const Glyph*> refs;
    for (const Glyph& g : page.glyphs) refs.push_back(&g);
    // All glyphs share baseline 500 and size 10, so they are expected to form one box. boxes.at(0)
    // would throw if none were built.
    const std::vector<GlyphLineBox> boxes = build_page_line_boxes(refs);
    EXPECT_EQ(boxes.size(), 1u);
    return split_line_at_label_colon(boxes.at(0));
}

TEST(LabelValueLines, SplitLineAtLabelColon) {
    // The colon spans 106 to 111, which gives colon_right 111. The space at 112 is skipped and the
    // value starts at "Noon".
    const auto line = split({{"Time", 100}, {":", 106}, {" ", 112}, {"Noon", 118}});
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->baseline, 500.0f);
    EXPECT_EQ(line->x0, 100.0f);
    EXPECT_EQ(line->size, 10.0f);
    EXPECT_EQ(line->colon_right, 111.0f);
    EXPECT_EQ(line->value_x, 118.0f);  // the space glyph is passed over

    // The address colon is passed over; the last label colon counts.
    const auto after_address = split({{"URL", 100}, {":", 106}, {"/", 112}, {"Go", 118}, {":", 124}, {"Now", 130}});
    ASSERT_TRUE(after_address.has_value());
    EXPECT_EQ(after_address->colon_right, 129.0f);
    EXPECT_EQ(after_address->value_x, 130.0f);

    struct Case {
        const char* name;
        std::vector<BoxGlyph> glyphs;
        bool reads;
    };
    // The wide cases span 100 to 460, that is 360 = 36 × 10, the widest box accepted. Half a point
    // more is refused.
    const std::vector<Case> cases = {
        {"fullwidth colon", {{"Time", 100}, {"\uFF1A", 106}, {"Noon", 118}}, true},
        {"only an address colon", {{"http", 100}, {":", 106}, {"//x", 112}}, false},
        {"colon last", {{"Time", 100}, {":", 106}}, false},
        {"only white space after it", {{"Time", 100}, {":", 106}, {" ", 112}}, false},
        {"no colon", {{"Time", 100}, {"Noon", 108}}, false},
        {"nothing before it", {{" ", 100}, {":", 106}, {"Noon", 112}}, false},
        {"a box 360 wide (36 × size)", {{"Time", 100}, {":", 106}, {"Noon", 118, 342}}, true},
        {"a box 360.5 wide", {{"Time", 100}, {":", 106}, {"Noon", 118, 342.5f}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(split(c.glyphs).has_value(), c.reads) << c.name;
}

TEST(LabelValueLines, JoinGlyphTextsWithGaps) {
    // "a" from 100 to 105 and "b" at size 12.5: the bound is 0.18 × 12.5 = 2.25.
    struct Case {
        const char* name;
        std::function<void(Glyph& previous, Glyph& next)> change;
        std::string joined;
    };
    // Moving a glyph sets its origin x and its box's left edge together, so both agree unless a
    // case separates them.
    const auto at = [](Glyph& g, float x) { g.matrix[4] = g.bbox[0] = x; };
    const std::vector<Case> cases = {
        {"a gap of 2.25 adds nothing", [&](Glyph&, Glyph& n) { at(n, 107.25f); }, "ab"},
        {"a gap of 2.5 adds a space", [&](Glyph&, Glyph& n) { at(n, 107.5f); }, "a b"},
        {"the larger size sets the bound",
         [&](Glyph&, Glyph& n) {
             // At size 25 the bound is 0.18 × 25 = 4.5, and the gap from 105 to 109 is 4, so no
             // space is added.
             n.font_size = 25;
             at(n, 109);
         },
         "ab"},
        {"sizes below 1 count as 1",
         [&](Glyph& p, Glyph& n) {
             // Both sizes count as 1, giving a bound of 0.18; the gap of 0.25 exceeds it, so a
             // space is added.
             p.font_size = n.font_size = 0.5f;
             at(n, 105.25f);
         },
         "a b"},
        {"both sizes NaN: the bound is 0.18",
         [&](Glyph& p, Glyph& n) {
             p.font_size = n.font_size = kNaN;
             at(n, 105.25f);
         },
         "a b"},
        {"the box left of the origin counts",
         [](Glyph&, Glyph& n) {
             n.matrix[4] = 110;
             n.bbox[0] = 106;
         },
         "ab"},
        {"a NaN origin is passed over",
         [](Glyph& p, Glyph& n) {
             // The previous glyph's box still ends at 105, so the 5-point gap to the box edge at
             // 110 adds a space.
             p.matrix[4] = kNaN;
             n.matrix[4] = kNaN;
             n.bbox[0] = 110;
         },
         "a b"},
        {"a NaN box edge: no space", [](Glyph&, Glyph& n) { n.bbox[0] = kNaN; }, "ab"},
        {"no space before white space", [](Glyph&, Glyph& n) { n.unicode = " "; }, "a "},
    };
    for (const Case& c : cases) {
        zvk::test::PageGlyphs page;
        page.add("a", 100, 500, 12.5f, 5);
        page.add("b", 120, 500, 12.5f, 5);
        c.change(page.glyphs[0], page.glyphs[1]);
        std::vector<const Glyph*> refs = {&page.glyphs[0], &page.glyphs[1]};
        EXPECT_EQ(join_glyph_texts_with_gaps(refs), c.joined) << c.name;
    }
    // A blank glyph is still the previous glyph of the next one: the gap is
    // measured from the space (105 to 110), not from "a".
    zvk::test::PageGlyphs page;
    page.add("a", 100, 500, 10, 5);
    page.add(" ", 105, 500, 10, 5);
    page.add("b", 111, 500, 10, 5);
    std::vector<const Glyph*> refs = {&page.glyphs[0], &page.glyphs[1], &page.glyphs[2]};
    EXPECT_EQ(join_glyph_texts_with_gaps(refs), "a b");
    // The gap from the space's right edge at 110 to 113 is 3, above 0.18 × 10 = 1.8, so a space is
    // added after the blank glyph as well.
    page.glyphs[2].matrix[4] = page.glyphs[2].bbox[0] = 113;
    EXPECT_EQ(join_glyph_texts_with_gaps(refs), "a  b");
}

}  // namespace
}  // namespace zvk::rewrite
