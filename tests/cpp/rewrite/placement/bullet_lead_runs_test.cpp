/*
 * Checks the two steps that restyle a translated bullet item from its source glyphs:
 * bullet_and_body_colors reads the bullet's and the text's colours off the source lines, and
 * split_bullet_lead_runs cuts translated TextRuns into a bullet piece, a lead-in piece and the
 * rest. SourceBlock turns per-line lists of SourceGlyph, built with word and join, into page
 * glyphs and RewriteLines. run_of builds the translated runs the splitter is given. Each table
 * case is built fresh, so cases share only the constant colours, the font and the lead-in line
 * kRedBulletItalicTerm.
 */
#include "rewrite/placement/bullet_lead_runs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "layout/layout_font.h"
#include "rewrite/placement/placement_fixture.h"

namespace zvk::rewrite {
namespace {

// Four distinct colours let each expectation show which source glyph a colour came from. Green is
// also the ink of every translated run, so a piece still green was left as its run.
const Color kRed = make_rgb_color(1, 0, 0);
const Color kBlue = make_rgb_color(0, 0, 1);
const Color kGreen = make_rgb_color(0, 1, 0);
const Color kBlack = make_black_color();

// The layout font with the bullet and the en dash (half an em) and the em
// dash (one em); the horizontal bar stays missing.
font::SubsetFont bullet_font() {
    font::SubsetFont font = make_layout_font();
    // Advances are in thousandths of an em, so at size 10 the bullet is 5 wide: a run at x 100
    // puts the piece after the bullet at 105, as the expectations below assume.
    font.glyphs[0x2022] = {60001, 500};
    font.glyphs[0x2013] = {60003, 500};
    font.glyphs[0x2014] = {60002, 1000};
    // The full-width colon, one em wide, lets a translation close a colon lead-in with it.
    font.glyphs[0xFF1A] = {60004, 1000};
    return font;
}

// One source glyph. The tests make a word italic by giving it the font name Times-Italic; black
// Times-Roman is the default.
struct SourceGlyph {
    std::string text;
    Color color = make_black_color();
    std::string font = "Times-Roman";
};

// Source lines, one per list of glyphs, 14 apart; a line's glyphs are laid
// 6 apart from x 72 unless `x` gives their origins.
struct SourceBlock {
    test::PageGlyphs page;
    std::vector<geometry::RewriteLine> lines;

    // Example: spec {{a, b}, {c}} puts a at (72, 700), b at (78, 700) and c at (72, 686), making
    // two lines over glyph index ranges [0, 1] and [2, 2].
    explicit SourceBlock(const std::vector<std::vector<SourceGlyph>>& spec,
                         const std::vector<std::vector<float>>& x = {}) {
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
        for (std::size_t l = 0; l < spec.size(); ++l) {
            const std::size_t first = page.glyphs.size();
            for (std::size_t i = 0; i < spec[l].size(); ++i) {
                // When `x` has an entry for line l, it must hold one origin per glyph of that
                // line, because x[l][i] is indexed without a check. Lines past the end of `x` fall
                // back to the 6-unit spacing.
                const float gx = l < x.size() ? x[l][i] : 72.0f + 6.0f * static_cast<float>(i);
                Glyph& g = page.add(spec[l][i].text, gx, 700.0f - 14.0f * static_cast<float>(l));
                g.fill_color = spec[l][i].color;
                g.font_name = spec[l][i].font;
            }
            // Inclusive index range of this line's glyphs within page.glyphs.
            ranges.emplace_back(first, page.glyphs.size() - 1);
        }
        // Lines are made only after the last add, so no later add that grows page.glyphs can move
        // glyphs a line was built from.
        for (auto [first, last] : ranges) lines.push_back(test::line_of(page.glyphs, first, last));
    }
};

// Splits text into one SourceGlyph per UTF-8 scalar value, all in the same colour and font. Spaces
// become glyphs too, so a bullet followed by " cd" gives four glyphs: the bullet, a space, c and
// d.
std::vector<SourceGlyph> word(std::string_view text, const Color& color, std::string font = "Times-Roman") {
    std::vector<SourceGlyph> glyphs;
    for (const Utf8Step step : Utf8Range(text)) {
        glyphs.push_back({std::string(text.substr(step.offset, step.length)), color, font});
    }
    return glyphs;
}

// Concatenates glyph lists in order; this is how one source line mixes colours and fonts.
std::vector<SourceGlyph> join(std::initializer_list<std::vector<SourceGlyph>> parts) {
    std::vector<SourceGlyph> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(BulletAndBodyColors, FindsTheTwoColours) {
    struct Case {
        const char* name;
        std::vector<std::vector<SourceGlyph>> lines;
        std::vector<std::vector<float>> x;
        std::optional<Color> bullet;  // nothing: no result
        std::optional<Color> body;
    };
    // The cases pin these rules. The first non-blank glyph of the first line, in x order, must be
    // a bullet (here U+2022, a hyphen or a private-use symbol), and it gives the bullet colour.
    // Otherwise there is no result, even when a later line has a bullet. The body colour comes
    // from the non-blank glyphs after the bullet, read from the next line when the first has none.
    // In the lead-in case, 5 blue glyphs lose to 11 black ones plus 4 more below. With no such
    // glyph the body is black.
    const std::vector<Case> cases = {
        {"no lines", {}, {}, std::nullopt, std::nullopt},
        {"first line without a bullet", {word("ab", kRed), word("\u2022 cd", kBlue)}, {}, std::nullopt,
         std::nullopt},
        {"red bullet, blue text", {join({word("\u2022", kRed), word(" text", kBlue)})}, {}, kRed, kBlue},
        {"blank glyphs are passed over", {join({word(" ", kGreen), word("\u2022", kRed), word("  x", kBlue)})}, {},
         kRed, kBlue},
        // Stored right to left: x order decides which glyph is the bullet.
        {"glyphs taken in x order", {join({word("a", kBlue), word("\u2022", kRed)})}, {{90, 72}}, kRed, kBlue},
        {"body from the next line when the first has only the bullet",
         {word("\u2022 ", kRed), join({word(" ", kBlue), word("z", kGreen)})}, {}, kRed, kGreen},
        {"no body anywhere: black", {word("\u2022", kRed), word("  ", kBlue)}, {}, kRed, kBlack},
        {"hyphen bullet", {join({word("-", kBlue), word(" item", kGreen)})}, {}, kBlue, kGreen},
        {"a private-use bullet of a symbol font", {join({word("\uF0B7", kRed), word("x", kBlue)})}, {}, kRed, kBlue},
        // The text's own colour is its majority's, whatever its lead-in's.
        {"a blue lead-in opens a black item",
         {join({word("\u2022", kRed), word("Lead:", kBlue), word(" the rest of it", kBlack)}), word("more", kBlack)},
         {},
         kRed,
         kBlack},
        {"a wholly blue item", {join({word("\u2022", kRed), word("all of it", kBlue)})}, {}, kRed, kBlue},
    };
    for (const Case& c : cases) {
        const SourceBlock block(c.lines, c.x);
        const std::optional<BulletColors> got = bullet_and_body_colors(block.lines);
        ASSERT_EQ(got.has_value(), c.bullet.has_value()) << c.name;
        // Both sides are empty here, so the expected colours must not be dereferenced.
        if (!got) continue;
        EXPECT_EQ(got->bullet_color, *c.bullet) << c.name;
        EXPECT_EQ(got->body_color, *c.body) << c.name;
    }
}

// One expected output piece: its text, ink, slant and left edge.
struct Piece {
    std::string text;
    Color color;
    float skew;
    float x;
};

// A run at x 100, size 10, skew 0.1 (the segment's own slant: its text keeps
// it, its bullet stands upright), green ink, with the layout's advances and
// no gaps.
TextRun run_of(std::string_view text, const font::SubsetFont& font, float x = 100) {
    // Page 4, baseline 650, size 10, resource ZVK0 and source glyph ids 7, 8, 9 are the values the
    // splitting test checks every piece still carries.
    return build_text_run(4, kGreen, text, font, x, 650, 10, 0.1f, "ZVK0", {7, 8, 9});
}

// The source lead-in the splitter looks for: a red bullet, then an italic black term closed by a
// black em dash, then upright black text.
const std::vector<SourceGlyph> kRedBulletItalicTerm =
    join({word("\u2022", kRed), word("term", kBlack, "Times-Italic"), word("\u2014", kBlack),
          word("the rest of it", kBlack)});

// A lead-in is the stretch after the bullet up to a closing dash or colon, either italic or in a
// colour other than the body's. The italic test counts only letters before the closing mark: 2
// italic against 3 upright is no lead-in, 2 against 2 is one, and digits or punctuation count for
// neither side. The translation must close it with the source's own kind of mark (a dash for a
// dash, an ASCII or full-width colon for a colon); otherwise the lead-in style is dropped but the
// bullet is still cut. With one colour and no lead-in, the run stays whole and green.
TEST(SplitBulletLeadRuns, CutsBulletLeadInAndRest) {
    const font::SubsetFont font = bullet_font();
    struct Case {
        const char* name;
        std::vector<std::vector<SourceGlyph>> lines;
        std::vector<std::string> runs;  // at x 100, 120, ...
        std::vector<Piece> expected;
    };
    // Worked x for the first case: the bullet is 5 wide at size 10, so " term " starts at 105. Its
    // six ASCII characters at half an em each take 30, putting the em dash piece at 135. The
    // bullet stands upright in the bullet colour, the lead-in takes skew 0.25 in the body colour,
    // and the rest keeps the run's skew 0.1 but takes the body colour. A lead-in crossing a run
    // boundary continues into the next run: "two " at 120 stays italic, and the dash piece starts
    // 4 × 5 later, at 140.
    const std::vector<Case> cases = {
        {"bullet, italic term and em dash",
         {kRedBulletItalicTerm},
         {"\u2022 term \u2014 rest"},
         {{"\u2022", kRed, 0, 100}, {" term ", kBlack, 0.25f, 105}, {"\u2014 rest", kBlack, 0.1f, 135}}},
        {"the dash in a later run: the lead-in runs on into it",
         {kRedBulletItalicTerm},
         {"\u2022 term one", "two \u2014 rest"},
         {{"\u2022", kRed, 0, 100}, {" term one", kBlack, 0.25f, 105}, {"two ", kBlack, 0.25f, 120},
          {"\u2014 rest", kBlack, 0.1f, 140}}},
        {"one colour, no lead-in: unchanged",
         {join({word("\u2022", kBlue), word("plain", kBlue)})},
         {"\u2022 a \u2014 b"},
         {{"\u2022 a \u2014 b", kGreen, 0.1f, 100}}},
        {"no bullet on the first line: unchanged",
         {join({word("x", kRed), word("term", kBlack, "Times-Italic"), word("\u2014", kBlack)})},
         {"\u2022 term"},
         {{"\u2022 term", kGreen, 0.1f, 100}}},
        {"one colour but a lead-in: cut",
         {join({word("\u2022", kBlue), word("ab", kBlue, "Times-Italic"), word("\u2014", kBlue)})},
         {"\u2022ab\u2014c"},
         {{"\u2022", kBlue, 0, 100}, {"ab", kBlue, 0.25f, 105}, {"\u2014c", kBlue, 0.1f, 115}}},
        {"more upright than italic letters before the dash: no lead-in",
         {join({word("\u2022", kRed), word("ab", kBlack, "Times-Italic"), word("cde", kBlack),
                word("\u2014", kBlack)})},
         {"\u2022ab\u2014c"},
         {{"\u2022", kRed, 0, 100}, {"ab\u2014c", kBlack, 0.1f, 105}}},
        {"as many italic as upright letters: lead-in",
         {join({word("\u2022", kRed), word("ab", kBlack, "Times-Italic"), word("cd", kBlack),
                word("\u2014", kBlack), word("efghij", kBlack)})},
         {"\u2022ab\u2014c"},
         {{"\u2022", kRed, 0, 100}, {"ab", kBlack, 0.25f, 105}, {"\u2014c", kBlack, 0.1f, 115}}},
        {"glyphs without letters count for neither side",
         {join({word("\u2022", kRed), word("a", kBlack, "Times-Italic"), word("12, (3)", kBlack),
                word("\u2015", kBlack)})},
         {"\u2022ab\u2015c"},
         {{"\u2022", kRed, 0, 100}, {"ab", kBlack, 0.25f, 105}, {"\u2015c", kBlack, 0.1f, 115}}},
        // The lead-in is carried only onto the words the translation closes
        // with the source's own mark; without one its style is dropped.
        {"the translation drops the closing dash: no lead-in",
         {kRedBulletItalicTerm},
         {"\u2022 term rest"},
         {{"\u2022", kRed, 0, 100}, {" term rest", kBlack, 0.1f, 105}}},
        {"closed by a dash in the source, by a colon in the translation: no lead-in",
         {kRedBulletItalicTerm},
         {"\u2022ab:cd"},
         {{"\u2022", kRed, 0, 100}, {"ab:cd", kBlack, 0.1f, 105}}},
        {"a blue lead-in closed by a colon: blue up to the translation's colon, the rest black",
         {join({word("\u2022", kRed), word("Lead", kBlue), word(":", kBlue), word(" the rest of the item", kBlack)})},
         {"\u2022ab:cd"},
         {{"\u2022", kRed, 0, 100}, {"ab", kBlue, 0.1f, 105}, {":cd", kBlack, 0.1f, 115}}},
        {"an italic lead-in closed by a colon; a full-width colon closes it too",
         {join({word("\u2022", kRed), word("term", kBlack, "Times-Italic"), word(":", kBlack),
                word(" the rest of it", kBlack)})},
         {"\u2022ab\uFF1Acd"},
         {{"\u2022", kRed, 0, 100}, {"ab", kBlack, 0.25f, 105}, {"\uFF1Acd", kBlack, 0.1f, 115}}},
        {"a lead-in in the body's colour and upright is none",
         {join({word("\u2022", kRed), word("Lead", kBlack), word(":", kBlack), word(" the rest of it", kBlack)})},
         {"\u2022ab:cd"},
         {{"\u2022", kRed, 0, 100}, {"ab:cd", kBlack, 0.1f, 105}}},
        {"a run opening with a hyphen or en dash takes the bullet colour (only there); an em dash does not",
         {join({word("\u2022", kRed), word("text", kBlack)})},
         {"- a-b", "\u2013two", "\u2014three"},
         {{"-", kRed, 0, 100}, {" a-b", kBlack, 0.1f, 105}, {"\u2013", kRed, 0, 120}, {"two", kBlack, 0.1f, 125},
          {"\u2014three", kBlack, 0.1f, 140}}},
    };
    for (const Case& c : cases) {
        const SourceBlock block(c.lines);
        std::vector<TextRun> runs;
        for (std::size_t i = 0; i < c.runs.size(); ++i) {
            // Runs start 20 apart. In the last case the en dash run starts at 120, and its en
            // dash, cut off in the bullet colour and 5 wide, pushes "two" to 125.
            runs.push_back(run_of(c.runs[i], font, 100.0f + 20.0f * static_cast<float>(i)));
        }
        const std::vector<TextRun> got = split_bullet_lead_runs(runs, block.lines, font);
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            const Piece& e = c.expected[i];
            EXPECT_EQ(got[i].text, e.text) << c.name << " piece " << i;
            EXPECT_EQ(got[i].fill_color, e.color) << c.name << " piece " << i;
            EXPECT_EQ(got[i].skew, e.skew) << c.name << " piece " << i;
            EXPECT_EQ(got[i].x, e.x) << c.name << " piece " << i;
            // Glyph ids and advances must match a fresh lookup of each piece's own text at size
            // 10, not its run's whole lists.
            EXPECT_EQ(got[i].output_glyph_ids, collect_text_glyph_ids(e.text, font)) << c.name << " piece " << i;
            EXPECT_EQ(got[i].advances, collect_char_advances(e.text, font, 10)) << c.name << " piece " << i;
            // What every piece copies from its run.
            EXPECT_EQ(got[i].font_resource, "ZVK0") << c.name;
            EXPECT_EQ(got[i].source_glyph_ids, (std::vector<std::uint32_t>{7, 8, 9})) << c.name;
            EXPECT_EQ(got[i].page_index, 4u) << c.name;
            EXPECT_EQ(got[i].baseline, 650) << c.name;
            EXPECT_EQ(got[i].font_size, 10) << c.name;
        }
    }
}

// The gaps inside a piece go with it, the one between two pieces moves the
// later piece's x, and a one-character piece has none.
TEST(SplitBulletLeadRuns, CarriesGapsAndMarkers) {
    const font::SubsetFont font = bullet_font();
    const SourceBlock block({kRedBulletItalicTerm});
    TextRun run = run_of("\u2022ab\u2014c", font);
    // Five characters, four gaps: gap k sits between characters k and k + 1. The cuts fall after
    // characters 0 and 2, so gaps 1 and 3 stay inside pieces, while gaps 0 and 2 only move the
    // later piece's x.
    run.gap_adjustments = {1, 2, 3, 4};
    // One flag per character, sliced with the characters into {0}, {1, 0} and {0, 1}.
    run.marker_flags = {0, 1, 0, 0, 1};
    // These factors belong to the whole run, so each piece gets them unchanged.
    run.marker_size_factor = 0.6f;
    run.marker_rise_factor = 0.3f;
    const std::vector<TextRun> got = split_bullet_lead_runs({run}, block.lines, font);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(got[0].gap_adjustments.empty());
    EXPECT_EQ(got[1].gap_adjustments, std::vector<float>{2});
    EXPECT_EQ(got[2].gap_adjustments, std::vector<float>{4});
    EXPECT_EQ(got[0].x, 100);
    EXPECT_EQ(got[1].x, 100 + 5 + 1);           // the bullet's advance and the gap after it
    EXPECT_EQ(got[2].x, 106 + 10 + 2 + 3);      // two advances, the inner gap, the gap between
    EXPECT_EQ(got[0].marker_flags, (std::vector<std::uint8_t>{0}));
    EXPECT_EQ(got[1].marker_flags, (std::vector<std::uint8_t>{1, 0}));
    EXPECT_EQ(got[2].marker_flags, (std::vector<std::uint8_t>{0, 1}));
    for (const TextRun& piece : got) {
        EXPECT_EQ(piece.marker_size_factor, 0.6f);
        EXPECT_EQ(piece.marker_rise_factor, 0.3f);
    }
}

// Lists that do not number the characters: advances measured afresh, glyph
// ids looked up per piece, marker flags dropped. A gap list shorter than the
// gaps counts its missing entries 0.
TEST(SplitBulletLeadRuns, RemeasuresListsThatDoNotNumberTheCharacters) {
    const font::SubsetFont font = bullet_font();
    const SourceBlock block({kRedBulletItalicTerm});
    TextRun run = run_of("\u2022ab\u2014c", font);
    // Two entries for five characters: neither list numbers the characters, so each piece is
    // measured and looked up again instead of sliced.
    run.advances = {99, 99};
    run.output_glyph_ids = {1, 2};
    // Likewise one flag for five characters, so no piece keeps any flags.
    run.marker_flags = {1};
    // Only gap 0 is given. It moves the lead-in to 100 + 5 + 1 = 106, the missing gap inside "ab"
    // becomes 0, and the last piece lands at 106 + 10 = 116.
    run.gap_adjustments = {1};
    const std::vector<TextRun> got = split_bullet_lead_runs({run}, block.lines, font);
    ASSERT_EQ(got.size(), 3u);
    const std::vector<std::string> texts = {"\u2022", "ab", "\u2014c"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(got[i].advances, collect_char_advances(texts[i], font, 10)) << i;
        EXPECT_EQ(got[i].output_glyph_ids, collect_text_glyph_ids(texts[i], font)) << i;
        EXPECT_TRUE(got[i].marker_flags.empty()) << i;
    }
    EXPECT_EQ(got[1].gap_adjustments, std::vector<float>{0});
    EXPECT_EQ(got[1].x, 106);
    EXPECT_EQ(got[2].x, 116);
}

TEST(SplitBulletLeadRuns, LeavesAnEmptyRunAlone) {
    const font::SubsetFont font = bullet_font();
    const SourceBlock block({kRedBulletItalicTerm});
    // An empty first run passes through as it is, green and at skew 0.1. It does not stop the next
    // run from being split into bullet, italic lead-in and rest.
    const std::vector<TextRun> got =
        split_bullet_lead_runs({run_of("", font), run_of("\u2022x\u2014y", font)}, block.lines, font);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].text, "");
    EXPECT_EQ(got[0].skew, 0.1f);
    EXPECT_EQ(got[0].fill_color, kGreen);
    EXPECT_EQ(got[1].text, "\u2022");
    EXPECT_EQ(got[2].text, "x");
    EXPECT_EQ(got[2].skew, 0.25f);
    EXPECT_EQ(got[3].text, "\u2014y");
}

}  // namespace
}  // namespace zvk::rewrite
