#include "geometry/textless_signs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "geometry/glyph_runs.h"
#include "geometry/segment_restructure.h"
#include "translator/placeholder_token.h"
#include "segment/glyph_fixture.h"

namespace zvk::geometry {
namespace {

using Ids = std::vector<std::uint32_t>;
using Groups = std::vector<Ids>;

// A page of glyphs at body size 10, ids by position. Letters are 5 wide;
// a sign is a glyph of ZZGREEK, a font whose codes map to no text.
class Page : public test::GlyphSheet {
public:
    std::uint32_t sign(float x, float y, float size = 10, float width = 5) {
        const std::uint32_t id = add("", x, y, size, "ZZGREEK", width);
        Glyph& g = glyphs_.back();
        g.unmapped = true;
        g.char_code = "a";
        g.font_resource = "F2";
        g.font_object = pdf::ObjectId{6, 0};
        return id;
    }
    std::vector<const Glyph*> all() const {
        std::vector<const Glyph*> out;
        for (const Glyph& g : glyphs_) out.push_back(&g);
        return out;
    }
    std::vector<const Glyph*> refs(const Ids& ids) const {
        std::vector<const Glyph*> out;
        for (const std::uint32_t id : ids) out.push_back(&glyphs_[id]);
        return out;
    }
};

Ids join(std::initializer_list<Ids> parts) {
    Ids out;
    for (const Ids& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Ids ids_of(const std::vector<const Glyph*>& glyphs) {
    Ids out;
    for (const Glyph* g : glyphs) out.push_back(g->id);
    return out;
}

// Three lines of a paragraph (baselines 700, 688, 676) with signs put in
// by each case; the segment is its text glyphs, the candidates its signs.
TEST(TextlessSigns, WhichSignsStandInsideTheSegmentsLines) {
    struct Case {
        const char* name;
        // Adds the segment's glyphs to the page, returns them and puts the
        // ids of the signs that must be found into `inside`.
        std::function<Ids(Page&, Ids& inside)> build;
    };
    const std::vector<Case> cases = {
        {"between two words of a line",
         [](Page& p, Ids& inside) {
             float x = 72;
             Ids s = p.words("the ratio (", x, 700);
             inside.push_back(p.sign(x, 700));
             x += 8;
             return join({s, p.words("- 1) is kept", x, 700)});
         }},
        {"a lowered index between two words",
         [](Page& p, Ids& inside) {
             float x = 72;
             Ids s = p.words("the rate", x, 700);
             inside.push_back(p.sign(x - 2, 697, 7, 3.5f));
             x += 3;
             return join({s, p.words("of the test", x, 700)});
         }},
        {"starting a line below the first",
         [](Page& p, Ids& inside) {
             float x = 72;
             Ids s = p.words("the sample holds", x, 700);
             x = 72;
             inside.push_back(p.sign(72, 688));
             x += 8;
             return join({s, p.words("items in all", x, 688)});
         }},
        {"ending a line above the last",
         [](Page& p, Ids& inside) {
             float x = 72;
             Ids s = p.words("items in the set", x, 700);
             inside.push_back(p.sign(x, 700));
             x = 72;
             return join({s, p.words("are counted once", x, 688)});
         }},
        {"before the segment's first glyph: a bullet",
         [](Page& p, Ids&) {
             p.sign(62, 700);
             float x = 72;
             return p.words("items in the set", x, 700);
         }},
        {"after the segment's last glyph: a closing box",
         [](Page& p, Ids&) {
             float x = 72;
             Ids s = p.words("which ends the proof.", x, 700);
             p.sign(x + 2, 700);
             return s;
         }},
        {"far out in the margin beside a line",
         [](Page& p, Ids&) {
             float x = 72;
             Ids s = p.words("the sample holds", x, 700);
             p.sign(40, 688);
             x = 72;
             return join({s, p.words("items in all", x, 688)});
         }},
        {"a gap of two sizes on either side",
         [](Page& p, Ids&) {
             float x = 72;
             Ids s = p.words("left side", x, 700);
             p.sign(x + 20, 700);
             x += 45;
             return join({s, p.words("right side", x, 700)});
         }},
        {"between two lines, on neither baseline",
         [](Page& p, Ids&) {
             float x = 72;
             Ids s = p.words("items of the", x, 700);
             p.sign(90, 694);
             x = 72;
             return join({s, p.words("set in all", x, 688)});
         }},
        {"every sign of a formula of signs wider than two word spaces",
         [](Page& p, Ids& inside) {
             // "b = 4, |L| = 16, |M| = 32" in a font without text: its
             // middle stands far from either word, but each sign is set
             // against the next.
             float x = 72;
             Ids s = p.words("the parameters of the model are", x, 700);
             x -= 1;
             for (int k = 0; k < 8; ++k, x += 8) inside.push_back(p.sign(x, 700));
             x += 1;
             return join({s, p.words(". The next runs were set alike", x, 700)});
         }},
        {"only the signs beside the letters of a line of formula",
         [](Page& p, Ids& inside) {
             // A premise "lookup K ... w": a few letters among many signs
             // make no sentence that reads on through them.
             float x = 72;
             Ids s = p.words("lookup K", x, 700);
             x -= 1;
             for (int k = 0; k < 8; ++k, x += 8) {
                 const std::uint32_t id = p.sign(x, 700);
                 if (k < 2 || k >= 6) inside.push_back(id);
             }
             x += 1;
             return join({s, p.words("w", x, 700)});
         }},
        {"a run of signs after the segment's last word",
         [](Page& p, Ids& inside) {
             float x = 72;
             Ids s = p.words("the ratio (", x, 700);
             inside.push_back(p.sign(x, 700));
             x += 8;
             s = join({s, p.words("- 1) is kept", x, 700)});
             x = 72;
             s = join({s, p.words("set in all", x, 688)});
             for (int k = 0; k < 6; ++k, x += 8) p.sign(x, 688);
             return s;
         }},
        {"a run of signs parted from the next word by a column gap",
         [](Page& p, Ids& inside) {
             float x = 72;
             Ids s = p.words("parameters are", x, 700);
             for (int k = 0; k < 6; ++k, x += 8) inside.push_back(p.sign(x, 700));
             // The last two stand beyond the reach of the words found so far
             // on the left and the right.
             inside.resize(2);
             x += 40;
             return join({s, p.words("next column", x, 700)});
         }},
        {"an inline formula of signs that ends its line: all of it",
         [](Page& p, Ids& inside) {
             // "reached in O(dN^{1/d})" broken after the closing bracket,
             // with "routing hops" on the next line: the bracket stands
             // beyond a word's reach of any text, after signs only.
             float x = 72;
             Ids s = p.words("any node can be reached in", x, 700);
             for (int k = 0; k < 4; ++k, x += 5) inside.push_back(p.sign(x, 700));
             for (int k = 0; k < 3; ++k, x += 3.5f) inside.push_back(p.sign(x, 703.5f, 7, 3.5f));
             inside.push_back(p.sign(x, 700));
             x = 72;
             return join({s, p.words("routing hops. The routing table does not grow", x, 688)});
         }},
        {"the same formula starting the next line: all of it",
         [](Page& p, Ids& inside) {
             float x = 72;
             Ids s = p.words("any node can be reached in routing hops", x, 700);
             x = 72;
             for (int k = 0; k < 6; ++k, x += 5) inside.push_back(p.sign(x, 688));
             return join({s, p.words("as the table grows", x, 688)});
         }},
        {"a run of signs ending a line out past the segment's other lines",
         [](Page& p, Ids& inside) {
             float x = 72;
             Ids s = p.words("any node can be reached in", x, 700);
             inside.push_back(p.sign(x, 700));
             x += 5;
             for (int k = 0; k < 12; ++k, x += 5) p.sign(x, 700);
             x = 72;
             return join({s, p.words("routing hops as the table", x, 688)});
         }},
        {"an invisible sign",
         [](Page& p, Ids&) {
             float x = 72;
             Ids s = p.words("the ratio (", x, 700);
             p.glyph(p.sign(x, 700)).invisible = true;
             x += 8;
             return join({s, p.words("- 1) is kept", x, 700)});
         }},
        {"a sign the page draws rotated",
         [](Page& p, Ids&) {
             float x = 72;
             Ids s = p.words("the ratio (", x, 700);
             p.glyph(p.sign(x, 700)).matrix[1] = 10;
             x += 8;
             return join({s, p.words("- 1) is kept", x, 700)});
         }},
        {"a sign without codes to draw it with",
         [](Page& p, Ids&) {
             float x = 72;
             Ids s = p.words("the ratio (", x, 700);
             p.glyph(p.sign(x, 700)).char_code.clear();
             x += 8;
             return join({s, p.words("- 1) is kept", x, 700)});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        Ids inside;
        const Ids segment = c.build(page, inside);
        // Every glyph of the page is a candidate; the segment's own are
        // passed over.
        const std::vector<const Glyph*> found = find_textless_signs(page.refs(segment), page.all(), 10);
        EXPECT_EQ(ids_of(found), inside);
    }
}


// How the formula analysis carries signs: each ends in exactly one group,
// with the glyphs it belongs with.
TEST(TextlessSigns, EachSignEndsInTheGroupOfWhatItBelongsWith) {
    struct Case {
        const char* name;
        // Adds a line of glyphs and returns them; `expected` gets the group
        // (ascending ids) the first sign must end in, or stays empty when
        // no group may hold it.
        std::function<Ids(Page&, Ids& expected)> build;
    };
    const std::vector<Case> cases = {
        {"a sign between words: a group of its own",
         [](Page& p, Ids& expected) {
             float x = 72;
             Ids a = p.words("if there are", x, 700);
             expected = {p.sign(x, 700)};
             x += 8;
             return join({a, expected, p.words("or more items", x, 700)});
         }},
        {"two signs set against each other: one group",
         [](Page& p, Ids& expected) {
             float x = 72;
             Ids a = p.words("if there are", x, 700);
             expected = {p.sign(x, 700), p.sign(x + 5, 700)};
             x += 13;
             return join({a, expected, p.words("or more items", x, 700)});
         }},
        {"a sign set against a formula joins it",
         [](Page& p, Ids& expected) {
             float x = 72;
             Ids a = p.words("so that", x, 700);
             Ids f = p.words("xy", x, 700, "CMMI10");
             const std::uint32_t sign = p.sign(x - 3, 700);
             x += 5;
             expected = join({f, {sign}});
             return join({a, f, {sign}, p.words("is small", x, 700)});
         }},
        {"a norm's bars around a math-font dot: one group with the dot",
         [](Page& p, Ids& expected) {
             float x = 72;
             Ids a = p.words("the norm", x, 700);
             const std::uint32_t left = p.sign(x, 700);
             // A binary operator: a medium math space (0.22 em) each side.
             const Ids dot = {p.add("\u00B7", x + 7.2f, 700, 10, "CMSY10", 2.8f)};
             const std::uint32_t right = p.sign(x + 12.2f, 700);
             x += 20;
             expected = {left, dot[0], right};
             return join({a, {left}, dot, {right}, p.words("is small", x, 700)});
         }},
        {"the same on a stretched line: a thick space and more each side",
         [](Page& p, Ids& expected) {
             float x = 72;
             Ids a = p.words("the norm", x, 700);
             const std::uint32_t left = p.sign(x, 700);
             const Ids dot = {p.add("\u00B7", x + 8.3f, 700, 10, "CMSY10", 2.8f)};
             const std::uint32_t right = p.sign(x + 14.4f, 700);
             x += 22;
             expected = {left, dot[0], right};
             return join({a, {left}, dot, {right}, p.words("is small", x, 700)});
         }},
        {"a dot of a text font beside a sign stays text",
         [](Page& p, Ids& expected) {
             float x = 72;
             Ids a = p.words("the norm", x, 700);
             expected = {p.sign(x, 700)};
             const Ids dot = {p.add("\u00B7", x + 7.2f, 700, 10, "Times", 2.8f)};
             x += 13;
             return join({a, expected, dot, p.words("is small", x, 700)});
         }},
        {"a math-font dot a word away from a sign stays text",
         [](Page& p, Ids& expected) {
             float x = 72;
             Ids a = p.words("the norm", x, 700);
             expected = {p.sign(x, 700)};
             x += 8;
             const Ids of = p.words("of", x, 700);
             const Ids dot = {p.add("\u00B7", x, 700, 10, "CMSY10", 2.8f)};
             x += 6;
             return join({a, expected, of, dot, p.words("is small", x, 700)});
         }},
        {"an accent over a math letter takes the letter",
         [](Page& p, Ids& expected) {
             float x = 72;
             Ids a = p.words("the vector", x, 700);
             const std::uint32_t arrow = p.sign(x, 700);
             Ids u = p.words("u", x, 700, "CMMI10");
             expected = {arrow, u[0]};
             return join({a, {arrow}, u, p.words("is long", x, 700)});
         }},
        {"an accent over a letter of a word takes the whole word",
         [](Page& p, Ids& expected) {
             float x = 72;
             Ids a = p.words("named after", x, 700);
             const float start = x;
             Ids name = p.words("Erdos", x, 700);
             const std::uint32_t accent = p.sign(start + 15, 700);
             expected = join({name, {accent}});
             return join({a, name, {accent}, p.words("and Renyi", x, 700)});
         }},
        {"a prime hanging on a math letter takes the letter",
         [](Page& p, Ids& expected) {
             float x = 72;
             Ids a = p.words("where", x, 700);
             Ids r = p.words("R", x, 700, "CMMI10");
             const std::uint32_t prime = p.sign(x - 3, 704, 7, 2.5f);
             x += 3;
             expected = {r[0], prime};
             return join({a, r, {prime}, p.words("is zero", x, 700)});
         }},
        {"a slash that takes no room, drawn over the = after it",
         [](Page& p, Ids& expected) {
             float x = 72;
             Ids a = p.words("when", x, 700);
             const std::uint32_t slash = p.sign(x, 700, 10, 0);
             Ids eq = p.words("=", x, 700);
             expected = {slash, eq[0]};
             return join({a, {slash}, eq, p.words("0 holds", x, 700)});
         }},
        {"an invisible sign stays out of every group",
         [](Page& p, Ids&) {
             float x = 72;
             Ids a = p.words("if there are", x, 700);
             const std::uint32_t sign = p.sign(x, 700);
             p.glyph(sign).invisible = true;
             x += 8;
             return join({a, {sign}, p.words("or more items", x, 700)});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        Ids expected;
        const Ids list = c.build(page, expected);
        const Groups groups = analyze_segment_glyph_runs(page.refs(list), 10);
        const Glyph* first_sign = nullptr;
        for (const Glyph* g : page.refs(list)) {
            if (g->font_name == "ZZGREEK" && !first_sign) first_sign = g;
        }
        ASSERT_NE(first_sign, nullptr);
        Ids holding;
        std::size_t holders = 0;
        for (const Ids& group : groups) {
            if (std::find(group.begin(), group.end(), first_sign->id) == group.end()) continue;
            ++holders;
            holding = group;
            std::sort(holding.begin(), holding.end());
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(holding, expected);
        EXPECT_LE(holders, 1u);
    }
}

// A paragraph whose Greek letters have no text: restructuring puts the
// signs into the segment where they stand and writes a placeholder for each,
// in documents without display formulas too. A line that is all formula, or
// a piece of a display formula, keeps its text and its glyphs.
// A prime after a letter with its dot accent drawn as a glyph of its own
// (Ṙ′ in "(Ṙ′/R′ − Ṙ/R)"): the prime stands nearest the letter, but goes
// after the accent, which reads as one letter with it only beside it.
TEST(TextlessSigns, ASignAfterAnAccentedLetterFollowsItsAccent) {
    struct Case {
        const char* name;
        const char* accent;  // the glyph after the letter in the list
        float accent_x;
        bool after_accent;   // the sign goes after that glyph
    };
    const std::vector<Case> cases = {
        {"a dot over the letter", "\u02d9", 101.5f, true},
        {"a tilde over the letter", "\u02dc", 101.5f, true},
        {"a dot clear of the letter", "\u02d9", 112, false},
        {"a letter after the letter", "x", 101.5f, false},
    };
    for (const Case& c : cases) {
        Page page;
        Ids ids = {page.add("(", 95, 700, 10, "CMR10"), page.add("R", 100, 700, 10, "CMMI10")};
        const std::uint32_t second = page.add(c.accent, c.accent_x, 701, 10, "CMR10", 2);
        ids.push_back(second);
        ids.push_back(page.add("/", 108, 700, 10, "CMMI10"));
        const std::uint32_t prime = page.sign(105.2f, 704, 7, 2);
        const Ids out = insert_sign_ids(ids, page.refs(ids), page.refs({prime}), 10);
        const Ids expected = c.after_accent ? Ids{ids[0], ids[1], second, prime, ids[3]}
                                            : Ids{ids[0], ids[1], prime, second, ids[3]};
        EXPECT_EQ(out, expected) << c.name;
    }
}

TEST(TextlessSigns, SegmentsTakeTheSignsInsideTheirLines) {
    Page page;
    float x = 72;
    // words() leaves a word space after its text: a sign set right after a
    // bracket starts 3 points back.
    Ids text = page.words("the ratio (", x, 700);
    const std::uint32_t nu = page.sign(x - 3, 700);
    x += 5;
    text = join({text, page.words("- 1)/(", x, 700)});
    const std::uint32_t kappa = page.sign(x - 3, 700);
    x += 2;
    text = join({text, page.words(") if there are", x, 700)});
    x = 72;
    const std::uint32_t lead = page.sign(x, 688);
    x += 8;
    text = join({text, page.words("or more items here", x, 688)});
    // A second segment: a line of formula only, with a sign inside it.
    x = 120;
    Ids formula = page.words("(a +", x, 650, "CMMI10");
    const std::uint32_t inner = page.sign(x, 650);
    x += 8;
    formula = join({formula, page.words("b)", x, 650, "CMMI10")});

    // A third: a display formula's numerator line in a text font, many
    // letters but no word, with a dot accent over its R.
    x = 120;
    Ids numerators = page.words("dt/dz = 4", x, 620);
    const std::uint32_t dot = page.sign(x, 620);
    numerators = join({numerators, page.words("R dr/dz + dt/dz dr/dz", x, 620)});

    std::vector<Glyph> glyphs;
    for (const Glyph* g : page.all()) glyphs.push_back(*g);
    const std::vector<Segment> in = {
        Segment{.glyph_ids = text, .source = "the ratio ( - 1)/( ) if there are or more items here", .id = 0},
        Segment{.glyph_ids = formula, .source = "(a + b)", .id = 1},
        Segment{.glyph_ids = numerators, .source = "dt/dz = 4 R dr/dz + dt/dz dr/dz", .id = 2}};
    const std::vector<Segment> out = restructure_segments_for_translation(in, glyphs);
    ASSERT_EQ(out.size(), 3u);
    const std::string open(kOpenMark), close(kCloseMark);
    const auto token = [&](int k) { return open + std::to_string(k) + close; };
    EXPECT_EQ(out[0].source, "the ratio (" + token(0) + " - 1)/(" + token(1) + ") if there are " + token(2) +
                                 " or more items here");
    // Each sign right after the glyph before it on its line, the one that
    // starts a line before the first glyph of that line.
    Ids ids = out[0].glyph_ids;
    const auto at = [&](std::uint32_t id) { return std::find(ids.begin(), ids.end(), id) - ids.begin(); };
    ASSERT_EQ(ids.size(), text.size() + 3);
    EXPECT_EQ(at(nu), at(nu - 1) + 1);
    EXPECT_EQ(at(kappa), at(kappa - 1) + 1);
    EXPECT_EQ(at(lead) + 1, at(lead + 1));
    // The lines of formula keep their text and their glyphs; their signs
    // stay where they are, with them.
    EXPECT_EQ(out[1].source, "(a + b)");
    EXPECT_EQ(out[1].glyph_ids, formula);
    EXPECT_EQ(out[2].source, "dt/dz = 4 R dr/dz + dt/dz dr/dz");
    EXPECT_EQ(out[2].glyph_ids, numerators);
    (void)dot;
    EXPECT_EQ(std::find(out[0].glyph_ids.begin(), out[0].glyph_ids.end(), inner), out[0].glyph_ids.end());
}

// A paragraph that opens with a bracket and a capital ([Ca2+]i, as a
// reference label would) still takes the signs inside its lines: left out,
// they would stay where they stand while the translation moves away.
TEST(TextlessSigns, AParagraphOpeningWithABracketTakesItsSigns) {
    Page page;
    float x = 72;
    Ids text = page.words("[Ca2", x, 700);
    const std::uint32_t plus = page.sign(x - 3, 703, 6.5f, 4);
    x += 2;
    text = join({text, page.words("]i was measured through a 20", x, 700)});
    const std::uint32_t times = page.sign(x - 3, 700);
    x += 3;
    text = join({text, page.words("or 40", x, 700)});
    x = 72;
    text = join({text, page.words("objective with a camera on every cell", x, 688)});
    std::vector<Glyph> glyphs;
    for (const Glyph* g : page.all()) glyphs.push_back(*g);
    const std::vector<Segment> in = {
        Segment{.glyph_ids = text, .source = "[Ca2 ]i was measured through a 20 or 40 objective with a camera on every cell",
                .id = 0}};
    const std::vector<Segment> out = restructure_segments_for_translation(in, glyphs);
    ASSERT_EQ(out.size(), 1u);
    const Ids& ids = out[0].glyph_ids;
    EXPECT_NE(std::find(ids.begin(), ids.end(), plus), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), times), ids.end());
    const std::string open(kOpenMark);
    std::size_t tokens = 0;
    for (std::size_t at = out[0].source.find(open); at != std::string::npos; at = out[0].source.find(open, at + 1)) ++tokens;
    EXPECT_GE(tokens, 2u) << out[0].source;
}

// A radical of an inline formula is drawn down from its origin, which TeX
// puts at the top of its ink, near the baseline of the line above. Read by
// its origin it stood inside that line's words: the paragraph above took it
// as a sign of its own, and the radicand's paragraph lost it. The sign
// belongs to its radicand on the line its ink stands on.
TEST(TextlessSigns, ARadicalHangingFromTheLineAboveJoinsItsRadicand) {
    Page page;
    float x = 72;
    const Ids above = page.words("a universal constant exists such that for all", x, 450);
    x = 72;
    Ids below = page.words("we take the root of", x, 438);
    // Its ink from 11.6 under its origin to 0.4 over it, 1.2 sizes tall as
    // the radical of a one-line radicand is.
    const float root_x = x - 2;
    const std::uint32_t root = page.sign(root_x, 446.5f, 10, 10);
    Glyph& r = page.glyph(root);
    r.font_name = "CMEX10";
    r.bbox = {root_x, 434.9f, root_x + 10, 446.9f};
    x = root_x + 10;
    const Ids radicand = page.words("xy", x, 438, "CMMI10");
    below = join({below, radicand, page.words("then it holds", x, 438)});
    std::vector<Glyph> glyphs;
    for (const Glyph* g : page.all()) glyphs.push_back(*g);
    const std::vector<Segment> in = {
        Segment{.glyph_ids = above, .source = "a universal constant exists such that for all", .id = 0},
        Segment{.glyph_ids = below, .source = "we take the root of xy then it holds", .id = 1}};
    const std::vector<Segment> out = restructure_segments_for_translation(in, glyphs);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].source, "a universal constant exists such that for all");
    EXPECT_EQ(out[0].glyph_ids, above);
    // Right before its radicand, in one placeholder with it.
    const Ids& ids = out[1].glyph_ids;
    const auto at = [&](std::uint32_t id) { return std::find(ids.begin(), ids.end(), id) - ids.begin(); };
    ASSERT_LT(at(root), static_cast<std::ptrdiff_t>(ids.size()));
    EXPECT_EQ(at(root) + 1, at(radicand.front()));
    const std::string open(kOpenMark), close(kCloseMark);
    EXPECT_EQ(out[1].source, "we take the root of " + open + "0" + close + " then it holds");
}

// Signs of a math extension font that stand one line tall in running text:
// the text-size sum, whose ink TeX hangs a size down from its origin 0.75
// sizes over the baseline, and a wide hat, whose ink the reader does not know
// (it does not hang), so its box is the usual one size from its origin a
// quarter size over its letter's baseline. Each belongs to the formula it
// stands in: left out of the segment, it stayed where it stood while its
// formula moved with the translation.
TEST(TextlessSigns, OneLineSignsOfAnExtensionFontGoWithTheirFormula) {
    struct Case {
        const char* name;
        // Adds the formula after "the term" at x on baseline 438; returns its
        // glyphs with text and puts the sign's id into `sign`.
        std::function<Ids(Page&, float& x, std::uint32_t& sign)> build;
    };
    const std::vector<Case> cases = {
        {"a text-size sum with its limits and summand",
         [](Page& p, float& x, std::uint32_t& sign) {
             Ids f = {p.add("\u03bb", x, 438, 10, "CMMI10", 5.8f), p.add("d", x + 5.8f, 436.5f, 7, "CMMI7", 4)};
             const float sum_x = x + 12.3f;
             sign = p.sign(sum_x, 445.5f, 10, 10.5f);
             Glyph& sum = p.glyph(sign);
             sum.font_name = "ZDOVLG+CMEX10";
             sum.bbox = {sum_x, 435.5f, sum_x + 10.5f, 445.5f};
             f.push_back(p.add("m", sum_x + 10.5f, 443, 7, "CMR7", 6.6f));
             f.push_back(p.add("j", sum_x + 10.5f, 435, 7, "CMMI7", 3.3f));
             f.push_back(p.add("\u03c3", sum_x + 17.5f, 438, 10, "CMMI10", 5.7f));
             f.push_back(p.add("j", sum_x + 23.2f, 436.5f, 7, "CMMI7", 3.3f));
             x = sum_x + 30;
             return f;
         }},
        {"a wide hat over a letter in brackets",
         [](Page& p, float& x, std::uint32_t& sign) {
             Ids f = {p.add("e", x, 438, 10, "CMMI10", 4.6f), p.add("(", x + 4.6f, 438, 10, "CMR10", 3.9f),
                      p.add("\u0398", x + 8.5f, 438, 10, "CMR10", 7.7f)};
             sign = p.sign(x + 9.6f, 440.5f, 10, 5.5f);
             Glyph& hat = p.glyph(sign);
             hat.font_name = "ZDOVLG+CMEX10";
             hat.bbox = {x + 9.6f, 438.5f, x + 15.1f, 448.5f};
             f.push_back(p.add(")", x + 16.2f, 438, 10, "CMR10", 3.9f));
             x += 23;
             return f;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        float x = 72;
        const Ids above = page.words("the error of a solution found for the two terms", x, 450);
        x = 72;
        Ids below = page.words("whereas the term", x, 438);
        std::uint32_t sign = 0;
        const Ids formula = c.build(page, x, sign);
        below = join({below, formula, page.words("is bounded by", x, 438)});
        std::vector<Glyph> glyphs;
        for (const Glyph* g : page.all()) glyphs.push_back(*g);
        const std::vector<Segment> in = {
            Segment{.glyph_ids = above, .source = "the error of a solution found for the two terms", .id = 0},
            Segment{.glyph_ids = below, .source = "whereas the term f is bounded by", .id = 1}};
        const std::vector<Segment> out = restructure_segments_for_translation(in, glyphs);
        if (out.size() != 2u) {
            ADD_FAILURE() << out.size() << " segments";
            continue;
        }
        EXPECT_EQ(out[0].glyph_ids, above);
        const Ids& ids = out[1].glyph_ids;
        EXPECT_NE(std::find(ids.begin(), ids.end(), sign), ids.end()) << out[1].source;
        // The sign is in the one formula with the glyphs it stands with.
        std::vector<const Glyph*> seg;
        for (const std::uint32_t id : ids) seg.push_back(&glyphs[id]);
        const Groups groups = analyze_segment_glyph_runs(seg, 10);
        const auto holding = std::find_if(groups.begin(), groups.end(), [&](const Ids& g) {
            return std::find(g.begin(), g.end(), sign) != g.end();
        });
        if (holding == groups.end()) {
            ADD_FAILURE() << "no formula holds the sign";
            continue;
        }
        for (const std::uint32_t id : formula) {
            EXPECT_NE(std::find(holding->begin(), holding->end(), id), holding->end()) << glyphs[id].unicode;
        }
        const std::string open(kOpenMark), close(kCloseMark);
        EXPECT_EQ(out[1].source, "whereas the term " + open + "0" + close + " is bounded by");
    }
}

// A heading of a few words around a charge (Ca2+, its + without text) is
// text to translate with the charge as a placeholder, however few its
// letters: sent without, the + was dropped and the 2 came back on the line
// or alone. A charge with too few letters of words beside it, and a short
// line whose formula is no charge (a+b, its + without text), keep their
// text.
TEST(TextlessSigns, AShortHeadingKeepsItsChargeAsAPlaceholder) {
    struct Case {
        const char* name;
        const char* before;  // words before the charge
        const char* after;   // words after it
        bool charge;         // Ca2+ (else a+b, its + without text)
        const char* expected;  // with the token written as #
    };
    const Case cases[] = {
        {"a one-line heading", "Glial", "Waves", true, "Glial # Waves"},
        {"the second line of a wrapped heading", "of", "Waves", true, "of # Waves"},
        {"a charge and one word", "", "Waves", true, "# Waves"},
        {"a charge and two letters", "", "in", true, nullptr},
        {"a short line around a sum", "Glial", "Waves", false, nullptr},
    };
    for (const Case& c : cases) {
        Page page;
        float x = 72;
        Ids ids = page.words(c.before, x, 700);
        if (c.charge) {
            ids.push_back(page.add("C", x, 700));
            ids.push_back(page.add("a", x + 5, 700));
            ids.push_back(page.add("2", x + 10, 703, 6.5f, "Times", 3.5f));
            // Segmentation leaves a sign without text out of the segment:
            // restructuring carries it in.
            page.sign(x + 13.5f, 703, 6.5f, 3.5f);
        } else {
            ids.push_back(page.add("a", x, 700, 10, "CMMI10"));
            page.sign(x + 5, 700);
            ids.push_back(page.add("b", x + 10, 700, 10, "CMMI10"));
        }
        x += 20;
        ids = join({ids, page.words(c.after, x, 700)});
        std::vector<Glyph> glyphs;
        std::string source;
        for (const Glyph* g : page.all()) {
            glyphs.push_back(*g);
            source += g->unicode;
        }
        const std::vector<Segment> in = {Segment{.glyph_ids = ids, .source = source, .id = 0}};
        const std::vector<Segment> out = restructure_segments_for_translation(in, glyphs);
        ASSERT_EQ(out.size(), 1u) << c.name;
        if (c.expected == nullptr) {
            EXPECT_EQ(out[0].source, source) << c.name;
            continue;
        }
        std::string expected = c.expected;
        const std::string token = std::string(kOpenMark) + "0" + std::string(kCloseMark);
        expected.replace(expected.find('#'), 1, token);
        EXPECT_EQ(out[0].source, expected) << c.name;
    }
}

// A charge without text raised over its line (the + of Ca²⁺) is one formula
// with the raised digits set against it, the symbol they hang on, the
// brackets around them and the index under the closing bracket: the digit
// sent as text would come back on the line at full size, the symbol
// translated, and the brackets moved away from what they enclose. An index
// under the line above is none of its glyphs.
TEST(TextlessSigns, AChargeIsOneFormulaWithItsDigitsSymbolBracketsAndIndex) {
    struct Case {
        const char* name;
        bool brackets;
        bool index;
        bool index_above;  // an index of the line above, over the charge
    };
    const Case cases[] = {
        {"[Ca2+]i", true, true, false},
        {"Ca2+", false, false, false},
        {"[Ca2+]", true, false, false},
        {"[Ca2+]i under an index of the line above", true, true, true},
    };
    for (const Case& c : cases) {
        Page page;
        float x = 72;
        Ids text = page.words("the rise of", x, 700);
        Ids formula;
        if (c.brackets) formula.push_back(page.add("[", x, 700)), x += 5;
        formula.push_back(page.add("C", x, 700));
        formula.push_back(page.add("a", x + 5, 700));
        formula.push_back(page.add("2", x + 10, 703, 6.5f, "Times", 3.5f));
        const std::uint32_t plus = page.sign(x + 13.5f, 703, 6.5f, 3.5f);
        formula.push_back(plus);
        x += 17;
        if (c.brackets) formula.push_back(page.add("]", x, 700)), x += 5;
        if (c.index) formula.push_back(page.add("i", x, 698.5f, 6.5f, "Times", 2)), x += 2;
        x += 3;
        text = join({text, formula, page.words("in the stimulated cell", x, 700)});
        if (c.index_above) {
            float above = 72;
            // The line above ends right over the charge with an index.
            Ids upper = page.words("the glial cells", above, 711);
            upper.push_back(page.add("i", 143, 709.5f, 6.5f, "Times", 2));
            text = join({upper, text});
        }
        const Groups groups = analyze_segment_glyph_runs(page.refs(text), 10);
        const auto holder = std::find_if(groups.begin(), groups.end(), [&](const Ids& g) {
            return std::find(g.begin(), g.end(), plus) != g.end();
        });
        ASSERT_NE(holder, groups.end()) << c.name;
        Ids expected = formula;
        std::sort(expected.begin(), expected.end());
        Ids got = *holder;
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << c.name;
    }
}

}  // namespace
}  // namespace zvk::geometry
