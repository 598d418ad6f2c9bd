#include "rewrite/placement/fitted_runs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rewrite/placement/fit_page_fixture.h"

namespace zvk::rewrite {
namespace {

using test::line_of;
using test::run_end;
using test::PageGlyphs;

const Color kBlue = make_rgb_color(0, 0, 1);
const Color kRed = make_rgb_color(1, 0, 0);
const Color kGreen = make_rgb_color(0, 1, 0);

// Everything an assembly needs, with the lines and source of each case.
struct Assembly {
    font::SubsetFont font = test::fitting_font();
    PageGlyphs source;
    std::vector<geometry::RewriteLine> source_lines;
    ExtractedDocument document = test::one_page_document({});
    std::vector<std::string> lines;
    std::vector<float> baselines;
    std::vector<std::vector<std::uint8_t>> flags;
    DigitPairWidthMap digit_pairs;
    std::vector<const Glyph*> glyphs;
    std::vector<const Glyph*> quotes;
    std::vector<std::uint32_t> ids = {5, 6, 7};
    std::vector<std::uint32_t> excluded;

    // One source line of body text at size 10 unless a case sets its own.
    explicit Assembly(std::string_view text = "abcdefgh") {
        source.glyphs.reserve(64);  // the lines and quotes point into it
        source.write(text, 72, 700);
        source_lines = {line_of(source.glyphs, 0, source.glyphs.size() - 1)};
    }

    void exclude_source() {
        for (const Glyph& g : source.glyphs) excluded.push_back(g.id);
    }

    std::vector<TextRun> run(const std::function<void(FittedRunsInput&)>& adjust) {
        for (const Glyph& g : source.glyphs) glyphs.push_back(&g);
        PageContext context(document);
        FittedRunsInput input{.lines = lines,
                              .baselines = baselines,
                              .line_flags = flags,
                              .x = 72,
                              .font_size = 10,
                              .first_width = 200,
                              .width = 200,
                              .first_indent = 0,
                              .digit_pairs = digit_pairs,
                              .big_quotes = quotes,
                              .source_lines = source_lines,
                              .glyphs = glyphs,
                              .body_size = 10,
                              .page_index = 0,
                              .right = 272,
                              .context = context,
                              .font = font,
                              .font_resource = "ZVK0",
                              .skew = 0.25f,
                              .excluded_ids = excluded,
                              .all_ids = ids};
        adjust(input);
        return assemble_fitted_runs(input);
    }
};

ListItemLabel list_label(std::string text) {
    return ListItemLabel{.label = std::move(text),
                         .label_color = kRed,
                         .body_color = kBlue,
                         .label_x = 54,
                         .size = 9,
                         .body_x = 72,
                         .mark = {}};
}

TEST(AssembleFittedRuns, LineRunsStartAtTheIndentThenAtX) {
    Assembly a;
    a.lines = {"\u4E00\u4E8C\u4E09", "\u56DB\u4E94"};
    a.baselines = {700, 686};
    const std::vector<TextRun> runs = a.run([](FittedRunsInput& in) { in.first_indent = 20; });
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].x, 92);
    EXPECT_EQ(runs[1].x, 72);
    EXPECT_EQ(runs[0].baseline, 700);
    EXPECT_EQ(runs[1].baseline, 686);
    EXPECT_EQ(runs[0].skew, 0.25f);
    EXPECT_EQ(runs[0].source_glyph_ids, a.ids);
    EXPECT_EQ(runs[0].fill_color, a.source.glyphs[0].fill_color);  // no label: the source's colour
    // The last line is never spread.
    EXPECT_EQ(runs[1].gap_adjustments, (std::vector<float>{0}));
}

// A list item's label is its own upright run, before all others, on the
// first line's baseline; the body takes the label's body colour.
TEST(AssembleFittedRuns, ListLabelsAreUprightRunsOfTheirOwn) {
    struct Case {
        const char* name;
        bool numbered;
        const char* label;
    };
    const Case cases[] = {{"bullet", false, "\u201C"}, {"number", true, "1."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Assembly a;
        a.lines = {"\u4E00\u4E8C\u4E09", "\u56DB\u4E94"};
        a.baselines = {700, 686};
        const std::vector<TextRun> runs = a.run([&](FittedRunsInput& in) {
            (c.numbered ? in.numbered : in.bullet) = list_label(c.label);
        });
        ASSERT_EQ(runs.size(), 3u);
        const TextRun& label = runs[0];
        EXPECT_EQ(label.text, c.label);
        EXPECT_EQ(label.x, 54);
        EXPECT_EQ(label.baseline, 700);
        EXPECT_EQ(label.font_size, 9);
        EXPECT_EQ(label.skew, 0.0f);
        EXPECT_EQ(label.fill_color, kRed);
        EXPECT_TRUE(label.gap_adjustments.empty());
        EXPECT_TRUE(label.marker_flags.empty());
        EXPECT_EQ(label.source_glyph_ids, a.ids);
        EXPECT_EQ(runs[1].fill_color, kBlue);
        EXPECT_EQ(runs[1].skew, 0.25f);
    }
}

// A list label ends 1.5 before the body's first line at 72: the output
// font's label can be wider than the source's. A bullet (an em wide, its
// ink in the middle) moves left at its size; a number gets smaller first,
// to 0.72 of its size at most, then moves left.
TEST(AssembleFittedRuns, AListLabelEndsBeforeItsBody) {
    struct Case {
        const char* name;
        bool numbered;
        const char* label;
        float label_x;
        float x;  // where the label is drawn
        float size;
    };
    const Case cases[] = {
        {"a number with room stays as it is", true, "1.", 54, 54, 9},
        // "10." is 13.5 wide at 9: at 8.46 it still ends at 70.69, at 7.95
        // at 69.93.
        {"a number that fits smaller", true, "10.", 58, 58, 7.9524f},
        // An em-wide bullet 5.4 before the body moves 5.1 left.
        {"a bullet that moves left", false, "\u2022", 66.6f, 61.5f, 9},
        // "10." at the floor (0.72 × 9 = 6.48) is 9.72 wide.
        {"a number that moves left when smallest", true, "10.", 64, 70.5f - 9.72f, 6.48f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Assembly a;
        a.font.glyphs[0x2022] = {90, 1000};
        a.lines = {"\u4E00\u4E8C\u4E09", "\u56DB\u4E94"};
        a.baselines = {700, 686};
        const std::vector<TextRun> runs = a.run([&](FittedRunsInput& in) {
            ListItemLabel label = list_label(c.label);
            label.label_x = c.label_x;
            (c.numbered ? in.numbered : in.bullet) = label;
        });
        ASSERT_EQ(runs.size(), 3u);
        const TextRun& label = runs[0];
        EXPECT_EQ(label.text, c.label);
        EXPECT_NEAR(label.x, c.x, 1e-3f);
        EXPECT_NEAR(label.font_size, c.size, 1e-3f);
        EXPECT_EQ(label.baseline, 700);
        EXPECT_EQ(runs[1].x, 72);
        EXPECT_LE(run_end(label), 70.5f + 1e-3f);
    }
}

TEST(AssembleFittedRuns, RunInAndCalloutLabelsStandBeforeTheFirstVisibleRun) {
    struct Case {
        const char* name;
        bool callout;
    };
    for (const Case c : {Case{"run-in label", false}, Case{"callout label", true}}) {
        SCOPED_TRACE(c.name);
        Assembly a;
        a.lines = {" ", "\u4E00\u4E8C\u4E09", "\u56DB\u4E94"};
        a.baselines = {714, 700, 686};
        const std::vector<TextRun> runs = a.run([&](FittedRunsInput& in) {
            in.x = 120;
            if (c.callout) {
                in.callout_label = CalloutLabelText{"\u516D\u4E03\uFF1A", kGreen, 72};
                in.callout = CalloutLabel{.label_color = kGreen, .body_color = kBlue, .label_x = 72, .body_x = 120};
            } else {
                in.run_in_label = RunInLabelText{"\u516D\u4E03\uFF1A", RunInLabelAlignment{72, 120, false}};
            }
        });
        ASSERT_EQ(runs.size(), 4u);
        const TextRun& label = runs[0];
        EXPECT_EQ(label.baseline, 700);  // the first run that is not blank
        EXPECT_EQ(label.skew, 0.25f);
        EXPECT_EQ(label.fill_color, c.callout ? kGreen : a.source.glyphs[0].fill_color);
        EXPECT_EQ(label.gap_adjustments, std::vector<float>(label.advances.size() - 1, 0.0f));
        EXPECT_TRUE(label.marker_flags.empty());
        EXPECT_GE(label.x, 72.0f - 0.01f);
        EXPECT_LE(label.x + label.advances.size() * label.font_size, 120.0f);  // ends before the body
        EXPECT_LE(label.font_size, 8.5f);  // from 0.85 × the run's size down
        if (c.callout) {
            EXPECT_EQ(runs[2].fill_color, kBlue);
        }
    }
}

TEST(AssembleFittedRuns, ACentredBoxCentresRunsThatStayClearOfThePageEdges) {
    struct Case {
        float x;
        float right;
        float expected_x;
    };
    // One run of ten CJK characters at size 10: 100 wide.
    const Case cases[] = {
        {100, 300, 150},  // centre 200
        {20, 100, 20},    // centred at 10: closer than 18 to the page's left edge
        {450, 694, 450},  // centred ending at 622: past the right edge less 18
        {400, 680, 490},  // ends at 590, just inside 612 - 18 = 594
    };
    for (const Case& c : cases) {
        Assembly a;
        a.lines = {"\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D\u5341"};
        a.baselines = {700};
        a.exclude_source();  // no uncovered source glyph is drawn again
        const std::vector<TextRun> runs = a.run([&](FittedRunsInput& in) {
            in.centred = true;
            in.x = c.x;
            in.right = c.right;
        });
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].x, c.expected_x) << c.x << " " << c.right;
    }
}

TEST(AssembleFittedRuns, ACentredRunStaysAsNearTheSourceAxisAsItsBoxLets) {
    struct Case {
        const char* name;
        float x;
        float right;
        float centre_x;
        float expected_x;
    };
    // One run of ten CJK characters at size 10: 100 wide.
    const Case cases[] = {
        {"the axis leaves room on both sides", 100, 400, 200, 150},
        {"within half a point of the box's left edge", 100, 400, 149.6f, 99.6f},
        {"a box from a small label's left edge to the column's right", 100, 400, 120, 100},
        {"a box from the column's left to a small label's right edge", 100, 400, 380, 300},
        {"a run wider than its box goes around the box's middle", 100, 180, 110, 90},
    };
    for (const Case& c : cases) {
        Assembly a;
        a.lines = {"\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D\u5341"};
        a.baselines = {700};
        a.exclude_source();
        const std::vector<TextRun> runs = a.run([&](FittedRunsInput& in) {
            in.centred = true;
            in.centre_x = c.centre_x;
            in.x = c.x;
            in.right = c.right;
        });
        ASSERT_EQ(runs.size(), 1u) << c.name;
        EXPECT_FLOAT_EQ(runs[0].x, c.expected_x) << c.name;
    }
}

// Two source lines ending together, the second starting two glyphs further
// right: a flush-right block once the size reaches 14.
TEST(AssembleFittedRuns, RightAlignedSourceMovesRunsRightwardOnly) {
    struct Case {
        const char* name;
        float size;
        float x;
        bool moves;
    };
    const Case cases[] = {
        {"moved to end at the block's edge", 14, 72, true},
        {"already right of the aligned place", 14, 460, false},
        {"below 14 points nothing moves", 13.9f, 72, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Assembly a;
        a.source = PageGlyphs{};
        a.source.write("abcdefghijklmnopqrstuvwxyz", 72, 700, c.size);
        a.source.write("abcdefghijklmnopqrstuvwx", 72 + 2 * 0.55f * c.size, 680, c.size);
        a.source_lines = {line_of(a.source.glyphs, 0, 25), line_of(a.source.glyphs, 26, 49)};
        ASSERT_FLOAT_EQ(a.source_lines[0].x1, a.source_lines[1].x1);
        a.lines = {"\u4E00\u4E8C\u4E09\u56DB"};
        a.baselines = {700};
        a.exclude_source();  // no uncovered source glyph is drawn again
        const std::vector<TextRun> runs = a.run([&](FittedRunsInput& in) {
            in.body_size = c.size;
            in.font_size = c.size;
            in.x = c.x;
        });
        ASSERT_EQ(runs.size(), 1u);
        const float aligned = a.source_lines[0].x1 - 4 * c.size;
        EXPECT_FLOAT_EQ(runs[0].x, c.moves ? aligned : c.x);
    }
}

// A bulleted item whose lines end on a flush-right edge: the text moves to
// the edge, the bullet stays where the source drew it, before the text
// (moved to the edge on its own, it lands on the item's last characters).
TEST(AssembleFittedRuns, RightAlignedSourceLeavesAListItemsBulletInPlace) {
    const float size = 14;
    Assembly a;
    a.font.glyphs[0x2022] = {90, 1000};
    a.source = PageGlyphs{};
    a.source.write("abcdefghijklmnopqrstuvwxyz", 72, 700, size);
    a.source.write("abcdefghijklmnopqrstuvwx", 72 + 2 * 0.55f * size, 680, size);
    a.source_lines = {line_of(a.source.glyphs, 0, 25), line_of(a.source.glyphs, 26, 49)};
    a.lines = {"\u4E00\u4E8C\u4E09\u56DB"};
    a.baselines = {700};
    a.exclude_source();
    const std::vector<TextRun> runs = a.run([&](FittedRunsInput& in) {
        in.body_size = size;
        in.font_size = size;
        in.bullet = list_label("\u2022");
    });
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "\u2022");
    EXPECT_FLOAT_EQ(runs[0].x, 54);
    EXPECT_FLOAT_EQ(runs[1].x, a.source_lines[0].x1 - 4 * size);
}

TEST(AssembleFittedRuns, CentredCommaLinesAreSpreadOverTheSourceUnlessOverlay) {
    for (const bool overlay : {false, true}) {
        SCOPED_TRACE(overlay);
        Assembly a;
        a.source = PageGlyphs{};
        const float baselines[] = {700, 680, 660, 640};
        // Four lines of their own widths about one centre.
        const std::string texts[] = {"ab, cd", "abc, def", "a, b", "ab, cde"};
        std::size_t ends[5] = {0};
        for (std::size_t i = 0; i < 4; ++i) {
            a.source.write(texts[i], 300 - 2.75f * static_cast<float>(texts[i].size()), baselines[i]);
            ends[i + 1] = a.source.glyphs.size();
        }
        a.source_lines.clear();
        for (std::size_t i = 0; i < 4; ++i) a.source_lines.push_back(line_of(a.source.glyphs, ends[i], ends[i + 1] - 1));
        a.lines = {"\u4E00\u4E8C", "\u4E09\u56DB\u4E94", "\u516D", "\u4E03\u516B"};
        a.baselines = {700, 686, 672, 658};
        const std::vector<TextRun> runs = a.run([&](FittedRunsInput& in) { in.overlay = overlay; });
        ASSERT_EQ(runs.size(), 4u);
        const float centre = (a.source_lines[0].x0 + a.source_lines[0].x1) * 0.5f;
        for (std::size_t i = 0; i < 4; ++i) {
            const float width = static_cast<float>(runs[i].advances.size()) * 10;
            if (overlay) {
                EXPECT_EQ(runs[i].baseline, a.baselines[i]);
                EXPECT_EQ(runs[i].x, 72);
            } else {
                EXPECT_EQ(runs[i].baseline, baselines[i]);  // step 20: 2.2 × 10 ≥ 20, 60 > 36
                EXPECT_FLOAT_EQ(runs[i].x, centre - 0.5f * width);
                for (const float g : runs[i].gap_adjustments) EXPECT_EQ(g, 0);
            }
        }
    }
}

TEST(AssembleFittedRuns, BigQuotesAreRedrawnInTheirPlace) {
    struct Case {
        const char* name;
        const char* quote;
        bool font_has_opening_quote;
        const char* expected;  // null: no run
    };
    const Case cases[] = {
        {"its own text", "\u201C", true, "\u201C"},
        {"a character the font lacks becomes the opening quote", "\u00AB", true, "\u201C"},
        {"neither held: no run", "\u00AB", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Assembly a;
        if (!c.font_has_opening_quote) a.font.glyphs.erase(0x201C);
        a.source.add(c.quote, 40, 705, 30, 10).fill_color = kGreen;
        a.lines = {"\u4E00\u4E8C"};
        a.baselines = {700};
        a.quotes = {&a.source.glyphs.back()};
        const std::vector<TextRun> runs = a.run([](FittedRunsInput&) {});
        if (!c.expected) {
            EXPECT_EQ(runs.size(), 1u);
            continue;
        }
        ASSERT_EQ(runs.size(), 2u);
        const TextRun& quote = runs.back();
        EXPECT_EQ(quote.text, c.expected);
        EXPECT_EQ(quote.x, 40);
        EXPECT_EQ(quote.baseline, 705);
        EXPECT_EQ(quote.font_size, 30);
        EXPECT_EQ(quote.skew, 0.0f);
        EXPECT_EQ(quote.fill_color, kGreen);
        // The font's 15-point quote is wider than the 10-point source box:
        // the source's width is kept.
        EXPECT_EQ(quote.advances, (std::vector<float>{10}));
        EXPECT_TRUE(quote.gap_adjustments.empty());
    }
}

// Source glyphs the placed lines do not cover are drawn again, except in
// overlay mode (the source stays drawn there) and except the excluded ones.
TEST(AssembleFittedRuns, UncoveredSourceIsRedrawnOnlyWhenReplacing) {
    struct Case {
        const char* name;
        bool overlay;
        bool exclude;
        bool redrawn;
    };
    const Case cases[] = {
        {"replacing", false, false, true},
        {"overlay", true, false, false},
        {"excluded glyphs", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The source line lies at 700; short enough (a number) to be drawn
        // again, as a wider chunk is words the translation carries.
        Assembly a("12");
        a.lines = {"\u4E00\u4E8C"};
        a.baselines = {600};
        if (c.exclude) a.exclude_source();
        const std::vector<TextRun> runs = a.run([&](FittedRunsInput& in) { in.overlay = c.overlay; });
        ASSERT_GE(runs.size(), 1u);
        EXPECT_EQ(runs.front().baseline, 600);
        bool redrawn = false;
        for (std::size_t i = 1; i < runs.size(); ++i) redrawn = redrawn || runs[i].baseline == 700;
        EXPECT_EQ(redrawn, c.redrawn);
        if (!c.redrawn) {
            EXPECT_EQ(runs.size(), 1u);
        }
    }
}

}  // namespace
}  // namespace zvk::rewrite
