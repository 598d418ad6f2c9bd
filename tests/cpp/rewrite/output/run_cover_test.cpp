// Translated text is never drawn over ink that stays on the page: the
// character boxes of runs, the unmapped symbols a translated line takes with
// it, and the runs blanking removes because kept text lies under them.
#include "base/keep_reasons.h"
#include "rewrite/output/run_cover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "base/interrupt.h"
#include "geometry/glyph_classes.h"
#include "rewrite/output/content_edit.h"
#include "rewrite/output/edit_fixture.h"
#include "rewrite/placement/formula_fixture.h"

namespace zvk::rewrite {
namespace {

using namespace test_support;

// A run of `text` at (x, baseline); its advances are set apart.
TextRun run_at(std::uint32_t page, float x, float baseline, float size, std::string text,
               std::vector<std::uint32_t> ids = {}) {
    TextRun run;
    run.page_index = page;
    run.x = x;
    run.baseline = baseline;
    run.font_size = size;
    run.text = std::move(text);
    run.source_glyph_ids = std::move(ids);
    return run;
}

TextRun with_advances(TextRun run, std::vector<float> advances) {
    run.advances = std::move(advances);
    return run;
}

TEST(RunCover, FindsTheRunsWhoseCharactersCoverABox) {
    // 译 文 (space) 译 at x 100, 110, 120, 130, each 10 wide; drawn from
    // 698 to 708.8 at size 10.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<TextRun> runs = {
        with_advances(run_at(0, 100, 700, 10, "译文 译"), {10, 10, 10, 10}),
        with_advances(run_at(1, 100, 700, 10, "译"), {10}),
        with_advances(run_at(0, nan, 700, 10, "译"), {10}),  // drawn nowhere
        // Far beyond any grid cell number: found all the same, without a
        // float converted to a cell it cannot name.
        with_advances(run_at(2, 1e12f, 700, 10, "译"), {1e11f}),
    };
    const RunCover cover(runs);
    struct Case {
        const char* name;
        std::uint32_t page;
        Box box;
        std::vector<std::size_t> want;
    };
    const std::vector<Case> cases = {
        {"inside a character", 0, {101, 699, 109, 707}, {0}},
        {"under the space: no ink", 0, {120.5f, 699, 129.5f, 707}, {}},
        {"half over one character", 0, {108, 699, 112, 707}, {0}},
        // 0.5 x 8 of a 1.5 x 8 box: exactly a third, not more.
        {"a third of the smaller box", 0, {99, 699, 100.5f, 707}, {}},
        {"above the line", 0, {101, 709, 109, 717}, {}},
        {"the other page", 1, {101, 699, 109, 707}, {1}},
        {"an empty box", 0, {105, 700, 105, 700}, {}},
        {"a box with no finite corner", 0, {nan, 699, 109, 707}, {}},
        {"far out", 2, {1.02e12f, 699, 1.05e12f, 707}, {3}},
        {"far out the other way", 2, {-1.05e12f, 699, -1.02e12f, 707}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cover.runs_over(c.page, c.box), c.want);
    }
}

// A run set tighter than its font: "AB" at x 100 with advances of 2 points,
// while the font draws each letter 5 points wide (500 units at size 10).
TEST(RunCover, ACharacterIsAsWideAsItsGlyph) {
    TextRun run = with_advances(run_at(0, 100, 700, 10, "AB"), {2, 2});
    run.font_resource = "ZVK0";
    const std::vector<TextRun> runs = {run};
    const std::vector<FontEntry> fonts = {FontEntry{"ZVK0", test::make_font(U"AB")}};
    // B starts at 102 and its glyph reaches 107: a box from 104.5 to 106.5.
    const Box right_of_the_advances{104.5f, 699, 106.5f, 707};
    EXPECT_TRUE(RunCover(runs).runs_over(0, right_of_the_advances).empty());
    EXPECT_EQ(RunCover(runs, fonts).runs_over(0, right_of_the_advances), std::vector<std::size_t>{0});
    // A slanted run leans its heads right: 0.25 x 8.8 points past the glyph.
    TextRun slanted = run;
    slanted.skew = 0.25f;
    const std::vector<TextRun> slanted_runs = {slanted};
    const Box past_the_glyph{107.2f, 703, 109, 708};
    EXPECT_TRUE(RunCover(runs, fonts).runs_over(0, past_the_glyph).empty());
    EXPECT_EQ(RunCover(slanted_runs, fonts).runs_over(0, past_the_glyph), std::vector<std::size_t>{0});
    // A font of another resource name does not count.
    const std::vector<FontEntry> other = {FontEntry{"ZVK1", test::make_font(U"AB")}};
    EXPECT_TRUE(RunCover(runs, other).runs_over(0, right_of_the_advances).empty());
}

// An italic line "AB" at x 100, each character 10 wide at size 10, its
// rows leaning 0.25 of their height: B's foot starts at 109.5 and its head
// ends at 122.2. A formula set in the slot right after it, from 120, lies
// under only the sliver the heads lean over (8 of its 50), so it does not
// count as drawn over; what stands under the head or left of the slanted
// foot does.
TEST(RunCover, ASlantedCharacterCoversTheShapeItDraws) {
    TextRun run = with_advances(run_at(0, 100, 700, 10, "AB"), {10, 10});
    run.skew = 0.25f;
    const RunCover cover(std::vector<TextRun>{run});
    struct Case {
        const char* name;
        Box box;
        std::vector<std::size_t> want;
    };
    const std::vector<Case> cases = {
        {"a formula in the slot right after the line", {120, 698, 125, 708}, {}},
        {"under the leaning head", {120, 704, 122, 708.8f}, {0}},
        {"left of the foot, right of its lean", {99.4f, 698, 99.9f, 699}, {0}},
        {"right of the head's lean", {122.3f, 698, 127, 708}, {}},
        {"inside a character", {102, 699, 108, 707}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cover.runs_over(0, c.box), c.want);
    }
    // An upright run set right after the italic one overlaps it by the
    // same sliver: the two are not drawn one over the other.
    const TextRun next = with_advances(run_at(0, 120, 700, 10, "C"), {10});
    EXPECT_TRUE(RunCover(std::vector<TextRun>{run, next}).overlapping_runs().empty());
    TextRun over = next;
    over.x = 115;
    EXPECT_EQ(RunCover(std::vector<TextRun>{run, over}).overlapping_runs(),
              (std::vector<std::pair<std::size_t, std::size_t>>{{0, 1}}));
}

// Boxes that span more cells than an int32 counts: a glyph drawn with the
// text matrix 1 0 0 1e11 reaches from -2e11 to 8e11, and its cells, clamped
// to ±2^30, lie 2^31 apart. Such a box is too large to look up, whether it
// is a query or a character of a run; the lookups end at once and the grid
// stays small (each row would walk two billion cells or fill as many).
TEST(RunCover, ABoxSpanningTheWholeGridIsNotLookedUp) {
    const std::vector<TextRun> runs = {
        with_advances(run_at(0, 100, 700, 10, "译文"), {10, 10}),
        // "Arch" translated at the tall glyph's size: each character as tall.
        with_advances(run_at(0, 200, 500, 1e12f, "译文"), {10, 10}),
        with_advances(run_at(0, 200, 500, -1e12f, "译文"), {10, 10}),
        // As wide: its advances run past both ends of the grid.
        with_advances(run_at(0, -1e12f, 700, 10, "译文"), {2e12f, 2e12f}),
    };
    const RunCover cover(runs);
    struct Case {
        const char* name;
        Box box;
        std::vector<std::size_t> want;
    };
    const std::vector<Case> cases = {
        {"the tall glyph of the fault report", {200, -2e11f, 205.56f, 8e11f}, {}},
        {"a box across all of x", {-1e12f, 699, 1e12f, 707}, {}},
        {"across both axes", {-3e38f, -3e38f, 3e38f, 3e38f}, {}},
        {"2^30 cells from the last one", {0, -2.147483648e10f, 10, 0}, {}},
        {"the ordinary run beside them", {101, 699, 109, 707}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cover.runs_over(0, c.box), c.want);
    }
    EXPECT_TRUE(cover.overlapping_runs().empty());
}

// An interrupted call writes nothing: the pairs of runs drawn over each
// other are not looked for once the flag is raised, however many there are.
TEST(RunCover, NoPairsOnceInterrupted) {
    std::vector<TextRun> runs;
    for (int i = 0; i < 200; ++i) runs.push_back(with_advances(run_at(0, 100, 700, 10, "译文"), {10, 10}));
    const RunCover cover(runs);
    EXPECT_EQ(cover.overlapping_runs().size(), 200u * 199u / 2u);
    InterruptFlag flag{true};
    const InterruptScope scope(&flag);
    EXPECT_TRUE(cover.overlapping_runs().empty());
}

// "Hello" in Helvetica, then the code Z, which the font's encoding names
// /zzsymbol: a glyph without text, as a symbol font without a map gives.
// `symbol_width` 0 makes it an overlay, as TeX's negation slash is.
std::string symbol_pdf(const std::string& content, int symbol_width = 500) {
    std::string widths;
    for (int c = 32; c <= 122; ++c) widths += std::to_string(c == 'Z' ? symbol_width : 500) + " ";
    const std::string font =
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 122 /Widths [" + widths +
        "] /Encoding << /Differences [90 /zzsymbol] >> >>";
    return pdf_with_pages({"/Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R"},
                          {zvk::test::pdf_stream("", content), font});
}

const Glyph* glyph_with_code(const ExtractedDocument& d, std::uint8_t code) {
    for (const Glyph& g : d.glyphs) {
        if (g.char_code.size() == 1 && g.char_code[0] == code) return &g;
    }
    return nullptr;
}

// A marked character (an index set after a letter, a note marker) is drawn
// at the marker size and raised as the run's content writes it: "A2" at x
// 100 with the 2 marked at 0.7 of size 10, its advance 3.5 where the font's
// glyph is 5 wide at the full size. A formula set right after it, from
// 108.6, lies under nothing; raised by 0.6 sizes, the 2 reaches above the
// line instead.
TEST(RunCover, AMarkedCharacterIsAsWideAsItsGlyphAtTheMarkerSize) {
    struct Case {
        const char* name;
        bool marked;
        float rise;
        Box box;
        bool under;
    };
    const std::vector<Case> cases = {
        {"right after a marked 2", true, 0.0f, {108.6f, 699, 110, 707}, false},
        {"right after an unmarked 2", false, 0.0f, {108.6f, 699, 110, 707}, true},
        {"on a marked 2", true, 0.0f, {105.5f, 699, 107.5f, 704}, true},
        {"above the line, over a raised 2", true, 0.6f, {105.5f, 709, 107.5f, 712}, true},
        {"above the line, over a 2 on it", true, 0.0f, {105.5f, 709, 107.5f, 712}, false},
    };
    const std::vector<FontEntry> fonts = {FontEntry{"ZVK0", test::make_font(U"A2")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextRun run = with_advances(run_at(0, 100, 700, 10, "A2"), {5, 3.5f});
        run.font_resource = "ZVK0";
        run.marker_flags = {0, static_cast<std::uint8_t>(c.marked ? 1 : 0)};
        run.marker_size_factor = 0.7f;
        run.marker_rise_factor = c.rise;
        const std::vector<TextRun> runs = {run};
        EXPECT_EQ(!RunCover(runs, fonts).runs_over(0, c.box).empty(), c.under);
    }
}

TEST(CaptureUnmappedGlyphsUnderRuns, TakesTheSymbolsOfATranslatedLine) {
    struct Case {
        const char* name;
        std::string content;
        float run_width;          // the run starts at 72, on the baseline 700
        const char* symbol_reason;  // none: nullptr
        bool captured;
        int symbol_width = 500;
        bool in_segment = false;  // the symbol is one of the replaced glyphs itself
    };
    const std::string bt = "BT /F1 10 Tf 72 700 Td ";
    const std::vector<Case> cases = {
        // Its box has no width: its stroke lies over the glyph after it.
        {"an overlay without width, under the run", bt + "(Hello) Tj (Z) Tj (o) Tj ET", 40, "unmapped", true, 0},
        {"beside the line, under the run", bt + "(Hello) Tj (Z) Tj ET", 40, "unmapped", true},
        {"beside the line, not under the run", bt + "(Hello) Tj (Z) Tj ET", 20, "unmapped", false},
        {"under the run, far along the line", bt + "(Hello) Tj 100 0 Td (Z) Tj ET", 160, "unmapped", false},
        {"kept for a reason of its own", bt + "(Hello) Tj (Z) Tj ET", 40, "formula", false},
        // A glyph of the translated paragraph (the star of an inline Θ⋆)
        // that kept only the skip reason of a glyph without text.
        {"one of the line's own glyphs, kept as unmapped", bt + "(Hello) Tj (Z) Tj ET", 40, "unmapped", true, 500, true},
        {"one of the line's own glyphs, kept for a reason of its own", bt + "(Hello) Tj (Z) Tj ET", 40, "formula", false, 500,
         true},
        {"one of the line's own glyphs, going anyway", bt + "(Hello) Tj (Z) Tj ET", 40, nullptr, false, 500, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Extracted e = extract_pdf(symbol_pdf(c.content, c.symbol_width));
        ASSERT_TRUE(e.doc);
        const Glyph* symbol = glyph_with_code(e.extracted, 'Z');
        ASSERT_NE(symbol, nullptr);
        ASSERT_EQ(geometry::glyph_skip_reason(*symbol), keep_word(KeepReason::Unmapped));
        ASSERT_EQ(symbol->bbox[2] - symbol->bbox[0] == 0.0f, c.symbol_width == 0);
        ASSERT_TRUE(glyph_leaves_ink(*symbol));
        const std::vector<std::uint32_t> hello = word_ids(e.extracted, "Hello");
        GlyphIdSet replaced(hello.begin(), hello.end());
        if (c.in_segment) replaced.insert(symbol->id);
        GlyphReasons reasons;
        if (c.symbol_reason) reasons.emplace(symbol->id, c.symbol_reason);
        // The run over the line, and a second line of its block elsewhere.
        std::vector<TextRun> runs = {
            with_advances(run_at(0, 72, 700, 10, "译文译文", hello), std::vector<float>(4, c.run_width / 4)),
            with_advances(run_at(0, 72, 600, 10, "译文", hello), {10, 10}),
        };
        const std::vector<std::uint32_t> captured =
            capture_unmapped_glyphs_under_runs(e.extracted.glyphs, e.index, runs, replaced, reasons);
        EXPECT_EQ(captured == std::vector<std::uint32_t>{symbol->id}, c.captured);
        EXPECT_EQ(replaced.contains(symbol->id), c.captured || c.in_segment);
        EXPECT_EQ(reasons.contains(symbol->id), c.symbol_reason && !c.captured);
        // It stands for part of the block drawn over it: both its lines.
        for (const TextRun& run : runs) {
            EXPECT_EQ(std::ranges::count(run.source_glyph_ids, symbol->id), c.captured ? 1 : 0);
        }
        EXPECT_EQ(runs[0].source_glyph_ids, runs[1].source_glyph_ids);
    }
}

// A big delimiter hangs three sizes down from its origin beside the line;
// extraction gives it the box of its ink. New text crossing the top of that
// tall, thin box covers little of it, yet stands on the sign.
TEST(CaptureUnmappedGlyphsUnderRuns, TakesAHangingSignWhoseTopTheNewTextCrosses) {
    const struct {
        const char* name;
        float run_baseline;
        bool captured;
    } cases[] = {
        {"text across the sign's top", 697, true},
        {"text a line above the sign", 715, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Extracted e = extract_pdf(symbol_pdf("BT /F1 10 Tf 72 700 Td (Hello) Tj (Z) Tj ET"));
        ASSERT_TRUE(e.doc);
        auto found = std::ranges::find(e.extracted.glyphs, std::string("Z"), &Glyph::char_code);
        ASSERT_NE(found, e.extracted.glyphs.end());
        Glyph* symbol = &*found;
        symbol->bbox[1] = 670.4f;
        symbol->bbox[3] = 700.4f;
        const std::vector<std::uint32_t> hello = word_ids(e.extracted, "Hello");
        GlyphIdSet replaced(hello.begin(), hello.end());
        GlyphReasons reasons{{symbol->id, std::string(keep_word(KeepReason::Unmapped))}};
        std::vector<TextRun> runs = {
            with_advances(run_at(0, 72, c.run_baseline, 10, "译文译文", hello), std::vector<float>(4, 10)),
        };
        const std::vector<std::uint32_t> captured =
            capture_unmapped_glyphs_under_runs(e.extracted.glyphs, e.index, runs, replaced, reasons);
        EXPECT_EQ(captured == std::vector<std::uint32_t>{symbol->id}, c.captured);
        EXPECT_EQ(replaced.contains(symbol->id), c.captured);
    }
}

// The run over Hello and the symbol also lies over "kept", which stays: the
// run goes, and the symbol it took keeps its drawing with Hello.
TEST(CaptureUnmappedGlyphsUnderRuns, ASymbolStaysWhenItsRunIsRemoved) {
    const std::string content = "BT /F1 10 Tf 72 700 Td (Hello) Tj (Z) Tj (kept) Tj ET";
    Extracted e = extract_pdf(symbol_pdf(content));
    ASSERT_TRUE(e.doc);
    const Glyph* symbol = glyph_with_code(e.extracted, 'Z');
    ASSERT_NE(symbol, nullptr);
    const std::vector<std::uint32_t> hello = word_ids(e.extracted, "Hello");
    GlyphIdSet replaced(hello.begin(), hello.end());
    GlyphReasons reasons{{symbol->id, std::string(keep_word(KeepReason::Unmapped))}};
    std::vector<TextRun> runs = {
        with_advances(run_at(0, 72, 700, 10, "译文译文", hello), std::vector<float>(4, 10)),
    };
    ASSERT_EQ(capture_unmapped_glyphs_under_runs(e.extracted.glyphs, e.index, runs, replaced, reasons),
              std::vector<std::uint32_t>{symbol->id});
    const std::unordered_set<std::uint32_t> replaced_set(replaced.begin(), replaced.end());
    blank_replaced_operations(*e.doc, e.extracted.glyphs, e.index, e.operators, replaced_set, reasons, runs,
                              OutputMode::replace());
    EXPECT_TRUE(runs.empty());
    EXPECT_FALSE(collect_blanked_glyph_ids(replaced_set, reasons).contains(symbol->id));
    EXPECT_EQ(stream_text(*e.doc, 4), content);
}

TEST(BlankReplacedOperations, NoRunStaysOverInkThatStays) {
    const std::string bt = "BT /F1 10 Tf 14 TL 72 700 Td ";
    struct Case {
        const char* name;
        std::string content;
        float baseline;  // of the run over "Hello", from 72, 50 wide
        bool run_stays;
        int symbol_width = 500;
    };
    const std::vector<Case> cases = {
        // "kept" stands on the next line: the run on Hello's line is clear.
        {"kept text below", bt + "(Hello) Tj T* (kept) Tj ET", 700, true},
        {"run lowered over kept text", bt + "(Hello) Tj T* (kept) Tj ET", 686, false},
        // The symbol shares Hello's operation, which goes: no ink stays.
        {"symbol going with the operation", bt + "(HelloZ) Tj ET", 700, true},
        // In an operation of its own it stays, under the run.
        {"symbol in an operation that stays", bt + "(Hello) Tj (Z) Tj ET", 700, false},
        // An overlay takes no room, yet draws its stroke there.
        {"overlay without width in an operation that stays", bt + "(Hello) Tj (Z) Tj ET", 700, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Extracted e = extract_pdf(symbol_pdf(c.content, c.symbol_width));
        ASSERT_TRUE(e.doc);
        const std::vector<std::uint32_t> hello = word_ids(e.extracted, "Hello");
        const std::unordered_set<std::uint32_t> replaced(hello.begin(), hello.end());
        GlyphReasons reasons;
        std::vector<TextRun> runs = {
            with_advances(run_at(0, 72, c.baseline, 10, "译文译文译", hello), std::vector<float>(5, 10)),
        };
        blank_replaced_operations(*e.doc, e.extracted.glyphs, e.index, e.operators, replaced, reasons, runs,
                                  OutputMode::replace());
        EXPECT_EQ(runs.size(), c.run_stays ? 1u : 0u);
        const auto blanked = collect_blanked_glyph_ids(replaced, reasons);
        for (const std::uint32_t id : hello) {
            EXPECT_EQ(blanked.contains(id), c.run_stays);
            // Kept because its translation would lie over ink, not for
            // an operation it shares.
            if (!c.run_stays) {
                EXPECT_EQ(reasons[id], "overlap");
            }
        }
        // What stays in the stream is the source's, untouched, when the run went.
        if (!c.run_stays) {
            EXPECT_EQ(stream_text(*e.doc, 4), c.content);
        }
    }
}

}  // namespace
}  // namespace zvk::rewrite

namespace zvk::rewrite {
namespace {

// Every glyph of `ids` keeps its source for "overlap" when its runs went,
// and has no reason when they stayed.
void expect_kept_for_overlap(const std::vector<std::uint32_t>& ids, GlyphReasons& reasons, bool stays) {
    for (const std::uint32_t id : ids) {
        EXPECT_EQ(reasons.contains(id) ? reasons[id] : "", stays ? "" : "overlap") << id;
    }
}

// Hello and World on two lines; two runs, each standing for the source text
// and drawn where the case says.
TEST(BlankReplacedOperations, OfTwoTranslationsDrawnOverEachOtherTheSmallerGoes) {
    enum Source { kHello, kWorld, kBoth, kW };
    struct Case {
        const char* name;
        Source first_source;
        float first_baseline;
        Source second_source;
        float second_baseline;
        bool first_stays;
        bool second_stays;
    };
    const std::vector<Case> cases = {
        {"apart", kHello, 700, kWorld, 686, true, true},
        {"one over the other, as much text each", kHello, 700, kWorld, 702, false, false},
        {"two lines of one block", kBoth, 700, kBoth, 702, true, true},
        // A one-letter translation set over a line: only the letter's goes.
        {"the smaller over the larger", kHello, 700, kW, 702, true, false},
        {"the larger over the smaller", kW, 702, kHello, 700, false, true},
        // The letter comes back, and the line drawn over where it stands
        // goes with it.
        {"the smaller's text lies under the larger", kBoth, 686, kW, 688, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Extracted e = extract_pdf(one_page_pdf("BT /F1 10 Tf 14 TL 72 700 Td (Hello) Tj T* (World) Tj ET"));
        ASSERT_TRUE(e.doc);
        const std::vector<std::uint32_t> hello = word_ids(e.extracted, "Hello");
        const std::vector<std::uint32_t> world = word_ids(e.extracted, "World");
        std::vector<std::uint32_t> both = hello;
        both.insert(both.end(), world.begin(), world.end());
        auto ids_of = [&](Source s) -> std::vector<std::uint32_t> {
            switch (s) {
                case kHello: return hello;
                case kWorld: return world;
                case kBoth: return both;
                case kW: return {world.front()};
            }
            return {};
        };
        // The glyphs the runs stand for are replaced; the rest of World stays.
        std::unordered_set<std::uint32_t> replaced;
        for (const Source s : {c.first_source, c.second_source}) {
            for (const std::uint32_t id : ids_of(s)) replaced.insert(id);
        }
        std::vector<TextRun> runs = {
            with_advances(run_at(0, 72, c.first_baseline, 10, "一二", ids_of(c.first_source)), {10, 10}),
            with_advances(run_at(0, 72, c.second_baseline, 10, "三四", ids_of(c.second_source)), {10, 10}),
        };
        GlyphReasons reasons;
        blank_replaced_operations(*e.doc, e.extracted.glyphs, e.index, e.operators, replaced, reasons, runs,
                                  OutputMode::replace());
        std::vector<std::string> left;
        for (const TextRun& r : runs) left.push_back(r.text);
        std::vector<std::string> want;
        if (c.first_stays) want.push_back("一二");
        if (c.second_stays) want.push_back("三四");
        EXPECT_EQ(left, want);
        // A glyph is blanked exactly when a run standing for it stays;
        // otherwise it keeps its drawing, for the overlap.
        const auto blanked = collect_blanked_glyph_ids(replaced, reasons);
        for (const std::uint32_t id : replaced) {
            bool stood_for = false;
            for (const TextRun& r : runs) stood_for = stood_for || std::ranges::find(r.source_glyph_ids, id) !=
                                                                       r.source_glyph_ids.end();
            EXPECT_EQ(blanked.contains(id), stood_for) << id;
            EXPECT_EQ(reasons.contains(id) ? reasons[id] : "", stood_for ? "" : "overlap") << id;
        }
    }
}

// World is drawn anew 30 points higher, where the run over Hello lies.
TEST(BlankReplacedOperations, ARunMakesWayForAGlyphDrawnAnewUnderIt) {
    struct Case {
        const char* name;
        float lift;             // how far World's redraw is moved up
        bool world_replaced;    // its source drawing may go
        std::size_t runs_left;
    };
    const std::vector<Case> cases = {
        {"moved under the run", 30, true, 0},
        {"moved elsewhere", 60, true, 1},
        {"not replaced: never drawn anew", 30, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Extracted e = extract_pdf(one_page_pdf("BT /F1 10 Tf 72 700 Td (Hello) Tj 0 -30 Td (World) Tj ET"));
        ASSERT_TRUE(e.doc);
        const std::vector<std::uint32_t> hello = word_ids(e.extracted, "Hello");
        const std::vector<std::uint32_t> world = word_ids(e.extracted, "World");
        std::unordered_set<std::uint32_t> replaced(hello.begin(), hello.end());
        if (c.world_replaced) replaced.insert(world.begin(), world.end());
        std::vector<MovedGlyph> moved;
        for (const std::uint32_t id : world) {
            const Glyph& g = e.extracted.glyphs[*e.index.position(id)];
            moved.push_back(MovedGlyph{id, 0, Box{g.bbox[0], g.bbox[1] + c.lift, g.bbox[2], g.bbox[3] + c.lift}, std::nullopt});
        }
        std::vector<TextRun> runs = {
            with_advances(run_at(0, 72, 700, 10, "译文译文", hello), std::vector<float>(4, 10)),
        };
        GlyphReasons reasons;
        blank_replaced_operations(*e.doc, e.extracted.glyphs, e.index, e.operators, replaced, reasons, runs,
                                  OutputMode::replace(), {}, moved);
        EXPECT_EQ(runs.size(), c.runs_left);
        for (const std::uint32_t id : hello) {
            EXPECT_EQ(reasons.contains(id) ? reasons[id] : "", c.runs_left > 0 ? "" : "overlap");
        }
    }
}

// A glyph is drawn anew elsewhere only where nothing else is drawn: Hello
// stands at 700, World at 670; World (and Hello, where it is replaced too)
// is drawn anew higher up, and a run at 600 stands for World.
TEST(BlankReplacedOperations, AGlyphDrawnAnewOnInkThatStaysKeepsItsPlace) {
    constexpr float kStays = -1;  // Hello is not drawn anew
    struct Case {
        const char* name;
        bool hello_replaced;
        float hello_lift;
        float world_lift;
        float world_dx;  // World's move to the right
        bool hello_blanked;
        bool world_blanked;
    };
    const std::vector<Case> cases = {
        {"onto a line that stays", false, kStays, 30, 0, false, false},
        {"onto free space", false, kStays, 60, 0, false, true},
        {"onto a line that moves away", true, 60, 30, 0, true, true},
        {"onto a line that keeps its drawing for its own reason", true, kStays, 30, 0, false, false},
        {"two lines onto one place", true, 60, 90, 0, false, false},
        // Only World's W reaches Hello's o: the whole word stays.
        {"partly onto a line that stays", false, kStays, 30, 18, false, false},
        {"beside a line that stays", false, kStays, 30, 26, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Extracted e = extract_pdf(one_page_pdf("BT /F1 10 Tf 72 700 Td (Hello) Tj 0 -30 Td (World) Tj ET"));
        ASSERT_TRUE(e.doc);
        const std::vector<std::uint32_t> hello = word_ids(e.extracted, "Hello");
        const std::vector<std::uint32_t> world = word_ids(e.extracted, "World");
        std::unordered_set<std::uint32_t> replaced(world.begin(), world.end());
        GlyphReasons reasons;
        if (c.hello_replaced) {
            replaced.insert(hello.begin(), hello.end());
            // Not drawn anew, it keeps its drawing for a reason of its own.
            if (c.hello_lift == kStays) {
                for (const std::uint32_t id : hello) reasons[id] = std::string(keep_word(KeepReason::Kept));
            }
        }
        std::vector<MovedGlyph> moved;
        // Each word moves as one group.
        auto move = [&](const std::vector<std::uint32_t>& ids, float dx, float lift, std::uint32_t group) {
            for (const std::uint32_t id : ids) {
                const Glyph& g = e.extracted.glyphs[*e.index.position(id)];
                moved.push_back(MovedGlyph{
                    id, 0, Box{g.bbox[0] + dx, g.bbox[1] + lift, g.bbox[2] + dx, g.bbox[3] + lift}, group});
            }
        };
        if (c.hello_lift != kStays) move(hello, 0, c.hello_lift, 1);
        move(world, c.world_dx, c.world_lift, 2);
        std::vector<TextRun> runs = {
            with_advances(run_at(0, 72, 600, 10, "译文译文", world), std::vector<float>(4, 10)),
        };
        blank_replaced_operations(*e.doc, e.extracted.glyphs, e.index, e.operators, replaced, reasons, runs,
                                  OutputMode::replace(), {}, moved);
        const auto blanked = collect_blanked_glyph_ids(replaced, reasons);
        for (const std::uint32_t id : world) {
            EXPECT_EQ(blanked.contains(id), c.world_blanked) << id;
            EXPECT_EQ(reasons.contains(id) ? reasons[id] : "", c.world_blanked ? "" : "overlap") << id;
        }
        for (const std::uint32_t id : hello) EXPECT_EQ(blanked.contains(id), c.hello_blanked) << id;
        // The run standing for World goes with World's drawing.
        EXPECT_EQ(runs.size(), c.world_blanked ? 1u : 0u);
    }
}

// Over the interlinear layout the source stays drawn: Hello at 700 and
// World at 686, each 10 points; a run of 6 points stands for Hello.
TEST(BlankReplacedOperations, AnInterlinearRunStandsClearOfTheLettersAndOtherRuns) {
    struct Case {
        const char* name;
        float baseline;
        bool world_run;  // a run for World set at the same place, beside it
        bool stays;
    };
    const std::vector<Case> cases = {
        // Its foot (1.2 under the baseline) over the top of Hello's lower
        // case (705): clear of it.
        {"between the lines", 706.5f, false, true},
        {"on its own line's letters", 702, false, false},
        {"on the line below's letters", 688, false, false},
        {"over another run", 706.5f, true, false},
        {"past the page's top", 788, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Extracted e = extract_pdf(one_page_pdf("BT /F1 10 Tf 14 TL 72 700 Td (Hello) Tj T* (World) Tj ET"));
        ASSERT_TRUE(e.doc);
        const std::vector<std::uint32_t> hello = word_ids(e.extracted, "Hello");
        const std::vector<std::uint32_t> world = word_ids(e.extracted, "World");
        std::unordered_set<std::uint32_t> replaced(hello.begin(), hello.end());
        std::vector<TextRun> runs = {with_advances(run_at(0, 72, c.baseline, 6, "译文", hello), {6, 6})};
        if (c.world_run) {
            replaced.insert(world.begin(), world.end());
            runs.push_back(with_advances(run_at(0, 76, c.baseline, 6, "译文", world), {6, 6}));
        }
        GlyphReasons reasons;
        blank_replaced_operations(*e.doc, e.extracted.glyphs, e.index, e.operators, replaced, reasons, runs,
                                  OutputMode::bilingual(BilingualLayout::Overlay), {}, {}, BlankingPass::Write,
                                  e.extracted.pages);
        EXPECT_EQ(runs.size(), c.stays ? 1u : 0u);
        expect_kept_for_overlap(hello, reasons, c.stays);
    }
}

// Hello on a page 612 x 792; a run standing for it is set where the case
// says, four characters of 10 points.
TEST(BlankReplacedOperations, ARunPastThePageEdgeGoes) {
    struct Case {
        const char* name;
        float x;
        float baseline;
        bool stays;
    };
    const std::vector<Case> cases = {
        {"inside the page", 72, 600, true},
        {"past the right edge", 580, 600, false},
        {"past the top", 72, 788, false},
        {"past the foot", 72, 0.5f, false},
        {"touching the right edge", 572, 600, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Extracted e = extract_pdf(one_page_pdf("BT /F1 10 Tf 72 700 Td (Hello) Tj ET"));
        ASSERT_TRUE(e.doc);
        const std::vector<std::uint32_t> hello = word_ids(e.extracted, "Hello");
        std::unordered_set<std::uint32_t> replaced(hello.begin(), hello.end());
        std::vector<TextRun> runs = {
            with_advances(run_at(0, c.x, c.baseline, 10, "译文译文", hello), std::vector<float>(4, 10)),
        };
        GlyphReasons reasons;
        blank_replaced_operations(*e.doc, e.extracted.glyphs, e.index, e.operators, replaced, reasons, runs,
                                  OutputMode::replace(), {}, {}, BlankingPass::Write, e.extracted.pages);
        EXPECT_EQ(runs.size(), c.stays ? 1u : 0u);
        expect_kept_for_overlap(hello, reasons, c.stays);
    }
}

// Hello and World on two lines, translated as one block: its lines share
// their source glyphs, and two of them drawn one over the other take the
// block down.
TEST(BlankReplacedOperations, TwoLinesOfOneBlockDrawnOverEachOtherTakeItDown) {
    struct Case {
        const char* name;
        float second_x;
        float second_baseline;
        bool stays;
    };
    const std::vector<Case> cases = {
        {"a line apart", 72, 686, true},
        {"pieces of one line", 92, 700, true},
        {"the second line over the first", 72, 694, false},
        {"the second line half a line over the first", 72, 695.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Extracted e = extract_pdf(one_page_pdf("BT /F1 10 Tf 14 TL 72 700 Td (Hello) Tj T* (World) Tj ET"));
        ASSERT_TRUE(e.doc);
        std::vector<std::uint32_t> both = word_ids(e.extracted, "Hello");
        for (const std::uint32_t id : word_ids(e.extracted, "World")) both.push_back(id);
        std::unordered_set<std::uint32_t> replaced(both.begin(), both.end());
        std::vector<TextRun> runs = {
            with_advances(run_at(0, 72, 700, 10, "一二", both), {10, 10}),
            with_advances(run_at(0, c.second_x, c.second_baseline, 10, "三四", both), {10, 10}),
        };
        GlyphReasons reasons;
        blank_replaced_operations(*e.doc, e.extracted.glyphs, e.index, e.operators, replaced, reasons, runs,
                                  OutputMode::replace());
        EXPECT_EQ(runs.size(), c.stays ? 2u : 0u);
        expect_kept_for_overlap(both, reasons, c.stays);
    }
}

}  // namespace
}  // namespace zvk::rewrite
