/*
 * Tests of the text-run helpers, checked against fonts from font_with, whose map ties a code point
 * to a glyph id and an advance in font units. Building a run turns text into per-character lists:
 * glyph ids, advances, gaps and marker flags. Slicing must cut one window out of each list.
 * Placing a character sums those lists, and the finiteness checks reject any position the writer
 * would print as a non-number. Most tests are tables of cases run through one set of expectations,
 * each reporting its case name on failure.
 */
#include "rewrite/placement/text_run.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <cstdint>
#include <string>
#include <vector>

#include "segment/glyph_fixture.h"

namespace zvk::rewrite {
namespace {

// A font mapping U+4E2D (id 7, 1000 units), U+6587 (id 9, 500 units) and 'A'
// (id 3, 1229 units) at the given units per em.
SubsetFont font_with(std::uint16_t units_per_em) {
    SubsetFont font;
    font.units_per_em = units_per_em;
    // Each entry is a glyph id and an advance in font units; the test characters 'x', 'y' and 'z'
    // are absent, which the one-em fallback cases rely on.
    font.glyphs[0x4E2D] = {7, 1000};
    font.glyphs[0x6587] = {9, 500};
    font.glyphs['A'] = {3, 1229};
    return font;
}

TEST(CharAdvance, ScalesFontUnitsOrFallsBackToOneEm) {
    const SubsetFont per_1000 = font_with(1000);
    const SubsetFont per_2048 = font_with(2048);
    const SubsetFont empty;
    struct Case {
        const char* name;
        const SubsetFont& font;
        char32_t c;
        float size;
        float expected;
    };
    // The advance is units times size over units per em: 500 × 10 / 1000 = 5, and for 'A' 1229 ×
    // 10 / 2048 = 6.0009765625.
    const std::vector<Case> cases = {
        {"500 units at 10 per 1000", per_1000, 0x6587, 10.0f, 5.0f},
        // Multiply first, then divide, in 32-bit floats.
        {"1229 units at 10 per 2048", per_2048, 'A', 10.0f, 1229.0f * 10.0f / 2048.0f},
        {"missing character measures one em", per_1000, 'z', 12.5f, 12.5f},
        {"empty map measures one em", empty, 0x4E2D, 9.0f, 9.0f},
    };
    // Bit patterns are compared rather than values, so a result off by even one rounding step
    // fails the case.
    for (const Case& c : cases) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(char_advance(c.font, c.c, c.size)),
                  std::bit_cast<std::uint32_t>(c.expected))
            << c.name;
    }
}

TEST(BuildTextRun, FieldsFollowTheCharacters) {
    const SubsetFont font = font_with(1000);
    const SubsetFont empty;
    struct Case {
        const char* name;
        const SubsetFont& font;
        std::string text;
        std::vector<std::uint16_t> ids;
        std::vector<float> advances;
    };
    // Ids list only the mapped characters, so "x文y" yields the single id 9, while advances still
    // has one entry per character: one em (10) for each unmapped letter and 500 × 10 / 1000 = 5
    // for 文.
    const std::vector<Case> cases = {
        {"empty text", font, "", {}, {}},
        {"one character", font, "\u4E2D", {7}, {10.0f}},
        {"empty map: one em each, no ids", empty, "\u4E2D\u6587", {}, {10.0f, 10.0f}},
        {"only the middle character mapped", font, "x\u6587y", {9}, {10.0f, 5.0f, 10.0f}},
    };
    for (const Case& c : cases) {
        const TextRun run = build_text_run(4, make_rgb_color(0.1f, 0.2f, 0.3f), c.text, c.font, 72.0f, 700.0f, 10.0f,
                                           0.25f, "ZVK1", {11, 12});
        EXPECT_EQ(run.output_glyph_ids, c.ids) << c.name;
        EXPECT_EQ(run.advances, c.advances) << c.name;
        const std::size_t n = c.advances.size();
        // n characters have n − 1 gaps between them, none for empty text, and a fresh run starts
        // with every gap adjustment and every marker flag at zero.
        EXPECT_EQ(run.gap_adjustments, std::vector<float>(n > 0 ? n - 1 : 0, 0.0f)) << c.name;
        EXPECT_EQ(run.marker_flags, std::vector<std::uint8_t>(n, 0)) << c.name;
        EXPECT_EQ(run.text, c.text) << c.name;
        EXPECT_EQ(run.font_resource, "ZVK1") << c.name;
        EXPECT_EQ(run.source_glyph_ids, (std::vector<std::uint32_t>{11, 12})) << c.name;
        EXPECT_EQ(run.fill_color, make_rgb_color(0.1f, 0.2f, 0.3f)) << c.name;
        EXPECT_EQ(run.page_index, 4u) << c.name;
        EXPECT_EQ(run.x, 72.0f) << c.name;
        EXPECT_EQ(run.baseline, 700.0f) << c.name;
        EXPECT_EQ(run.font_size, 10.0f) << c.name;
        EXPECT_EQ(run.skew, 0.25f) << c.name;
        // A size factor of 1 and a rise of 0 leave the marker drawn like the other characters.
        EXPECT_EQ(run.marker_size_factor, 1.0f) << c.name;
        EXPECT_EQ(run.marker_rise_factor, 0.0f) << c.name;
    }
}

TEST(BuildTextRun, FromStyleCopiesTheStyleIntoEachRun) {
    const SubsetFont font = font_with(1000);
    Color color = make_gray_color(0.5f);
    std::string resource = "ZVK2";
    const TextRunStyle style{.page_index = 2, .baseline = 300.0f, .font_size = 8.0f, .fill_color = color,
                             .font = font, .font_resource = resource, .skew = 0.0f};
    // One character mapped to id 7 at 1000 units, size 8 per 1000 units, gives the single advance
    // 8; x is the 40 passed here, and the page and baseline come from the style.
    TextRun run = build_text_run_from_style(style, "\u4E2D", {5}, 40.0f);
    // The run owns its copies: changing the caller's values leaves it alone.
    color.components[0] = 0.9f;
    resource[3] = '9';
    EXPECT_EQ(run.fill_color, make_gray_color(0.5f));
    EXPECT_EQ(run.font_resource, "ZVK2");
    EXPECT_EQ(run.page_index, 2u);
    EXPECT_EQ(run.baseline, 300.0f);
    EXPECT_EQ(run.x, 40.0f);
    EXPECT_EQ(run.advances, std::vector<float>{8.0f});
    EXPECT_EQ(run.output_glyph_ids, std::vector<std::uint16_t>{7});
    EXPECT_EQ(run.source_glyph_ids, std::vector<std::uint32_t>{5});
}

// A four-character run with distinct values everywhere, so a slice that takes
// the wrong window shows it.
TextRun four_character_run() {
    TextRun run;
    run.fill_color = make_rgb_color(1, 0, 0);
    run.font_resource = "ZVK0";
    run.text = "\u4E2Da\u6587b";
    run.output_glyph_ids = {10, 11, 12, 13};
    run.advances = {1.0f, 2.0f, 3.0f, 4.0f};
    run.gap_adjustments = {0.5f, 0.25f, 0.125f};
    // Three gap adjustments for four characters: one between each neighbouring pair.
    run.marker_flags = {0, 1, 1, 0};
    run.source_glyph_ids = {100, 101};
    run.page_index = 3;
    run.x = 50.0f;
    run.baseline = 600.0f;
    run.font_size = 12.0f;
    run.skew = 0.25f;
    run.marker_size_factor = 0.6f;
    run.marker_rise_factor = 0.3f;
    return run;
}

// The run's text split into its characters; slice_text_run indexes this list by character, not the
// run's UTF-8 bytes, and the slice's text is built from the characters in the window.
const std::vector<std::string> kCharacters = {"\u4E2D", "a", "\u6587", "b"};

TEST(SliceTextRun, TakesTheWindowOfEveryPerCharacterList) {
    struct Case {
        const char* name;
        std::function<void(TextRun&)> change;
        std::size_t start, end;
        std::string text;
        std::vector<std::uint16_t> ids;
        std::vector<float> advances;
        std::vector<float> gaps;
        std::vector<std::uint8_t> flags;
    };
    // Windows are [start, end): "middle two" takes characters 1 and 2 and the one gap between
    // them, index 1 (0.25). A list whose length disagrees with the character count is not sliced:
    // missing advances become the font size (12 each, or 0 at size 0), ids become empty, short gap
    // lists pad with 0 and flags become zeros.
    const std::vector<Case> cases = {
        {"middle two", [](TextRun&) {}, 1, 3, "a\u6587", {11, 12}, {2.0f, 3.0f}, {0.25f}, {1, 1}},
        {"last one", [](TextRun&) {}, 3, 4, "b", {13}, {4.0f}, {}, {0}},
        {"whole run", [](TextRun&) {}, 0, 4, "\u4E2Da\u6587b", {10, 11, 12, 13}, {1, 2, 3, 4},
         {0.5f, 0.25f, 0.125f}, {0, 1, 1, 0}},
        {"start equals end", [](TextRun&) {}, 2, 2, "", {}, {}, {}, {}},
        {"advances off count: font size", [](TextRun& r) { r.advances = {1.0f}; }, 0, 3, "\u4E2Da\u6587", {10, 11, 12},
         {12.0f, 12.0f, 12.0f}, {0.5f, 0.25f}, {0, 1, 1}},
        {"advances off count at size 0: zeros", [](TextRun& r) { r.advances.clear(); r.font_size = 0.0f; }, 0, 2,
         "\u4E2Da", {10, 11}, {0.0f, 0.0f}, {0.5f}, {0, 1}},
        {"glyph ids off count: none", [](TextRun& r) { r.output_glyph_ids = {10, 12}; }, 0, 2, "\u4E2Da", {},
         {1.0f, 2.0f}, {0.5f}, {0, 1}},
        {"short gap list pads with 0", [](TextRun& r) { r.gap_adjustments = {0.5f}; }, 0, 4, "\u4E2Da\u6587b",
         {10, 11, 12, 13}, {1, 2, 3, 4}, {0.5f, 0.0f, 0.0f}, {0, 1, 1, 0}},
        {"flags off count: zeros", [](TextRun& r) { r.marker_flags.clear(); }, 1, 3, "a\u6587", {11, 12},
         {2.0f, 3.0f}, {0.25f}, {0, 0}},
    };
    for (const Case& c : cases) {
        TextRun run = four_character_run();
        c.change(run);
        // The 99 passed here replaces the run's x; the checks below expect every other field
        // copied from the run.
        const TextRun slice = slice_text_run(run, kCharacters, c.start, c.end, 99.0f);
        EXPECT_EQ(slice.text, c.text) << c.name;
        EXPECT_EQ(slice.output_glyph_ids, c.ids) << c.name;
        EXPECT_EQ(slice.advances, c.advances) << c.name;
        EXPECT_EQ(slice.gap_adjustments, c.gaps) << c.name;
        EXPECT_EQ(slice.marker_flags, c.flags) << c.name;
        // Everything else comes from the run, except x.
        EXPECT_EQ(slice.x, 99.0f) << c.name;
        EXPECT_EQ(slice.source_glyph_ids, run.source_glyph_ids) << c.name;
        EXPECT_EQ(slice.fill_color, run.fill_color) << c.name;
        EXPECT_EQ(slice.font_resource, "ZVK0") << c.name;
        EXPECT_EQ(slice.page_index, 3u) << c.name;
        EXPECT_EQ(slice.baseline, 600.0f) << c.name;
        EXPECT_EQ(slice.skew, 0.25f) << c.name;
        EXPECT_EQ(slice.marker_size_factor, 0.6f) << c.name;
        EXPECT_EQ(slice.marker_rise_factor, 0.3f) << c.name;
    }
}

TEST(SliceTextRun, NegativeZeroSizeCountsAsSet) {
    TextRun run = four_character_run();
    run.advances.clear();
    // -0 equals +0 under ==, so only signbit shows that the fallback advances copy the size
    // itself: two characters must each get -0.
    run.font_size = -0.0f;
    const TextRun slice = slice_text_run(run, kCharacters, 0, 2, 0.0f);
    ASSERT_EQ(slice.advances.size(), 2u);
    for (const float a : slice.advances) EXPECT_TRUE(std::signbit(a)) << "the size -0 is copied, not replaced by +0";
}

TEST(CollectGlyphIds, KeepsReferenceOrder) {
    // The expected {2, 0, 2} shows these glyphs' ids match their indices; collect_glyph_ids keeps
    // both the order of the references and the repeated one.
    const std::vector<Glyph> glyphs = test::make_glyphs({{"a"}, {"b"}, {"c"}});
    const std::vector<const Glyph*> refs = {&glyphs[2], &glyphs[0], &glyphs[2]};
    EXPECT_EQ(collect_glyph_ids(refs), (std::vector<std::uint32_t>{2, 0, 2}));
    EXPECT_TRUE(collect_glyph_ids({}).empty());
}

TEST(TextRunCharX, SumsAdvancesAndGapAdjustmentsBeforeTheCharacter) {
    TextRun run;
    run.x = 50;
    run.advances = {5, 10, 5};
    // The x of character k is run.x plus the advances and gaps before it: k = 1 gives 50 + 5 + 1 =
    // 56, k = 2 adds 10 and the missing gap 0 for 66, k = 3 (the end of the run) adds 5 for 71,
    // and k = 9 past the end stays at 71.
    run.gap_adjustments = {1};  // the second gap adjustment is missing: 0
    struct Case {
        std::size_t k;
        float x;
    };
    for (const Case c : {Case{0, 50}, Case{1, 56}, Case{2, 66}, Case{3, 71}, Case{9, 71}}) {
        EXPECT_FLOAT_EQ(text_run_char_x(run, 3, c.k), c.x) << c.k;
    }
    // Advances that do not number the characters place nothing.
    EXPECT_FLOAT_EQ(text_run_char_x(run, 4, 2), 50.0f);
}

TEST(TextRunIsFinite, AnyNonFiniteNumberTheWriterPrintsFailsTheRun) {
    TextRun good;
    good.x = 10;
    good.baseline = 700;
    good.font_size = 9;
    good.advances = {9, 9};
    good.gap_adjustments = {0.5f};
    EXPECT_TRUE(text_run_is_finite(good));
    const float nan = std::nanf("");
    const float inf = INFINITY;
    // Each spoiler breaks one printed number: x, baseline, font size, an advance or a gap
    // adjustment.
    const std::vector<std::function<void(TextRun&)>> spoilers = {
        [&](TextRun& r) { r.x = nan; },          [&](TextRun& r) { r.baseline = -inf; },
        [&](TextRun& r) { r.font_size = inf; },  [&](TextRun& r) { r.advances[1] = nan; },
        [&](TextRun& r) { r.gap_adjustments[0] = inf; },
    };
    for (std::size_t i = 0; i < spoilers.size(); ++i) {
        TextRun bad = good;
        spoilers[i](bad);
        EXPECT_FALSE(text_run_is_finite(bad)) << i;
        // One bad run fails the whole list even when the good run comes first; an empty list
        // passes.
        const std::vector<TextRun> runs = {good, bad};
        EXPECT_FALSE(text_runs_are_finite(runs)) << i;
    }
    const std::vector<TextRun> both = {good, good};
    EXPECT_TRUE(text_runs_are_finite(both));
    EXPECT_TRUE(text_runs_are_finite({}));
}

}  // namespace
}  // namespace zvk::rewrite

namespace zvk::rewrite {
namespace {

TEST(TextRunsAreFinite, AnyNonFiniteNumberOfAnyRunFails) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::function<void(TextRun&)> spoil;
        bool finite;
    };
    const std::vector<Case> cases = {
        {"untouched", [](TextRun&) {}, true},
        {"NaN x", [&](TextRun& r) { r.x = nan; }, false},
        {"infinite baseline", [&](TextRun& r) { r.baseline = -inf; }, false},
        {"NaN size", [&](TextRun& r) { r.font_size = nan; }, false},
        {"infinite advance", [&](TextRun& r) { r.advances.back() = inf; }, false},
        {"NaN gap", [&](TextRun& r) { r.gap_adjustments.front() = nan; }, false},
        {"a NaN skew is not a position", [&](TextRun& r) { r.skew = nan; }, true},
    };
    for (const Case& c : cases) {
        const SubsetFont font = font_with(1000);
        std::vector<TextRun> runs = {
            build_text_run(0, Color{}, "中文", font, 10, 700, 10, 0, "ZVK1", {}),
            build_text_run(0, Color{}, "中文中", font, 10, 688, 10, 0, "ZVK1", {}),
        };
        c.spoil(runs.back());
        EXPECT_EQ(text_runs_are_finite(runs), c.finite) << c.name;
    }
    EXPECT_TRUE(text_runs_are_finite({}));
}

}  // namespace
}  // namespace zvk::rewrite
