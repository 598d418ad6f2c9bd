#include "rewrite/output/link_segment_places.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf8.h"
#include "segment/glyph_fixture.h"

namespace zvk::rewrite {
namespace {

// One source glyph per character of `source` (spaces give none), ids from 0.
std::vector<Glyph> source_glyphs(const std::string& source) {
    std::vector<Glyph> glyphs;
    float x = 72;
    for (const Utf8Step step : Utf8Range(source)) {
        if (step.scalar != U' ') {
            const auto id = static_cast<std::uint32_t>(glyphs.size());
            glyphs.push_back(test::make_glyph(
                {.text = source.substr(step.offset, step.length), .x0 = x, .x1 = x + 5,
                 .size = 10, .baseline = 700},
                id));
        }
        x += 5;
    }
    return glyphs;
}

// Characters of 10 points each, size 10, standing for every source glyph.
TextRun placed_line(const std::string& text, float baseline, std::size_t source_glyphs) {
    TextRun run;
    run.text = text;
    std::size_t characters = 0;
    for ([[maybe_unused]] const Utf8Step step : Utf8Range(text)) ++characters;
    run.advances.assign(characters, 10.0f);
    run.x = 50;
    run.baseline = baseline;
    run.font_size = 10;
    for (std::uint32_t id = 0; id < source_glyphs; ++id) run.source_glyph_ids.push_back(id);
    return run;
}

// The ids of the glyphs of the `nth` (0-based) occurrence of `words` in the
// source, spaces left out.
std::vector<std::uint32_t> glyphs_of(const std::string& source, const std::string& words, std::size_t nth = 0) {
    std::u32string compact;
    for (const Utf8Step step : Utf8Range(source)) {
        if (step.scalar != U' ') compact.push_back(step.scalar);
    }
    std::u32string key;
    for (const Utf8Step step : Utf8Range(words)) {
        if (step.scalar != U' ') key.push_back(step.scalar);
    }
    std::size_t at = compact.find(key);
    for (std::size_t k = 0; k < nth; ++k) at = compact.find(key, at + key.size());
    std::vector<std::uint32_t> ids;
    for (std::size_t i = 0; i < key.size(); ++i) ids.push_back(static_cast<std::uint32_t>(at + i));
    return ids;
}

std::u32string compact(const std::string& words) { return compact_text_with_positions(words).text; }

struct Box {
    std::size_t line;  // index of the placed line
    float x0, x1;
};

TEST(PlaceLinkInSegment, TheLinkMarksTheWordsThatStandForItsOwn) {
    struct Case {
        const char* name;
        std::string source;
        std::string linked;
        std::size_t nth;
        std::vector<std::string> placed;  // lines, 14 apart from baseline 500
        std::vector<Box> expected;
    };
    // A placed character c of a line stands at 50 + 10 c; a box reaches 1
    // further out beside a space or a line's end, 0.5 between two
    // ideographs, not at all beside a Latin character.
    const std::vector<Case> cases = {
        {"a citation that occurs twice: the second", "see [3] and also [3] here", "[3]", 1,
         {"见 [3] 与 [3] 此处"}, {{0, 129, 161}}},
        {"the figure number of a translated reference", "as Fig. 2b shows", "Fig. 2b", 0,
         {"如图 2b 所示"}, {{0, 79, 101}}},
        {"a number is not part of a longer one", "in 10 runs [1] we", "1", 1,
         {"在 10 次运行中 [1]"}, {{0, 160, 170}}},
        {"the name a citation begins with", "by Beltagy et al. we", "Beltagy et al.", 0,
         {"由 Beltagy 等人"}, {{0, 69, 141}}},
        {"a link over the end of one line and the start of the next", "see https://a.org/x now",
         "https://a.org/x", 0, {"见 https://a.", "org/x 此"}, {{0, 69, 171}, {1, 49, 101}}},
        {"nothing of it kept: the same share of the placed text", "we agree with them here", "here", 0,
         {"我们同意他们此处"}, {{0, 50 + 10 * 6 - 0.5f, 50 + 10 * 8 + 1}}},
        {"a heading linked whole, its number too", "2 Related Work", "2 Related Work", 0, {"2 相关工作"},
         {{0, 49, 111}}},
        {"a name the translation repeats more often than the source: the one nearest its share",
         "Kim et al. and we", "Kim et al.", 0, {"Kim 与 Kim 等人"}, {{0, 49, 81}}},
        // What a translation writes as it stands and this one left out (or
        // drew apart from its words) keeps the link at the share of the
        // text where its words stood: a link is never lost for it.
        {"a figure number the translation left out", "as Figure 2 shows here", "2", 0, {"如图所示此处"}, {{0, 69.5f, 80.5f}}},
        {"a label the translation left out", "in Appendix D we show", "D", 0, {"在附录中我们展示"}, {{0, 89.5f, 110.5f}}},
        {"a citation's names the translation left out", "as by (Chandrasekaran et al., 2009) we",
         "(Chandrasekaran et al.,", 0, {"如 2009 所示我们"}, {{0, 69, 150.5f}}},
        {"names joined by an ampersand, left out", "as by (McCoy & Tropp, 2010) we", "(McCoy & Tropp,", 0,
         {"如 2010 所示我们"}, {{0, 69, 140.5f}}},
        {"a note's mark the translation left out", "the title * of it", "*", 0, {"标题的它"}, {{0, 69.5f, 80.5f}}},
        {"an address the translation left out", "see www.site.org now", "www.site.org", 0, {"见此处现在"}, {{0, 49, 101}}},
        {"a year the source holds twice and the translation once", "in 2018 and again 2018 we", "2018", 1,
         {"在 2018 中我们"}, {{0, 69, 111}}},
        {"a link before a hyphen at the line's end marks the word's start", "by Ah- mad and Afzal", "Ah-", 0,
         {"由 Ahmad and Afzal"}, {{0, 69, 90}}},
    };
    for (const Case& c : cases) {
        const std::vector<Glyph> glyphs = source_glyphs(c.source);
        std::vector<TextRun> runs;
        for (std::size_t k = 0; k < c.placed.size(); ++k) {
            runs.push_back(placed_line(c.placed[k], 500 - 14.0f * static_cast<float>(k), glyphs.size()));
        }
        std::vector<CompactRun> compact_runs;
        for (const TextRun& r : runs) compact_runs.push_back({&r, compact_text_with_positions(r.text)});
        const std::vector<std::uint32_t> covered = glyphs_of(c.source, c.linked, c.nth);
        const std::vector<LinkBox> boxes = place_link_in_segment(compact_runs, glyphs, covered, compact(c.linked));
        ASSERT_EQ(boxes.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const float baseline = runs[c.expected[i].line].baseline;
            EXPECT_FLOAT_EQ(boxes[i][0], c.expected[i].x0) << c.name << " " << i;
            EXPECT_FLOAT_EQ(boxes[i][2], c.expected[i].x1) << c.name << " " << i;
            // 0.12 and 0.88 of the size under and over the baseline, and 1 more.
            EXPECT_FLOAT_EQ(boxes[i][1], baseline - 2.2f) << c.name << " " << i;
            EXPECT_FLOAT_EQ(boxes[i][3], baseline + 9.8f) << c.name << " " << i;
        }
    }
}

TEST(PlaceLinkInSegment, ALinkOverANoteMarkerLiesOnTheRaisedMarker) {
    const std::vector<Glyph> glyphs = source_glyphs("as shown 3 here");
    TextRun run = placed_line("如图所示3此", 500, glyphs.size());
    run.marker_flags = {0, 0, 0, 0, 1, 0};
    run.marker_size_factor = 0.5f;
    run.marker_rise_factor = 0.4f;
    const std::vector<CompactRun> runs = {{&run, compact_text_with_positions(run.text)}};
    const std::vector<LinkBox> boxes =
        place_link_in_segment(runs, glyphs, glyphs_of("as shown 3 here", "3"), compact("3"));
    ASSERT_EQ(boxes.size(), 1u);
    // Size 5 on a baseline 4 above the line's.
    EXPECT_FLOAT_EQ(boxes[0][0], 90);
    EXPECT_FLOAT_EQ(boxes[0][2], 100);
    EXPECT_FLOAT_EQ(boxes[0][1], 504 - 0.6f - 1);
    EXPECT_FLOAT_EQ(boxes[0][3], 504 + 4.4f + 1);
}

// The box of a link touches a glyph of the next line, which stands far on
// in the segment: the share of the placed text is that of its own words.
TEST(PlaceLinkInSegment, AGlyphOfAnotherLineUnderTheLinkDoesNotWidenItsShare) {
    const std::string source = "we agree with them here and there we go on";
    const std::vector<Glyph> glyphs = source_glyphs(source);
    TextRun run = placed_line("我们同意他们此处和彼处我们继续", 500, glyphs.size());
    const std::vector<CompactRun> runs = {{&run, compact_text_with_positions(run.text)}};
    std::vector<std::uint32_t> covered = glyphs_of(source, "here");
    covered.push_back(glyphs_of(source, "on").back());
    const std::vector<LinkBox> boxes = place_link_in_segment(runs, glyphs, covered, compact("hereon"));
    ASSERT_EQ(boxes.size(), 1u);
    // "here" is characters 15 to 18 of 33: 6.8 to 8.6 of 15 placed ones.
    EXPECT_FLOAT_EQ(boxes[0][0], 50 + 10 * 6 - 0.5f);
    EXPECT_FLOAT_EQ(boxes[0][2], 50 + 10 * 9 + 0.5f);
}

TEST(PlaceLinkInSegment, NoPlaceWhenTheRunsDoNotDrawTheLinkedGlyphs) {
    const std::vector<Glyph> glyphs = source_glyphs("see [3] here");
    TextRun run = placed_line("见 [3]", 500, 2);  // stands for "se" only
    const std::vector<CompactRun> runs = {{&run, compact_text_with_positions(run.text)}};
    EXPECT_TRUE(place_link_in_segment(runs, glyphs, glyphs_of("see [3] here", "[3]"), compact("[3]")).empty());
}

}  // namespace
}  // namespace zvk::rewrite
