#include "rewrite/placement/run_in_heading_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "layout/layout_font.h"
#include "rewrite/placement/subscript_digits.h"
#include "segment/glyph_fixture.h"

namespace zvk::rewrite {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::string ideographs(std::size_t count, char32_t from = 0x4E00) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) append_utf8(out, from + static_cast<char32_t>(i));
    return out;
}

// Source glyphs one character each, 5 wide and 5 apart at size 10; placed
// runs in the layout font (ASCII half an em, ideographs one em).
struct Doc {
    std::vector<Glyph> glyphs;
    std::vector<TextRun> runs;
    std::vector<GlyphShift> shifts;
    std::vector<FontEntry> fonts = {{"ZVK0", layout_font()}};

    std::vector<std::uint32_t> write(std::string_view text, float x, float baseline,
                                     std::string font = "Times-Roman", std::uint32_t page = 0) {
        std::vector<std::uint32_t> ids;
        for (Utf8Step step : Utf8Range(text)) {
            const auto id = static_cast<std::uint32_t>(glyphs.size());
            glyphs.push_back(test::make_glyph({.text = std::string(text.substr(step.offset, step.length)),
                                               .x0 = x, .x1 = x + 5, .size = 10, .baseline = baseline,
                                               .font = font},
                                              id, page));
            ids.push_back(id);
            x += 5;
        }
        return ids;
    }
    void place(std::string text, std::vector<std::uint32_t> ids, float x, float baseline, std::uint32_t page = 0,
               std::string resource = "ZVK0", float size = 10) {
        runs.push_back(build_text_run(page, make_rgb_color(0, 0, 0.5f), text, layout_font(), x, baseline, size, 0,
                                      resource, std::move(ids)));
    }
    std::vector<Region> regions;
    void merge() {
        const geometry::GlyphIdIndex index(glyphs);
        merge_run_in_headings(runs, glyphs, index, fonts, shifts, regions);
    }
};

std::vector<std::uint32_t> joined(std::vector<std::uint32_t> a, const std::vector<std::uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    std::sort(a.begin(), a.end());
    a.erase(std::unique(a.begin(), a.end()), a.end());
    return a;
}

struct RunView {
    std::string text;
    std::vector<std::uint32_t> ids;
    std::uint32_t page;
    float x;
    float baseline;
    bool operator==(const RunView&) const = default;
};
void PrintTo(const RunView& v, std::ostream* os) {
    *os << "{\"" << v.text << "\", " << v.ids.size() << " ids, page " << v.page << ", " << v.x << ", " << v.baseline
        << "}";
}
std::vector<RunView> view(const std::vector<TextRun>& runs) {
    std::vector<RunView> out;
    for (const TextRun& r : runs) out.push_back({r.text, r.source_glyph_ids, r.page_index, r.x, r.baseline});
    return out;
}

// A heading on baseline 700 from x = 72, its paragraph's source glyphs on
// the same line from 8 units beyond the heading's end; the heading placed as
// 证明 at 72, the paragraph as `body_runs` ideographs at its source start.
struct Pair {
    std::vector<std::uint32_t> heading;
    std::vector<std::uint32_t> body;
    float body_x = 0;
};
Pair heading_pair(Doc& d, std::string_view heading, std::string_view body, std::string heading_font = "Times-Bold",
                  std::string translated_heading = "\u8BC1\u660E", float body_gap = 8) {
    Pair p;
    p.heading = d.write(heading, 72, 700, heading_font);
    p.body_x = 72 + 5.0f * static_cast<float>(count_scalar_values(heading)) + body_gap;
    p.body = d.write(body, p.body_x, 700);
    d.place(translated_heading, p.heading, 72, 700);
    d.place(ideographs(6), p.body, p.body_x, 700);
    return p;
}

TEST(RunInHeadingMerge, WhichHeadingsAndBodiesPair) {
    struct Case {
        const char* name;
        std::string heading;
        std::string heading_font;
        std::string body;
        bool merged;
        float body_gap = 8;  // from the heading's end to its body on its line
    };
    const std::vector<Case> cases = {
        {"bold, ends with a period", "Proof.", "Times-Bold", "abcdefghijkl", true},
        {"bold, ends with a colon", "Proof:", "Times-Bold", "abcdefghijkl", true},
        {"URW's bold, named Medi", "Proof:", "NimbusRomNo9L-Medi", "abcdefghijkl", true},
        {"two glyphs", "P.", "Times-Bold", "abcdefghijkl", false},
        // Without a closing mark the label runs into its body at a space or
        // a quad; a body further off on the line is other text.
        {"ends with a semicolon", "Proof;", "Times-Bold", "abcdefghijkl", true},
        {"no closing punctuation, a quad on", "Proofs", "Times-Bold", "abcdefghijkl", true},
        {"no closing punctuation, a word space on", "Background", "Times-Bold", "abcdefghijkl", true, 3},
        {"no closing punctuation, a size and a half on", "Proofs", "Times-Bold", "abcdefghijkl", true, 15},
        {"no closing punctuation, two sizes on", "Proofs", "Times-Bold", "abcdefghijkl", false, 20},
        {"italic, not bold", "Proof.", "Times-Italic", "abcdefghijkl", false},
        // A list item's label is set in italic as often as in bold; it
        // still closes with its mark.
        {"italic, opening a list item", "\u2022 Proof:", "Times-Italic", "abcdefghijkl", true},
        {"italic, opening a list item, no closing mark", "\u2022 Proofs", "Times-Italic", "abcdefghijkl", false},
        {"italic math letters only, opening a list item", "\u2022 Proof:", "CMMI10", "abcdefghijkl", false},
        {"math letters only", "Proof.", "CMMI10", "abcdefghijkl", false},
        {"regular", "Proof.", "Times-Roman", "abcdefghijkl", false},
        {"eleven body letters", "Proof.", "Times-Bold", "abcdefghijk", false},
        {"twelve body letters among digits", "Proof.", "Times-Bold", "abc1def2ghi3jkl", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d;
        const Pair p = heading_pair(d, c.heading, c.body, c.heading_font, "\u8BC1\u660E", c.body_gap);
        const std::vector<RunView> before = view(d.runs);
        d.merge();
        if (c.merged) {
            ASSERT_FALSE(d.runs.empty());
            for (const TextRun& r : d.runs) EXPECT_EQ(r.source_glyph_ids, joined(p.heading, p.body));
        } else {
            EXPECT_EQ(view(d.runs), before);
        }
    }
}

TEST(RunInHeadingMerge, BoldAndMathLettersMergeButOneRegularLetterDoesNot) {
    for (const bool regular : {false, true}) {
        SCOPED_TRACE(regular);
        Doc d;
        std::vector<std::uint32_t> heading = d.write("Lemma", 72, 700, "Times-Bold");
        const auto x = d.write("x", 97, 700, regular ? "Times-Roman" : "CMMI10");
        const auto dot = d.write(".", 102, 700, "Times-Bold");
        heading.insert(heading.end(), x.begin(), x.end());
        heading.insert(heading.end(), dot.begin(), dot.end());
        const auto body = d.write("abcdefghijklmn", 115, 700);
        d.place("\u5F15\u7406", heading, 72, 700);
        d.place(ideographs(6), body, 115, 700);
        d.merge();
        EXPECT_EQ(d.runs.front().source_glyph_ids == joined(heading, body), !regular);
    }
}

// "Selecting PDFs" (72 to 142) with text beside it a quad on, at 152, and
// a second line of that text: a paragraph it opens wraps back under the
// label's left edge and is set in the plain weight; text whose lines stay
// right of that edge, or a bold line, is another column's; so is text that
// also has lines above the label's (a paragraph that began in one column
// and goes on at the top of the next, its line beside the label no first),
// or that starts where another paragraph's line starts (a column's edge),
// unless that line follows a label of the same width on its own line (a
// structured abstract's "Background" and "Conclusions"), or is no line's
// start but the piece of a line that goes on after a formula kept in it
// (the piece before it, of the same paragraph, at 72 on its baseline).
TEST(RunInHeadingMerge, UnmarkedLabelTakesOnlyAPlainParagraphThatWrapsUnderIt) {
    struct Case {
        const char* name;
        std::string body_font;
        float line2_x;
        bool merged;
        float line_above_x = 0;          // a line of the text above the label's, from there (0: none)
        bool column_line_below = false;  // another paragraph's line starts at 152 below
        bool after_label = false;        // ... after a label as wide as this one
        bool after_formula = false;      // ... as the piece after a formula of a line from 72
    };
    const Case cases[] = {
        {"paragraph wrapping under the label", "Times-Roman", 72, true},
        {"lines staying right of the label", "Times-Roman", 152, false},
        {"lines wrapping back only part of the way", "Times-Roman", 120, false},
        {"bold text beside the label", "Times-Bold", 72, false},
        {"text with a line above the label's over its line", "Times-Roman", 72, false, 152},
        {"paragraph going on above the label in the next column", "Times-Roman", 72, true, 300},
        {"text at the left edge of other lines", "Times-Roman", 72, false, 0, true},
        {"text where another label's text starts", "Times-Roman", 72, true, 0, true, true},
        {"text where a line goes on after a formula", "Times-Roman", 72, true, 0, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d;
        const auto heading = d.write("Selecting PDFs", 72, 700, "Times-Bold");
        auto body = d.write("We remove", 152, 700, c.body_font);
        const auto line2 = d.write("the files which are less likely", c.line2_x, 686, c.body_font);
        body.insert(body.end(), line2.begin(), line2.end());
        if (c.line_above_x > 0) {
            const auto above = d.write("groups of neurons in the cortex", c.line_above_x, 714, c.body_font);
            body.insert(body.end(), above.begin(), above.end());
        }
        d.place("\u9009\u62E9", heading, 72, 700);  // to 92
        d.place(ideographs(6), body, 152, 700);
        d.place(ideographs(14, 0x5000), body, c.line2_x, 686);
        if (c.line_above_x > 0) d.place(ideographs(14, 0x5100), body, c.line_above_x, 714);
        if (c.column_line_below && c.after_label) {
            d.place("\u7ED3\u8BBA", d.write("Selecting ours", 72, 660, "Times-Bold"), 72, 660);
            d.place(ideographs(8, 0x5200), d.write("They are kept", 152, 660), 152, 660);
        } else if (c.column_line_below && c.after_formula) {
            // Pieces of one paragraph's line: the formula between them
            // stays as the source drew it, from 122 to 150.
            const auto line = d.write("text on past L_v and more", 72, 660);
            d.place(ideographs(5, 0x5200), line, 72, 660);
            d.place(ideographs(8, 0x5300), line, 152, 660);
        } else if (c.column_line_below) {
            d.place(ideographs(8, 0x5200), {999}, 152, 660);
        }
        const std::vector<RunView> before = view(d.runs);
        d.merge();
        if (!c.merged) {
            EXPECT_EQ(view(d.runs), before);
            continue;
        }
        // The translated label gains no mark the source lacks, and the
        // paragraph follows it a gap of 0.4 sizes on (92 + 4), not where
        // the longer English label ended.
        const auto label = std::ranges::find(d.runs, std::string("\u9009\u62E9"), &TextRun::text);
        ASSERT_TRUE(label != d.runs.end() && label + 1 != d.runs.end());
        EXPECT_EQ(label->x, 72);
        EXPECT_EQ(label->baseline, 700);
        EXPECT_EQ((label + 1)->baseline, 700);
        EXPECT_EQ((label + 1)->x, 96);
    }
}

// A bold line that ends with a stop, "Human computing." (72 to 152), level
// with a line of text in the next column (from 180, lines on at 686): that
// text is the paragraph it opens only when its line beside the label is the
// paragraph's first. One with a line above over it (the next column's
// paragraph that began higher up) stays as placed, whatever the mark says.
TEST(RunInHeadingMerge, MarkedLabelTakesNoParagraphWhoseLineBesideItIsNotItsFirst) {
    struct Case {
        const char* name;
        float line_above_x;  // a line of the text above the label's, from there (0: none)
        bool merged;
    };
    const Case cases[] = {
        {"paragraph opening beside the label", 0, true},
        {"paragraph going on above the label in the next column", 330, true},
        {"the next column's paragraph, begun above the label's line", 180, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d;
        const auto heading = d.write("Human computing.", 72, 700, "Times-Bold");
        auto body = d.write("fundamental ways to explore", 180, 700);
        const auto line2 = d.write("is by reading scientific papers", 180, 686);
        body.insert(body.end(), line2.begin(), line2.end());
        if (c.line_above_x > 0) {
            const auto above = d.write("opportunities and inspirations", c.line_above_x, 714);
            body.insert(body.end(), above.begin(), above.end());
        }
        d.place("\u4EBA\u673A", heading, 72, 700);
        d.place(ideographs(14), body, 180, 700);
        d.place(ideographs(14, 0x5000), body, 180, 686);
        if (c.line_above_x > 0) d.place(ideographs(14, 0x5100), body, c.line_above_x, 714);
        const std::vector<RunView> before = view(d.runs);
        d.merge();
        if (c.merged) {
            EXPECT_NE(view(d.runs), before);
        } else {
            EXPECT_EQ(view(d.runs), before);
        }
    }
}

// A two-column report: a bold lead-in "Good year." (72 to 122) opens the
// left column, level with the right column's first line (from 300, lines on
// at 686), which goes on from the previous page or column. Whatever stands
// under the label on the next line tells whether that text is across a
// gutter: a paragraph of the label's own column running past the label's
// end and stopping short of 300 puts a gutter between them, and the pair,
// set again as one text, would span both columns over that paragraph.
TEST(RunInHeadingMerge, TextAcrossAColumnGutterIsNoBodyOfTheLabel) {
    struct Case {
        const char* name;
        std::string under;  // the text under the label, from 72 at 686 ("": none)
        std::string under_font;
        bool merged;
        bool body_wraps = true;  // the text beside the label has a second line at 686
    };
    const Case cases[] = {
        {"nothing under the label (a list's label)", "", "Times-Roman", true},
        {"the column's paragraph under the label, ending before the gutter",
         "The capital markets view of them", "Times-Roman", false},
        {"the next list label under the label", "Machine learning systems.", "Times-Bold", true},
        {"a line under the label no longer than it", "Views held.", "Times-Roman", true},
        // One column: a paragraph under the label as wide as the page, the
        // text beside the label a line on its own.
        {"a line under the label running on past the text beside it",
         "The capital markets view of the resource companies", "Times-Roman", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d;
        const auto heading = d.write("Good year.", 72, 700, "Times-Bold");
        auto body = d.write("into the next year they said", 300, 700);
        if (c.body_wraps) {
            const auto line2 = d.write("a price point that is hard", 300, 686);
            body.insert(body.end(), line2.begin(), line2.end());
        }
        d.place("\u826F\u5E74", heading, 72, 700);
        d.place(ideographs(14), body, 300, 700);
        if (c.body_wraps) d.place(ideographs(14, 0x5000), body, 300, 686);
        if (!c.under.empty()) d.place(ideographs(12, 0x5100), d.write(c.under, 72, 686, c.under_font), 72, 686);
        d.merge();
        const bool merged =
            std::ranges::any_of(d.runs, [&](const TextRun& r) { return r.source_glyph_ids == joined(heading, body); });
        EXPECT_EQ(merged, c.merged);
    }
}

TEST(RunInHeadingMerge, BodyMustStartRightOfTheHeadingOnItsLine) {
    // The heading ends at 102; the paragraph's only glyph on the heading's
    // line starts at 101.5 (not right of 102 − 0.5) or at 101.6.
    for (const float x : {101.5f, 101.6f}) {
        SCOPED_TRACE(x);
        Doc d;
        const auto heading = d.write("Proof.", 72, 700, "Times-Bold");
        auto body = d.write("a", x, 700);
        const auto rest = d.write("bcdefghijklmnopqr", 72, 686);
        body.insert(body.end(), rest.begin(), rest.end());
        d.place("\u8BC1\u660E", heading, 72, 700);
        d.place(ideographs(6), body, 110, 700);
        const std::vector<RunView> before = view(d.runs);
        d.merge();
        if (x == 101.5f) {
            EXPECT_EQ(view(d.runs), before);
        } else {
            EXPECT_EQ(d.runs.front().source_glyph_ids, joined(heading, body));
        }
    }
}

TEST(RunInHeadingMerge, LeftUnmergedWhenTooNarrowTooTallOrWithoutFont) {
    {
        SCOPED_TRACE("width under 8 sizes");
        Doc d;
        heading_pair(d, "Proof.", "abcdefghijkl");  // W = 72..170 = 98
        d.glyphs[1].font_size = 12.5f;                // 8 × 12.5 = 100 > 98
        const std::vector<RunView> before = view(d.runs);
        d.merge();
        EXPECT_EQ(view(d.runs), before);
    }
    {
        SCOPED_TRACE("heading baselines spread over 0.45 sizes");
        Doc d;
        heading_pair(d, "Proof.", "abcdefghijkl");
        d.glyphs[2].matrix[5] = 695.4f;  // span 4.6 > 4.5
        const std::vector<RunView> before = view(d.runs);
        d.merge();
        EXPECT_EQ(view(d.runs), before);
    }
    {
        SCOPED_TRACE("a heading run on another page");
        Doc d;
        const Pair p = heading_pair(d, "Proof.", "abcdefghijkl");
        d.place("\u8BC1", p.heading, 72, 750, 1);
        const std::vector<RunView> before = view(d.runs);
        d.merge();
        EXPECT_EQ(view(d.runs), before);
    }
    {
        SCOPED_TRACE("no output font for the body");
        Doc d;
        heading_pair(d, "Proof.", "abcdefghijkl");
        d.runs[1].font_resource = "ZVK7";
        const std::vector<RunView> before = view(d.runs);
        d.merge();
        EXPECT_EQ(view(d.runs), before);
    }
}

TEST(RunInHeadingMerge, ClosingMarkOfTheTranslatedHeading) {
    struct Case {
        std::string translated;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"\u8BC1\u660E\uFF1A", "\u8BC1\u660E\uFF1A"},
        {"\u8BC1\u660E.", "\u8BC1\u660E."},
        {"\u8BC1\u660E\u3002", "\u8BC1\u660E\u3002"},
        {"\u8BC1\u660E", "\u8BC1\u660E\u3002"},
        {"Proof", "Proof\u3002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.translated);
        Doc d;
        heading_pair(d, "Proof.", "abcdefghijklmnopqrstuvwxyzabcdefgh", "Times-Bold", c.translated);
        d.merge();
        ASSERT_EQ(d.runs.size(), 2u);
        EXPECT_EQ(d.runs[0].text, c.expected);
    }
}

// A font subset from translations none of which holds the ideographic full
// stop: the mark is not added (it would be measured but not drawn, a gap
// before the body), and the body follows the label's own text.
TEST(RunInHeadingMerge, ClosingMarkTheFontLacksIsNotAdded) {
    Doc d;
    d.fonts[0].font.glyphs.erase(0x3002);
    heading_pair(d, "Proof.", "abcdefghijklmnopqrstuvwxyzabcdefgh", "Times-Bold");
    d.merge();
    ASSERT_EQ(d.runs.size(), 2u);
    EXPECT_EQ(d.runs[0].text, "\u8BC1\u660E");
    EXPECT_EQ(d.runs[1].x, 72 + 20 + 4);
}

// Shared first line: the heading stays on its line, the body follows it
// there and wraps below at the source pitch over the pair's width.
// "Proof." on baseline 700 from 72, its paragraph from 110 (to 220) and on
// the next line, placed as 证明 and two lines of ideographs at 700 and 686.
struct ProofPair {
    std::vector<std::uint32_t> heading;
    std::vector<std::uint32_t> body;
    std::vector<std::uint32_t> line2;
};
ProofPair proof_pair(Doc& d) {
    ProofPair p;
    p.heading = d.write("Proof.", 72, 700, "Times-Bold");
    p.body = d.write("the body of it goes on", 110, 700);
    p.line2 = d.write("and on for a while longer", 72, 686);
    p.body.insert(p.body.end(), p.line2.begin(), p.line2.end());
    d.place("\u8BC1\u660E", p.heading, 72, 700);
    d.place(ideographs(10), p.body, 110, 700);
    d.place(ideographs(20, 0x5000), p.body, 72, 686);
    return p;
}

TEST(RunInHeadingMerge, BodySharesTheHeadingLineAndWrapsBelow) {
    Doc d;
    d.place("untouched", {999}, 300, 400);
    const auto [heading, body, line2] = proof_pair(d);
    d.merge();

    // W = 72..220 = 148; heading 证明。 30 wide, gap 4: the body starts at 106
    // with a first line of 114 (11 ideographs), then 148 (14 a line), at the
    // placed lines' pitch of 14.
    const std::string text = ideographs(10) + ideographs(20, 0x5000);
    const std::vector<RunView> expected = {
        {"untouched", {999}, 0, 300, 400},
        {"\u8BC1\u660E\u3002", joined(heading, body), 0, 72, 700},
        {text.substr(0, 11 * 3), joined(heading, body), 0, 106, 700},
        {text.substr(11 * 3, 14 * 3), joined(heading, body), 0, 72, 686},
        {text.substr(25 * 3), joined(heading, body), 0, 72, 672},
    };
    EXPECT_EQ(view(d.runs), expected);
}

// Placement shrank the body to 7 in its source room (three lines of 20
// ideographs, 140 wide, from 110 on the heading's line): set again at the
// heading's source size of 10 it would need five lines, reaching below the
// room into what follows. The pair is set at the body's size and keeps
// within its three lines.
TEST(RunInHeadingMerge, BodyShrunkByPlacementKeepsItsSize) {
    Doc d;
    const auto heading = d.write("Proof.", 72, 700, "Times-Bold");  // to 102
    const auto line1 = d.write("the body of it goes on and on", 110, 700);  // to 255: W = 183
    const auto line2 = d.write("and on for a while longer", 72, 690);
    std::vector<std::uint32_t> body = line1;
    body.insert(body.end(), line2.begin(), line2.end());
    d.place("\u8BC1\u660E", heading, 72, 700, 0, "ZVK0", 7);
    d.place(ideographs(20), body, 110, 700, 0, "ZVK0", 7);
    d.place(ideographs(20, 0x5000), body, 72, 690, 0, "ZVK0", 7);
    d.place(ideographs(20, 0x5100), body, 72, 680, 0, "ZVK0", 7);
    d.merge();
    ASSERT_FALSE(d.runs.empty());
    float lowest = 700;
    for (const TextRun& r : d.runs) {
        EXPECT_EQ(r.font_size, 7.0f);
        EXPECT_EQ(r.source_glyph_ids, joined(heading, body));
        lowest = std::min(lowest, r.baseline);
    }
    EXPECT_GE(lowest, 680.0f);
}

// A body that carries a formula placement set into one of its lines (a
// redraw request on its glyphs, of its page) is not set again: new lines
// would leave the formula no room and be drawn over it; only its first line
// closes up to the translated heading. A request of another page or of
// other glyphs does not hold it.
TEST(RunInHeadingMerge, BodyCarryingFormulasIsNotSetAgain) {
    struct Case {
        const char* name;
        bool on_body;
        std::uint32_t page;
        bool set_again;
    };
    const Case cases[] = {
        {"a formula in the body", true, 0, false},
        {"a formula of another page", true, 1, true},
        {"someone else's formula", false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d;
        const ProofPair pair = proof_pair(d);
        d.shifts = {{{c.on_body ? pair.line2[3] : 999u}, c.page, 12.0f, 0.0f, 686.0f}};
        d.merge();
        const auto ids = joined(pair.heading, pair.body);
        const RunView kept_line2 = {ideographs(20, 0x5000), ids, 0, 72, 686};
        const std::vector<RunView> after = view(d.runs);
        const bool kept = std::find(after.begin(), after.end(), kept_line2) != after.end();
        EXPECT_EQ(kept, !c.set_again);
        if (!c.set_again) {
            const std::vector<RunView> expected = {
                {"\u8BC1\u660E\u3002", ids, 0, 72, 700},
                {ideographs(10), ids, 0, 106, 700},
                kept_line2,
            };
            EXPECT_EQ(after, expected);
        }
        EXPECT_EQ(d.shifts.front().dx, 12.0f);
    }
}

// A heading with a formula placement set into its own text (a judgment's
// "Γ ⊢ S"): its runs stand on either side of the formula's slot, and the
// formula is drawn there. Set again, the heading's text would close over the
// slot, so the pair stays as placed; a formula of another page or of no
// glyph of the heading holds nothing.
TEST(RunInHeadingMerge, HeadingCarryingAFormulaStaysAsPlaced) {
    struct Case {
        const char* name;
        bool on_heading;
        std::uint32_t page;
        bool stays;
    };
    const Case cases[] = {
        {"a formula in the heading", true, 0, true},
        {"a formula of another page", true, 1, false},
        {"someone else's formula", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d;
        const auto heading = d.write("Judgment G:", 72, 700, "Times-Bold");
        const auto body = d.write("states that the type schema is well formed", 140, 700);
        d.place("\u8BC1", heading, 72, 700);
        d.place("\u660E", heading, 94, 700);  // the slot of "G" between the two
        d.place(ideographs(12), body, 140, 700);
        d.shifts = {{{c.on_heading ? heading[9] : 999u}, c.page, -30.0f, 0.0f, 700.0f}};
        const std::vector<RunView> before = view(d.runs);
        d.merge();
        EXPECT_EQ(view(d.runs) == before, c.stays);
        EXPECT_EQ(d.shifts.front().dx, -30.0f);
    }
}

// The same pair set again takes a third line, down to 672: not where other
// text is placed on that line across the paragraph's width, which would lie
// under it; text beside the column or on another page does not hold it.
TEST(RunInHeadingMerge, BodySetAgainStopsShortOfTheTextBelow) {
    struct Case {
        const char* name;
        float x;
        float baseline;
        std::uint32_t page;
        bool set_again;
    };
    const Case cases[] = {
        {"the next paragraph under the third line", 72, 672, 0, false},
        {"the next paragraph a line further down", 72, 658, 0, true},
        {"text in the next column", 300, 672, 0, true},
        {"text of another page", 72, 672, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d;
        proof_pair(d);
        d.place(ideographs(5, 0x5200), {999}, c.x, c.baseline, c.page);
        const std::vector<RunView> before = view(d.runs);
        d.merge();
        EXPECT_EQ(view(d.runs) != before, c.set_again);
    }
}

// Separate blocks: a translated heading too wide to share its line; the
// body goes below it at the pitch of its placed lines, clamped to 1.15 to
// 1.85 sizes, or 1.55 sizes for a one-line body.
TEST(RunInHeadingMerge, SeparateBlocksAtTheBodyPitch) {
    struct Case {
        std::vector<float> body_baselines;
        std::vector<float> expected_body_baselines;
    };
    const std::vector<Case> cases = {
        {{700}, {684.5f}},                  // 1.55 × 10 below the heading line
        {{700, 670}, {681.5f, 663.0f}},     // 30 apart: clamped to 18.5
        {{700, 695}, {688.5f, 677.0f}},     // 5 apart: raised to 11.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body_baselines.size() == 1 ? "one run" : std::to_string(c.body_baselines[1]));
        Doc d;
        const auto heading = d.write("Lemma.", 72, 700, "Times-Bold");  // to 102
        const auto body = d.write("abcdefghijklm", 108, 700);          // to 173: W = 101
        // 9 ideographs with the closing mark: 90 + gap 4 > 101 − 2 sizes.
        d.place(ideographs(8, 0x5B9A), heading, 72, 700);
        for (const float y : c.body_baselines) d.place(ideographs(6), body, 108, y);
        d.merge();
        ASSERT_EQ(d.runs.size(), 1 + c.expected_body_baselines.size());
        EXPECT_EQ(d.runs[0].text, ideographs(8, 0x5B9A) + "\u3002");
        EXPECT_EQ(d.runs[0].baseline, 700.0f);
        for (std::size_t i = 0; i < c.expected_body_baselines.size(); ++i) {
            EXPECT_EQ(d.runs[1 + i].x, 72.0f);
            EXPECT_FLOAT_EQ(d.runs[1 + i].baseline, c.expected_body_baselines[i]);
            EXPECT_EQ(d.runs[1 + i].source_glyph_ids, joined(heading, body));
        }
    }
}

// The body's first line already stands in pieces beside the heading: only
// the heading is set again; the first line closes up when the gap exceeds
// 0.4, and the redraws on that line, of its page, follow.
TEST(RunInHeadingMerge, SideBySideBodyClosesUpWithItsRedraws) {
    for (const float body_x : {106.3f, 110.0f}) {
        SCOPED_TRACE(body_x);
        Doc d;
        const auto heading = d.write("Proof.", 72, 700, "Times-Bold");
        const auto body = d.write("abcdefghijklmnop", 110, 700);
        d.place("\u8BC1\u660E", heading, 72, 700);
        d.place(ideographs(3), body, body_x, 700);
        d.place(ideographs(3, 0x5000), body, body_x + 40, 700);  // 10 beyond the first piece
        d.place(ideographs(8, 0x5100), body, 72, 686);
        d.shifts = {
            {{body[0]}, 0, 1.0f, 0.0f, 700.0f},   // on the line
            {{body[1]}, 0, 1.0f, 0.0f, kNaN},     // tied to no line: follows too
            {{body[2]}, 0, 1.0f, 0.0f, 686.0f},   // the next line
            {{999}, 0, 1.0f, 0.0f, 700.0f},       // someone else's
            {{body[3]}, 1, 1.0f, 0.0f, 700.0f},   // another page
        };
        d.merge();
        // after = 72 + 30 + 4 = 106: shift −0.3 (kept) or −4 (moved).
        const float shift = body_x == 110.0f ? -4.0f : 0.0f;
        const auto ids = joined(heading, body);
        const std::vector<RunView> expected = {
            {"\u8BC1\u660E\u3002", ids, 0, 72, 700},
            {ideographs(3), ids, 0, body_x + shift, 700},
            {ideographs(3, 0x5000), ids, 0, body_x + 40 + shift, 700},
            {ideographs(8, 0x5100), ids, 0, 72, 686},
        };
        EXPECT_EQ(view(d.runs), expected);
        const std::vector<float> dx = {1.0f + shift, 1.0f + shift, 1.0f, 1.0f, 1.0f};
        for (std::size_t i = 0; i < dx.size(); ++i) EXPECT_EQ(d.shifts[i].dx, dx[i]) << i;
    }
}

// A long English label translated short, its body placed from where the
// English body started: one piece on the heading's line, far right of the
// translated heading. When the body cannot be set again (a formula placed in
// it, or its lines going on in another column) that piece still closes up
// to the heading, with the redraws of its line; the lines below stay.
TEST(RunInHeadingMerge, BodyKeptAsPlacedClosesUpToAShortTranslatedHeading) {
    struct Case {
        const char* name;
        bool formula;        // a redraw request on the body's second line
        bool other_column;   // the body goes on at the top of the next column
    };
    const Case cases[] = {
        {"a formula in the body", true, false},
        {"the body goes on in the next column", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d;
        // "Count of URL Frequency:" from 72 to 187, the body from 195.
        const auto heading = d.write("Count of URL Frequency:", 72, 700, "Times-Bold");
        auto body = d.write("The map", 195, 700);
        const auto line2 = d.write("function processes logs of requests", 72, 686);
        body.insert(body.end(), line2.begin(), line2.end());
        std::vector<std::uint32_t> rest;
        if (c.other_column) {
            rest = d.write("and goes on here", 320, 750);
            body.insert(body.end(), rest.begin(), rest.end());
        }
        d.place("\u8BC1\u660E", heading, 72, 700);  // to 92
        d.place(ideographs(1), body, 195, 700);
        d.place(ideographs(14, 0x5000), body, 72, 686);
        if (c.other_column) d.place(ideographs(6, 0x5100), body, 320, 750);
        if (c.formula) d.shifts = {{{line2[3]}, 0, 2.0f, 0.0f, 686.0f}, {{body[0]}, 0, 3.0f, 0.0f, 700.0f}};
        d.merge();
        // after = 72 + 30 (证明。) + 4: the piece moves from 195 to 106.
        const auto ids = joined(heading, body);
        std::vector<RunView> expected = {
            {"\u8BC1\u660E\u3002", ids, 0, 72, 700},
            {ideographs(1), ids, 0, 106, 700},
            {ideographs(14, 0x5000), ids, 0, 72, 686},
        };
        if (c.other_column) expected.push_back({ideographs(6, 0x5100), ids, 0, 320, 750});
        EXPECT_EQ(view(d.runs), expected);
        if (c.formula) {
            EXPECT_EQ(d.shifts[0].dx, 2.0f);           // the line below stays
            EXPECT_EQ(d.shifts[1].dx, 3.0f - 89.0f);  // the heading's line follows its text
        }
    }
}

// A body whose line beside the heading opens with a formula (the arrow of
// "Reorderings: margin of error -> error margin" set as a redraw, its text
// run after it): the line closes up from the formula's left edge, so the
// formula lands after the heading instead of on its last characters.
TEST(RunInHeadingMerge, BodyLineOpeningWithAFormulaClosesUpFromTheFormula) {
    Doc d;
    const auto heading = d.write("Count of URL Frequency:", 72, 700, "Times-Bold");
    auto body = d.write("The map", 195, 700);
    const auto line2 = d.write("function processes logs of requests", 72, 686);
    body.insert(body.end(), line2.begin(), line2.end());
    d.place("\u8BC1\u660E", heading, 72, 700);  // to 92
    // The formula (the source's T, 195 to 200) drawn from 180, its line's
    // text from 190.
    d.place(ideographs(1), body, 190, 700);
    d.place(ideographs(14, 0x5000), body, 72, 686);
    d.shifts = {{{body[0]}, 0, -15.0f, 0.0f, 700.0f}};
    d.merge();
    // after = 72 + 30 (证明。) + 4 = 106: the formula moves from 180 to 106,
    // the text with it from 190 to 116.
    const auto ids = joined(heading, body);
    const std::vector<RunView> expected = {
        {"\u8BC1\u660E\u3002", ids, 0, 72, 700},
        {ideographs(1), ids, 0, 116, 700},
        {ideographs(14, 0x5000), ids, 0, 72, 686},
    };
    EXPECT_EQ(view(d.runs), expected);
    EXPECT_EQ(d.shifts[0].dx, -15.0f - 74.0f);
}

// A body placed with a raised note marker is not set again as plain text
// (its marker would become a digit run into the line): it stays as placed,
// marker and all, and only its first line closes up to the label.
TEST(RunInHeadingMerge, BodyWithANoteMarkerKeepsItAndClosesUp) {
    for (const bool unmarked : {false, true}) {
        SCOPED_TRACE(unmarked);
        Doc d;
        const auto heading = d.write(unmarked ? "Extraction" : "Extraction.", 72, 700, "Times-Bold");
        const float body_x = unmarked ? 132 : 137;  // a quad past the label's end
        auto body = d.write("We use the parser", body_x, 700);
        const auto line2 = d.write("to extract titles and authors", 72, 686);
        body.insert(body.end(), line2.begin(), line2.end());
        d.place("\u8BC1\u660E", heading, 72, 700);  // to 92
        d.place(ideographs(5) + "4", body, body_x, 700);
        d.runs.back().marker_flags.back() = 1;
        d.place(ideographs(14, 0x5000), body, 72, 686);
        d.merge();
        const auto ids = joined(heading, body);
        // The label ends in its mark when its source did: 92 (+10) + 4.
        const float after = unmarked ? 96 : 106;
        const std::vector<RunView> expected = {
            {unmarked ? "\u8BC1\u660E" : "\u8BC1\u660E\u3002", ids, 0, 72, 700},
            {ideographs(5) + "4", ids, 0, after, 700},
            {ideographs(14, 0x5000), ids, 0, 72, 686},
        };
        EXPECT_EQ(view(d.runs), expected);
        ASSERT_EQ(d.runs.size(), 3u);
        EXPECT_EQ(d.runs[1].marker_flags.back(), 1);
    }
}

TEST(RunInHeadingMerge, TwoHeadingsOneBodyFirstExaminedWins) {
    Doc d;
    const auto note = d.write("Note.", 20, 700, "Times-Bold");      // to 45
    const auto proof = d.write("Proof.", 50, 700, "Times-Bold");    // to 80
    const auto body = d.write("abcdefghijklmnopqrst", 90, 700);     // to 190
    d.place("\u8BC1\u660E", proof, 50, 700);  // first run: examined first
    d.place("\u6CE8", note, 20, 700);
    d.place(ideographs(6), body, 90, 700);
    d.merge();
    ASSERT_EQ(d.runs.size(), 3u);
    EXPECT_EQ(d.runs[0].text, "\u6CE8");
    EXPECT_EQ(d.runs[0].source_glyph_ids, note);
    for (std::size_t i = 1; i < 3; ++i) EXPECT_EQ(d.runs[i].source_glyph_ids, joined(proof, body));
}

// A paragraph placed over a page break, continuing on the next page in the
// right column, or over a column break, continuing at the top of the right
// column of the heading's page: the body holds runs of two columns. Setting
// it again as one block would carry the next page's text onto this one, or
// span both columns over the text between them, and the higher baselines
// would lift the heading: the pair stays as placed.
struct ColumnBreak {
    const char* name;
    std::uint32_t rest_page;
};
const std::vector<ColumnBreak> kColumnBreaks = {{"next page", 1}, {"next column", 0}};

// The heading on baseline 100 from x 72, its paragraph beside it from 110
// and on from the top of the other column (at 320, 750).
struct BrokenPair {
    std::vector<std::uint32_t> heading;
    std::vector<std::uint32_t> body;
    std::vector<std::uint32_t> rest;  // the body's glyphs in the other column
};
BrokenPair broken_pair(Doc& d, const ColumnBreak& c) {
    BrokenPair p;
    p.heading = d.write("Proof.", 72, 100, "Times-Bold");
    p.body = d.write("abcdefghijklmnop", 110, 100);
    p.rest = d.write("and the rest of it", 320, 750, "Times-Roman", c.rest_page);
    p.body.insert(p.body.end(), p.rest.begin(), p.rest.end());
    d.place("\u8BC1\u660E", p.heading, 72, 100);
    return p;
}

TEST(RunInHeadingMerge, BodyOverAColumnOrPageBreakIsNotSetAgain) {
    for (const ColumnBreak& c : kColumnBreaks) {
        SCOPED_TRACE(c.name);
        Doc d;
        const auto [heading, body, rest] = broken_pair(d, c);
        d.place(ideographs(8), body, 110, 100);
        d.place(ideographs(12, 0x5000), body, 320, 750, c.rest_page);
        d.merge();
        // Only the first line moves, up to the translated heading (72 + 30 + 4).
        const auto ids = joined(heading, body);
        const std::vector<RunView> expected = {
            {"\u8BC1\u660E\u3002", ids, 0, 72, 100},
            {ideographs(8), ids, 0, 106, 100},
            {ideographs(12, 0x5000), ids, c.rest_page, 320, 750},
        };
        EXPECT_EQ(view(d.runs), expected);
    }
}

// "Proof." (72 to 102) on page 1's line 700 with its paragraph from 110,
// and another paragraph that ends page 1 (at 100) and goes on at the top
// of page 2, its line there on 700 too from `next_page_x`: a line of
// another page is never beside the label, wherever it starts.
TEST(RunInHeadingMerge, ALineOfTheNextPageIsNoBody) {
    struct Case {
        const char* name;
        float next_page_x;
    };
    const Case cases[] = {
        {"starting left of the paragraph", 105},
        {"starting right of the paragraph", 130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d;
        const Pair pair = heading_pair(d, "Proof.", "abcdefghijkl");
        auto other = d.write("the results we found", 72, 100);
        const auto next = d.write("were then set out", c.next_page_x, 700, "Times-Roman", 1);
        other.insert(other.end(), next.begin(), next.end());
        d.place(ideographs(10, 0x5100), other, 72, 100);
        d.place(ideographs(8, 0x5200), other, c.next_page_x, 700, 1);
        d.merge();
        const auto ids = joined(pair.heading, pair.body);
        const auto label = std::ranges::find(d.runs, std::string("\u8BC1\u660E\u3002"), &TextRun::text);
        ASSERT_TRUE(label != d.runs.end() && label + 1 != d.runs.end()) << testing::PrintToString(view(d.runs));
        EXPECT_EQ(label->source_glyph_ids, ids);
        EXPECT_EQ((label + 1)->x, 106);
        EXPECT_EQ((label + 1)->baseline, 700);
        EXPECT_EQ((label + 1)->page_index, 0u);
    }
}

// The same paragraph whose first line stands in pieces beside the heading:
// the heading is set on its own line, measured in its own column only, and
// the other column's runs are carried along unmoved.
TEST(RunInHeadingMerge, SideBySideBodyOverAColumnOrPageBreakMeasuresTheHeadingColumn) {
    for (const ColumnBreak& c : kColumnBreaks) {
        SCOPED_TRACE(c.name);
        Doc d;
        const auto [heading, body, rest] = broken_pair(d, c);
        d.place(ideographs(3), body, 110, 100);
        d.place(ideographs(3, 0x5000), body, 150, 100);
        d.place(ideographs(12, 0x5100), body, 320, 750, c.rest_page);
        if (c.rest_page == 1) d.place(ideographs(2, 0x5200), body, 130, 100.3f, 1);  // "the same" baseline, next page
        d.shifts = {{{rest[0]}, c.rest_page, 0.0f, 0.0f, c.rest_page == 1 ? 100.0f : 750.0f}};
        d.merge();
        const auto ids = joined(heading, body);
        std::vector<RunView> expected = {
            {"\u8BC1\u660E\u3002", ids, 0, 72, 100},
            {ideographs(3), ids, 0, 106, 100},
            {ideographs(3, 0x5000), ids, 0, 146, 100},
            {ideographs(12, 0x5100), ids, c.rest_page, 320, 750},
        };
        if (c.rest_page == 1) expected.push_back({ideographs(2, 0x5200), ids, 1, 130, 100.3f});
        EXPECT_EQ(view(d.runs), expected);
        EXPECT_EQ(d.shifts[0].dx, 0.0f);
    }
}

TEST(RunInHeadingMerge, SideBySideRunsTable) {
    const auto run = [](std::string text, float x, float baseline, float size = 10) {
        return build_text_run(0, make_black_color(), text, layout_font(), x, baseline, size, 0, "ZVK0", {});
    };
    struct Case {
        const char* name;
        std::vector<TextRun> runs;
        bool expected;
    };
    // "ab" at size 10 ends 10 beyond its x; the gap must exceed 4.5.
    const std::vector<Case> cases = {
        {"one run", {run("ab", 0, 700)}, false},
        {"gap 4.6 on one line", {run("ab", 0, 700), run("cd", 14.6f, 700)}, true},
        {"gap 4.5", {run("ab", 0, 700), run("cd", 14.5f, 700)}, false},
        {"baselines 0.9 apart", {run("ab", 0, 700), run("cd", 20, 700.9f)}, false},
        {"baselines 0.8 apart, listed right to left", {run("cd", 20, 699.2f), run("ab", 0, 700)}, true},
        {"blank run between", {run("ab", 0, 700), run("  ", 11, 700), run("cd", 20, 700)}, true},
        {"size under 1 counts 1", {run("ab", 0, 700, 0.5f), run("cd", 0.9f, 700, 0.5f)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const TextRun*> refs;
        for (const TextRun& r : c.runs) refs.push_back(&r);
        EXPECT_EQ(has_side_by_side_runs(refs), c.expected);
    }
}

// A bold caption label runs into its title, whose "I0" the source set with
// the 0 small and lowered; placement gave the title back as ideographs round
// "I0" and the subscript pass set the 0 as a small run of its own after the
// I. Whether the body is set again beside the translated label or kept as
// placed (it carries a note marker) and closed up to it, the 0 stays a
// small lowered digit right after its I, and nowhere else is a 0.
TEST(RunInHeadingMerge, LoweredDigitStaysAfterItsLetter) {
    for (const bool marker : {false, true}) {
        SCOPED_TRACE(marker ? "kept as placed" : "set again");
        Doc d;
        const auto heading = d.write("Figure 4", 72, 700, "Times-Bold");  // to 112
        auto body = d.write("Spatial profile of I", 120, 700);          // to 220
        const auto id0 = static_cast<std::uint32_t>(d.glyphs.size());
        d.glyphs.push_back(test::make_glyph({.text = "0", .x0 = 220, .x1 = 224, .size = 7, .baseline = 697}, id0));
        body.push_back(id0);
        const auto rest = d.write(" over the cortex", 224, 700);
        const auto line2 = d.write("during stimulation with field", 72, 686);
        body.insert(body.end(), rest.begin(), rest.end());
        body.insert(body.end(), line2.begin(), line2.end());
        std::ranges::sort(body);
        d.place("\u56FE4", heading, 72, 700);
        std::vector<TextRun> placed = {
            build_text_run(0, make_rgb_color(0, 0, 0.5f), ideographs(3) + "I0" + ideographs(6), layout_font(), 120,
                           700, 10, 0, "ZVK0", body),
            build_text_run(0, make_rgb_color(0, 0, 0.5f), ideographs(14, 0x5000) + (marker ? "4" : ""),
                           layout_font(), 72, 686, 10, 0, "ZVK0", body)};
        if (marker) placed[1].marker_flags.back() = 1;
        std::vector<const Glyph*> source;
        for (const std::uint32_t id : body) source.push_back(&d.glyphs[id]);
        restore_subscript_digits(placed, source, layout_font());
        ASSERT_EQ(placed.size(), 3u);
        for (TextRun& r : placed) d.runs.push_back(std::move(r));
        d.merge();

        const TextRun* digit = nullptr;
        const TextRun* letter = nullptr;
        for (const TextRun& r : d.runs) {
            EXPECT_EQ(r.source_glyph_ids, joined(heading, body)) << r.text;
            if (r.text == "0") {
                EXPECT_EQ(digit, nullptr);
                digit = &r;
            } else {
                EXPECT_EQ(r.text.find('0'), std::string::npos) << r.text;
                if (r.text.find('I') != std::string::npos) letter = &r;
            }
        }
        ASSERT_NE(digit, nullptr);
        ASSERT_NE(letter, nullptr);
        // Set small and 0.24 sizes under the line of its I, right after it.
        EXPECT_NEAR(digit->font_size, 0.62f * letter->font_size, 1e-4f);
        EXPECT_NEAR(digit->baseline, letter->baseline - 0.24f * letter->font_size, 1e-4f);
        const std::size_t n = letter->advances.size();
        std::size_t k = 0;
        for (const Utf8Step step : Utf8Range(letter->text)) {
            if (letter->text.substr(step.offset, step.length) == "I") break;
            ++k;
        }
        ASSERT_LT(k, n);
        const float after_letter = text_run_char_x(*letter, n, k) + letter->advances[k];
        EXPECT_GE(digit->x, after_letter - 1e-3f);
        EXPECT_LE(digit->x, after_letter + 0.3f * letter->font_size);
        ASSERT_FALSE(digit->advances.empty());
        if (k + 1 < n) {
            EXPECT_LE(digit->x + digit->advances[0], text_run_char_x(*letter, n, k + 1) + 1e-3f);
        }
        // The label set in front: the body no longer starts at its source x.
        EXPECT_LT(letter->x, 110.0f);
    }
}

// "Proof." (72 to 102) opens a paragraph of two source lines, the first
// beside it from 110 to 210, the second from 72; set again as one text, the
// pair takes the width up to 210. Its translation holds a comma after one
// ideograph or more, so that on some line the comma falls at the line's end,
// where it hangs past the width. In a cell closed on the right by an upright
// rule at 211 no line reaches the rule: the comma goes down with what it
// ends, and no justification pushes it out. Without the rule one of the
// placings hangs it past 210.
TEST(RunInHeadingMerge, APairInACellClosedByARuleEndsBeforeIt) {
    for (const bool ruled : {true, false}) {
        SCOPED_TRACE(ruled ? "a rule closes the cell" : "no rule");
        float furthest = 0;
        for (std::size_t lead = 1; lead <= 16; ++lead) {
            SCOPED_TRACE(lead);
            Doc d;
            const auto heading = d.write("Proof.", 72, 700, "Times-Bold");
            auto body = d.write("abcdefghijklmnopqrst", 110, 700);
            const auto second = d.write("abcdefghijklmnopqrst", 72, 690);
            body.insert(body.end(), second.begin(), second.end());
            d.place("\u8BC1\u660E", heading, 72, 700);
            d.place(ideographs(lead) + "\uFF0C" + ideographs(12, 0x4F00), body, 110, 700);
            if (ruled) d.regions.push_back(Region{.page_index = 0, .bbox = {211, 680, 211.5f, 712}, .kind = "path"});
            d.merge();
            ASSERT_EQ(d.runs.front().source_glyph_ids, joined(heading, body));
            for (const TextRun& r : d.runs) {
                furthest = std::max(furthest, text_run_right_end(r));
                if (ruled) EXPECT_LE(text_run_right_end(r), 210.75f) << r.text;
            }
        }
        if (!ruled) EXPECT_GT(furthest, 211.0f);
    }
}

TEST(RunInHeadingMerge, JoinRunTextsSpacesOnlyBetweenLatinWordsInAFontWithASpace) {
    std::vector<TextRun> runs(4);
    runs[0].text = " word1 ";
    runs[1].text = "   ";
    runs[2].text = "next";
    runs[3].text = "\u4E2D\u6587";
    std::vector<const TextRun*> refs;
    for (const TextRun& r : runs) refs.push_back(&r);
    EXPECT_EQ(join_run_texts(refs, layout_font()), "word1 next\u4E2D\u6587");
    font::SubsetFont no_space = layout_font();
    no_space.glyphs.erase(U' ');
    EXPECT_EQ(join_run_texts(refs, no_space), "word1next\u4E2D\u6587");
}

}  // namespace
}  // namespace zvk::rewrite
