#include "rewrite/placement/uncovered_redraw.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "layout/layout_font.h"
#include "segment/glyph_fixture.h"

namespace zvk::rewrite {
namespace {

using test::kInf;
using test::kNaN;

const Color kInk = make_rgb_color(0.3f, 0.2f, 0.1f);
const std::vector<std::uint32_t> kSourceIds = {90, 91};

// A segment's source glyphs: a text with its box from x0 to x1 and from its
// baseline to baseline + size, origin at (x0, baseline), ids in order.
class Source {
public:
    Glyph& add(std::string text, float x0, float x1, float baseline = 500, float size = 10, std::uint32_t page = 0,
               std::string font = "Times-Roman") {
        glyphs_.push_back(test::make_glyph(
            {.text = std::move(text), .x0 = x0, .x1 = x1, .size = size, .baseline = baseline, .font = std::move(font)},
            static_cast<std::uint32_t>(glyphs_.size()), page));
        return glyphs_.back();
    }
    std::vector<std::uint32_t> ids() const {
        std::vector<std::uint32_t> out;
        for (const Glyph& g : glyphs_) out.push_back(g.id);
        return out;
    }
    // Runs the pass over `runs` and returns what it appended.
    std::vector<TextRun> redraw(std::vector<TextRun>& runs, const std::vector<std::uint32_t>& excluded = {},
                                const font::SubsetFont& font = layout_font()) const {
        const std::size_t before = runs.size();
        const std::vector<const Glyph*> refs = test::refs(glyphs_);
        redraw_uncovered_glyph_chunks(runs, refs, font, "ZVK2", 0.2f, kInk, kSourceIds, excluded);
        return {runs.begin() + static_cast<std::ptrdiff_t>(before), runs.end()};
    }

private:
    std::vector<Glyph> glyphs_;
};

std::vector<std::string> texts_of(const std::vector<TextRun>& runs) {
    std::vector<std::string> out;
    for (const TextRun& r : runs) out.push_back(r.text);
    return out;
}

// A run of the layout font at size 10.
TextRun placed(std::string_view text, float x, float baseline, std::uint32_t page = 0) {
    return build_text_run(page, make_black_color(), text, layout_font(), x, baseline, 10, 0, "ZVK2", {});
}

// Which neighbours join a chunk: one run per chunk, nothing placed before.
TEST(RedrawUncoveredGlyphChunks, CutsChunksByGapBaselineAndPage) {
    struct Case {
        const char* name;
        void (*build)(Source&);
        std::vector<std::string> texts;
        std::vector<std::uint32_t> pages;
    };
    const std::vector<Case> cases = {
        // Boxes of no width, so that the joined chunk stays narrow.
        {"a gap of 24 joins", [](Source& s) { s.add("a", 100, 100); s.add("b", 124, 124); }, {"ab"}, {0}},
        {"a gap of 24.01 does not", [](Source& s) { s.add("a", 100, 100); s.add("b", 124.01f, 124.01f); },
         {"a", "b"}, {0, 0}},
        {"an overlap of the size joins", [](Source& s) { s.add("a", 100, 120); s.add("b", 110, 115); }, {"ab"}, {0}},
        {"an overlap beyond the size does not",
         [](Source& s) { s.add("a", 100, 120); s.add("b", 109.99f, 115); }, {"a", "b"}, {0, 0}},
        {"a NaN size allows an overlap of 1",
         [](Source& s) { s.add("a", 100, 120, 500, kNaN); s.add("b", 119, 124); }, {"ab"}, {0}},
        {"a NaN size allows no more than 1",
         [](Source& s) { s.add("a", 100, 120, 500, kNaN); s.add("b", 118.99f, 124); }, {"a", "b"}, {0, 0}},
        {"baselines 2 apart join", [](Source& s) { s.add("a", 100, 105, 500); s.add("b", 107, 112, 498); }, {"ab"},
         {0}},
        {"baselines 2.01 apart do not",
         [](Source& s) { s.add("a", 100, 105, 500); s.add("b", 107, 112, 497.99f); }, {"a", "b"}, {0, 0}},
        {"another page never joins",
         [](Source& s) { s.add("a", 100, 105, 500, 10, 0); s.add("b", 107, 112, 500, 10, 1); }, {"a", "b"},
         {0, 1}},
        {"taken top down, then left to right",
         [](Source& s) { s.add("d", 300, 305, 400); s.add("b", 107, 112); s.add("a", 100, 105); s.add("c", 200, 205); },
         {"ab", "c", "d"}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Source source;
        c.build(source);
        std::vector<TextRun> runs;
        const std::vector<TextRun> added = source.redraw(runs);
        EXPECT_EQ(texts_of(added), c.texts) << c.name;
        std::vector<std::uint32_t> pages;
        for (const TextRun& r : added) pages.push_back(r.page_index);
        EXPECT_EQ(pages, c.pages) << c.name;
    }
}

// A chunk up to 24 wide keeps its characters; a wider one is words the
// translation carries and is never drawn again: drawn as the last character
// of the runs so far, it stood as a second copy of that character after a
// gap (the tail of a centred heading past its raised Ca2+, where the
// translation is shorter than the source line).
TEST(RedrawUncoveredGlyphChunks, DrawsNothingForAWideChunk) {
    struct Case {
        const char* name;
        float right;  // of the second glyph; the chunk starts at 100
        std::vector<TextRun> before;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases = {
        {"24 wide: its own characters", 124, {placed("xyz", 400, 100)}, {"ab"}},
        {"24.01 wide: nothing, not the last character placed", 124.01f, {placed("xyz", 400, 100)}, {}},
        {"wide, runs on other pages: nothing", 124.01f,
         {placed("mn", 400, 100, 3), placed("q~ \u3000", 400, 100, 5)}, {}},
        {"wide, no run: nothing", 124.01f, {}, {}},
    };
    for (const Case& c : cases) {
        Source source;
        source.add("a", 100, 105);
        source.add("b", c.right - 5, c.right);
        std::vector<TextRun> runs = c.before;
        EXPECT_EQ(texts_of(source.redraw(runs)), c.texts) << c.name;
    }
}

// A centred heading line whose last word stands a hair higher than its head
// (130.62 against 130.6 in a corpus paper): the word stays in the head's
// chunk, in x order, and the translation, shorter than the line, covers the
// head; the tail word is not drawn again, the charge (set aside by the
// caller, as its slot draws it) neither.
TEST(RedrawUncoveredGlyphChunks, LeavesTheTailOfAShortenedHeadingLineAlone) {
    Source source;
    float x = 100;
    for (const char c : std::string("From Ca")) source.add(std::string(1, c), x, x + 6), x += 6;
    const std::uint32_t two = source.add("2", x, x + 4, 503.6f, 6.5f).id;
    const std::uint32_t plus = source.add("", x + 4, x + 9, 503.6f, 6.5f).id;
    x += 12;
    for (const char c : std::string("Waves")) source.add(std::string(1, c), x, x + 6, 500.02f), x += 6;
    std::vector<TextRun> runs = {placed("\u4ece\u94a3", 100, 500)};
    EXPECT_EQ(texts_of(source.redraw(runs, {two, plus})), std::vector<std::string>{});
}

// A heading's last word is a link, its number drawn in a text object of
// its own 0.0003 higher than the line ("Proof of Corollary 1"). It stays in
// its line's chunk, wider than a word, which the shorter translation carries:
// the number is not drawn a second time after it.
TEST(RedrawUncoveredGlyphChunks, ALinkedNumberAHairHigherStaysInItsLinesChunk) {
    Source source;
    float x = 100;
    for (const char c : std::string("Proof of Corollary")) source.add(std::string(1, c), x, x + 6), x += 6;
    source.add("1", x + 4, x + 9, 500.0003f);
    std::vector<TextRun> runs = {placed("\u8bc1\u660e1", 100, 500)};
    EXPECT_EQ(texts_of(source.redraw(runs)), std::vector<std::string>{});
}

// The gap is measured from the chunk's rightmost edge, not from its last
// glyph: here c lies 20 right of a's edge but 32 right of b's, and joins
// into one chunk 40 wide, which is not drawn (two chunks would give "ab"
// and "c").
TEST(RedrawUncoveredGlyphChunks, MeasuresTheGapFromTheChunksRightEdge) {
    Source source;
    source.add("a", 100, 120, 500, 20);
    source.add("b", 105, 108);
    source.add("c", 140, 140);
    std::vector<TextRun> runs = {placed("xyz", 400, 100)};
    EXPECT_EQ(texts_of(source.redraw(runs)), std::vector<std::string>{});
}

// The coverage test against a run at x 110, baseline 500, size 10, "abc"
// (15 wide): its box is x 110..125, y 497..509, with 2 of slack.
TEST(RedrawUncoveredGlyphChunks, SkipsChunksThatPlacedTextCovers) {
    struct Case {
        const char* name;
        float x0, x1, baseline;
        TextRun run;
        bool redrawn;
    };
    const TextRun abc = placed("abc", 110, 500);
    TextRun wide_advances = placed("a", 110, 500);
    wide_advances.advances = {30};
    TextRun loose_advances = placed("a", 110, 500);
    loose_advances.advances = {30, 1};
    TextRun nan_x = abc;
    nan_x.x = kNaN;
    TextRun other_page = abc;
    other_page.page_index = 1;
    const std::vector<Case> cases = {
        {"ending exactly 2 left of the run", 100, 108, 500, abc, true},
        {"ending 1.5 left of the run", 100, 108.5f, 500, abc, false},
        {"starting exactly 2 right of the run", 127, 130, 500, abc, true},
        {"starting 1.5 right of the run", 126.5f, 130, 500, abc, false},
        {"top exactly 2 below the run", 112, 116, 485, abc, true},
        {"top 1.5 below the run", 112, 116, 485.5f, abc, false},
        {"bottom exactly 2 above the run", 112, 116, 511, abc, true},
        {"bottom 1.5 above the run", 112, 116, 510.5f, abc, false},
        {"a run of another page", 112, 116, 500, other_page, true},
        {"advances wider than the text reach further", 141, 145, 500, wide_advances, false},
        {"advances that do not number the characters count nothing", 141, 145, 500, loose_advances, true},
        {"a NaN run covers nothing", 112, 116, 500, nan_x, true},
    };
    for (const Case& c : cases) {
        Source source;
        source.add("x", c.x0, c.x1, c.baseline);
        std::vector<TextRun> runs = {c.run};
        EXPECT_EQ(source.redraw(runs).size(), c.redrawn ? 1u : 0u) << c.name;
        EXPECT_EQ(runs.front().text, c.run.text) << c.name;  // never changed
    }
}

// Note markers stand on a baseline of their own, so they make chunks of
// their own; they go where the line they hang on goes. A line at 500 from
// x 100 to 250 (size 10), placed text over its start only.
TEST(RedrawUncoveredGlyphChunks, NoteMarkersGoWithTheirLine) {
    struct Case {
        const char* name;
        std::vector<std::tuple<std::string, float, float, float>> markers;  // text, x0, x1, size
        float rise;
        std::string placed;  // the text placed over the line; empty: none
        std::vector<std::string> redrawn;
    };
    const std::vector<Case> cases = {
        {"after the line's last word", {{"5", 251, 254, 6}}, 3.5f, "ab5", {}},
        {"a list of letters in the line", {{"a", 180, 183, 6}, {",", 183, 184, 6}, {"b", 184, 187, 6}}, 3.5f,
         "ab,b", {}},
        {"opening the line", {{"1", 96, 99, 6}}, 3.5f, "1ab", {}},
        // The placed text lost the marker: it is drawn again in its place,
        // and so is a second marker of the same character.
        {"lost by the translation", {{"5", 251, 254, 6}}, 3.5f, "abc", {"5"}},
        {"each placed character claimed once", {{"5", 180, 183, 6}, {"5", 251, 254, 6}}, 3.5f, "ab5", {"5"}},
        // Without text placed over the line the marker is redrawn in its
        // place (and its run then covers the line's chunk).
        {"the line not placed", {{"5", 251, 254, 6}}, 3.5f, "", {"5"}},
        // Full-size, or on the line's baseline, or far above it: no marker.
        {"a full-size digit above the line", {{"5", 251, 254, 10}}, 3.5f, "ab5", {"5"}},
        {"a small digit raised 1 of 10", {{"5", 270, 273, 6}}, 10.5f, "ab5", {"5"}},
        {"beyond half a size from the line", {{"5", 256, 259, 6}}, 3.5f, "ab5", {"5"}},
        {"a word of three letters", {{"abc", 251, 262, 6}}, 3.5f, "ababc", {"abc"}},
        // A list of notes goes number by number: only the number the placed
        // text lost is drawn again, and numbers drawn again stay apart (25
        // 28 drawn as one text would read 2528).
        {"a list the translation carries part of",
         {{"2", 251, 254, 6}, {"5", 254, 257, 6}, {"2", 259, 262, 6}, {"8", 262, 265, 6}}, 3.5f, "ab28", {"25"}},
        {"a list the translation lost",
         {{"2", 251, 254, 6}, {"5", 254, 257, 6}, {"2", 259, 262, 6}, {"8", 262, 265, 6}}, 3.5f, "abc", {"25", "28"}},
        {"a list parted by commas", {{"1", 251, 254, 6}, {",", 254, 255, 6}, {"2", 255, 258, 6}}, 3.5f, "abc",
         {"1,2"}},
        // Numbers 1.5 apart, closer than the slack of the coverage test:
        // the first drawn does not hide the second.
        {"a list set close", {{"2", 251, 254, 6}, {"5", 254, 257, 6}, {"2", 258.5f, 261.5f, 6}, {"8", 261.5f, 264.5f, 6}},
         3.5f, "abc", {"25", "28"}},
    };
    for (const Case& c : cases) {
        Source source;
        for (const auto& [text, x0, x1, size] : c.markers) source.add(text, x0, x1, 500 + c.rise, size);
        source.add("e", 100, 250);
        std::vector<TextRun> runs;
        if (!c.placed.empty()) runs.push_back(placed(c.placed, 100, 500));
        EXPECT_EQ(texts_of(source.redraw(runs)), c.redrawn) << c.name;
    }
}

// Indices set small and lowered (x₀) make chunks of their own too, and go
// with their line as markers do: the translation placed over the line that
// carries the index's digits drew it, and a second drawing would show the
// number twice. A line at 500 from x 100 to 250 (size 10), placed text over
// its start only.
TEST(RedrawUncoveredGlyphChunks, IndicesGoWithTheirLine) {
    struct Case {
        const char* name;
        std::string index;
        float size;
        float drop;
        std::string placed;  // the text placed over the line; empty: none
        std::vector<std::string> redrawn;
    };
    const std::vector<Case> cases = {
        {"an index the translation carries", "0", 6, 2.5f, "ab0", {}},
        {"two digits carried", "12", 6, 2.5f, "a12b", {}},
        {"lost by the translation", "0", 6, 2.5f, "abc", {"0"}},
        {"the line not placed", "0", 6, 2.5f, "", {"0"}},
        // Full-size, lowered too far, or a letter: no index of the line.
        {"a full-size digit below the line", "0", 10, 2.5f, "ab0", {"0"}},
        {"lowered below the script band", "0", 6, 7.0f, "ab0", {"0"}},
        {"a lowered letter", "i", 6, 2.5f, "abi", {"i"}},
    };
    for (const Case& c : cases) {
        Source source;
        source.add("e", 100, 250);
        source.add(c.index, 251, 251 + 3.0f * static_cast<float>(c.index.size()), 500 - c.drop, c.size);
        std::vector<TextRun> runs;
        if (!c.placed.empty()) runs.push_back(placed(c.placed, 100, 500));
        EXPECT_EQ(texts_of(source.redraw(runs)), c.redrawn) << c.name;
    }
}

// A run the pass adds covers a later chunk at the same place.
TEST(RedrawUncoveredGlyphChunks, StackedChunksGiveOneRun) {
    Source source;
    source.add("a", 100, 105, 500);
    source.add("b", 100, 105, 505);
    std::vector<TextRun> runs;
    EXPECT_EQ(texts_of(source.redraw(runs)), std::vector<std::string>{"b"});
}

TEST(RedrawUncoveredGlyphChunks, LeavesSetAsideAndFormulaGlyphs) {
    {
        Source source;
        source.add("a", 100, 105);
        source.add("b", 107, 112);
        std::vector<TextRun> runs;
        EXPECT_TRUE(source.redraw(runs, source.ids()).empty()) << "every glyph excluded";
        EXPECT_EQ(texts_of(source.redraw(runs, {0})), std::vector<std::string>{"ab"})
            << "one glyph outside takes the whole chunk along";
    }
    {
        // Three tight math-font letters: one formula group.
        Source source;
        source.add("a", 200, 205, 500, 10, 0, "CMMI10");
        source.add("b", 207, 212, 500, 10, 0, "CMMI10");
        source.add("c", 214, 219, 500, 10, 0, "CMMI10");
        std::vector<TextRun> runs;
        EXPECT_TRUE(source.redraw(runs).empty()) << "formula glyphs";
    }
}

// A narrow chunk's text in the output font: held characters, else a held
// substitute, else the ASCII letter, else nothing.
TEST(RedrawUncoveredGlyphChunks, SpellsANarrowChunkInTheOutputFont) {
    struct Case {
        std::vector<std::string> glyphs;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases = {
        {{"a", "b"}, {"ab"}},
        {{"\u00E9", "t\u00E9"}, {"ete"}},        // folded to ASCII
        {{"\u2212", "1"}, {"-1"}},               // the minus sign's substitute
        {{"\u00A0a"}, {" a"}},                   // no-break space: a space; white space is kept
        {{"a", "\u0416", "b"}, {"ab"}},          // nothing for it: dropped
        {{"\u0416"}, {}},                        // nothing left: no run
    };
    for (const Case& c : cases) {
        Source source;
        float x = 100;
        for (const std::string& g : c.glyphs) {
            source.add(g, x, x + 5);
            x += 6;
        }
        std::vector<TextRun> runs;
        EXPECT_EQ(texts_of(source.redraw(runs)), c.texts) << c.glyphs.front();
    }
    Source source;
    source.add("a", 100, 105);
    std::vector<TextRun> runs;
    EXPECT_TRUE(source.redraw(runs, {}, font::SubsetFont{}).empty()) << "an empty font draws nothing";
}

TEST(RedrawUncoveredGlyphChunks, FillsTheNewRun) {
    Source source;
    Glyph& a = source.add("a", 101, 105, 500, 9);
    a.matrix[4] = 100;  // the origin left of the box
    source.add("b", 105.5f, 111, 501, 12);
    std::vector<TextRun> runs;
    const std::vector<TextRun> added = source.redraw(runs);
    ASSERT_EQ(added.size(), 1u);
    const TextRun& run = added.front();
    EXPECT_EQ(run.text, "ba");  // the higher baseline first
    EXPECT_EQ(run.x, 100);
    EXPECT_EQ(run.baseline, (501.0f + 500.0f) / 2);
    EXPECT_EQ(run.font_size, 12);
    EXPECT_EQ(run.advances, collect_char_advances("ba", layout_font(), 12));
    EXPECT_EQ(run.output_glyph_ids, collect_text_glyph_ids("ba", layout_font()));
    EXPECT_EQ(run.gap_adjustments, std::vector<float>{0});
    EXPECT_TRUE(run.marker_flags.empty());
    EXPECT_EQ(run.fill_color, kInk);
    EXPECT_EQ(run.font_resource, "ZVK2");
    EXPECT_EQ(run.skew, 0.2f);
    EXPECT_EQ(run.source_glyph_ids, kSourceIds);
    EXPECT_EQ(run.page_index, 0u);
    EXPECT_EQ(run.marker_size_factor, 1.0f);
    EXPECT_EQ(run.marker_rise_factor, 0.0f);

    Source tiny;
    tiny.add("a", 100, 105, 500, 0.5f);
    std::vector<TextRun> tiny_runs;
    ASSERT_EQ(tiny.redraw(tiny_runs).size(), 1u);
    EXPECT_EQ(tiny_runs.front().font_size, 1) << "the size is at least 1";
}

// A chunk whose run would carry a NaN or an infinity is skipped; the others
// of the segment are still drawn.
TEST(RedrawUncoveredGlyphChunks, SkipsChunksWithoutFiniteNumbers) {
    struct Case {
        const char* name;
        void (*build)(Source&);
    };
    const std::vector<Case> cases = {
        {"NaN origin y", [](Source& s) { s.add("n", 100, 105, kNaN); }},
        {"infinite origin y", [](Source& s) { s.add("n", 100, 105, kInf); }},
        {"baselines whose mean overflows",
         [](Source& s) { s.add("n", 100, 105, 3e38f); s.add("m", 106, 111, 3e38f); }},
        {"infinite origin x", [](Source& s) { s.add("n", 100, 105, 400).matrix[4] = -kInf; }},
        {"infinite size", [](Source& s) { s.add("n", 100, 105, 400, kInf); }},
        {"a size whose advances overflow", [](Source& s) { s.add("n", 100, 105, 400, 3e38f); }},
    };
    for (const Case& c : cases) {
        Source source;
        c.build(source);
        source.add("a", 300, 305, 500);
        std::vector<TextRun> runs;
        const std::vector<TextRun> added = source.redraw(runs);
        EXPECT_EQ(texts_of(added), std::vector<std::string>{"a"}) << c.name;
    }
}

}  // namespace
}  // namespace zvk::rewrite
