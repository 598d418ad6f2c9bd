// The passes after placement over hand-made glyphs and runs: redraws of
// glyphs sharing an operation and of "unchanged" lines, section numbers
// joined, extension pieces captured, carried glyphs following their run,
// runs moved below grown blocks, and what overlay leaves out.
#include "rewrite/driver/post_placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "rewrite/output/edit_fixture.h"
#include "rewrite/placement/formula_fixture.h"
#include "rewrite/placement/placement_fixture.h"

namespace zvk::rewrite {
namespace {

const font::SubsetFont kFont = test::make_font(U"0123456789.x=f(y)+g(z);abcdeA- 中文字");

std::vector<FontEntry> entries() { return {FontEntry{"ZVK0", kFont}}; }

TextRun run_at(std::string text, float x, float baseline, std::string resource = "ZVK0", std::uint32_t page = 0) {
    return build_text_run(page, make_black_color(), text, kFont, x, baseline, 10.0f, 0.0f, resource, {});
}

struct OperatorGlyphCase {
    const char* name;
    std::string text;
    bool invisible = false;
    bool clipped = false;
    bool drawn = true;
};

TEST(RedrawOperatorGlyphs, DrawsOnlyWhatTheSourceShowed) {
    const std::vector<OperatorGlyphCase> cases = {
        {"visible", "A"},
        {"invisible", "A", true, false, false},
        {"clipped", "A", false, true, false},
        {"blank", " ", false, false, false},
        {"not covered", "Q", false, false, false},
    };
    for (const OperatorGlyphCase& c : cases) {
        zvk::test::PageGlyphs page;
        Glyph& g = page.add(c.text, 100, 500);
        g.invisible = c.invisible;
        g.clipped = c.clipped;
        const geometry::GlyphIdIndex index(page.glyphs);
        std::vector<TextRun> runs;
        GlyphIdSet replaced;
        GlyphReasons reasons{{0, "shared-operator"}};
        redraw_operator_glyphs(runs, page.glyphs, index, {0}, entries(), replaced, reasons);
        ASSERT_EQ(runs.size(), c.drawn ? 1u : 0u) << c.name;
        EXPECT_EQ(replaced.contains(0), c.drawn) << c.name;
        EXPECT_EQ(reasons.contains(0), !c.drawn) << c.name;
        if (c.drawn) {
            EXPECT_EQ(runs[0].text, "A");
            EXPECT_EQ(runs[0].x, 100.0f);
            EXPECT_EQ(runs[0].baseline, 500.0f);
            EXPECT_EQ(runs[0].source_glyph_ids, (std::vector<std::uint32_t>{0}));
        }
    }
}

std::vector<std::string> texts_of(const std::vector<TextRun>& runs) {
    std::vector<std::string> texts;
    for (const TextRun& r : runs) texts.push_back(r.text);
    return texts;
}

struct DottedCase {
    const char* name;
    std::vector<TextRun> runs;
    std::vector<std::string> expected;  // texts afterwards, in list order
};

TEST(MergeDottedNumberRuns, JoinsSectionNumbersBeforeChineseInOneFont) {
    // Digits 5 wide, 6 apart: steps of 0.6 sizes, gaps of 0.1 sizes.
    const std::vector<DottedCase> cases = {
        {"number before Chinese",
         {run_at("1", 72, 700), run_at(".", 78, 700), run_at("2", 84, 700), run_at("中文", 100, 700)},
         {"中文", "1.2"}},
        {"no Chinese beside", {run_at("1", 72, 700), run_at(".", 78, 700), run_at("2", 84, 700)}, {"1", ".", "2"}},
        {"no full stop", {run_at("1", 72, 700), run_at("2", 78, 700), run_at("中文", 100, 700)}, {"1", "2", "中文"}},
        {"pieces in two fonts",
         {run_at("1", 72, 700, "ZVK1"), run_at(".", 78, 700), run_at("2", 84, 700), run_at("中文", 100, 700)},
         {"1", "中文", ".2"}},
        {"step too wide", {run_at("1", 72, 700), run_at(".", 89, 700), run_at("2", 95, 700), run_at("中文", 110, 700)},
         {"1", "中文", ".2"}},
    };
    for (DottedCase c : cases) {
        merge_dotted_number_runs(c.runs);
        EXPECT_EQ(texts_of(c.runs), c.expected) << c.name;
    }
}

TEST(MergeDottedNumberRuns, MergedRunKeepsPlaceAndGaps) {
    std::vector<TextRun> runs = {run_at("1", 72, 700), run_at(".", 78, 700), run_at("2", 84, 700),
                                 run_at("中文", 100, 700)};
    runs[0].source_glyph_ids = {7};
    runs[1].source_glyph_ids = {8};
    runs[2].source_glyph_ids = {9};
    merge_dotted_number_runs(runs);
    ASSERT_EQ(runs.size(), 2u);
    const TextRun& m = runs[1];
    EXPECT_EQ(m.x, 72.0f);
    EXPECT_EQ(m.baseline, 700.0f);
    EXPECT_EQ(m.source_glyph_ids, (std::vector<std::uint32_t>{7, 8, 9}));
    EXPECT_EQ(m.advances.size(), 3u);
    EXPECT_EQ(m.output_glyph_ids.size(), 3u);
    EXPECT_EQ(m.gap_adjustments, (std::vector<float>{1.0f, 1.0f}));
}

struct SpaceCase {
    const char* name;
    std::string left, right;
    float right_x;
    std::string expected;
};

TEST(UnchangedLineText, SpacesOnlyWiderGapsAndNeverBetweenIdeographs) {
    const float threshold = 10.0f * 0.25f * 0.72f;
    const std::vector<SpaceCase> cases = {
        {"gap equal to the threshold", "a", "b", threshold, "ab"},
        {"gap just wider", "a", "b", std::nextafter(threshold, 100.0f), "a b"},
        {"two ideographs far apart", "中", "文", 50.0f, "中文"},
        {"ideograph and Latin far apart", "中", "b", 50.0f, "中 b"},
        {"blank glyph", "a", " ", 50.0f, "a "},
    };
    for (const SpaceCase& c : cases) {
        zvk::test::PageGlyphs page;
        page.add(c.left, 0, 500, 10, 0);  // zero width: the gap is the right glyph's x
        page.add(c.right, c.right_x, 500, 10, 0);
        const std::vector<const Glyph*> refs = {&page.glyphs[0], &page.glyphs[1]};
        EXPECT_EQ(unchanged_line_text(refs), c.expected) << c.name;
    }
}

// "Unchanged" glyphs of one text written at (x, y), all kept with that word.
struct UnchangedPage {
    zvk::test::PageGlyphs page;
    GlyphReasons reasons;
    std::vector<PageInfo> pages{PageInfo{0, {}, {0, 0, 612, 792}, 0}};
    geometry::OperatorGlyphs operators;
    std::vector<TextRun> runs{run_at("中文", 72, 300)};
    GlyphIdSet replaced;
    OutputFontStyles styles;

    void write(std::string_view text, float x, float y) {
        const std::size_t first = page.glyphs.size();
        page.write(text, x, y);
        for (std::size_t i = first; i < page.glyphs.size(); ++i) {
            reasons[page.glyphs[i].id] = "unchanged";
            // Each glyph its own show operation.
            page.glyphs[i].source.object_id = pdf::ObjectId{4, 0};
            page.glyphs[i].source.byte_start = 10 * i;
            page.glyphs[i].source.byte_end = 10 * i + 5;
        }
    }

    void redraw() {
        operators = build_operator_map(page.glyphs);
        const geometry::GlyphIdIndex index(page.glyphs);
        redraw_unchanged_lines(runs, page.glyphs, pages, index, operators, entries(), styles, replaced, reasons);
    }
};

struct UnchangedCase {
    const char* name;
    std::string text;
    float y;
    bool redrawn;
};

TEST(RedrawUnchangedLines, LengthBandAndTextTests) {
    const std::vector<UnchangedCase> cases = {
        {"12 characters", "x=f(y)+g(z);", 500, true},
        {"11 characters", "x=f(y)+g(z)", 500, false},
        {"at the top of the band", "x=f(y)+g(z);", 744, true},
        {"above the band", "x=f(y)+g(z);", 745, false},
        {"below the band", "x=f(y)+g(z);", 35, false},
        {"a dotted number", "1.2.3.4.5.6.7", 500, false},
        {"not covered by the font", "x=f(y)+g(z);Q", 500, false},
    };
    for (const UnchangedCase& c : cases) {
        UnchangedPage p;
        p.write(c.text, 72, c.y);
        p.redraw();
        ASSERT_EQ(p.runs.size(), c.redrawn ? 2u : 1u) << c.name;
        if (!c.redrawn) {
            EXPECT_TRUE(p.replaced.empty()) << c.name;
            EXPECT_EQ(p.reasons.at(0), "unchanged") << c.name;
            continue;
        }
        const TextRun& r = p.runs[1];
        EXPECT_EQ(r.text, c.text) << c.name;
        EXPECT_EQ(r.x, 72.0f) << c.name;
        EXPECT_EQ(r.baseline, c.y) << c.name;
        EXPECT_EQ(p.replaced.size(), p.page.glyphs.size()) << c.name;
        EXPECT_FALSE(p.reasons.contains(0)) << c.name;
    }
}

// The line is drawn by the output font nearest its own look (the document's
// fonts hold a sans, a serif and a bold serif face), and never wider than
// its source line: an output face whose Latin letters are wider draws it
// smaller. Drawing it in the first font that covers it set a serif author's
// e-mail in a sans face that ran past its line.
TEST(RedrawUnchangedLines, NearestLookAndNoWiderThanTheSource) {
    struct Case {
        const char* name;
        std::string source_font;
        std::uint16_t latin_width;  // the output fonts' Latin advance, in thousandths
        std::string resource;
    };
    const std::vector<Case> cases = {
        {"a serif line: the serif font", "Times-Roman", 500, "ZVK1"},
        {"a sans line: the sans font", "Helvetica", 500, "ZVK0"},
        {"a bold line: the bold font", "Times-Bold", 500, "ZVK2"},
        {"a wider output face: drawn smaller", "Times-Roman", 800, "ZVK1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        font::SubsetFont font = kFont;
        for (auto& [code, glyph] : font.glyphs) {
            if (code < 0x80) glyph.advance = c.latin_width;
        }
        const std::vector<FontEntry> fonts = {FontEntry{"ZVK0", font}, FontEntry{"ZVK1", font},
                                              FontEntry{"ZVK2", font}};
        const OutputFontStyles styles = {{"ZVK0", 0},
                                         {"ZVK1", kFontStyleSerif},
                                         {"ZVK2", static_cast<FontNameStyle>(kFontStyleSerif | kFontStyleBold)}};
        UnchangedPage p;
        p.write("x=f(y)+g(z);", 72, 500);
        for (Glyph& g : p.page.glyphs) g.font_name = c.source_font;
        p.operators = build_operator_map(p.page.glyphs);
        const geometry::GlyphIdIndex index(p.page.glyphs);
        redraw_unchanged_lines(p.runs, p.page.glyphs, p.pages, index, p.operators, fonts, styles, p.replaced,
                               p.reasons);
        ASSERT_EQ(p.runs.size(), 2u);
        const TextRun& r = p.runs[1];
        EXPECT_EQ(r.font_resource, c.resource);
        EXPECT_EQ(r.x, 72.0f);
        const Glyph& last = p.page.glyphs.back();
        EXPECT_LE(text_run_right_end(r), last.bbox[2] + 0.01f);
        EXPECT_LE(r.font_size, 10.0f);
    }
}

TEST(RedrawUnchangedLines, NeedsChineseOnThePageAndItsOwnOperations) {
    {
        UnchangedPage p;
        p.runs = {run_at("abc", 72, 300)};
        p.write("x=f(y)+g(z);", 72, 500);
        p.redraw();
        EXPECT_EQ(p.runs.size(), 1u) << "no Chinese run on the page";
    }
    {
        UnchangedPage p;
        p.write("x=f(y)+g(z);", 72, 500);
        // A glyph outside the line shares the line's last operation.
        Glyph& other = p.page.add("a", 300, 200);
        other.source = p.page.glyphs[11].source;
        p.redraw();
        EXPECT_EQ(p.runs.size(), 1u) << "shared operation";
        EXPECT_EQ(p.reasons.at(0), "unchanged");
    }
}

TEST(RedrawUnchangedLines, EachColumnDrawnFromItsOwnLeftGlyph) {
    UnchangedPage p;
    p.write("x=f(y)+g(z);", 72, 500);
    p.write("a=b(c)-d(e);", 330, 500);
    p.redraw();
    ASSERT_EQ(p.runs.size(), 3u);
    std::vector<std::pair<std::string, float>> drawn;
    for (std::size_t i = 1; i < p.runs.size(); ++i) drawn.emplace_back(p.runs[i].text, p.runs[i].x);
    std::sort(drawn.begin(), drawn.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_EQ(drawn, (std::vector<std::pair<std::string, float>>{{"x=f(y)+g(z);", 72.0f}, {"a=b(c)-d(e);", 330.0f}}));
}

struct ExtensionCase {
    const char* name;
    float right_x;
    std::string font;
    bool unmapped;
    bool captured;
};

TEST(CaptureExtensionGlyphs, BracketBetweenReplacedGlyphs) {
    const std::vector<ExtensionCase> cases = {
        {"50 to either side", 150, "CMEX10", true, true},
        {"180 to the right", 280, "CMEX10", true, false},
        {"mapped glyph", 150, "CMEX10", false, false},
        {"extension font by name", 150, "ABCDEF+Symbol-Extension", true, true},
        {"text font", 150, "CMR10", true, false},
    };
    for (const ExtensionCase& c : cases) {
        zvk::test::PageGlyphs page;
        page.add("a", 50, 500);
        Glyph& g = page.add("", 100, 500);
        g.unmapped = c.unmapped;
        g.font_name = c.font;
        page.add("b", c.right_x, 500);
        GlyphIdSet replaced{0, 2};
        capture_extension_glyphs(page.glyphs, replaced);
        EXPECT_EQ(replaced.contains(1), c.captured) << c.name;
    }
}

TEST(UpdatePlacementShifts, FollowsTheRunThatCarriesTheGlyphs) {
    std::vector<TextRun> runs = {run_at("中文", 72, 506), run_at("中文", 72, 400), run_at("中文", 72, 300)};
    runs[0].source_glyph_ids = {1, 2};
    runs[1].source_glyph_ids = {5};
    runs[2].source_glyph_ids = {9};
    const std::vector<float> before = {500, 400, 300};
    runs[1].baseline = 410;  // beyond 0.7 sizes of the shift's baseline
    std::vector<GlyphShift> shifts = {
        {{2}, 0, 0.0f, -3.0f, 500.0f},      // carried by run 0, moved up by 6
        {{3}, 0, 0.0f, -3.0f, 500.0f},      // no run shares its glyph
        {{5}, 0, 0.0f, -3.0f, 392.0f},      // run 1 was 8 away
        {{2}, 0, 0.0f, -3.0f, NAN},         // not tied to a line
        {{9}, 1, 0.0f, -3.0f, 300.0f},      // run 2 is on page 0
    };
    update_placement_shifts(shifts, runs, before);
    EXPECT_FLOAT_EQ(shifts[0].dy, 3.0f);
    EXPECT_EQ(shifts[0].baseline, 500.0f);
    for (std::size_t i = 1; i < shifts.size(); ++i) EXPECT_EQ(shifts[i].dy, -3.0f) << i;
}

// A block's runs at 500 and 488, both carrying its glyphs, moved up by 24 in
// the structure pass; a formula line of its own under them has no run. A
// shift goes with the nearest run that carries its glyphs when none stands
// on its line; one on a run's line is update_placement_shifts' to follow.
TEST(CarryFormulaLinesAlone, ALineWithoutARunFollowsItsBlock) {
    const struct {
        const char* name;
        std::vector<std::uint32_t> ids;
        std::uint32_t page;
        float baseline;
        float dy_expected;
    } cases[] = {
        {"the block's last line, formulas alone", {2}, 0, 476, 24 - 3},
        {"a line above the block, formulas alone", {2}, 0, 512, 24 - 3},
        {"on a run's line", {2}, 0, 488.5f, -3},
        {"no run carries its glyphs", {7}, 0, 476, -3},
        {"the block's run on another page", {2}, 1, 476, -3},
        {"not tied to a line", {2}, 0, NAN, -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TextRun> runs = {run_at("中文", 72, 524), run_at("中文", 72, 512), run_at("中文", 72, 300)};
        runs[0].source_glyph_ids = {1, 2};
        runs[1].source_glyph_ids = {1, 2};
        runs[2].source_glyph_ids = {9};
        const std::vector<float> before = {500, 488, 300};
        std::vector<GlyphShift> shifts = {{c.ids, c.page, 5.0f, -3.0f, c.baseline}};
        carry_formula_lines_alone(shifts, runs, before);
        EXPECT_FLOAT_EQ(shifts[0].dy, c.dy_expected);
        EXPECT_FLOAT_EQ(shifts[0].dx, 5.0f);
    }
}

// The structure pass and the follow after it, together: a paragraph whose
// formulas end it on a line of their own goes up into the room the
// paragraph above left, and its formula line goes with it, once: the shift
// on a run's line follows that run, the line alone its block.
TEST(CarryFormulaLinesAlone, TogetherWithTheShiftsOnRunLinesEachMovesOnce) {
    std::vector<TextRun> runs = {run_at("中文", 72, 524), run_at("中文", 72, 512)};
    runs[0].source_glyph_ids = {1, 2, 3};
    runs[1].source_glyph_ids = {1, 2, 3};
    const std::vector<float> before = {500, 488};
    std::vector<GlyphShift> shifts = {{{2}, 0, 0.0f, 0.0f, 488.0f}, {{3}, 0, 0.0f, 0.0f, 476.0f}};
    update_placement_shifts(shifts, runs, before);
    carry_formula_lines_alone(shifts, runs, before);
    EXPECT_FLOAT_EQ(shifts[0].dy, 24);
    EXPECT_FLOAT_EQ(shifts[1].dy, 24);
}

TEST(ShiftRunsBelowBlocks, RunsBelowMoveExceptTheBlocksOwn) {
    std::vector<TextRun> runs = {run_at("中", 72, 500), run_at("中", 72, 599.6f), run_at("中", 72, 450),
                                 run_at("中", 72, 500, "ZVK0", 1)};
    runs[2].source_glyph_ids = {42};
    const std::vector<BlockShift> blocks = {{{}, 0, 600.0f, 12.0f}, {{42}, 0, 700.0f, 3.0f}};
    shift_runs_below_blocks(runs, blocks);
    EXPECT_FLOAT_EQ(runs[0].baseline, 485.0f);  // below both blocks
    EXPECT_FLOAT_EQ(runs[1].baseline, 596.6f);  // level with the first, below the second
    EXPECT_FLOAT_EQ(runs[2].baseline, 438.0f);  // its own block does not move it
    EXPECT_FLOAT_EQ(runs[3].baseline, 500.0f);  // another page
}

// A heading's column moves down to what keeps its place: only runs across
// the block's width and above its floor move.
TEST(ShiftRunsBelowBlocks, BoundedBlockMovesOnlyItsColumnAboveItsFloor) {
    struct Case {
        const char* name;
        float x;
        float baseline;
        float expected;
    };
    const Case cases[] = {
        {"in the column under the heading", 60, 500, 485.6f},
        {"just above the floor", 60, 320.5f, 306.1f},
        {"under the floor (a figure's caption)", 60, 300, 300},
        {"in the other column", 380, 500, 500},
        {"ending where the column starts", 20, 500, 500},
        {"above the heading", 60, 650, 650},
    };
    BlockShift block;
    block.page_index = 0;
    block.y = 600.0f;
    block.shift = 14.4f;
    block.x0 = 50.0f;
    block.x1 = 330.0f;
    block.floor = 320.0f;
    for (const Case& c : cases) {
        std::vector<TextRun> runs = {run_at("中文", c.x, c.baseline)};
        // Two ideographs of 10: the run from x 20 ends at 40, before the column.
        shift_runs_below_blocks(runs, std::vector<BlockShift>{block});
        EXPECT_NEAR(runs[0].baseline, c.expected, 1e-3) << c.name;
    }
}

TEST(RunPostPlacementPasses, OverlayRedrawsOnlyCarriedFormulas) {
    for (const bool overlay : {false, true}) {
        test_support::Extracted x = test_support::extract_pdf(test_support::pdf_with_pages(
            {"/Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R"},
            {zvk::test::pdf_stream("", "BT /F1 10 Tf 72 700 Td (abc) Tj ET"),
             "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"}));
        ASSERT_EQ(x.extracted.glyphs.size(), 3u);
        RewriteState state;
        state.glyph_index = x.index;
        state.operator_map = x.operators;
        state.font_entries = entries();
        state.operator_redraw_ids = {0};
        state.placement_shifts = {{{2}, 0, 0.0f, -20.0f, 680.0f}};
        // The structure pass finds nothing to move here: the groups are
        // given to the planning directly.
        run_post_placement_passes(*x.doc, x.extracted, overlay, state);
        EXPECT_EQ(state.page_runs.size(), overlay ? 0u : 1u) << overlay;
        EXPECT_TRUE(state.shifted_redraw.structure_pages.empty()) << overlay;
        ASSERT_EQ(state.shifted_redraw.placement_pages.at(0).draws.size(), 1u) << overlay;

        RewriteState planning;
        planning.glyph_index = x.index;
        planning.structure_shifts = {{{1}, 0, 0.0f, -20.0f, NAN}};
        planning.placement_shifts = {{{2}, 0, 0.0f, -20.0f, 680.0f}};
        plan_carried_glyph_redraws(*x.doc, x.extracted, overlay, planning);
        EXPECT_EQ(planning.shifted_redraw.structure_pages.empty(), overlay) << overlay;
        EXPECT_EQ(planning.shifted_redraw.placement_pages.at(0).draws.size(), 1u) << overlay;
    }
}

// A bold run-in heading and its paragraph, placed one after the other on
// their line. Outside overlay the two are set again as one text; in overlay
// each was set between its own source lines, and set again on the source
// lines they would cover them.
TEST(RunPostPlacementPasses, OverlayLeavesRunInHeadingsWhereTheyWereSet) {
    for (const bool overlay : {false, true}) {
        SCOPED_TRACE(overlay);
        test_support::Extracted x = test_support::extract_pdf(test_support::pdf_with_pages(
            {"/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> /Contents 4 0 R"},
            {zvk::test::pdf_stream("", "BT /F2 10 Tf 72 700 Td (Proof.) Tj ET "
                                       "BT /F1 10 Tf 110 700 Td (abcdefghijkl abcdefghijkl) Tj ET"),
             "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>",
             "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold >>"}));
        const std::vector<std::uint32_t> heading = test_support::word_ids(x.extracted, "Proof.");
        const std::vector<std::uint32_t> body = test_support::word_ids(x.extracted, "abcdefghijkl abcdefghijkl");
        ASSERT_FALSE(heading.empty());
        ASSERT_FALSE(body.empty());
        RewriteState state;
        state.glyph_index = x.index;
        state.operator_map = x.operators;
        state.font_entries = entries();
        state.page_runs = {run_at("中文", 72, 706), run_at("中文字中文字中文字", 110, 706)};
        state.page_runs[0].source_glyph_ids = heading;
        state.page_runs[1].source_glyph_ids = body;
        const std::vector<TextRun> placed = state.page_runs;
        run_post_placement_passes(*x.doc, x.extracted, overlay, state);
        std::vector<std::uint32_t> both = heading;
        both.insert(both.end(), body.begin(), body.end());
        std::sort(both.begin(), both.end());
        const bool merged = std::any_of(state.page_runs.begin(), state.page_runs.end(), [&](const TextRun& r) {
            std::vector<std::uint32_t> ids = r.source_glyph_ids;
            std::sort(ids.begin(), ids.end());
            return ids == both;
        });
        EXPECT_EQ(merged, !overlay);
        if (!overlay) continue;
        ASSERT_EQ(state.page_runs.size(), placed.size());
        for (std::size_t i = 0; i < placed.size(); ++i) {
            EXPECT_EQ(state.page_runs[i].text, placed[i].text) << i;
            EXPECT_EQ(state.page_runs[i].x, placed[i].x) << i;
            EXPECT_EQ(state.page_runs[i].baseline, placed[i].baseline) << i;
        }
    }
}

// A heading and a paragraph as overlay sets them, each translation a step of
// 1.2 sizes above its own first line: the steps differ, so the gap between
// the translations is not the source's. The structure pass would close that
// gap by moving the paragraph's translation away from its source, which in
// overlay stays drawn where it was; outside overlay the same runs are moved.
TEST(RunPostPlacementPasses, OverlayTranslationsStayWithTheirSource) {
    for (const bool overlay : {false, true}) {
        test_support::Extracted x = test_support::extract_pdf(test_support::one_page_pdf(
            "BT /F1 30 Tf 72 700 Td (Title) Tj ET BT /F1 10 Tf 72 640 Td (abc def) Tj ET"));
        const std::vector<std::uint32_t> title = test_support::word_ids(x.extracted, "Title");
        const std::vector<std::uint32_t> body = test_support::word_ids(x.extracted, "abc def");
        ASSERT_FALSE(title.empty());
        ASSERT_FALSE(body.empty());
        RewriteState state;
        state.glyph_index = x.index;
        state.operator_map = x.operators;
        state.font_entries = entries();
        state.page_runs = {build_text_run(0, make_black_color(), "中文", kFont, 72, 736, 30.0f, 0.0f, "ZVK0", {}),
                           run_at("中文字", 72, 652)};
        state.page_runs[0].source_glyph_ids = title;
        state.page_runs[1].source_glyph_ids = body;
        run_post_placement_passes(*x.doc, x.extracted, overlay, state);
        ASSERT_EQ(state.page_runs.size(), 2u) << overlay;
        EXPECT_FLOAT_EQ(state.page_runs[0].baseline, 736) << overlay;
        if (overlay) {
            EXPECT_FLOAT_EQ(state.page_runs[1].baseline, 652);
        } else {
            EXPECT_GT(std::fabs(state.page_runs[1].baseline - 652), 1.0f);
        }
    }
}

}  // namespace
}  // namespace zvk::rewrite
