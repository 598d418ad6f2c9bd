#include "geometry/segment_restructure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "segment/glyph_fixture.h"

namespace zvk::geometry {
namespace {

using Ids = std::vector<std::uint32_t>;

// A document at body size 10, ids by position; letters 5 wide at a pitch of
// 6, so a word reads as one.
class Doc {
public:
    std::uint32_t add(const std::string& text, float x, float y, float size = 10, const std::string& font = "Times",
                      std::uint32_t page = 0) {
        glyphs_.push_back(
            test::make_glyph({.text = text, .x0 = x, .x1 = x + 0.5f * size, .size = size, .baseline = y, .font = font},
                             static_cast<std::uint32_t>(glyphs_.size()), page));
        return glyphs_.back().id;
    }
    Ids letters(const std::string& text, float x, float y, std::uint32_t page = 0) {
        Ids ids;
        for (char c : text) {
            if (c != ' ') ids.push_back(add(std::string(1, c), x, y, 10, "Times", page));
            x += 6;
        }
        return ids;
    }
    // A stacked fraction "ab over c" of size 7 with its left at x on the
    // baseline y: ids of a, b and c.
    Ids fraction(float x, float y, std::uint32_t page = 0) {
        return {add("a", x, y + 4, 7, "CMMI7", page), add("b", x + 4, y + 4, 7, "CMMI7", page),
                add("c", x + 2, y - 4, 7, "CMMI7", page)};
    }
    Segment segment(const Ids& ids, const std::string& text) {
        Segment s{.glyph_ids = ids, .source = text, .id = next_id_, .page_index = glyphs_[ids.front()].page_index};
        ++next_id_;
        return s;
    }
    const std::vector<Glyph>& glyphs() const { return glyphs_; }
    // Turned a quarter turn counterclockwise, reading upwards.
    void turn_sideways(std::uint32_t id) {
        Glyph& g = glyphs_[id];
        g.matrix = {0, g.font_size, -g.font_size, 0, g.matrix[4], g.matrix[5]};
    }

private:
    std::vector<Glyph> glyphs_;
    std::uint32_t next_id_ = 0;
};

Ids join(std::initializer_list<Ids> parts) {
    Ids out;
    for (const Ids& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// No glyph of the input segments is lost, and none stands in two segments.
void expect_each_glyph_once(const std::vector<Segment>& in, const std::vector<Segment>& out) {
    std::map<std::uint32_t, int> seen;
    for (const Segment& s : out) {
        for (auto id : s.glyph_ids) ++seen[id];
    }
    for (const auto& [id, count] : seen) EXPECT_EQ(count, 1) << "glyph " << id;
    for (const Segment& s : in) {
        for (auto id : s.glyph_ids) EXPECT_TRUE(seen.contains(id)) << "glyph " << id << " lost";
    }
}

std::string dump(const std::vector<Segment>& segments) {
    std::string out;
    for (const Segment& s : segments) {
        out += std::to_string(s.id) + "@" + std::to_string(s.page_index) + ":";
        for (auto id : s.glyph_ids) out += " " + std::to_string(id);
        out += " | " + s.source + "\n";
    }
    return out;
}

// Only the segments of the formula's own line join it: the line above is a
// paragraph line of its own segment, set in its own place; the loose
// denominator is taken in.
TEST(SegmentRestructure, FractionJoinsTheSentenceOfItsLine) {
    Doc d;
    const Ids above = d.letters("the line above", 100, 714);
    const Ids left = d.letters("ratio is", 100, 700);
    const Ids frac = d.fraction(154, 700);
    const Ids right = d.letters("of them", 170, 700);
    const std::vector<Segment> in = {d.segment(above, "the line above"), d.segment(left, "ratio is"),
                                     d.segment({frac[0], frac[1]}, "ab"), d.segment(right, "of them")};
    const auto out = restructure_segments_for_translation(in, d.glyphs());
    expect_each_glyph_once(in, out);
    EXPECT_EQ(dump(out), "0@0: 0 1 2 3 4 5 6 7 8 9 10 11 | the line above\n"
                         "1@0: 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 | ratio is \u27e60\u27e7 of them\n");
}

// Two formulas on one line, the sentence cut around each: the line is one
// sentence, so its pieces, the comma between the formulas and the small
// fragment all go into one segment.
TEST(SegmentRestructure, TwoFormulasOnOneLineMakeOneSegment) {
    Doc d;
    const Ids left = d.letters("ratio is", 100, 700);
    const Ids f1 = d.fraction(154, 700);
    const Ids comma{d.add(",", 168, 700)};
    const Ids small{d.add("q", 172, 700, 8.4f, "CMMI10")};
    const Ids f2 = d.fraction(178, 700);
    const Ids right = d.letters("of them", 192, 700);
    const std::vector<Segment> in = {d.segment(join({left, {f1[0], f1[1]}}), "ratio is ab"),
                                     d.segment(small, "q"),
                                     d.segment(join({{f2[0], f2[1]}, right}), "ab of them")};
    const auto out = restructure_segments_for_translation(in, d.glyphs());
    expect_each_glyph_once(in, out);
    ASSERT_EQ(out.size(), 1u) << dump(out);
    EXPECT_EQ(out[0].id, 0u);
    EXPECT_EQ(out[0].glyph_ids.size(), d.glyphs().size());
    // The formula analysis takes both fractions and the fragment as one
    // formula; the comma between them follows its token.
    EXPECT_EQ(out[0].source, "ratio is \u27e60\u27e7, of them");
}

// Formulas on two lines whose capture bands overlap: the loose comma in
// both goes to the first cluster only.
TEST(SegmentRestructure, LooseGlyphInTwoBandsLandsOnce) {
    Doc d;
    const Ids a_left = d.letters("ratio is", 100, 700);
    const Ids f1 = d.fraction(154, 700);
    const Ids a_right = d.letters("of them", 170, 700);
    const std::uint32_t comma = d.add(",", 168, 691.8f);
    const Ids b_left = d.letters("value of", 100, 686);
    const Ids f2 = d.fraction(154, 686);
    const Ids b_right = d.letters("is it", 170, 686);
    const std::vector<Segment> in = {d.segment(join({a_left, f1, a_right}), "ratio is ab c of them"),
                                     d.segment(join({b_left, f2, b_right}), "value of ab c is it")};
    const auto out = restructure_segments_for_translation(in, d.glyphs());
    ASSERT_EQ(out.size(), 2u) << dump(out);
    const auto holds = [&](const Segment& s) {
        return std::find(s.glyph_ids.begin(), s.glyph_ids.end(), comma) != s.glyph_ids.end();
    };
    EXPECT_TRUE(holds(out[0])) << dump(out);
    EXPECT_FALSE(holds(out[1])) << dump(out);
}

// A display formula on a line of its own in mid-sentence: its pieces (the
// left side in a segment of its own, the numerator as a fragment, the
// denominator loose) gather into one segment; the sentence before it and
// the sentence after it stay apart, each to be set in its own place.
TEST(SegmentRestructure, DisplayFormulaKeepsTheParagraphsAroundItApart) {
    Doc d;
    const Ids before = d.letters("we let the ratio be", 100, 728);
    const Ids lhs = d.letters("r =", 140, 706);
    const Ids frac = d.fraction(160, 706);
    const Ids after = d.letters("for every case we", 100, 684);
    const std::vector<Segment> in = {d.segment(before, "we let the ratio be"), d.segment(lhs, "r ="),
                                     d.segment({frac[0], frac[1]}, "ab"), d.segment(after, "for every case we")};
    const auto out = restructure_segments_for_translation(in, d.glyphs());
    expect_each_glyph_once(in, out);
    ASSERT_EQ(out.size(), 3u) << dump(out);
    EXPECT_EQ(out[0].glyph_ids, before);
    EXPECT_EQ(out[0].source, "we let the ratio be");
    EXPECT_EQ(out[1].id, 1u);
    EXPECT_EQ(out[1].glyph_ids, join({lhs, frac}));
    EXPECT_EQ(out[2].glyph_ids, after);
    EXPECT_EQ(out[2].source, "for every case we");
}

// A chart's axis label turned sideways stacks its small letters one above
// the next, as a formula's parts stand. It is no formula: taken for one, it
// pulled the caption set beside the chart into one segment with a tick
// label, the label's letters ahead of the caption's words.
TEST(SegmentRestructure, SidewaysChartLabelIsNoFormula) {
    Doc d;
    const Ids caption = d.letters("Figure 2 The field", 100, 700);
    const Ids below = d.letters("in the chart", 100, 688);
    for (float y : {694.0f, 698.0f, 701.0f, 704.0f}) {
        d.turn_sideways(d.add(y == 694.0f ? "V" : "s", 215, y, 6, "Helvetica"));
    }
    const Ids tick{d.add("0", 225, 700, 6, "Helvetica"), d.add("5", 228, 700, 6, "Helvetica")};
    // The caption holds an inline formula of its own: V with the index m.
    const Ids formula{d.add("V", 176, 688, 10, "CMMI10"), d.add("m", 182, 686, 7, "CMMI7")};
    const std::vector<Segment> in = {d.segment(join({caption, below, formula}), "Figure 2 The field in the chart Vm"),
                                     d.segment(tick, "05")};
    const auto out = restructure_segments_for_translation(in, d.glyphs());
    ASSERT_EQ(out.size(), 2u) << dump(out);
    EXPECT_EQ(out[0].glyph_ids, in[0].glyph_ids);
    EXPECT_EQ(out[0].source.rfind("Figure 2 The field in the chart ", 0), 0u) << out[0].source;
    EXPECT_EQ(out[1].glyph_ids, tick);
    EXPECT_EQ(out[1].source, "05");
}

// A line after a display that goes on with the sentence, a word or two
// before its formula, starts flush with the paragraphs: its words go to
// translation around the formula's token. A display's line with as few
// words stands indented, and so does a paragraph's first line: either stays
// as it came, kept where it stands with its formula.
TEST(SegmentRestructure, FewWordsBeforeAFormulaOnALineOfRunningText) {
    struct Case {
        const char* name;
        const char* words;
        float x;
        std::string expected;  // empty: the source as it came
    };
    const std::vector<Case> cases = {
        {"flush with the paragraphs", "and thus", 100, "and thus \u27e60\u27e7 \u27e61\u27e7."},
        {"indented as a display", "such that", 130, ""},
        {"flush, without a word", "", 100, ""},
    };
    for (const Case& c : cases) {
        Doc d;
        const Ids first = d.letters("the shear tensor takes the form", 100, 740);
        const Ids second = d.letters("of a matrix whose trace is null", 100, 726);
        float x = c.x;
        Ids line = d.letters(c.words, x, 700);
        x += 6.0f * static_cast<float>(std::string(c.words).size()) + (line.empty() ? 0.0f : 6.0f);
        line.push_back(d.add("\u03c3", x, 700, 10, "CMMI10"));
        line.push_back(d.add("2", x + 5, 704, 7, "CMR7"));
        line.push_back(d.add("\u2264", x + 11, 700, 10, "CMSY10"));
        line.push_back(d.add("\u03b1", x + 19, 700, 10, "CMMI10"));
        line.push_back(d.add(".", x + 24, 700));
        const Ids after = d.letters("The spatial scalar is equal to", 100, 686);
        const std::string source = std::string(c.words) + (line.size() > 5 ? " " : "") + "\u03c3\u00b2 \u2264 \u03b1.";
        const std::vector<Segment> in = {d.segment(join({first, second}), "the shear tensor takes the form of a matrix whose trace is null"),
                                         d.segment(line, source), d.segment(after, "The spatial scalar is equal to")};
        const auto out = restructure_segments_for_translation(in, d.glyphs());
        if (out.size() != 3) {
            ADD_FAILURE() << c.name << "\n" << dump(out);
            continue;
        }
        EXPECT_EQ(out[1].glyph_ids, line) << c.name;
        EXPECT_EQ(out[1].source, c.expected.empty() ? source : c.expected) << c.name;
    }
}

TEST(SegmentRestructure, NothingToDo) {
    const std::vector<Glyph> none;
    EXPECT_TRUE(restructure_segments_for_translation({}, none).empty());

    // No display formula: the list comes back as it came, texts included,
    // even where an inline formula would get a placeholder.
    Doc d;
    const Ids a = d.letters("value of", 100, 700);
    const Ids f{d.add("x", 154, 700, 10, "CMMI10"), d.add("2", 160, 704, 7, "CMMI7")};
    const Ids b = d.letters("is big", 170, 700);
    std::vector<Segment> in = {d.segment(a, "value of"), d.segment(join({f, b}), "x2 is big"),
                               Segment{.glyph_ids = {}, .source = "empty", .id = 9, .page_index = 0}};
    EXPECT_EQ(dump(restructure_segments_for_translation(in, d.glyphs())), dump(in));
}

// A paragraph with an inline formula from the foot of column 1 to the head
// of column 2 and on to the next page; a display formula sits higher up in
// its first column. The paragraph is measured on its first page, where its
// two columns stand apart, so it does not reach the formula; its text keeps
// its reading order.
TEST(SegmentRestructure, ParagraphAcrossColumnsAndPages) {
    Doc d;
    const Ids display_left = d.letters("ratio is", 100, 400, 4);
    const Ids frac = d.fraction(154, 400, 4);
    const Ids display_right = d.letters("of them", 170, 400, 4);
    const Ids line1 = d.letters("alpha beta gamma", 100, 120, 4);
    const Ids formula{d.add("x", 200, 120, 10, "CMMI10", 4), d.add("2", 206, 124, 7, "CMMI7", 4)};
    const Ids y{d.add("y", 216, 120, 10, "CMMI10", 4)};
    const Ids line2 = d.letters("delta epsilon zz", 100, 106, 4);
    const Ids head = d.letters("head of column two", 320, 700, 4);
    const Ids next = d.letters("next page words", 100, 700, 5);
    const std::vector<Segment> in = {
        d.segment(join({display_left, {frac[0], frac[1]}, display_right}), "ratio is ab of them"),
        d.segment(join({line1, formula, y, line2, head, next}), "paragraph")};
    const auto out = restructure_segments_for_translation(in, d.glyphs());
    expect_each_glyph_once(in, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].glyph_ids, in[1].glyph_ids);
    EXPECT_EQ(out[1].source,
              "alpha beta gamma \u27e60\u27e7 \u27e61\u27e7 delta epsilon zz head of column two next page words");
    EXPECT_EQ(out[0].source, "ratio is \u27e60\u27e7 of them");
}

// Each run gives the same list.
TEST(SegmentRestructure, Deterministic) {
    Doc d;
    const Ids left = d.letters("ratio is", 100, 700);
    const Ids f1 = d.fraction(154, 700);
    const Ids right = d.letters("of them", 170, 700);
    const std::vector<Segment> in = {d.segment(left, "ratio is"), d.segment({f1[0], f1[1]}, "ab"),
                                     d.segment(right, "of them")};
    const auto first = dump(restructure_segments_for_translation(in, d.glyphs()));
    EXPECT_EQ(first, "0@0: 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 | ratio is \u27e60\u27e7 of them\n");
    EXPECT_EQ(dump(restructure_segments_for_translation(in, d.glyphs())), first);
}

}  // namespace
}  // namespace zvk::geometry
