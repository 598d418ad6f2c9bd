/*
 * Tests refit_paragraph_line_runs, which takes runs translated line by line for one source
 * paragraph and, when its conditions hold, joins their text, rewraps it to a common width and
 * resets the runs at the source baselines and left edge. The Paragraph fixture lays source glyphs
 * on given lines and places runs over them in the layout font. Its refit call then builds a
 * GlyphIdIndex and a font table and runs the refit. Other tests cover near-miss edges, three
 * lines, quote runs and join_texts_with_word_space.
 */
#include "rewrite/placement/paragraph_refit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "layout/layout_font.h"
#include "segment/glyph_fixture.h"

namespace zvk::rewrite {
namespace {

// Ten distinct ideographs per call, from `from` on: one em (10 at size 10)
// each in the layout font.
std::string ideographs(std::size_t count, char32_t from = 0x4E00) {
    std::string out;
    // Each code point from U+4E00 up takes three bytes in UTF-8, which is why the tests cut joined
    // text at multiples of 3.
    for (std::size_t i = 0; i < count; ++i) append_utf8(out, from + static_cast<char32_t>(i));
    return out;
}

// A source paragraph of two lines set in Franklin Gothic, 10 pt: line one
// "The first line of text" at 700 from x = 72 to 300, line two "continues
// here" at 686; each line translated as its own segment and placed at x = 72
// on its source baseline: the first translation 10 ideographs (ending short
// of the source), the second 13.
struct Paragraph {
    std::vector<Glyph> glyphs;
    std::vector<TextRun> runs;
    std::string font = "FranklinGothic-Book";

    // Spreads the words evenly from x to right, one glyph per word, each step − 2 wide. For 5
    // words over 72..300 the step is 45.6, so the last glyph ends at 298. Ids follow
    // glyphs.size(), so build gives the first line ids 0..4 and the second 5..6.
    std::vector<std::uint32_t> line(const std::vector<std::string>& words, float baseline, float x, float right) {
        std::vector<std::uint32_t> ids;
        const float step = (right - x) / static_cast<float>(words.size());
        for (const std::string& w : words) {
            Glyph g = test::make_glyph({.text = w, .x0 = x, .x1 = x + step - 2, .size = 10, .baseline = baseline,
                                        .font = font},
                                       static_cast<std::uint32_t>(glyphs.size()));
            g.advance = {step - 2, 0};
            ids.push_back(g.id);
            glyphs.push_back(std::move(g));
            x += step;
        }
        return ids;
    }
    // Returns a reference into runs, which a later push_back may invalidate.
    TextRun& place(std::string text, std::vector<std::uint32_t> ids, float x, float baseline,
                   std::string resource = "ZVK0") {
        TextRun run = build_text_run(0, make_rgb_color(0, 0.5f, 0), text, layout_font(), x, baseline, 10, 0.0f,
                                     resource, std::move(ids));
        runs.push_back(std::move(run));
        return runs.back();
    }
    void build(float second_baseline = 686, const std::string& second_word = "continues") {
        const auto first = line({"The", "first", "line", "of", "text"}, 700, 72, 300);
        const auto second = line({second_word, "here"}, second_baseline, 72, 140);
        place(ideographs(10), first, 72, 700);
        place(ideographs(13, 0x5000), second, 72, second_baseline);
    }
    // Index and font table are rebuilt per call, so glyphs added after build are seen; only ZVK0
    // and ZVK1 are known output fonts.
    void refit() {
        const geometry::GlyphIdIndex index(glyphs);
        const std::vector<FontEntry> fonts = {{"ZVK0", layout_font()}, {"ZVK1", layout_font()}};
        refit_paragraph_line_runs(runs, glyphs, index, fonts);
    }
};

TEST(ParagraphRefit, JoinsRewrapsAndSetsAtTheSourcePitch) {
    Paragraph p;
    p.build();
    p.refit();
    const std::string joined = ideographs(10) + ideographs(13, 0x5000);
    // Width: from 72 to the wider placement's end, 13 ideographs.
    ASSERT_EQ(p.runs.size(), 2u);
    // The width 72..202 holds 13 ideographs, so the 23 joined ones split 13 and 10, and each run
    // then carries all seven source ids.
    EXPECT_EQ(p.runs[0].text, joined.substr(0, 13 * 3));
    EXPECT_EQ(p.runs[1].text, joined.substr(13 * 3));
    EXPECT_EQ(p.runs[0].baseline, 700.0f);
    EXPECT_EQ(p.runs[1].baseline, 686.0f);
    for (const TextRun& r : p.runs) {
        EXPECT_EQ(r.x, 72.0f);
        EXPECT_EQ(r.font_size, 10.0f);
        EXPECT_EQ(r.font_resource, "ZVK0");
        EXPECT_EQ(r.fill_color, make_rgb_color(0, 0.5f, 0));
        EXPECT_EQ(r.source_glyph_ids, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(r.advances.size(), count_scalar_values(r.text));
        EXPECT_EQ(r.marker_flags.size(), count_scalar_values(r.text));
    }
    // The first line is full and has a successor: justified; the last never.
    float last_gaps = 0;
    for (float g : p.runs[1].gap_adjustments) last_gaps += g;
    EXPECT_EQ(last_gaps, 0.0f);
}

TEST(ParagraphRefit, LeftAsPlaced) {
    struct Case {
        const char* name;
        std::function<void(Paragraph&)> build;
    };
    // Each case breaks one condition of the rewrap. The loop below expects text, baseline and
    // source ids unchanged.
    const std::vector<Case> cases = {
        {"not a plain Franklin face",
         [](Paragraph& p) {
             p.font = "Times-Roman";
             p.build();
         }},
        {"a Franklin Demi face",
         [](Paragraph& p) {
             p.font = "FranklinGothic-Demi";
             p.build();
         }},
        {"the second line starts upper-case", [](Paragraph& p) { p.build(686, "Continues"); }},
        {"the second line starts with a digit", [](Paragraph& p) { p.build(686, "2continues"); }},
        {"left edges 3.5 apart",
         [](Paragraph& p) {
             p.build();
             p.runs[1].x = 75.5f;
             for (Glyph& g : p.glyphs) {
                 // matrix[5] is compared with the baseline, so this moves the second line's source
                 // glyphs right together with its run.
                 if (g.matrix[5] == 686) g.matrix[4] += 3.5f;
             }
         }},
        {"different output fonts",
         [](Paragraph& p) {
             p.build();
             p.runs[1].font_resource = "ZVK1";
         }},
        {"a line step of 2 sizes", [](Paragraph& p) { p.build(680); }},
        {"the first placement does not end short",
         [](Paragraph& p) {
             // The source line ends at 178, within 1.2 sizes of the placement's 172.
             const auto first = p.line({"The", "first", "line"}, 700, 72, 180);
             // Three words over 72..180 give a step of 36, so the last source glyph ends at 178,
             // only 6 past the placement's 172.
             const auto second = p.line({"continues", "here"}, 686, 72, 140);
             p.place(ideographs(10), first, 72, 700);
             p.place(ideographs(13, 0x5000), second, 72, 686);
         }},
        {"narrower than 8 sizes",
         [](Paragraph& p) {
             const auto first = p.line({"The", "first", "line"}, 700, 72, 300);
             const auto second = p.line({"continues", "here"}, 686, 72, 140);
             // The wider placement is 7 ideographs, 70 or 7 sizes, under the 8 the name sets.
             p.place(ideographs(3), first, 72, 700);
             p.place(ideographs(7, 0x5000), second, 72, 686);
         }},
        {"the new first line gains less than 0.8 sizes",
         [](Paragraph& p) {
             const auto first = p.line({"The", "first", "line"}, 700, 72, 300);
             const auto second = p.line({"continues", "here"}, 686, 72, 140);
             p.place(ideographs(10), first, 72, 700);
             // Both placements are 10 wide, so a rewrapped first line would hold the same 10
             // ideographs and gain nothing.
             p.place(ideographs(10, 0x5000), second, 72, 686);
         }},
        {"names kept as they stand where the new first line would run",
         [](Paragraph& p) {
             p.build();
             // After the first placement's end (172), before the joined
             // text's first line ends (202); no run carries it.
             Glyph g = test::make_glyph({.text = "Och", .x0 = 180, .x1 = 196, .size = 10, .baseline = 700,
                                         .font = p.font},
                                        static_cast<std::uint32_t>(p.glyphs.size()));
             // After build there are seven glyphs, so this one gets id 7, outside every run's
             // source ids.
             p.glyphs.push_back(std::move(g));
         }},
        {"an output font the rewrite does not have",
         [](Paragraph& p) {
             p.build();
             // ZVK7 is not in the table refit builds, which holds only ZVK0 and ZVK1.
             p.runs[0].font_resource = "ZVK7";
             p.runs[1].font_resource = "ZVK7";
         }},
    };
    for (const Case& c : cases) {
        Paragraph p;
        c.build(p);
        const std::vector<TextRun> before = p.runs;
        p.refit();
        ASSERT_EQ(p.runs.size(), before.size()) << c.name;
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(p.runs[i].text, before[i].text) << c.name;
            EXPECT_EQ(p.runs[i].baseline, before[i].baseline) << c.name;
            EXPECT_EQ(p.runs[i].source_glyph_ids, before[i].source_glyph_ids) << c.name;
        }
    }
}

TEST(ParagraphRefit, LeftEdgesThreeApartStillChain) {
    Paragraph p;
    p.build();
    // A shift of 3 rather than 3.5 keeps the lines chained, so the rewrap goes ahead and moves the
    // second run back to x 72.
    p.runs[1].x = 75.0f;
    for (Glyph& g : p.glyphs) {
        if (g.matrix[5] == 686) g.matrix[4] += 3.0f;
    }
    p.refit();
    EXPECT_EQ(p.runs.size(), 2u);
    EXPECT_EQ(p.runs[1].x, 72.0f) << "set from the first placement's left edge";
}

TEST(ParagraphRefit, ThreePlacementsNoLoneLastCharacter) {
    // Three lines placed as 10, 13 and 4 ideographs: 27 over a width of 13
    // would leave one alone on the third line.
    Paragraph p;
    const auto first = p.line({"The", "first", "line", "of", "text"}, 700, 72, 300);
    const auto second = p.line({"continues", "here", "and"}, 686, 72, 300);
    const auto third = p.line({"ends", "here"}, 672, 72, 140);
    p.place(ideographs(10), first, 72, 700);
    p.place(ideographs(13, 0x5000), second, 72, 686);
    p.place(ideographs(4, 0x6000), third, 72, 672);
    p.refit();
    const std::string joined = ideographs(10) + ideographs(13, 0x5000) + ideographs(4, 0x6000);
    ASSERT_EQ(p.runs.size(), 3u);
    std::string rejoined;
    for (const TextRun& r : p.runs) {
        rejoined += r.text;
        EXPECT_GT(count_scalar_values(r.text), 1u) << "no line of one character";
    }
    // The split must keep every ideograph in order, and the runs keep the second and third source
    // baselines.
    EXPECT_EQ(rejoined, joined);
    EXPECT_EQ(p.runs[1].baseline, 686.0f);
    EXPECT_EQ(p.runs[2].baseline, 672.0f);
}

TEST(ParagraphRefit, QuoteRunsStayButCarryTheParagraph) {
    Paragraph p;
    p.build();
    // An opening quote mark placed left of the first line, drawn for the same
    // source glyphs.
    p.place("\u201C", p.runs[0].source_glyph_ids, 66, 700);
    p.refit();
    // The quote stays a separate run, now after the two rewrapped lines.
    ASSERT_EQ(p.runs.size(), 3u);
    EXPECT_EQ(p.runs[0].text.substr(0, 3), ideographs(1));
    EXPECT_EQ(p.runs[2].text, "\u201C");
    EXPECT_EQ(p.runs[2].x, 66.0f);
    // It keeps its text and position, but its ids widen to all seven of the paragraph, as the
    // rewrapped runs' do.
    EXPECT_EQ(p.runs[2].source_glyph_ids, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6}));
}

TEST(ParagraphRefit, JoinTextsWithWordSpace) {
    struct Case {
        std::vector<std::string> texts;
        std::string joined;
    };
    // Texts are trimmed and blank ones skipped. A space goes between two Latin words but none next
    // to an ideograph, and the "end." case gets none either.
    const std::vector<Case> cases = {
        {{"word", "next"}, "word next"},
        {{" 3 ", " items"}, "3 items"},
        {{"\u4E00", "\u4E8C"}, "\u4E00\u4E8C"},
        {{"word", "\u4E8C"}, "word\u4E8C"},
        {{"end.", "Next"}, "end.Next"},
        {{"", "  ", "a"}, "a"},
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(join_texts_with_word_space(c.texts), c.joined);
}

}  // namespace
}  // namespace zvk::rewrite
