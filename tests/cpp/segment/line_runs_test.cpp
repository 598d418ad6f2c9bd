// Line runs: second rows and column gaps.
#include <gtest/gtest.h>

#include <tuple>

#include "segment/glyph_fixture.h"
#include "segment/line_runs.h"

namespace zvk {
namespace {

using test::GlyphSpec;
using test::run_texts;

// Glyphs of `text` 5 units wide from x, touching.
void add_word(std::vector<GlyphSpec>& specs, const std::string& text, float x, float size = 10, float baseline = 700) {
    for (char c : text) {
        specs.push_back({std::string(1, c), x, x + 5, size, baseline});
        x += 5;
    }
}

std::vector<std::string> column_runs(const std::vector<GlyphSpec>& specs) {
    std::vector<Glyph> glyphs = test::make_glyphs(specs);
    return run_texts(split_line_at_column_gaps(test::refs(glyphs)));
}

TEST(SplitLineAtColumnGaps, Cuts) {
    struct Case {
        const char* name;
        std::vector<GlyphSpec> glyphs;
        std::vector<std::string> runs;
    };
    std::vector<Case> cases;
    {
        Case c{"two glyphs 30 apart are cut (T = 24)", {}, {"a", "b"}};
        add_word(c.glyphs, "a", 100);
        add_word(c.glyphs, "b", 135);
        cases.push_back(c);
    }
    {
        Case c{"two glyphs 20 apart are kept", {}, {"ab"}};
        add_word(c.glyphs, "a", 100);
        add_word(c.glyphs, "b", 125);
        cases.push_back(c);
    }
    {
        Case c{"a caption label keeps its title 20 units later", {}, {"Fig. 3:Results"}};
        add_word(c.glyphs, "Fig. 3:", 100);
        add_word(c.glyphs, "Results", 155);
        cases.push_back(c);
    }
    {
        // 3.5 × the median gap (0) is below 1.25 s, so T = 12.5: a gap of 20
        // cuts a plain label.
        Case c{"a plain label is cut from a word 20 units later", {}, {"Word 3:", "Results"}};
        add_word(c.glyphs, "Word 3:", 100);
        add_word(c.glyphs, "Results", 155);
        cases.push_back(c);
    }
    // T = 12.5 again. A justified line stretches the space after a full stop
    // most: up to 1.6 sizes it joins two sentences of the line, not columns.
    for (const auto& [name, left, gap, right, runs] :
         std::vector<std::tuple<const char*, const char*, float, const char*, std::vector<std::string>>>{
             {"a sentence space of 14 is kept", "structure.", 14, "We derive", {"structure.We derive"}},
             {"after a colon too", "as follows:", 14, "The first", {"as follows:The first"}},
             {"a gap of 17 after a full stop is cut", "structure.", 17, "We derive", {"structure.", "We derive"}},
             {"a gap of 14 without a full stop is cut", "structure", 14, "We derive", {"structure", "We derive"}},
             {"a gap of 14 before a small letter is cut", "structure.", 14, "we derive", {"structure.", "we derive"}},
             {"a short cell before the gap is cut", "Yes.", 14, "We derive", {"Yes.", "We derive"}},
             {"a short cell after the gap is cut", "structure.", 14, "Yes", {"structure.", "Yes"}},
         }) {
        Case c{name, {}, runs};
        add_word(c.glyphs, left, 100);
        add_word(c.glyphs, right, 100 + 5.0f * static_cast<float>(std::string(left).size()) + gap);
        cases.push_back(c);
    }
    {
        Case c{"a separate page number is not cut from its entry", {}, {"Introduction 12Next"}};
        add_word(c.glyphs, "Introduction", 100);
        add_word(c.glyphs, " ", 160);
        add_word(c.glyphs, "12", 167);
        add_word(c.glyphs, "Next", 197);
        cases.push_back(c);
    }
    {
        Case c{"trailing brackets after 1.15 s following 8 s of text are cut", {}, {"somewordsandmore", "()"}};
        add_word(c.glyphs, "somewordsandmore", 100);
        add_word(c.glyphs, "()", 192);
        cases.push_back(c);
    }
    {
        Case c{"a trailing (a) is not cut by the bracket rule", {}, {"somewordsandmore(a)"}};
        add_word(c.glyphs, "somewordsandmore", 100);
        add_word(c.glyphs, "(a)", 192);
        cases.push_back(c);
    }
    {
        // A gap of 18 after 240 units of text, before a tail narrower than
        // 8 s: above T (12.5 at s = 10, 15 at s = 12) and below T0 = 24.
        Case c{"a short tail in the line's size stays", {}, {"somewordsandmoresomewordsandmoresomewordsandmoreTypes"}};
        add_word(c.glyphs, "somewordsandmoresomewordsandmoresomewordsandmore", 100);
        add_word(c.glyphs, "Types", 358, 12);
        for (std::size_t i = 48; i < c.glyphs.size(); ++i) c.glyphs[i].size = 10;
        cases.push_back(c);
    }
    {
        Case c{"a short tail in another size heads the next column", {},
               {"somewordsandmoresomewordsandmoresomewordsandmore", "Types"}};
        add_word(c.glyphs, "somewordsandmoresomewordsandmoresomewordsandmore", 100);
        add_word(c.glyphs, "Types", 358, 12);
        cases.push_back(c);
    }
    {
        // A heading at 12 beside a line at 10.9 across a gap of 14.5: T
        // from the run's size (12) is 15 and would keep it, T from the
        // line's own size is 13.6.
        Case c{"a numbered heading in a larger size across a narrow gutter", {},
               {"somewordsandmoresomewordsandmoresomewordsandmore", "8SemanticRoleLabeling"}};
        for (char ch : std::string("somewordsandmoresomewordsandmoresomewordsandmore")) {
            const float x = c.glyphs.empty() ? 100.0f : c.glyphs.back().x1;
            c.glyphs.push_back({std::string(1, ch), x, x + 5, 10.9f, 700});
        }
        add_word(c.glyphs, "8SemanticRoleLabeling", c.glyphs.back().x1 + 14.5f, 12);
        cases.push_back(c);
    }
    // Columns set close together: a caption's line ends 6 units before the
    // body column, whose line the glyph grouping put on the same line though
    // its baseline lies 4 units lower (0.4 s). Text that only dips or rises
    // for a few glyphs (a note marker, a fraction's numerator) stays.
    for (const auto& [name, tail_base, tail, runs] :
         std::vector<std::tuple<const char*, float, const char*, std::vector<std::string>>>{
             {"the next column's line on its own baseline is cut", 696, "nofeedbackcondition",
              {"overviewofwhethersignificantval-", "nofeedbackcondition"}},
             {"above it too", 704, "nofeedbackcondition", {"overviewofwhethersignificantval-", "nofeedbackcondition"}},
             {"a formula alone ending the next column's paragraph", 696, "f(e).",
              {"overviewofwhethersignificantval-", "f(e)."}},
             {"on the line's own baseline it stays", 700, "nofeedbackcondition",
              {"overviewofwhethersignificantval-nofeedbackcondition"}},
             {"three glyphs are no line of their own", 696, "abc", {"overviewofwhethersignificantval-abc"}},
         }) {
        Case c{name, {}, runs};
        add_word(c.glyphs, "overviewofwhethersignificantval-", 100);
        add_word(c.glyphs, tail, 266, 10, tail_base);
        cases.push_back(c);
    }
    {
        Case c{"a numerator going back to the baseline stays", {}, {"overviewofwhethersignificantval=ab+cd"}};
        add_word(c.glyphs, "overviewofwhethersignificantval=", 100);
        add_word(c.glyphs, "ab", 266, 10, 704);
        add_word(c.glyphs, "+cd", 276);
        cases.push_back(c);
    }
    {
        // The glyph before the gap is a raised note marker; the text after
        // it stands on the line's baseline.
        Case c{"a note marker before a sentence space stays", {}, {"previoushiddenstates.2Formally"}};
        add_word(c.glyphs, "previoushiddenstates.", 100);
        add_word(c.glyphs, "2", 205, 7, 704);
        add_word(c.glyphs, "Formally", 216);
        cases.push_back(c);
    }
    for (const Case& c : cases) EXPECT_EQ(column_runs(c.glyphs), c.runs) << c.name;
}

// A line of one column walked together with the hats of a formula in the
// next column a narrow gutter away (their baselines within the walk's
// reach): the hats are cut off to find the letters they stand over.
TEST(SplitLineAtColumnGaps, AccentsASizeFromTheLineGoApart) {
    const std::string hat = "\u02C6";
    struct Case {
        const char* name;
        std::vector<GlyphSpec> glyphs;
        std::vector<std::string> runs;
    };
    std::vector<Case> cases;
    {
        // Blanks of either column between do not narrow the white.
        Case c{"a hat 14 past the line's ink, blanks between, a formula sign far on",
               {}, {"tohavenstate  ", hat, hat + "\uF8FC"}};
        add_word(c.glyphs, "tohavenstate", 100);  // ink to 160
        c.glyphs.push_back({" ", 160, 162, 10, 700});
        c.glyphs.push_back({" ", 172, 174, 10, 700});
        c.glyphs.push_back({hat, 174, 177, 10, 700});
        c.glyphs.push_back({hat, 226, 229, 10, 700});
        c.glyphs.push_back({"\uF8FC", 232, 236, 10, 700});
        cases.push_back(c);
    }
    {
        Case c{"a hat ahead of a line's text, a size and more before it", {}, {hat, "andtheminimum"}};
        c.glyphs.push_back({hat, 100, 103, 10, 700});
        add_word(c.glyphs, "andtheminimum", 116);
        cases.push_back(c);
    }
    {
        Case c{"a hat over its letter stays", {}, {"state" + hat + "x"}};
        add_word(c.glyphs, "state", 100);
        c.glyphs.push_back({hat, 125.5f, 128.5f, 10, 700});
        add_word(c.glyphs, "x", 125);
        cases.push_back(c);
    }
    {
        Case c{"a hat under a size after the ink stays", {}, {"state" + hat}};
        add_word(c.glyphs, "state", 100);
        c.glyphs.push_back({hat, 132, 135, 10, 700});
        cases.push_back(c);
    }
    {
        Case c{"a word a size and more after the ink stays", {}, {"statevariables"}};
        add_word(c.glyphs, "state", 100);
        add_word(c.glyphs, "variables", 137);
        cases.push_back(c);
    }
    for (const Case& c : cases) EXPECT_EQ(column_runs(c.glyphs), c.runs) << c.name;
}

// A glyph line across the page's column gutter is measured column by
// column: the justified sentence space of the right column's line is no
// gap of a wide table row, however wide the two columns are together.
TEST(SplitLineAtColumnGaps, EachColumnOfAGutteredLineOnItsOwn) {
    std::vector<GlyphSpec> specs;
    add_word(specs, "somewordsandmoresomewordsandmoresomewordsandmorexy", 100);  // to 350
    add_word(specs, "wordsandmorewordsthispaper.", 370);                        // to 505
    add_word(specs, "Following", 519);
    std::vector<Glyph> glyphs = test::make_glyphs(specs);
    const std::vector<float> gutters{360.0f};
    EXPECT_EQ(run_texts(split_line_at_column_gaps(test::refs(glyphs), gutters)),
              (std::vector<std::string>{"somewordsandmoresomewordsandmoresomewordsandmorexy",
                                        "wordsandmorewordsthispaper.Following"}));
}

TEST(SplitLineAtColumnGaps, EveryGlyphOnceInOrder) {
    std::vector<GlyphSpec> specs;
    add_word(specs, "left", 100);
    add_word(specs, "mid", 200);
    add_word(specs, "right", 300);
    std::vector<Glyph> glyphs = test::make_glyphs(specs);
    std::vector<GlyphRun> runs = split_line_at_column_gaps(test::refs(glyphs));
    std::vector<const Glyph*> all;
    for (const GlyphRun& run : runs) {
        EXPECT_FALSE(run.empty());
        all.insert(all.end(), run.begin(), run.end());
    }
    EXPECT_EQ(all, test::refs(glyphs));
    EXPECT_EQ(run_texts(runs), (std::vector<std::string>{"left", "mid", "right"}));
}

TEST(SplitLineRuns, SecondRows) {
    // Body text with a row of small glyphs 4 units lower, overlapping it.
    auto line_with_row = [](std::size_t row_glyphs, std::size_t body_glyphs) {
        std::vector<GlyphSpec> specs;
        for (std::size_t i = 0; i < body_glyphs; ++i) {
            float x = 100 + 5 * static_cast<float>(i);
            specs.push_back({"b", x, x + 5, 10, 700});
        }
        for (std::size_t i = 0; i < row_glyphs; ++i) {
            float x = 101 + 3 * static_cast<float>(i);
            specs.push_back({"s", x, x + 3, 6, 696});
        }
        return specs;
    };
    struct Case {
        const char* name;
        std::vector<GlyphSpec> glyphs;
        std::vector<std::string> runs;
    } cases[] = {
        {"four interleaved small glyphs form a second row", line_with_row(4, 10), {"bbbbbbbbbb", "ssss"}},
        {"three do not", line_with_row(3, 10), {"bssbsbbbbbbbb"}},
        {"fewer than 8 glyphs in all are one run", line_with_row(4, 3), {"bssbsbs"}},
    };
    for (const Case& c : cases) {
        std::vector<Glyph> glyphs = test::make_glyphs(c.glyphs);
        EXPECT_EQ(run_texts(split_line_runs(test::refs(glyphs))), c.runs) << c.name;
    }
}

TEST(EndsWithSeparateShortNumber, Table) {
    struct Case {
        const char* name;
        std::vector<GlyphSpec> glyphs;
        bool expected;
    } cases[] = {
        {"a number after a gap", {{"a", 0, 5}, {"1", 10, 15}, {"2", 15, 20}}, true},
        {"trailing blanks are passed over", {{"a", 0, 5}, {"7", 10, 15}, {" ", 15, 18}}, true},
        {"four digits", {{"a", 0, 5}, {"1", 10, 15}, {"2", 15, 20}, {"3", 20, 25}, {"4", 25, 30}}, false},
        {"the number takes every glyph", {{"1", 0, 5}, {"2", 5, 10}}, false},
        {"glued to the word", {{"a", 0, 5}, {"1", 5, 10}}, false},
        {"a letter ends it", {{"a", 0, 5}, {"x", 10, 15}}, false},
        {"after a space glyph", {{"a", 0, 5}, {" ", 5, 7}, {"9", 7, 12}}, true},
    };
    for (const Case& c : cases) {
        std::vector<Glyph> glyphs = test::make_glyphs(c.glyphs);
        EXPECT_EQ(ends_with_separate_short_number(test::refs(glyphs)), c.expected) << c.name;
    }
}

TEST(ShortLineCaptionKind, Table) {
    std::vector<GlyphSpec> label;
    add_word(label, "Table 2.", 0);
    std::vector<Glyph> glyphs = test::make_glyphs(label);
    EXPECT_EQ(short_line_caption_kind(test::refs(glyphs), 20, 10), CaptionKind::Table);
    EXPECT_EQ(short_line_caption_kind(test::refs(glyphs), 25, 10), std::nullopt) << "gap above max(2 size, 24)";
    EXPECT_EQ(short_line_caption_kind(test::refs(glyphs), 20, 3), std::nullopt) << "wider than 12 size";
    EXPECT_EQ(short_line_caption_kind({}, 0, 10), std::nullopt);
}

// A justified line stretched far past its word spaces (a list item's short
// line before a formula: "2. We   store   the   feature   vectors   for")
// stays one line of a sentence; words at size 10 (T = 12.5) after a label
// gap of 5. Gaps that differ, cells that open in capitals, too few gaps, or
// gaps of three sizes are columns.
TEST(SplitLineAtColumnGaps, StretchedJustifiedLineKeepsItsWords) {
    struct Case {
        const char* name;
        std::vector<const char*> words;
        std::vector<float> gaps;  // after the label "2.", then between the words
        std::size_t runs;
    };
    const std::vector<Case> cases = {
        {"word spaces of 16.3 to 16.6", {"We", "store", "the", "feature", "vectors", "for"},
         {5, 16.3f, 16.5f, 16.5f, 16.5f, 16.6f}, 1},
        {"one space of 20 among them", {"We", "store", "the", "feature", "vectors", "for"},
         {5, 16.3f, 16.5f, 20, 16.5f, 16.6f}, 6},
        {"a space of 10 among them", {"We", "store", "the", "feature", "vectors", "for"},
         {5, 16.3f, 16.5f, 10, 16.5f, 16.6f}, 5},
        {"then a gutter of 14.5 to the next column's line",
         {"We", "store", "the", "feature", "tic", "role", "labels", "as", "well"},
         {5, 16.3f, 16.5f, 16.5f, 14.5f, 3, 3, 3, 3}, 2},
        {"cells opening in capitals", {"Type", "Labeling", "System", "Training"}, {5, 16.5f, 16.5f, 16.5f}, 4},
        {"two stretched spaces only", {"We", "store", "the"}, {5, 16.5f, 16.5f}, 3},
        {"spaces of three sizes", {"We", "store", "the", "feature", "vectors"}, {5, 30, 30, 30, 30}, 5},
        {"four underfull spaces of 2.6 sizes", {"then", "with", "probability", "greater", "than"},
         {5, 26.1f, 26.1f, 26.0f, 26.1f}, 1},
        {"three spaces of 2.6 sizes only", {"then", "with", "probability", "greater"}, {5, 26.1f, 26.1f, 26.0f}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GlyphSpec> specs;
        add_word(specs, "2.", 100);
        float x = 110;
        for (std::size_t i = 0; i < c.words.size(); ++i) {
            x += c.gaps[i];
            add_word(specs, c.words[i], x);
            x += 5.0f * static_cast<float>(std::string_view(c.words[i]).size());
        }
        EXPECT_EQ(column_runs(specs).size(), c.runs) << testing::PrintToString(column_runs(specs));
    }
}

// A caption's justified line in the left column, its word spaces stretched
// and the space after its full stop stretched the more, before a gutter to
// the right column's line on the same baseline (no page gutter known): "k =
// 2." and "Corpus" stay one sentence's line, the gutter cuts. Words at size
// 10 (T = 12.5), a word space of `word`, then the sentence space and a
// gutter of 13.2.
TEST(SplitLineAtColumnGaps, StretchedSentenceSpaceOfAWideRowKeepsItsLine) {
    struct Case {
        const char* name;
        float word;
        float sentence;
        std::vector<std::string> runs;
    };
    const std::string left = "T. Shown is the case in which k = 2.";
    const std::string right = "sum is taken over the arguments";
    const std::vector<Case> cases = {
        {"1.69 sizes after word spaces of 0.43", 4.3f, 16.9f,
         {"T.Shownisthecaseinwhichk=2.Corpus", "sumistakenoverthearguments"}},
        {"1.5 sizes after word spaces of 0.43", 4.3f, 15.0f,
         {"T.Shownisthecaseinwhichk=2.Corpus", "sumistakenoverthearguments"}},
        {"2.5 sizes is past any sentence space", 4.3f, 25.0f,
         {"T.Shownisthecaseinwhichk=2.", "Corpus", "sumistakenoverthearguments"}},
        {"1.69 sizes is past six word spaces of 0.25", 2.5f, 16.9f,
         {"T.Shownisthecaseinwhichk=2.", "Corpus", "sumistakenoverthearguments"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GlyphSpec> specs;
        float x = 70;
        const auto words = [&](const std::string& text) {
            std::size_t from = 0;
            while (from < text.size()) {
                const std::size_t to = std::min(text.find(' ', from), text.size());
                add_word(specs, text.substr(from, to - from), x);
                x += 5.0f * static_cast<float>(to - from) + c.word;
                from = to + 1;
            }
            x -= c.word;
        };
        words(left);
        x += c.sentence;
        words("Corpus");
        x += 13.2f;
        words(right);
        EXPECT_EQ(column_runs(specs), c.runs);
    }
}

// Two word spaces side by side in a justified line whose spaces are
// stretched to 0.7 sizes ("model [30] is a spherically symmetric, ..." with a
// space each side of a note mark): the double gap of 14 passes T = 12.5 at
// size 10 but is no column gap while the line's other spaces agree. A gap
// of 2.4 spaces, or a double among spaces that do not agree, or with too few
// spaces to tell, still cuts.
TEST(SplitLineAtColumnGaps, DoubleWordSpaceOfAJustifiedLineKeepsItsWords) {
    struct Case {
        const char* name;
        std::vector<const char*> words;
        std::vector<float> gaps;  // before each word but the first
        std::size_t runs;
    };
    const std::vector<const char*> sentence = {"The", "model", "[30]", "is", "a", "spherically", "symmetric,", "pressure"};
    const std::vector<Case> cases = {
        {"a double of 14 among spaces of 6.9 to 7.1", sentence, {7, 7.1f, 14, 6.9f, 7, 7, 7}, 1},
        {"a double of 14.6 among spaces of 7", sentence, {7, 7, 14.6f, 7, 7, 7, 7}, 1},
        {"a gap of 2.4 spaces", sentence, {7, 7, 16.8f, 7, 7, 7, 7}, 2},
        {"spaces that do not agree", sentence, {4, 7, 14, 5, 9, 7, 10}, 2},
        {"two spaces only", {"The", "model", "[30]", "is"}, {7, 14, 7}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GlyphSpec> specs;
        float x = 100;
        for (std::size_t i = 0; i < c.words.size(); ++i) {
            if (i > 0) x += c.gaps[i - 1];
            add_word(specs, c.words[i], x);
            x += 5.0f * static_cast<float>(std::string_view(c.words[i]).size());
        }
        EXPECT_EQ(column_runs(specs).size(), c.runs) << testing::PrintToString(column_runs(specs));
    }
}

}  // namespace
}  // namespace zvk
