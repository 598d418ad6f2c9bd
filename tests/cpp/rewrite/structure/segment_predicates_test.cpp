/*
 * Tests the predicates the segment layout rests on: reading short numerals, stripping and
 * restoring bullet marks, measuring a segment's bounds, italic share and page span, spotting large
 * number labels, grouping kept contents digits into runs and matching a run to the label it
 * follows. Glyphs are built with make_glyph, often through the Segment helper, which renumbers
 * them so each id equals its position and indexes them. Most predicates take glyph ids, the glyph
 * vector and that index together. Several of them leave bullets or blank glyphs out of their
 * counts, and distances are measured in font sizes of 10.
 */
#include "rewrite/structure/segment_predicates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "segment/glyph_fixture.h"

namespace zvk::rewrite {
namespace {

using test::GlyphSpec;
using test::make_glyph;

// Makes a glyph kept in its original form under "toc"; in these cases only such glyphs are
// gathered into page number runs.
Glyph toc_digit(std::string text, float x0, float x1, float baseline, std::uint32_t id = 0, std::uint32_t page = 0) {
    Glyph g = make_glyph({.text = std::move(text), .x0 = x0, .x1 = x1, .baseline = baseline}, id, page);
    g.disposition = GlyphDisposition::kept_original("toc");
    return g;
}

TEST(SegmentPredicates, ShortNumeralText) {
    struct Case {
        const char* text;
        bool numeral;
    };
    // After trimming, a numeral is one to six ASCII digits, or only Roman numeral letters in any
    // case; a point, a mix of digits and letters, or seven digits rules it out.
    const std::vector<Case> cases = {
        {"12", true},   {" xiv ", true}, {"IV", true},      {"123456", true}, {"1234567", false},
        {"1a", false},  {"", false},     {"  ", false},     {"x1", false},    {"MCMxcI", true},
        {"1.2", false}, {"iv.", false},  {"\u0663", false},  // an Arabic-Indic digit is no ASCII digit
    };
    for (const Case& c : cases) EXPECT_EQ(is_short_numeral_text(c.text), c.numeral) << '"' << c.text << '"';
}

TEST(SegmentPredicates, StripBulletPrefix) {
    struct Case {
        const char* text;
        const char* stripped;
    };
    // One leading mark is removed together with the whitespace around it; a hyphen counts only
    // when a space follows, and the private-use mark U+F0B7 counts like the bullet. Text with no
    // mark is only trimmed.
    const std::vector<Case> cases = {
        {"\u2022 Word", "Word"},   {"- Word", "Word"},         {"-Word", "-Word"}, {"  \u25AA  Two words ", "Two words"},
        {"\uF0B7Item", "Item"},    {"\u2022", ""},             {"Plain", "Plain"}, {" \u7B2C\u4E00 ", "\u7B2C\u4E00"},
        {"\u2022 \u2022 x", "\u2022 x"},  // only the first mark goes
    };
    for (const Case& c : cases) EXPECT_EQ(strip_bullet_prefix(c.text), c.stripped) << c.text;
}

TEST(SegmentPredicates, FinalizedTextFallsBackToTheSource) {
    struct Case {
        const char* source;
        const char* translated;
        const char* finalized;
    };
    // An empty or whitespace-only translation, ideographic space included, falls back to the
    // source; a bullet leading the source is put back before the translation with a space.
    const std::vector<Case> cases = {
        {"Results", "\u7ED3\u679C", "\u7ED3\u679C"},
        {"Results", "", "Results"},
        {"Results", " \u3000 ", "Results"},
        {"\u2022 Results", "\u7ED3\u679C", "\u2022 \u7ED3\u679C"},  // the lost bullet comes back
    };
    for (const Case& c : cases) {
        TranslationRecord record;
        record.source = c.source;
        record.translated = c.translated;
        EXPECT_EQ(finalize_translation_text(record, {}), c.finalized) << c.source << " / " << c.translated;
    }
}

// Glyphs with ids renumbered to their positions, the list of those ids, and an index over them.
struct Segment {
    std::vector<Glyph> glyphs;
    std::vector<std::uint32_t> ids;
    geometry::GlyphIdIndex index;

    explicit Segment(std::vector<Glyph> g) : glyphs(std::move(g)) {
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            glyphs[i].id = static_cast<std::uint32_t>(i);
            ids.push_back(glyphs[i].id);
        }
        // The index is built only after the ids are renumbered, so a lookup by id finds the glyph
        // at that position.
        index = geometry::GlyphIdIndex(glyphs);
    }
};

TEST(SegmentPredicates, Bounds) {
    const Segment only_marks({make_glyph({.text = "\u2022", .x0 = 10, .x1 = 14, .baseline = 700}),
                              make_glyph({.text = " ", .x0 = 14, .x1 = 16, .baseline = 700})});
    // A bullet and a space leave no glyph to measure, so no bounds come back.
    EXPECT_FALSE(segment_glyph_bounds(only_marks.ids, only_marks.glyphs, only_marks.index));

    const Segment tiny({make_glyph({.text = "a", .x0 = 30, .x1 = 31, .size = 0.5f, .baseline = 700}),
                        make_glyph({.text = "b", .x0 = 20, .x1 = 21, .size = 0.8f, .baseline = 690})});
    const auto b = segment_glyph_bounds(tiny.ids, tiny.glyphs, tiny.index);
    ASSERT_TRUE(b);
    // Sizes 0.5 and 0.8 give 0.8, which is raised to the floor of 1.
    EXPECT_EQ(b->font_size, 1.0f);
    EXPECT_EQ(b->x_min, 20.0f);
    // The vertical bounds are the baselines 700 and 690, not glyph heights.
    EXPECT_EQ(b->y_max, 700.0f);
    EXPECT_EQ(b->y_min, 690.0f);

    // The bullet at the far left and the NaN origin are not counted; the page
    // is that of the last counted glyph.
    Segment mixed({make_glyph({.text = "\u2022", .x0 = 1, .x1 = 4, .baseline = 800}),
                   make_glyph({.text = "a", .x0 = test::kNaN, .x1 = 12, .size = 11, .baseline = 700}),
                   make_glyph({.text = "b", .x0 = 15, .x1 = 19, .baseline = 705}, 0, 3)});
    const auto m = segment_glyph_bounds(mixed.ids, mixed.glyphs, mixed.index);
    ASSERT_TRUE(m);
    // The bullet at x = 1 and the NaN start of "a" are passed over, leaving 15 as the left edge.
    EXPECT_EQ(m->x_min, 15.0f);
    EXPECT_EQ(m->y_max, 705.0f);
    EXPECT_EQ(m->font_size, 11.0f);
    // The last glyph was made on page 3; Segment replaces only its id.
    EXPECT_EQ(m->page_index, 3u);
}

TEST(SegmentPredicates, MostlyItalic) {
    const auto italic = [](const char* font) {
        return make_glyph({.text = "a", .x0 = 0, .x1 = 5, .baseline = 700, .font = font});
    };
    struct Case {
        const char* name;
        std::vector<Glyph> glyphs;
        bool mostly;
    };
    // An entry counts as mostly italic when at least half of its text glyphs are italic; blanks
    // and bullets are not counted, so one italic glyph beside two upright bullets is all of its
    // text.
    const std::vector<Case> cases = {
        {"one of two", {italic("Times-Italic"), italic("Times-Roman")}, true},
        {"one of three", {italic("Times-Italic"), italic("Times-Roman"), italic("Times-Roman")}, false},
        {"no text glyph", {make_glyph({.text = " "})}, false},
        {"bullets do not count",
         {italic("Times-Italic"), make_glyph({.text = "\u2022", .font = "Times-Roman"}),
          make_glyph({.text = "\u2022", .font = "Times-Roman"})},
         true},
    };
    for (const Case& c : cases) {
        const Segment s(c.glyphs);
        EXPECT_EQ(is_mostly_italic(s.ids, s.glyphs, s.index), c.mostly) << c.name;
    }
}

TEST(SegmentPredicates, SpansPages) {
    // A space on page 1 does not make the segment span pages but a bullet there does, and a blank
    // on page 0 leaves "b" alone on page 1.
    const Segment space_on_next({make_glyph({.text = "a"}, 0, 0), make_glyph({.text = " "}, 0, 1)});
    EXPECT_FALSE(segment_spans_pages(space_on_next.ids, space_on_next.glyphs, space_on_next.index));
    const Segment bullet_on_next({make_glyph({.text = "a"}, 0, 0), make_glyph({.text = "\u2022"}, 0, 1)});
    EXPECT_TRUE(segment_spans_pages(bullet_on_next.ids, bullet_on_next.glyphs, bullet_on_next.index));
    const Segment blank_first({make_glyph({.text = " "}, 0, 0), make_glyph({.text = "b"}, 0, 1)});
    EXPECT_FALSE(segment_spans_pages(blank_first.ids, blank_first.glyphs, blank_first.index));
}

TEST(SegmentPredicates, LargeNumberLabel) {
    struct Case {
        const char* source;
        float size;
        bool label;
    };
    // A label is a short number, inner spaces ignored, in a large size: 16 and 18 pass while 12
    // fails, and four digits, a letter or empty text fail.
    const std::vector<Case> cases = {
        {"12", 18, true}, {"12", 12, false}, {"1234", 18, false}, {" 1 2 ", 16, true}, {"1a", 18, false}, {"", 18, false},
    };
    for (const Case& c : cases) {
        const Segment s({make_glyph({.text = c.source, .size = c.size})});
        TranslationRecord record;
        record.source = c.source;
        record.glyph_ids = s.ids;
        EXPECT_EQ(is_large_number_label(record, s.glyphs, s.index), c.label) << c.source << " at " << c.size;
    }
}

TEST(SegmentPredicates, GlyphsWithTextPassOverUnknownIds) {
    const Segment s({make_glyph({.text = "a"}), make_glyph({.text = " "}), make_glyph({.text = "\u2022"})});
    // Id 99 has no glyph and is passed over; the space has no text, and the bullet counts as
    // having text but is left out of the text glyphs.
    const std::vector<std::uint32_t> ids = {0, 99, 1, 2};
    EXPECT_EQ(segment_glyphs_with_text(ids, s.glyphs, s.index).size(), 2u);
    EXPECT_EQ(segment_text_glyphs(ids, s.glyphs, s.index).size(), 1u);
    EXPECT_EQ(collect_bullet_glyphs(s.glyphs).size(), 1u);
}

TEST(SegmentPredicates, BulletsNearBaselines) {
    const std::vector<Glyph> g = {make_glyph({.text = "\u2022", .baseline = 704}, 0, 0),
                                  make_glyph({.text = "\u2022", .baseline = 704.5f}, 1, 0),
                                  make_glyph({.text = "\u2022", .baseline = 700}, 2, 1)};
    const std::vector<const Glyph*> bullets = test::refs(g);
    const std::vector<float> baselines = {690, 700};
    // Only bullets on page 0 near a baseline are taken: 704 is 4 above 700 and kept, 704.5 is not,
    // and the bullet on baseline 700 sits on page 1.
    const std::vector<const Glyph*> near = bullets_near_baselines(bullets, 0, baselines);
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(near[0]->id, 0u);
}

TEST(SegmentPredicates, PageNumberRuns) {
    struct Case {
        const char* name;
        std::vector<Glyph> glyphs;
        std::vector<std::string> runs;
    };
    // A gap of 6.5 after the previous glyph still joins a run while 7 splits it, and runs come out
    // from the highest line down, left to right within a line. A glyph 4 units from every
    // baseline, one not kept as contents or one on another page is left out.
    const std::vector<Case> cases = {
        {"one unit apart", {toc_digit("1", 500, 505, 700), toc_digit("2", 506, 511, 700)}, {"12"}},
        {"seven units apart", {toc_digit("1", 500, 505, 700), toc_digit("2", 512, 517, 700)}, {"1", "2"}},
        {"6.5 units is still close", {toc_digit("1", 500, 505, 700), toc_digit("2", 511.5f, 516, 700)}, {"12"}},
        {"two units higher", {toc_digit("1", 500, 505, 700), toc_digit("2", 506, 511, 702)}, {"2", "1"}},
        {"top down, then left to right",
         {toc_digit("5", 520, 525, 700), toc_digit("9", 500, 505, 690), toc_digit("3", 500, 505, 700)},
         {"3", "5", "9"}},
        {"too far from every baseline", {toc_digit("1", 500, 505, 704)}, {}},
        {"a glyph not kept as contents",
         {make_glyph({.text = "1", .x0 = 500, .x1 = 505, .baseline = 700}), toc_digit("2", 506, 511, 700)},
         {"2"}},
        {"another page", {toc_digit("1", 500, 505, 700, 0, 1)}, {}},
    };
    const std::vector<float> baselines = {700, 690};
    for (const Case& c : cases) {
        const std::vector<const Glyph*> all = test::refs(c.glyphs);
        EXPECT_EQ(test::run_texts(group_glyphs_into_runs(baselines, 0, all, 10)), c.runs) << c.name;
    }
}

TEST(SegmentPredicates, RunAfterLabel) {
    // The label ends at x = 100 on baseline 700; each case offers runs.
    std::vector<Glyph> label_glyphs = {make_glyph({.text = "E", .x0 = 80, .x1 = 90, .baseline = 700}, 50),
                                       make_glyph({.text = "d", .x0 = 90, .x1 = 100, .baseline = 700}, 51)};
    const std::vector<const Glyph*> label = test::refs(label_glyphs);
    struct Case {
        const char* name;
        std::vector<std::vector<Glyph>> runs;
        RecordMap claimed;
        std::string text;
    };
    // A run is taken when its first glyph starts no more than 0.5 left of the label's right edge
    // at 100 and at most two sizes (20) right of it, on a line holding a label glyph; the nearest
    // wins, and at equal gaps the earlier run. A run whose glyph is in the claimed map, here glyph
    // 1 mapped to record 0, is skipped.
    const std::vector<Case> cases = {
        {"0.4 left of the right edge", {{toc_digit("7", 99.6f, 104, 700, 1)}}, {}, "7"},
        {"0.6 left of it", {{toc_digit("7", 99.4f, 104, 700, 1)}}, {}, ""},
        {"exactly two sizes away", {{toc_digit("7", 120, 125, 700, 1)}}, {}, "7"},
        {"beyond two sizes", {{toc_digit("7", 120.5f, 125, 700, 1)}}, {}, ""},
        {"equal gaps: the first wins", {{toc_digit("3", 103, 108, 700, 1)}, {toc_digit("4", 103, 108, 701, 2)}}, {}, "3"},
        {"the nearer wins", {{toc_digit("3", 110, 115, 700, 1)}, {toc_digit("4", 103, 108, 701, 2)}}, {}, "4"},
        {"a claimed run is never taken", {{toc_digit("3", 103, 108, 700, 1)}}, {{1, 0}}, ""},
        {"no label glyph on its line", {{toc_digit("3", 103, 108, 702.5f, 1)}}, {}, ""},
        {"two glyphs", {{toc_digit("1", 103, 108, 700, 1), toc_digit("2", 108, 113, 700, 2)}}, {}, "12"},
    };
    for (const Case& c : cases) {
        std::vector<GlyphRun> runs;
        for (const std::vector<Glyph>& run : c.runs) runs.push_back(test::refs(run));
        const RunAfterLabel found = find_run_after_label(label, runs, c.claimed, 10);
        EXPECT_EQ(found.text, c.text) << c.name;
        // Each run glyph holds one ASCII character, so the glyph id count equals the text length,
        // and no match gives neither.
        EXPECT_EQ(found.glyph_ids.size(), c.text.size()) << c.name;
    }
}

}  // namespace
}  // namespace zvk::rewrite

namespace zvk::rewrite {
namespace {

// A bullet character marks a list item only where it starts its line: an en
// dash in "15–17" or after a word is running text (a page of such dashes was
// taken for one list and its paragraphs re-flowed as items).
TEST(SegmentPredicates, ListMarksStartTheirLine) {
    struct Case {
        const char* name;
        std::vector<test::GlyphSpec> line;  // the bullet character is the last
        bool mark;
    };
    // A mark counts when no text sits just left of it on its baseline: a digit touching it or a
    // word 3 units away stops it, while text on another baseline or 15 units away, as at another
    // column's line end, does not.
    const std::vector<Case> cases = {
        {"a bullet before its item", {{.text = "x", .x0 = 62, .x1 = 67, .baseline = 700}, {.text = "\u2022", .x0 = 50, .x1 = 54, .baseline = 700}}, true},
        {"a dash between digits", {{.text = "5", .x0 = 50, .x1 = 55, .baseline = 700}, {.text = "\u2013", .x0 = 55, .x1 = 60, .baseline = 700}}, false},
        {"a dash after a word and a space", {{.text = "d", .x0 = 50, .x1 = 55, .baseline = 700}, {.text = "\u2013", .x0 = 58, .x1 = 63, .baseline = 700}}, false},
        {"a word on another line", {{.text = "5", .x0 = 50, .x1 = 55, .baseline = 712}, {.text = "\u2013", .x0 = 55, .x1 = 60, .baseline = 700}}, true},
        {"the other column's line end", {{.text = "e", .x0 = 280, .x1 = 285, .baseline = 700}, {.text = "\u2022", .x0 = 300, .x1 = 304, .baseline = 700}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Glyph> glyphs;
        for (std::size_t k = 0; k < c.line.size(); ++k) {
            // Ids follow list position, so the bullet character has the last id, and every glyph
            // is on page 0.
            glyphs.push_back(test::make_glyph(c.line[k], static_cast<std::uint32_t>(k), 0));
        }
        const std::vector<const Glyph*> marks = collect_list_mark_glyphs(glyphs);
        EXPECT_EQ(marks.size(), c.mark ? 1u : 0u);
        // collect_bullet_glyphs finds the character in every case, so the line position matters
        // only for list marks.
        EXPECT_EQ(collect_bullet_glyphs(glyphs).size(), 1u);
    }
}

}  // namespace
}  // namespace zvk::rewrite
