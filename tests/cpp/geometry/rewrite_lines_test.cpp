/*
 * Tests group_glyphs_into_rewrite_lines, which gathers a page's glyphs into lines carrying a
 * baseline and an x extent, and the marker helpers around it. A Page collects glyph specs and
 * builds the glyphs only in lines(), so each case adds specs first and reads the lines once.
 * Results are compared as the joined text of each line, top line first, with baselines and extents
 * checked where a case depends on them. Cases cover scripts, markers and accents folding into a
 * line or dropping, blank ends trimmed, and the median baseline.
 */
#include "geometry/rewrite_lines.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "segment/glyph_fixture.h"

namespace zvk::geometry {
namespace {

using test::GlyphSpec;

// Glyphs built in code, with ids by position; texts are one glyph each.
class Page {
public:
    // A word of glyphs 6 apart starting at x, on baseline y.
    void word(const std::string& letters, float x, float y, float size = 10, const std::string& font = "Times") {
        for (char c : letters) {
            // Each glyph is half its size wide and advances 0.6 of it. At size 10 that gives
            // 5-wide glyphs 6 apart, and "text" at x 100 ends at 123.
            add({.text = std::string(1, c), .x0 = x, .x1 = x + 0.5f * size, .size = size, .baseline = y, .font = font});
            x += 0.6f * size;
        }
    }
    void add(const GlyphSpec& spec) { specs_.push_back(spec); }

    std::vector<RewriteLine> lines() {
        // glyphs_ is a member because returned lines hold pointers into it. Call lines() once per
        // Page and keep the Page alive while reading them, since a second call rebuilds glyphs_.
        glyphs_ = test::make_glyphs(specs_);
        return group_glyphs_into_rewrite_lines(test::refs(glyphs_));
    }

private:
    std::vector<GlyphSpec> specs_;
    std::vector<Glyph> glyphs_;
};

std::string text_of(const RewriteLine& line) {
    std::string text;
    // Joins texts in the line's glyph order, so folded scripts and accents show after the line's
    // own glyphs.
    for (const Glyph* g : line.glyphs) text += g->unicode;
    return text;
}

std::vector<std::string> texts(const std::vector<RewriteLine>& lines) {
    std::vector<std::string> out;
    for (const auto& line : lines) out.push_back(text_of(line));
    return out;
}

using Texts = std::vector<std::string>;

TEST(RewriteLines, EmptyAndSingleGlyph) {
    Page empty;
    // An empty page yields no lines at all.
    EXPECT_TRUE(empty.lines().empty());

    Page one;
    one.add({.text = "a", .x0 = 100, .x1 = 104, .size = 10, .baseline = 700});
    const auto lines = one.lines();
    ASSERT_EQ(lines.size(), 1u);
    // A single glyph's line takes its baseline and its x0 and x1 unchanged.
    EXPECT_EQ(lines[0].baseline, 700.0f);
    EXPECT_EQ(lines[0].x0, 100.0f);
    EXPECT_EQ(lines[0].x1, 104.0f);
}

TEST(RewriteLines, SizesFarApartMeasureByTheSmallerSize) {
    struct Case {
        float gap;
        Texts expected;
    };
    // B is size 30 and sits `gap` below a's baseline. A gap of 3 joins them and 4 separates them,
    // which is 0.3 and 0.4 of the smaller size 10.
    for (const Case& c : {Case{4.0f, {"a", "B"}}, Case{3.0f, {"aB"}}}) {
        Page page;
        page.add({.text = "a", .x0 = 0, .x1 = 5, .size = 10, .baseline = 700});
        page.add({.text = "B", .x0 = 10, .x1 = 25, .size = 30, .baseline = 700 - c.gap});
        EXPECT_EQ(texts(page.lines()), c.expected) << c.gap;
    }
}

TEST(RewriteLines, MarkersFoldIntoTheirLineOrDrop) {
    struct Case {
        const char* name;
        std::function<void(Page&)> build;
        Texts expected;
    };
    const std::vector<Case> cases = {
        {"superscript folded at the end of its line",
         [](Page& p) {
             p.word("text", 100, 700);
             // A size-6 digit 4 above the baseline, 1 past the end of "text", folds in at the end.
             p.add({.text = "2", .x0 = 124, .x1 = 127, .size = 6, .baseline = 704});
         },
         {"text2"}},
        {"footnote digits alone are dropped",
         [](Page& p) {
             p.word("text", 100, 700);
             // Two small digits on their own line at 600 are dropped, not kept as a line.
             p.add({.text = "1", .x0 = 100, .x1 = 103, .size = 6, .baseline = 600});
             p.add({.text = "2", .x0 = 104, .x1 = 107, .size = 6, .baseline = 600});
         },
         {"text"}},
        {"a lone body-size digit stays",
         [](Page& p) {
             p.word("text", 100, 700);
             // The same lone digit at body size 10 keeps a line of its own, below "text".
             p.add({.text = "1", .x0 = 100, .x1 = 105, .size = 10, .baseline = 600});
         },
         {"text", "1"}},
        {"a lone asterisk is dropped whatever its size",
         [](Page& p) {
             p.word("text", 100, 700);
             // An asterisk alone is dropped even at size 12.
             p.add({.text = "*", .x0 = 100, .x1 = 105, .size = 12, .baseline = 600});
         },
         {"text"}},
        {"a marker too far off the line stays alone",
         [](Page& p) {
             p.word("text", 100, 700);
             // The digit starts 77 past the end of "text", so it stays a line of its own, above it
             // at 704.
             p.add({.text = "3", .x0 = 200, .x1 = 203, .size = 10, .baseline = 704});
         },
         {"3", "text"}},
        {"12 math glyphs fold into the line below",
         [](Page& p) {
             p.word("text", 100, 700);
             // Twelve size-6 CMMI7 glyphs 5 above fold in; the thirteenth glyph in the next case
             // keeps them apart.
             p.word("abcdefghijkl", 100, 705, 6, "CMMI7");
         },
         {"textabcdefghijkl"}},
        {"13 math glyphs stay a line of their own",
         [](Page& p) {
             p.word("text", 100, 700);
             p.word("abcdefghijklm", 100, 705, 6, "CMMI7");
         },
         {"abcdefghijklm", "text"}},
        // TeX's subscript R in CMR6 under a 10.9 line: a text font, so no
        // formula piece, yet no line of its own.
        {"a small subscript in a text font folds into its line",
         [](Page& p) {
             p.word("fcomp", 100, 511.4f, 10.9f);
             // R in CMR6 is size 6 and 3 below a size 10.9 line, and it still folds in.
             p.add({.text = "R", .x0 = 131, .x1 = 135, .size = 6, .baseline = 508.4f, .font = "CMR6"});
         },
         {"fcompR"}},
        {"a script group must be small beside the line",
         [](Page& p) {
             p.word("text", 100, 700);
             // At size 9 against 10 the R is too large to be a script, so it stays apart.
             p.add({.text = "R", .x0 = 124, .x1 = 131, .size = 9, .baseline = 704});
         },
         {"R", "text"}},
        {"a glyph under 0.45 of the line's size is no script of it",
         [](Page& p) {
             p.word("text", 100, 700, 30);
             // 13 is under 0.45 of 30, which is 13.5, so R stays its own line, below the text.
             p.add({.text = "R", .x0 = 124, .x1 = 127, .size = 13, .baseline = 694});
         },
         {"text", "R"}},
        {"13 small glyphs stay a line of their own",
         [](Page& p) {
             p.word("text", 100, 700);
             // The 13-glyph limit also holds for small Times glyphs.
             p.word("abcdefghijklm", 100, 705, 6);
         },
         {"abcdefghijklm", "text"}},
        {"equally distant lines: the upper one wins",
         [](Page& p) {
             p.word("upper", 100, 708);
             p.word("lower", 100, 700);
             // The asterisk at 704 is 4 from both lines; it folds into the upper one at 708.
             p.add({.text = "*", .x0 = 110, .x1 = 113, .size = 6, .baseline = 704});
         },
         {"upper*", "lower"}},
    };
    for (const Case& c : cases) {
        Page page;
        c.build(page);
        EXPECT_EQ(texts(page.lines()), c.expected) << c.name;
    }
}

// A glossary row "x~(t) error": the tilde (with the space set after it)
// raised half a size over its x, further than a line reaches. Texts come in
// grouping order: a line's own glyphs first, folded groups after them.
TEST(RewriteLines, AccentsRaisedOverALetterFoldIntoItsLine) {
    struct Case {
        const char* name;
        std::function<void(Page&)> build;
        Texts expected;
        float baseline_of_first = 700;  // the first line's baseline
    };
    const auto row_above = [](Page& p) { p.word("above", 100, 710); };
    const auto row = [](Page& p) {
        p.word("x", 100, 700);
        p.word("(t)error", 112, 700);
    };
    const std::vector<Case> cases = {
        {"an ASCII tilde and its space over the x",
         [&](Page& p) {
             row_above(p);
             row(p);
             // The tilde sits 5.2 above the x, and the space after it is trimmed from the folded
             // result. "above" at 710 comes first, so the first baseline is 710.
             p.add({.text = "~", .x0 = 100.5f, .x1 = 104.5f, .baseline = 705.2f});
             p.add({.text = " ", .x0 = 104.5f, .x1 = 107, .baseline = 705.2f});
         },
         {"above", "x(t)error~"},  // the blank end is trimmed
         710},
        {"a small tilde and a dot over two letters",
         [&](Page& p) {
             row(p);
             p.add({.text = "\u02dc", .x0 = 100.5f, .x1 = 104.5f, .baseline = 705});
             // Each mark lies over its own letter, the tilde over x and the dot over the t at 112,
             // and both fold into the row.
             p.add({.text = "\u02d9", .x0 = 113, .x1 = 115, .baseline = 705});
         },
         {"x(t)error\u02dc\u02d9"}},
        {"a raised mark over the x alone: the row's baseline stays the x's",
         [&](Page& p) {
             p.word("x", 100, 700);
             // The row's baseline stays 700, the x's, not the mark's 705.
             p.add({.text = "\u02c6", .x0 = 100.5f, .x1 = 104.5f, .baseline = 705});
         },
         {"x\u02c6"}},
        {"a tilde over no glyph stays a line of its own",
         [&](Page& p) {
             row(p);
             // The tilde at 300 has no glyph under it, so it keeps its own line, first at 705.
             p.add({.text = "~", .x0 = 300, .x1 = 304, .baseline = 705});
         },
         {"~", "x(t)error"},
         705},
        {"a tilde beside a letter is no accent group",
         [&](Page& p) {
             row(p);
             p.add({.text = "~", .x0 = 100.5f, .x1 = 104.5f, .baseline = 705});
             // A letter beside the tilde makes the raised pair more than an accent, so the pair
             // stays a line of its own.
             p.add({.text = "a", .x0 = 106, .x1 = 110, .baseline = 705});
         },
         {"~a", "x(t)error"},
         705},
    };
    for (const Case& c : cases) {
        Page page;
        c.build(page);
        const std::vector<RewriteLine> lines = page.lines();
        EXPECT_EQ(texts(lines), c.expected) << c.name;
        // Stops the case before lines[0] is read on an empty result.
        ASSERT_FALSE(lines.empty()) << c.name;
        EXPECT_EQ(lines[0].baseline, c.baseline_of_first) << c.name;
    }
}

TEST(RewriteLines, BlankEndsAreTrimmedFromTheExtent) {
    struct Case {
        const char* name;
        Texts glyph_texts;
        std::string kept;
        float x0, x1;
    };
    // Glyph i stands at x = 10 i, 5 wide.
    const std::vector<Case> cases = {
        {"spaces around a word", {" ", "a", "b", " "}, "ab", 10, 25},
        {"spaces only keep all", {" ", " "}, "  ", 0, 15},
        {"an empty text blocks the trim", {"", " ", "a", "\u00A0"}, " a", 0, 25},
    };
    for (const Case& c : cases) {
        Page page;
        float x = 0;
        for (const auto& t : c.glyph_texts) {
            // Glyph i spans 10i to 10i + 5, so a kept run from glyph 1 to glyph 2 has extent 10 to
            // 25.
            page.add({.text = t, .x0 = x, .x1 = x + 5, .size = 10, .baseline = 700});
            x += 10;
        }
        const auto lines = page.lines();
        ASSERT_EQ(lines.size(), 1u) << c.name;
        std::string kept;
        for (const Glyph* g : lines[0].glyphs) kept += g->unicode.empty() ? "" : g->unicode;
        EXPECT_EQ(kept, c.kept) << c.name;
        EXPECT_EQ(lines[0].x0, c.x0) << c.name;
        EXPECT_EQ(lines[0].x1, c.x1) << c.name;
    }
}

TEST(RewriteLines, LinesOfSpacesAtEitherEndDrop) {
    struct Case {
        const char* name;
        Texts lines;  // top down; one glyph per character
        Texts kept;
    };
    const std::vector<Case> cases = {
        {"spaces above the text", {"   ", "ab", "cd"}, {"ab", "cd"}},
        {"spaces below the text", {"ab", "cd", "  "}, {"ab", "cd"}},
        {"spaces between lines stay", {"ab", "  ", "cd"}, {"ab", "  ", "cd"}},
        {"no-break spaces are spaces", {"\u00A0\u00A0", "ab"}, {"ab"}},
        {"an empty text is no space", {"", "ab"}, {"", "ab"}},
        {"spaces only stay", {"  ", "  "}, {"  ", "  "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        float y = 700;
        for (const std::string& line : c.lines) {
            float x = 72;
            // Utf8Range steps by code point, so a two-byte no-break space becomes one glyph.
            for (const Utf8Step step : Utf8Range(line)) {
                page.add({.text = line.substr(step.offset, step.length), .x0 = x, .x1 = x + 5, .size = 10,
                          .baseline = y});
                x += 6;
            }
            // An empty line still gets one glyph with empty text, so the line exists.
            if (line.empty()) page.add({.text = "", .x0 = x, .x1 = x + 5, .size = 10, .baseline = y});
            // Each line sits 12 below the one before it.
            y -= 12;
        }
        EXPECT_EQ(texts(page.lines()), c.kept);
    }
}

TEST(RewriteLines, BaselineIsTheUpperMedian) {
    struct Case {
        std::vector<float> ys;
        float baseline;
    };
    // With 10, 10, 12, 12 the two middle values are 10 and 12, and the upper, 12, is chosen. With
    // three values the middle one, 11, is chosen.
    for (const Case& c : {Case{{10, 10, 12, 12}, 12}, Case{{10, 11, 13}, 11}}) {
        Page page;
        float x = 0;
        for (float y : c.ys) {
            page.add({.text = "a", .x0 = x, .x1 = x + 5, .size = 10, .baseline = y});
            x += 10;
        }
        const auto lines = page.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].baseline, c.baseline);
    }
}

TEST(RewriteLines, MarkerTextsAndGroups) {
    // "12" is a marker at size 8 but not at 8.5. A NaN size or three digits fail. A padded double
    // dagger passes even at size 20.
    EXPECT_TRUE(is_note_marker_text("12", 8));
    EXPECT_FALSE(is_note_marker_text("12", 8.5f));
    EXPECT_FALSE(is_note_marker_text("1", test::kNaN));
    EXPECT_FALSE(is_note_marker_text("123", 6));
    EXPECT_TRUE(is_note_marker_text(" \u2021 ", 20));

    // The pairs are (font, text), in that order.
    auto group = [](std::vector<std::pair<std::string, std::string>> specs) {
        std::vector<Glyph> glyphs;
        for (const auto& [font, text] : specs) glyphs.push_back(test::make_glyph({.text = text, .font = font}));
        return is_marker_or_math_glyph_group(test::refs(glyphs));
    };
    EXPECT_FALSE(group({}));
    // Three short glyphs, one of them the two-character "+*", pass as a group. Four digits in the
    // next check fail.
    EXPECT_TRUE(group({{"T", "1"}, {"T", "\u2212"}, {"T", "+*"}}));
    EXPECT_FALSE(group({{"T", "1"}, {"T", "2"}, {"T", "3"}, {"T", "4"}}));  // four markers
    EXPECT_FALSE(group({{"T", "a"}}));
    // A math-font x with a Times = and 2 is a math group, but a Times word beside the x fails.
    EXPECT_TRUE(group({{"CMMI10", "x"}, {"T", "="}, {"T", "2"}}));
    EXPECT_FALSE(group({{"CMMI10", "x"}, {"T", "and"}}));  // a word outside the math font
}

TEST(RewriteLines, NoteMarkerLinesDropInPlace) {
    std::vector<Glyph> glyphs = {test::make_glyph({.text = "*"}), test::make_glyph({.text = "a"}),
                                 test::make_glyph({.text = "3", .size = 6}), test::make_glyph({.text = "b"})};
    // The third line repeats the asterisk next to a size-6 3.
    std::vector<std::vector<const Glyph*>> lines = {{&glyphs[0]}, {&glyphs[1]}, {&glyphs[2], &glyphs[0]}, {&glyphs[3]}};
    // Lines modified in place: the {*} and {3, *} lines go, and a and b keep their order.
    drop_note_marker_lines(lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0][0], &glyphs[1]);
    EXPECT_EQ(lines[1][0], &glyphs[3]);
}

}  // namespace
}  // namespace zvk::geometry
