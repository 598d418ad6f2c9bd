/*
 * Tests how laid-out lines become text runs. build_line_runs makes one run per line that has a
 * baseline. Each run copies the block's page, x, size, skew, colour, font resource and source
 * glyph ids, and holds the line's glyph ids, advances and gap adjustments.
 * build_justified_line_runs also spreads each justified line's slack over its gaps; JustifiedLines
 * chooses the widths, first-line indent, reserved digit-pair widths, note-marker flags and scale,
 * and the switches that decide which lines are justified. cjk_font and block_of fix the ids and
 * widths, so at size 10 an em is 10 text units.
 */
#include "rewrite/placement/line_runs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>


namespace zvk::rewrite {
namespace {

// A colour with three distinct channels, checked on every run to show the block's fill colour is
// carried over.
const Color kInk = make_rgb_color(0.2f, 0.3f, 0.4f);

// CJK characters one em wide (ids from 1), '1' half an em, and U+3000.
font::SubsetFont cjk_font() {
    font::SubsetFont font;
    font.units_per_em = 1000;
    std::uint16_t id = 1;
    // Ids run from 1 in this order, so U+4E00 is 1, U+4E09 is 3 and U+3000 is 10. '1', '0' and '7'
    // follow as 11 to 13, and U+FF0C is 14.
    for (char32_t c : {0x4E00, 0x4E8C, 0x4E09, 0x56DB, 0x4E94, 0x516D, 0x80A1, 0x7968, 0xFF1A, 0x3000}) {
        font.glyphs[c] = {id++, 1000};
    }
    // Width 500 of 1000 units gives an advance of 5 at size 10, against 10 for the ideographs.
    font.glyphs['1'] = {id++, 500};
    font.glyphs['0'] = {id++, 500};
    font.glyphs['7'] = {id++, 500};
    font.glyphs[0xFF0C] = {id++, 1000};
    return font;
}

// Source ids checked unchanged on each run, including empty ones.
const std::vector<std::uint32_t> kSource = {40, 41, 42};

LineBlock block_of(const font::SubsetFont& font) {
    // Page 3, x 72, size 10 and skew 0.25 are all distinct, so each field copied onto a run can be
    // checked on its own.
    return LineBlock{.page_index = 3,
                     .x = 72,
                     .font_size = 10,
                     .skew = 0.25f,
                     .fill_color = kInk,
                     .font = font,
                     .font_resource = "ZVK0",
                     .source_glyph_ids = kSource};
}

TEST(BuildLineRuns, OneRunPerLineWithABaseline) {
    const font::SubsetFont font = cjk_font();
    const std::vector<std::string> lines = {"\u4E00\u4E8C", "", "\u4E09"};
    const std::vector<float> baselines = {700, 686};
    // With one run already present and only two baselines, the result is 1 + 2 runs; the third
    // line, "三", has no baseline and gets no run.
    std::vector<TextRun> runs(1);  // runs are appended after what is there
    build_line_runs(block_of(font), lines, baselines, runs);
    ASSERT_EQ(runs.size(), 3u);
    const TextRun& first = runs[1];
    EXPECT_EQ(first.text, "\u4E00\u4E8C");
    EXPECT_EQ(first.output_glyph_ids, (std::vector<std::uint16_t>{1, 2}));
    // Each ideograph advances 1000 / 1000 × 10 = 10, and two glyphs have one gap, left at 0 by
    // this unjustified build.
    EXPECT_EQ(first.advances, (std::vector<float>{10, 10}));
    EXPECT_EQ(first.gap_adjustments, (std::vector<float>{0}));
    EXPECT_EQ(first.marker_flags, (std::vector<std::uint8_t>{0, 0}));
    EXPECT_EQ(first.source_glyph_ids, kSource);
    EXPECT_EQ(first.fill_color, kInk);
    EXPECT_EQ(first.font_resource, "ZVK0");
    EXPECT_EQ(first.page_index, 3u);
    EXPECT_EQ(first.baseline, 700);
    EXPECT_EQ(first.font_size, 10);
    EXPECT_EQ(first.skew, 0.25f);
    // Without a marker scale the factors stay neutral: size 1 and rise 0.
    EXPECT_EQ(first.marker_size_factor, 1.0f);
    EXPECT_EQ(first.marker_rise_factor, 0.0f);
    // The empty line: a run with nothing in it, at the same x.
    const TextRun& empty = runs[2];
    EXPECT_EQ(empty.text, "");
    EXPECT_TRUE(empty.output_glyph_ids.empty());
    EXPECT_TRUE(empty.advances.empty());
    EXPECT_TRUE(empty.gap_adjustments.empty());
    EXPECT_TRUE(empty.marker_flags.empty());
    EXPECT_EQ(empty.baseline, 686);
    EXPECT_EQ(first.x, 72);
    EXPECT_EQ(empty.x, 72);
    EXPECT_EQ(empty.source_glyph_ids, kSource);
}

// Justified blocks. Unless a case says otherwise the lines are five CJK
// characters (50 wide at size 10, four gaps) wrapped to 52: a slack of 2 that
// the gaps take at 0.5 each.
struct JustifyCase {
    const char* name;
    std::vector<std::string> lines;
    bool justification_switch = false;
    bool has_callout_split = false;
    std::vector<std::vector<float>> gaps;  // expected gap adjustments per line
};

const std::string kFive = "\u4E00\u4E8C\u4E09\u56DB\u4E94";
// A slack of 52 − 50 = 2 shared by four gaps gives 0.5 each; the last line of a block is left at
// 0.
const std::vector<float> kSpread = {0.5f, 0.5f, 0.5f, 0.5f};
const std::vector<float> kNone = {0, 0, 0, 0};

TEST(BuildJustifiedLineRuns, WhichLinesAreJustified) {
    const font::SubsetFont font = cjk_font();
    // Each expected gap list has one entry per gap: a ten-character line has nine and an
    // eight-character line seven.
    const std::vector<JustifyCase> cases = {
        {"every line but the last", {kFive, kFive, kFive}, false, false, {kSpread, kSpread, kNone}},
        {"a next line opening a stock-code item stops it",
         {kFive, "\u80A1\u7968\u0031\u0030\u0030\u0030\u0031\u0030\uFF1A\u4E00", kFive},
         false,
         false,
         {kNone, std::vector<float>(9, 0.0f), kNone}},
        {"stock-code digits that run to the line's end do not",
         {kFive, "\u80A1\u7968\u0031\u0030\u0030\u0030\u0031\u0030"}, false, false,
         {kSpread, std::vector<float>(7, 0.0f)}},
        {"股票 followed by a character that is no digit does not",
         {kFive, "\u80A1\u7968\u4E00\u4E8C"}, false, false, {kSpread, std::vector<float>(3, 0.0f)}},
        {"the width check keeps a line its gaps can fill", {kFive, kFive}, true, false, {kSpread, kNone}},
        {"so does a callout split", {kFive, kFive}, false, true, {kSpread, kNone}},
    };
    for (const JustifyCase& c : cases) {
        std::vector<float> baselines;
        // Baselines 14 apart, one per line, so every line gets a run.
        for (std::size_t i = 0; i < c.lines.size(); ++i) baselines.push_back(700.0f - 14.0f * i);
        const DigitPairWidthMap no_pairs;
        // Turning on justification_switch (the width check in the case names) or has_callout_split
        // still spreads the first line's slack of 2, as the last two cases expect.
        const JustifiedLines in{.lines = c.lines,
                                .baselines = baselines,
                                .first_width = 52,
                                .width = 52,
                                .first_indent = 0,
                                .digit_pairs = no_pairs,
                                .marker_flags = {},
                                .marker_factors = std::nullopt,
                                .justification_switch = c.justification_switch,
                                .has_callout_split = c.has_callout_split};
        std::vector<TextRun> runs;
        build_justified_line_runs(block_of(font), in, runs);
        ASSERT_EQ(runs.size(), c.lines.size()) << c.name;
        // Streaming i after the name tells which line of a case failed.
        for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].gap_adjustments, c.gaps[i]) << c.name << i;
    }
}

TEST(BuildJustifiedLineRuns, SlackAtTheThreshold) {
    // Characters of no width measure 0, so a target of 0.4 leaves a slack of
    // exactly 0.4: the width check lets the line be justified, and its two
    // gaps take 0.2 each.
    font::SubsetFont font;
    font.units_per_em = 1000;
    font.glyphs[0x4E00] = {1, 0};
    const std::vector<std::string> lines = {"\u4E00\u4E00\u4E00", "\u4E00"};
    const std::vector<float> baselines = {700, 686};
    const DigitPairWidthMap no_pairs;
    JustifiedLines in{.lines = lines,
                      .baselines = baselines,
                      .first_width = 0.4f,
                      .width = 0.4f,
                      .first_indent = 0,
                      .digit_pairs = no_pairs,
                      .marker_flags = {},
                      .marker_factors = std::nullopt,
                      .justification_switch = true,
                      .has_callout_split = false};
    std::vector<TextRun> runs;
    build_justified_line_runs(block_of(font), in, runs);
    ASSERT_EQ(runs.size(), 2u);
    // Three zero-width characters measure 0, so the whole 0.4 is slack, and their two gaps take
    // 0.4 / 2 = 0.2 each.
    EXPECT_EQ(runs[0].gap_adjustments, (std::vector<float>{0.2f, 0.2f}));
}

TEST(BuildJustifiedLineRuns, MarkersIndentDigitPairsAndFields) {
    const font::SubsetFont font = cjk_font();
    // Line 0: 一, a raised marker 1, 二. Line 1: a formula slot 07 and U+3000
    // reserved 25 wide, then 三. Line 2 has no flag list.
    const std::vector<std::string> lines = {"\u4E00" "1" "\u4E8C", "07\u3000\u4E09", "\u4E94"};
    const std::vector<float> baselines = {700, 686, 672};
    const std::vector<std::vector<std::uint8_t>> flags = {{0, 1, 0}, {0, 0, 0, 0}};
    const DigitPairWidthMap pairs = {{7, 25.0f}};
    struct Case {
        const char* name;
        std::optional<NoteMarkerScale> factors;
        float marker_advance;
        float size_factor;
        float rise_factor;
    };
    // The marker '1' is 5 wide at size 10, so its advance is 5 times the size factor. With a
    // source body of 8 and a run of 10, the factors shrink by 8 / 10 to 0.48 and 0.24, giving an
    // advance of 2.4. A source of 12, larger than the run, leaves 0.6 and 0.3 unchanged.
    const std::vector<Case> cases = {
        {"marker factors (0.6, 0.3)", NoteMarkerScale{0.6f, 0.3f}, 5.0f * 0.6f, 0.6f, 0.3f},
        {"no marker factors", std::nullopt, 5.0f, 1.0f, 0.0f},
        // Set at 10 against a source body of 8: the marker keeps the
        // source's own size and rise instead of growing with the run.
        {"a run larger than its source", NoteMarkerScale{0.6f, 0.3f, 8.0f}, 5.0f * (0.6f * (8.0f / 10.0f)),
         0.6f * (8.0f / 10.0f), 0.3f * (8.0f / 10.0f)},
        {"a run smaller than its source", NoteMarkerScale{0.6f, 0.3f, 12.0f}, 5.0f * 0.6f, 0.6f, 0.3f},
    };
    for (const Case& c : cases) {
        // first_indent 12 moves only the first line, to 72 + 12 = 84; first_width 40 and width 60
        // are wider than these lines.
        const JustifiedLines in{.lines = lines,
                                .baselines = baselines,
                                .first_width = 40,
                                .width = 60,
                                .first_indent = 12,
                                .digit_pairs = pairs,
                                .marker_flags = flags,
                                .marker_factors = c.factors,
                                .justification_switch = false,
                                .has_callout_split = false};
        std::vector<TextRun> runs;
        build_justified_line_runs(block_of(font), in, runs);
        ASSERT_EQ(runs.size(), 3u) << c.name;
        EXPECT_EQ(runs[0].advances, (std::vector<float>{10, c.marker_advance, 10})) << c.name;
        EXPECT_EQ(runs[0].marker_flags, flags[0]) << c.name;
        // A line with no flag list gets an empty one, not a list of zeros.
        EXPECT_EQ(runs[2].marker_flags, std::vector<std::uint8_t>{}) << c.name;
        // The slot takes its reserved width on its first digit, nothing after.
        EXPECT_EQ(runs[1].advances, (std::vector<float>{25, 0, 0, 10})) << c.name;
        for (const TextRun& run : runs) {
            EXPECT_EQ(run.marker_size_factor, c.size_factor) << c.name;
            EXPECT_EQ(run.marker_rise_factor, c.rise_factor) << c.name;
            EXPECT_EQ(run.source_glyph_ids, kSource) << c.name;
            EXPECT_EQ(run.fill_color, kInk) << c.name;
            EXPECT_EQ(run.font_resource, "ZVK0") << c.name;
            EXPECT_EQ(run.skew, 0.25f) << c.name;
            EXPECT_EQ(run.page_index, 3u) << c.name;
        }
        EXPECT_EQ(runs[0].x, 84) << c.name;
        EXPECT_EQ(runs[1].x, 72) << c.name;
        EXPECT_EQ(runs[2].x, 72) << c.name;
        EXPECT_EQ(runs[1].baseline, 686) << c.name;
        // The ids show '0' as 12, '7' as 13, U+3000 as 10 and 三 as 3.
        EXPECT_EQ(runs[1].output_glyph_ids, (std::vector<std::uint16_t>{12, 13, 10, 3})) << c.name;
    }
}

// The first line spreads 52 − 50 = 2 as 0.5 per gap; the next takes 50.8 − 50 = 0.8 as 0.2 per
// gap; the last stays at 0.
TEST(BuildJustifiedLineRuns, FirstLineWidthThenLineWidth) {
    // Wrapped to 52 and then 50.8: slacks of 2 and 0.8 over four gaps.
    const font::SubsetFont font = cjk_font();
    const std::vector<std::string> lines = {kFive, kFive, kFive};
    const std::vector<float> baselines = {700, 686, 672};
    const DigitPairWidthMap no_pairs;
    const JustifiedLines in{.lines = lines,
                            .baselines = baselines,
                            .first_width = 52,
                            .width = 50.8f,
                            .first_indent = 0,
                            .digit_pairs = no_pairs,
                            .marker_flags = {},
                            .marker_factors = std::nullopt,
                            .justification_switch = true,
                            .has_callout_split = false};
    std::vector<TextRun> runs;
    build_justified_line_runs(block_of(font), in, runs);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].gap_adjustments, kSpread);
    // The expected quarter is computed by the same float steps, so the exact EXPECT_EQ holds
    // despite rounding.
    const float quarter = (50.8f - 50.0f) / 4.0f;
    EXPECT_EQ(runs[1].gap_adjustments, (std::vector<float>{quarter, quarter, quarter, quarter}));
    EXPECT_EQ(runs[2].gap_adjustments, kNone);
}

// A line of 25 ideographs and a comma that fills its width of 260 to the
// comma's end. Where marks hang, the text before the comma is spread to the
// width and the comma hangs past it; where they may not (a rule closes the
// line's room), the comma counts in the width and the line is full.
TEST(BuildJustifiedLineRuns, AFinalMarkCountsWhereItMayNotHang) {
    const font::SubsetFont font = cjk_font();
    std::string full;
    for (int i = 0; i < 25; ++i) full += "\u4E00";
    full += "\uFF0C";
    const std::vector<std::string> lines = {full, kFive};
    const std::vector<float> baselines = {700, 686};
    const DigitPairWidthMap no_pairs;
    for (const bool hang : {true, false}) {
        SCOPED_TRACE(hang ? "marks hang" : "marks may not hang");
        // This initializer sets only marks_hang among the switches; the two flags the other tests
        // set keep their defaults here.
        const JustifiedLines in{.lines = lines,
                                .baselines = baselines,
                                .first_width = 260,
                                .width = 260,
                                .first_indent = 0,
                                .digit_pairs = no_pairs,
                                .marker_flags = {},
                                .marker_factors = std::nullopt,
                                .marks_hang = hang};
        std::vector<TextRun> runs;
        build_justified_line_runs(block_of(font), in, runs);
        ASSERT_EQ(runs.size(), 2u);
        // The 25 ideographs take 250 and the comma 10. When marks hang, the 250 are spread to 260
        // and the comma ends 10 further, at 72 + 270. When they may not hang, the comma counts in
        // the 260 and the run ends at 72 + 260.
        const float end = text_run_right_end(runs[0]);
        if (hang) {
            EXPECT_NEAR(end, 72 + 270, 0.01f);
        } else {
            EXPECT_NEAR(end, 72 + 260, 0.01f);
        }
    }
}

TEST(BuildJustifiedLineRuns, StopsAtTheLastBaseline) {
    const font::SubsetFont font = cjk_font();
    const std::vector<std::string> lines = {kFive, kFive, kFive};
    const std::vector<float> baselines = {700, 686};
    const DigitPairWidthMap no_pairs;
    const JustifiedLines in{.lines = lines,
                            .baselines = baselines,
                            .first_width = 52,
                            .width = 52,
                            .first_indent = 0,
                            .digit_pairs = no_pairs,
                            .marker_flags = {},
                            .marker_factors = std::nullopt,
                            .justification_switch = false,
                            .has_callout_split = false};
    std::vector<TextRun> runs;
    build_justified_line_runs(block_of(font), in, runs);
    // Only two baselines are given, so the third line gets no run.
    ASSERT_EQ(runs.size(), 2u);
    // The second line is not the last line of the block, so it is justified.
    EXPECT_EQ(runs[1].gap_adjustments, kSpread);
}

}  // namespace
}  // namespace zvk::rewrite
