// Contents entries lose their dot leaders and page numbers; their titles stay
// as lines flagged toc_trimmed.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "segment/line_fixture.h"
#include "segment/toc_trim.h"

namespace zvk {
namespace {

TEST(TocTrim, DotLeaders) {
    struct Case {
        const char* text;
        bool leaders;
    } cases[] = {
        {"....", true},           {"...", false},        {". . . .", true},
        {"\u2026\u2026\u2026\u2026", true}, {"\u00b7\u2022\u2024\u2027\u22c5", true},
        {"....a", false},         {"", false},           {"  ", false},
    };
    for (const Case& c : cases) EXPECT_EQ(has_dot_leaders(c.text), c.leaders) << c.text;
}

TEST(TocTrim, PageNumberLike) {
    struct Case {
        const char* text;
        bool number;
    } cases[] = {
        {"3", true},  {" 12 ", true}, {"999", true}, {"1000", false}, {"iv", true}, {"XII", true},
        {"v", false}, {"ivx", false}, {"", false},   {"3a", false},   {"mmxx", true},
    };
    for (const Case& c : cases) EXPECT_EQ(is_page_number_like(c.text), c.number) << c.text;
}

TEST(TocTrim, LeaderItemsJoinWhenCloserThan14) {
    struct Case {
        float second_at;
        std::size_t items;
    } cases[] = {{110.0f, 1}, {113.9f, 1}, {114.0f, 2}, {120.0f, 2}};
    for (const Case& c : cases) {
        std::vector<TocItem> items{{{1}, "....", 80, 100}, {{2}, "....", c.second_at, c.second_at + 20}};
        std::vector<TocItem> joined = join_leader_items(items);
        ASSERT_EQ(joined.size(), c.items) << c.second_at;
        if (c.items == 1) {
            EXPECT_EQ(joined[0].text, "........");
            EXPECT_EQ(joined[0].ids, (std::vector<std::uint32_t>{1, 2}));
            EXPECT_EQ(joined[0].b, c.second_at + 20);
        }
    }
    // Only leader items join.
    std::vector<TocItem> words{{{1}, "word", 80, 100}, {{2}, "....", 105, 125}};
    EXPECT_EQ(join_leader_items(words).size(), 2u);
}

std::string skipped_text(const std::vector<SkippedGlyph>& skipped, const std::map<std::uint32_t, std::string>& text_of) {
    std::string out;
    for (const SkippedGlyph& s : skipped) {
        EXPECT_EQ(s.reason, "toc");
        out += text_of.at(s.glyph_id);
    }
    return out;
}

TEST(TocTrim, ContentsRows) {
    using Pieces = std::vector<std::pair<std::string, float>>;
    struct Case {
        const char* what;
        Pieces pieces;
        const char* trimmed;  // texts of the "toc" skips, in order
        const char* kept;     // the line's text afterwards ("" when dropped)
    } cases[] = {
        {"title, leaders and number apart", {{"Introduction", 100}, {"......", 170}, {"3", 210}}, "......3",
         "Introduction"},
        {"leaders run on from the title", {{"Introduction.....", 100}, {"12", 195}}, "12.....", "Introduction"},
        {"roman number after a wide gap", {{"Preface", 100}, {"iv", 150}}, "iv", "Preface"},
        {"a lone v is a word", {{"Preface", 100}, {"v", 150}}, "", "Preface v"},
        {"four digits are a year", {{"Results", 100}, {"2019", 150}}, "", "Results 2019"},
        {"number close to its title, no entry after", {{"Chapter", 100}, {"7", 141}, {"then", 160}}, "",
         "Chapter 7 then"},
        {"number close to its title, another entry after", {{"Chapter", 100}, {"7", 141}, {"More", 160}}, "7",
         "ChapterMore"},  // 25 units apart: too far for a word space
        {"number 0.8 sizes after its title", {{"Chapter", 100}, {"7", 143}, {"then", 160}}, "7", "Chapterthen"},
        // A justified line stretches every word gap alike: a number between
        // words with like gaps on both sides stays in its sentence.
        {"number in a justified sentence", {{"Theorem", 100}, {"2", 143}, {"(Minimax", 156}}, "",
         "Theorem 2 (Minimax"},
        // At a justified line's end too: the number's gap is like the
        // line's word gaps, where a contents entry sets it wider.
        {"number ending a justified sentence", {{"grown", 100}, {"with", 132}, {"insulin", 159}, {"5", 201}}, "",
         "grown with insulin 5"},
        // Signs and numbers of a formula earlier in the sentence leave its
        // word gaps to tell: "Figure 2" ends it at a like gap.
        {"number ending a justified sentence with a formula",
         {{"For", 100}, {"dimension", 122}, {"d", 174}, {"=", 186}, {"100", 198}, {"and", 220}, {"rank", 242},
          {"r", 269}, {"=", 281}, {"10,", 293}, {"Figure", 315}, {"2", 352}},
         "", "For dimension d = 100 and rank r = 10, Figure 2"},
        // A number after a sign of relation or operation is a term of a
        // formula, however wide a justified line sets the gap before it.
        {"number after a relation sign", {{"constant", 100}, {"c0", 150}, {">", 170}, {"0", 185}, {"such", 200}},
         "", "constant c0 > 0 such"},
        {"number after a sign ends the line", {{"for", 100}, {"all", 130}, {"n\u2265", 160}, {"2", 200}}, "",
         "for all n\u22652"},
        {"title words spread, number set wider", {{"Further", 100}, {"work", 142}, {"12", 200}}, "12",
         "Further work"},
        {"like gaps, but a number after the number", {{"Results", 100}, {"1", 143}, {"2", 156}}, "12", "Results"},
        {"section number stays with its title", {{"2.2.1 Networks", 100}, {"......", 200}, {"14", 240}},
         "......14", "2.2.1 Networks"},
        {"a bare leader row goes whole", {{"....", 100}, {"9", 140}}, "....9", ""},
        {"plain prose", {{"The cat sat on 3 mats", 100}}, "", "The cat sat on 3 mats"},
        {"capitals before a number, no leaders", {{"(95%", 100}, {"CI", 125}, {"0.40 to 18.66", 150}}, "",
         "(95% CI 0.40 to 18.66"},
        {"a chart's tick row, panel after panel",
         {{"0", 100}, {"0.2", 120}, {"0.4", 150}, {"0.6", 180}, {"0", 215}, {"0.2", 235}}, "",
         "0 0.2 0.4 0.6 0 0.2"},
        {"capital numeral after leaders", {{"Appendix", 100}, {"......", 160}, {"XII", 200}}, "......XII",
         "Appendix"},
    };
    for (const Case& c : cases) {
        test::LinePool pool;
        std::vector<TextLine> lines{pool.pieces(c.pieces, 500)};
        std::map<std::uint32_t, std::string> text_of;
        for (const Glyph* g : lines[0].glyphs) text_of[g->id] = g->unicode;
        std::vector<SkippedGlyph> skipped;
        trim_table_of_contents(lines, skipped);
        EXPECT_EQ(skipped_text(skipped, text_of), c.trimmed) << c.what;
        if (*c.kept == '\0') {
            EXPECT_TRUE(lines.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_EQ(lines[0].text, c.kept) << c.what;
        EXPECT_EQ(lines[0].toc_trimmed, *c.trimmed != '\0') << c.what;
        // Whether the entry is one by its leaders or by its number alone.
        EXPECT_EQ(lines[0].toc_leaders, std::string_view(c.trimmed).find('.') != std::string_view::npos) << c.what;
    }
}

// Note markers set small over the line's end are no page numbers, however
// far apart they stand; a number on the line at its size still is one.
TEST(TocTrim, RaisedNoteMarkersAreNoPageNumbers) {
    struct Case {
        const char* what;
        float size;  // of the digits after the words
        float rise;  // of their baseline over the line's
        const char* trimmed;
    } cases[] = {
        {"markers 6.3 at 9, raised 3.9", 6.3f, 3.9f, ""},
        {"markers raised 1.1, just enough", 6.3f, 1.1f, ""},
        {"digits on the line at its size", 9.0f, 0.0f, "30"},
        {"small digits on the line", 6.3f, 0.0f, "30"},
        {"digits at the line's size raised", 9.0f, 3.9f, "30"},
    };
    for (const Case& c : cases) {
        test::LinePool pool;
        std::vector<const Glyph*> glyphs;
        float x = 100;
        for (const char* word : {"Three", "RCTs"}) {
            for (const char* p = word; *p != '\0'; ++p) {
                glyphs.push_back(&pool.glyph({std::string(1, *p), x, x + 4.5f, 9, 500, "Times-Roman"}));
                x += 4.5f;
            }
            x += 3;
        }
        std::map<std::uint32_t, std::string> text_of;
        for (const char* number : {"25", "28", "30"}) {
            for (const char* p = number; *p != '\0'; ++p) {
                const float w = 0.5f * c.size;
                const Glyph& g = pool.glyph({std::string(1, *p), x, x + w, c.size, 500 + c.rise, "Times-Roman"});
                text_of[g.id] = g.unicode;
                glyphs.push_back(&g);
                x += w;
            }
            x += 6;
        }
        std::vector<TextLine> lines{build_text_line(std::move(glyphs))};
        std::vector<SkippedGlyph> skipped;
        trim_table_of_contents(lines, skipped);
        EXPECT_EQ(skipped_text(skipped, text_of), c.trimmed) << c.what;
    }
}

// A trimmed line is rebuilt in left-edge order with its measures anew; lines
// around it keep their order and their flags.
TEST(TocTrim, RebuildsOnlyTrimmedLines) {
    test::LinePool pool;
    std::vector<TextLine> lines{pool.line("Contents", 100, 600), pool.pieces({{"Methods", 100}, {"......", 150}, {"5", 190}}, 580),
                                pool.line("Some words", 100, 560)};
    std::vector<SkippedGlyph> skipped;
    trim_table_of_contents(lines, skipped);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "Contents");
    EXPECT_FALSE(lines[0].toc_trimmed);
    EXPECT_EQ(lines[1].text, "Methods");
    EXPECT_TRUE(lines[1].toc_trimmed);
    EXPECT_FLOAT_EQ(lines[1].x1, 135.0f);  // the leaders no longer count
    EXPECT_EQ(lines[2].text, "Some words");
    EXPECT_EQ(skipped.size(), 7u);
}

}  // namespace
}  // namespace zvk
