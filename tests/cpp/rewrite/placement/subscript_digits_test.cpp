#include "rewrite/placement/subscript_digits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/layout_font.h"
#include "rewrite/placement/placement_fixture.h"
#include "segment/glyph_fixture.h"

namespace zvk::rewrite {
namespace {

const Color kInk = make_rgb_color(0.1f, 0.2f, 0.3f);

struct SourceDigit {
    std::string text;
    float size;
    float below;  // how far its origin lies below the first line's baseline 700
};

// A body of size 10 (so the typical size Q is 10): the word "Hydrogen" on
// the baseline 700, optionally a second line at `second_line`, then the
// digits.
struct Source {
    test::PageGlyphs page;
    std::vector<const Glyph*> refs;

    explicit Source(const std::vector<SourceDigit>& digits, float second_line = 0) {
        page.write("Hydrogen", 72, 700);
        if (second_line != 0) page.write("Hydrogen", 72, second_line);
        float x = 200;
        for (const SourceDigit& d : digits) {
            page.add(d.text, x, 700 - d.below, d.size);
            x += 10;
        }
        for (const Glyph& g : page.glyphs) refs.push_back(&g);
    }
};

// A run at x 100, baseline 650, size 10 in the layout font (ASCII half an em,
// CJK and full-width forms one em), with no gaps; upright unless `skew`
// slants it.
TextRun run_of(std::string_view text, float x = 100, float skew = 0.0f) {
    return build_text_run(2, kInk, text, layout_font(), x, 650, 10, skew, "ZVK1", {4, 5});
}

// Which source digits count as subscripts, seen by whether "H2O" (or the
// case's own run) gets its digit re-set.
TEST(RestoreSubscriptDigits, LearnsSmallLoweredSingleDigits) {
    struct Case {
        const char* name;
        std::vector<SourceDigit> digits;
        float second_line;
        bool learnt;
    };
    const std::vector<Case> cases = {
        {"0.7 below: too little", {{"2", 7, 0.7f}}, 0, false},
        {"0.9 below", {{"2", 7, 0.9f}}, 0, true},
        {"5.4 below", {{"2", 7, 5.4f}}, 0, true},
        {"5.6 below: too much", {{"2", 7, 5.6f}}, 0, false},
        {"above the line", {{"2", 7, -3}}, 0, false},
        {"size 8 can be a subscript", {{"2", 8, 3}}, 0, true},
        {"size 8.5 cannot", {{"2", 8.5f, 3}}, 0, false},
        {"a NaN size cannot", {{"2", test::kNaN, 3}}, 0, false},
        {"the digit between spaces", {{" 2 ", 7, 3}}, 0, true},
        {"two digits in one glyph add nothing", {{"12", 7, 3}}, 0, false},
        {"a letter adds nothing", {{"x", 7, 3}}, 0, false},
        {"9 above the line", {{"2", 7, -9}}, 0, false},
        {"a NaN origin has no baseline", {{"2", 7, test::kNaN}}, 0, false},
        // Lines at 700 and 694: the nearer line is the reference.
        {"2.5 below the upper line, 3.5 above the lower: below the upper", {{"2", 7, 2.5f}}, 694, true},
        {"3.5 below the upper line, 2.5 above the lower: above the lower", {{"2", 7, 3.5f}}, 694, false},
        {"halfway: the upper line, first in order", {{"2", 7, 3}}, 694, true},
        {"only the digit 3 learnt: the 2 of H2O stays", {{"3", 7, 3}}, 0, false},
    };
    for (const Case& c : cases) {
        const Source source(c.digits, c.second_line);
        std::vector<TextRun> runs = {run_of("H2O")};
        restore_subscript_digits(runs, source.refs, layout_font());
        ASSERT_EQ(runs.size(), c.learnt ? 2u : 1u) << c.name;
        EXPECT_EQ(runs[0].text, c.learnt ? "HO" : "H2O") << c.name;
    }
}

// The digits 1 and 2 learnt: which digits of a run are re-set.
TEST(RestoreSubscriptDigits, ResetsADigitAfterALoneLetter) {
    struct Case {
        const char* name;
        std::string run;
        std::string kept;
        std::vector<std::string> small;  // the appended runs' texts
    };
    const std::vector<Case> cases = {
        {"H2O", "H2O", "HO", {"2"}},
        {"CO2: the O follows a letter", "CO2", "CO2", {}},
        {"x12: only the first digit", "x12", "x2", {"1"}},
        {"two digits before an ideographic space are a slot", "A12\u3000", "A12\u3000", {}},
        {"one digit before an ideographic space", "A1\u3000", "A\u3000", {"1"}},
        {"three digits before an ideographic space", "A123\u3000", "A23\u3000", {"1"}},
        {"two digits at the end of the text", "A12", "A2", {"1"}},
        {"a digit after a word", "ab2", "ab2", {}},
        {"a digit opening the text", "2H", "2H", {}},
        {"a digit not learnt", "H3O", "H3O", {}},
        {"a lone letter after a non-letter", "(H2O)", "(HO)", {"2"}},
        {"two in one run", "H2O H2O", "HO HO", {"2", "2"}},
        {"a single character", "2", "2", {}},
    };
    const Source source({{"1", 7, 3}, {"2", 7, 3}});
    for (const Case& c : cases) {
        std::vector<TextRun> runs = {run_of(c.run)};
        restore_subscript_digits(runs, source.refs, layout_font());
        ASSERT_EQ(runs.size(), 1 + c.small.size()) << c.name;
        EXPECT_EQ(runs[0].text, c.kept) << c.name;
        for (std::size_t i = 0; i < c.small.size(); ++i) EXPECT_EQ(runs[1 + i].text, c.small[i]) << c.name;
    }
}

// ‹H2，› with gaps: the digit's run at 0.62 × size, 0.24 × size lower, at the
// digit's old pen position; the run closes up with the small digit's advance
// and 0.22 × size before the comma.
TEST(RestoreSubscriptDigits, SetsTheDigitSmallAndClosesUp) {
    const Source source({{"2", 7, 3}});
    TextRun run = run_of("H2\uFF0Cx");
    run.gap_adjustments = {1, 2, 0.5f};
    run.output_glyph_ids = {11, 12, 13, 14};
    run.marker_flags = {0, 0, 1, 0};
    run.marker_size_factor = 0.7f;
    run.marker_rise_factor = 0.2f;
    std::vector<TextRun> runs = {run};
    restore_subscript_digits(runs, source.refs, layout_font());
    ASSERT_EQ(runs.size(), 2u);
    const float small = 0.62f * 10;
    const float small_advance = char_advance(layout_font(), U'2', small);
    EXPECT_FLOAT_EQ(small_advance, 3.1f);

    const TextRun& closed = runs[0];
    EXPECT_EQ(closed.text, "H\uFF0Cx");
    EXPECT_EQ(closed.advances, (std::vector<float>{5, 10, 5}));
    EXPECT_EQ(closed.gap_adjustments, (std::vector<float>{1.0f + 2.0f + small_advance + 0.22f * 10, 0.5f}));
    EXPECT_EQ(closed.output_glyph_ids, (std::vector<std::uint16_t>{11, 13, 14}));
    EXPECT_EQ(closed.marker_flags, (std::vector<std::uint8_t>{0, 1, 0}));
    EXPECT_EQ(closed.x, 100);
    EXPECT_EQ(closed.baseline, 650);
    EXPECT_EQ(closed.font_size, 10);

    const TextRun& digit = runs[1];
    EXPECT_EQ(digit.text, "2");
    EXPECT_EQ(digit.font_size, small);
    EXPECT_EQ(digit.advances, std::vector<float>{small_advance});
    EXPECT_EQ(digit.output_glyph_ids, std::vector<std::uint16_t>{12});
    EXPECT_EQ(digit.x, 100 + 5 + 1);
    EXPECT_EQ(digit.baseline, 650 - 0.24f * 10);
    EXPECT_TRUE(digit.gap_adjustments.empty());
    EXPECT_EQ(digit.marker_flags, std::vector<std::uint8_t>{0});
    EXPECT_EQ(digit.fill_color, kInk);
    EXPECT_EQ(digit.font_resource, "ZVK1");
    EXPECT_EQ(digit.source_glyph_ids, (std::vector<std::uint32_t>{4, 5}));
    EXPECT_EQ(digit.page_index, 2u);
    EXPECT_EQ(digit.skew, closed.skew);
    EXPECT_EQ(digit.marker_size_factor, 0.7f);
    EXPECT_EQ(digit.marker_rise_factor, 0.2f);
}

// What follows a re-set digit: punctuation (ASCII or the listed CJK marks)
// gets 0.22 × size more, anything else the small advance alone.
TEST(RestoreSubscriptDigits, KeepsAirBeforePunctuationOnly) {
    const Source source({{"2", 7, 3}});
    const float small_advance = char_advance(layout_font(), U'2', 0.62f * 10);
    const float air = small_advance + 0.22f * 10;
    struct Case {
        std::string run;
        float gap;
    };
    const std::vector<Case> cases = {
        {"H2O", small_advance},     {"H2.", air},           {"H2!", air},        {"H2@", air},
        {"H2[", air},               {"H2~", air},           {"H2\uFF0C", air},   {"H2\u3002", air},
        {"H2\u3001", air},          {"H2\uFF1F", air},      {"H2 ", small_advance},
        {"H2\u4E00", small_advance}, {"H2\uFF08", small_advance},
    };
    for (const Case& c : cases) {
        std::vector<TextRun> runs = {run_of(c.run)};
        restore_subscript_digits(runs, source.refs, layout_font());
        ASSERT_EQ(runs.size(), 2u) << c.run;
        EXPECT_EQ(runs[0].gap_adjustments, std::vector<float>{c.gap}) << c.run;
    }
}

// Two digits re-set in one run: each small run stands right after its
// letter in the closed-up run, so the second one moves left with its H by
// what the first digit lost in width (drawn where the full-size digit was,
// it would land on the text after it).
TEST(RestoreSubscriptDigits, MeasuresEachDigitOnTheClosedUpRun) {
    const Source source({{"2", 7, 3}});
    TextRun run = run_of("H2O H2O");
    run.gap_adjustments = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    std::vector<TextRun> runs = {run};
    restore_subscript_digits(runs, source.refs, layout_font());
    ASSERT_EQ(runs.size(), 3u);
    const float small_advance = char_advance(layout_font(), U'2', 0.62f * 10);
    EXPECT_EQ(runs[1].x, 100 + 5.5f);
    EXPECT_FLOAT_EQ(runs[2].x, 100 + 5 * 5.5f - (5 - small_advance));
    EXPECT_EQ(runs[0].gap_adjustments,
              (std::vector<float>{0.5f + 0.5f + small_advance, 0.5f, 0.5f, 0.5f + 0.5f + small_advance}));
}

// Runs the pass must not touch, and runs whose lists do not number the
// characters.
TEST(RestoreSubscriptDigits, LeavesRunsItCannotMeasure) {
    const Source source({{"2", 7, 3}});
    TextRun short_advances = run_of("H2O", 300);
    short_advances.advances.pop_back();
    TextRun loose_ids = run_of("H2O");
    loose_ids.output_glyph_ids = {1};
    loose_ids.marker_flags = {1, 1};
    std::vector<TextRun> runs = {short_advances, loose_ids};
    restore_subscript_digits(runs, source.refs, layout_font());
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].text, "H2O");
    EXPECT_EQ(runs[0].advances.size(), 2u);
    EXPECT_EQ(runs[1].text, "HO");
    EXPECT_EQ(runs[1].output_glyph_ids, collect_text_glyph_ids("HO", layout_font()));
    EXPECT_EQ(runs[1].marker_flags, (std::vector<std::uint8_t>{0, 0}));
    EXPECT_EQ(runs[2].output_glyph_ids, collect_text_glyph_ids("2", layout_font()));
    EXPECT_EQ(runs[2].x, 105);
}

// A source whose body line holds χ with a small 2 raised 3.3 over the line
// and a small 4 lowered 3.2 under it, `dx` to the right of the 2 (χ²₄).
struct StackedSource {
    test::PageGlyphs page;
    std::vector<const Glyph*> refs;

    explicit StackedSource(float dx, float raised_by = 3.3f) {
        page.write("Hydrogen", 72, 700);
        page.add("χ", 200, 700, 10);
        page.add("2", 205, 700 + raised_by, 7.3f);
        page.add("4", 205 + dx, 696.8f, 7.3f);
        for (const Glyph& g : page.glyphs) refs.push_back(&g);
    }
};

// Stacked digits on one letter come back as two small runs at one pen
// position, the lower one under the line and the upper one over it; digits
// the source did not stack, or that run on into a longer number, stay.
TEST(RestoreSubscriptDigits, SetsStackedDigitsOverOneAnother) {
    struct Case {
        const char* name;
        float dx;          // the 4 beside the 2
        float raised_by;   // the 2 over the line
        std::string run;
        std::string kept;
        std::vector<std::string> small;  // the appended runs' texts, lower ones first in each pair
        std::vector<bool> raised;        // per appended run
    };
    const std::vector<Case> cases = {
        {"χ42: the 4 left of the 2", -0.5f, 3.3f, "χ42 = 1", "χ = 1", {"4", "2"}, {false, true}},
        {"χ24: the 2 left of the 4", 0.5f, 3.3f, "χ24 = 1", "χ = 1", {"2", "4"}, {true, false}},
        {"x42 after a Latin letter", -0.5f, 3.3f, "x42", "x", {"4", "2"}, {false, true}},
        {"two pairs in one run", -0.5f, 3.3f, "χ42 a χ42", "χ a χ", {"4", "2", "4", "2"}, {false, true, false, true}},
        {"the 4 too far beside the 2: only the lowered 4", -4.0f, 3.3f, "χ42", "χ2", {"4"}, {false}},
        {"the 2 raised too little to be stacked", -0.5f, 0.5f, "χ42", "χ2", {"4"}, {false}},
        {"a third digit makes a number", -0.5f, 3.3f, "χ421", "χ21", {"4"}, {false}},
        {"pair in the other order", -0.5f, 3.3f, "χ24", "χ24", {}, {}},
        {"after a word", -0.5f, 3.3f, "ab42", "ab42", {}, {}},
    };
    for (const Case& c : cases) {
        const StackedSource source(c.dx, c.raised_by);
        std::vector<TextRun> runs = {run_of(c.run)};
        restore_subscript_digits(runs, source.refs, layout_font());
        ASSERT_EQ(runs.size(), 1 + c.small.size()) << c.name;
        EXPECT_EQ(runs[0].text, c.kept) << c.name;
        for (std::size_t i = 0; i < c.small.size(); ++i) {
            EXPECT_EQ(runs[1 + i].text, c.small[i]) << c.name;
            EXPECT_FLOAT_EQ(runs[1 + i].font_size, 0.62f * 10) << c.name;
            EXPECT_FLOAT_EQ(runs[1 + i].baseline, c.raised[i] ? 650 + 0.36f * 10 : 650 - 0.24f * 10) << c.name;
        }
    }
}

// Each pair stands right after its letter in the closed-up run, both digits
// at one x; the run closes up by the wider small digit once.
TEST(RestoreSubscriptDigits, StacksEachPairAtItsOwnPenPosition) {
    const StackedSource source(-0.5f);
    TextRun run = run_of("χ42 a χ42");
    run.gap_adjustments.assign(run.advances.size() - 1, 0.5f);
    const TextRun before = run;
    const std::size_t n = before.advances.size();
    std::vector<TextRun> runs = {run};
    restore_subscript_digits(runs, source.refs, layout_font());
    ASSERT_EQ(runs.size(), 5u);
    const float small_advance = char_advance(layout_font(), U'4', 0.62f * 10);
    EXPECT_FLOAT_EQ(runs[1].x, text_run_char_x(before, n, 1));
    EXPECT_FLOAT_EQ(runs[2].x, text_run_char_x(before, n, 1));
    // The second pair right after the second χ, which the first pair's
    // close-up moved left by the two full digits less the small one.
    const float lost = before.advances[1] + before.advances[2] - small_advance;
    EXPECT_FLOAT_EQ(runs[3].x, text_run_char_x(before, n, 7) - lost);
    EXPECT_FLOAT_EQ(runs[4].x, text_run_char_x(before, n, 7) - lost);
    EXPECT_FLOAT_EQ(runs[3].x, text_run_char_x(runs[0], 5, 4) + runs[0].advances[4] + 0.5f);
    EXPECT_EQ(runs[0].gap_adjustments, (std::vector<float>{0.5f * 3 + small_advance, 0.5f, 0.5f, 0.5f}));
}

// A translation that changed the letter an index hangs on (R1 given back
// as an ideograph and 1): a digit string after a translated letter is re-set
// when it stands for a source index of equal digits, as one run. The source:
// "Hydrogen" on the line 700, then its digit strings, each glyph 3.5 wide,
// the glyphs of a string touching and strings 10 apart.
TEST(RestoreSubscriptDigits, ResetsAnIndexAfterATranslatedLetter) {
    struct SourceString {
        std::string digits;
        bool index;  // 7 pt, 3 under the line; otherwise 10 pt on it
    };
    struct Case {
        const char* name;
        std::vector<SourceString> source;
        std::vector<std::string> runs;
        std::size_t answer_runs;
        std::vector<std::string> kept;   // the runs' texts after the pass
        std::vector<std::string> small;  // the appended runs' texts
    };
    const std::string word = "\u8bd1\u6587";  // an ideograph pair the stand-in gives for a word
    const std::vector<Case> cases = {
        {"only an index", {{"1", true}}, {word + "1\u548c"}, 1, {word + "\u548c"}, {"1"}},
        {"two indices in one run", {{"1", true}, {"2", true}}, {word + "1" + word + "2"}, 1, {word + word}, {"1", "2"}},
        {"a two-digit index as one run", {{"12", true}}, {word + "12."}, 1, {word + "."}, {"12"}},
        {"digits the source drew otherwise", {{"12", true}}, {word + "1"}, 1, {word + "1"}, {}},
        {"after a Latin word the lone-letter rule decides", {{"1", true}}, {"ab1"}, 1, {"ab1"}, {}},
        {"after a space", {{"1", true}}, {word + " 1"}, 1, {word + " 1"}, {}},
        {"a slot's number", {{"12", true}}, {word + "12\u3000"}, 1, {word + "12\u3000"}, {}},
        {"a 1 of the text too, after a space", {{"1", true}, {"1", false}}, {word + "1 " + word + " 1"}, 1,
         {word + " " + word + " 1"}, {"1"}},
        // Both after letters: given back as often as the source drew them,
        // the place in order tells the index from the text.
        {"a 1 of the text too, after letters both", {{"1", true}, {"1", false}}, {word + "1" + word + "1"}, 1,
         {word + word + "1"}, {"1"}},
        {"the text's 1 first, then the index", {{"1", false}, {"1", true}}, {word + "1" + word + "1"}, 1,
         {word + "1" + word}, {"1"}},
        {"text once, then three indices, over two lines", {{"3", false}, {"3", true}, {"3", true}, {"3", true}},
         {word + "3" + word + "3", word + "3" + word + "3"}, 2, {word + "3" + word, word + word}, {"3", "3", "3"}},
        {"one index given back twice after letters: order unknown", {{"1", false}, {"1", true}},
         {word + "1" + word + "1" + word + "1"}, 1, {word + "1" + word + "1" + word + "1"}, {}},
        {"a 1 of the text given back twice", {{"1", true}, {"1", false}}, {word + "1 1 1"}, 1, {word + "1 1 1"}, {}},
        {"runs after the answer's are the source's own", {{"1", true}}, {word + "1", word + "1"}, 1,
         {word, word + "1"}, {"1"}},
    };
    for (const Case& c : cases) {
        test::PageGlyphs page;
        page.write("Hydrogen", 72, 700);
        float x = 200;
        for (const SourceString& s : c.source) {
            for (const char d : s.digits) {
                page.add(std::string(1, d), x, s.index ? 697.0f : 700.0f, s.index ? 7.0f : 10.0f, 3.5f);
                x += 3.5f;
            }
            x += 10;
        }
        std::vector<const Glyph*> refs;
        for (const Glyph& g : page.glyphs) refs.push_back(&g);
        std::vector<TextRun> runs;
        for (const std::string& text : c.runs) runs.push_back(run_of(text));
        restore_subscript_digits(runs, refs, layout_font(), c.answer_runs);
        ASSERT_EQ(runs.size(), c.kept.size() + c.small.size()) << c.name;
        for (std::size_t i = 0; i < c.kept.size(); ++i) EXPECT_EQ(runs[i].text, c.kept[i]) << c.name;
        for (std::size_t i = 0; i < c.small.size(); ++i) {
            const TextRun& digit = runs[c.kept.size() + i];
            EXPECT_EQ(digit.text, c.small[i]) << c.name;
            EXPECT_FLOAT_EQ(digit.font_size, 6.2f) << c.name;
            EXPECT_FLOAT_EQ(digit.baseline, 650 - 2.4f) << c.name;
            EXPECT_EQ(digit.advances.size(), c.small[i].size()) << c.name;
        }
    }
}

// A run slanted for an italic source (skew 0.25) leans each letter's head
// right of its advance, by the skew times the height: a digit set right at
// the pen position lies under the letter's lean. The digit starts past the
// lean at the height of its own top (the top of a 0.62 × 10 ideograph's
// ink, 0.88 of its size, over its baseline 2.4 below or 3.6 above the
// line), keeps the letter's slant, and the text after it moves on by as
// much; upright text and a digit opening its run stand at the pen.
TEST(RestoreSubscriptDigits, ADigitAfterASlantedLetterStandsClearOfItsLean) {
    const float small = 0.62f * 10;
    const float head = 0.88f * small;
    const float lowered_lean = 0.25f * (head - 2.4f);
    const float raised_lean = 0.25f * (head + 3.6f);
    struct Case {
        const char* name;
        bool stacked;  // χ²₄ rather than H₂
        std::string run;
        float skew;
        std::vector<float> leans;  // per appended run: how far right of the pen it starts
    };
    const std::vector<Case> cases = {
        {"lowered digit after a slanted letter", false, "H2O", 0.25f, {lowered_lean}},
        {"the same upright", false, "H2O", 0, {0}},
        {"stacked pair after a slanted letter: the raised digit leans further", true, "χ42O", 0.25f,
         {lowered_lean, raised_lean}},
        {"stacked pair upright", true, "χ42O", 0, {0, 0}},
    };
    for (const Case& c : cases) {
        const Source plain({{"2", 7, 3}});
        const StackedSource stacked(-0.5f);
        const std::vector<const Glyph*>& refs = c.stacked ? stacked.refs : plain.refs;
        const TextRun before = run_of(c.run, 100, c.skew);
        std::vector<TextRun> runs = {before};
        restore_subscript_digits(runs, refs, layout_font());
        ASSERT_EQ(runs.size(), 1 + c.leans.size()) << c.name;
        const float pen = 100 + before.advances[0];
        float room = 0;
        for (std::size_t i = 0; i < c.leans.size(); ++i) {
            const TextRun& digit = runs[1 + i];
            EXPECT_NEAR(digit.x, pen + c.leans[i], 1e-4f) << c.name;
            EXPECT_EQ(digit.skew, c.skew) << c.name;
            room = std::fmax(room, c.leans[i] + digit.advances[0]);
        }
        // The O after the digits starts where the widest of them ends.
        EXPECT_NEAR(text_run_char_x(runs[0], 2, 1), pen + room, 1e-4f) << c.name;
    }
    // An index opening its line has no letter before it there: it stands
    // where the line begins.
    test::PageGlyphs page;
    page.write("Hydrogen", 72, 700);
    page.add("1", 200, 697, 7, 3.5f);
    page.add("2", 220, 697, 7, 3.5f);
    std::vector<const Glyph*> refs;
    for (const Glyph& g : page.glyphs) refs.push_back(&g);
    const std::string word = "\u8bd1\u6587";
    std::vector<TextRun> runs = {run_of(word + "1 " + word, 100, 0.25f), run_of("2" + word, 100, 0.25f)};
    restore_subscript_digits(runs, refs, layout_font(), runs.size());
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[2].text, "1");
    EXPECT_NEAR(runs[2].x, 120 + lowered_lean, 1e-4f);
    EXPECT_EQ(runs[3].text, "2");
    EXPECT_FLOAT_EQ(runs[3].x, 100);
}

// An index re-set after a translated letter stands right after it, and the
// run closes up by its small advance: the ideograph after it moves left by
// what the digit lost in width.
TEST(RestoreSubscriptDigits, PlacesATranslatedLettersIndexAfterIt) {
    test::PageGlyphs page;
    page.write("Hydrogen", 72, 700);
    page.add("1", 200, 697, 7, 3.5f);
    std::vector<const Glyph*> refs;
    for (const Glyph& g : page.glyphs) refs.push_back(&g);
    std::vector<TextRun> runs = {run_of("\u8bd1\u6587" "1\u548c")};
    restore_subscript_digits(runs, refs, layout_font(), 1);
    ASSERT_EQ(runs.size(), 2u);
    const float small_advance = char_advance(layout_font(), U'1', 0.62f * 10);
    EXPECT_FLOAT_EQ(runs[1].x, 100 + 20);
    EXPECT_EQ(runs[0].gap_adjustments, (std::vector<float>{0, small_advance}));
    EXPECT_FLOAT_EQ(text_run_char_x(runs[0], 3, 2), 100 + 20 + small_advance);
}

// The line broke between a translated letter and its index: the index
// opening the next line is re-set where that line began, the rest of the
// line after it (with a little air before punctuation); a string that fills
// its line alone, or follows a line ending in a digit, stays.
TEST(RestoreSubscriptDigits, ResetsAnIndexOpeningTheNextLine) {
    test::PageGlyphs page;
    page.write("Hydrogen", 72, 700);
    page.add("1", 200, 697, 7, 3.5f);
    page.add("2", 220, 697, 7, 3.5f);
    std::vector<const Glyph*> refs;
    for (const Glyph& g : page.glyphs) refs.push_back(&g);
    const std::string word = "\u8bd1\u6587";
    const float small_advance = char_advance(layout_font(), U'2', 0.62f * 10);
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> kept;
        std::vector<std::string> small;
        float second_x;  // where the second line's text begins after the pass
    };
    const std::vector<Case> cases = {
        {"before a parenthesis", {word + "1 " + word, "2)"}, {word + " " + word, ")"}, {"1", "2"},
         100 + small_advance + 2.2f},
        {"before an ideograph", {word + "1 " + word, "2" + word}, {word + " " + word, word}, {"1", "2"},
         100 + small_advance},
        {"alone on its line", {word + "1 " + word, "2"}, {word + " " + word, "2"}, {"1"}, 100},
        {"after a line ending in a digit", {word + "1", "2)"}, {word, "2)"}, {"1"}, 100},
    };
    for (const Case& c : cases) {
        std::vector<TextRun> runs;
        for (const std::string& line : c.lines) runs.push_back(run_of(line));
        restore_subscript_digits(runs, refs, layout_font(), runs.size());
        ASSERT_EQ(runs.size(), c.kept.size() + c.small.size()) << c.name;
        for (std::size_t i = 0; i < c.kept.size(); ++i) EXPECT_EQ(runs[i].text, c.kept[i]) << c.name;
        for (std::size_t i = 0; i < c.small.size(); ++i) {
            EXPECT_EQ(runs[c.kept.size() + i].text, c.small[i]) << c.name;
            EXPECT_FLOAT_EQ(runs[c.kept.size() + i].baseline, 650 - 2.4f) << c.name;
        }
        EXPECT_FLOAT_EQ(runs[1].x, c.second_x) << c.name;
        if (c.small.size() == 2) {
            EXPECT_FLOAT_EQ(runs[3].x, 100) << c.name;
        }
    }
}

// s_{i+1} given back as an ideograph and +1: the sign is re-set with the
// digits where the source lowered a sign before an index of those digits;
// a sign the source did not set so stays, and its digits with it.
TEST(RestoreSubscriptDigits, ResetsASignedIndexWithItsSign) {
    struct Case {
        const char* name;
        const char* source_sign;  // before the lowered 1; "" for none
        bool sign_small;
        std::string kept;
        std::vector<std::string> small;
    };
    const std::string word = "\u8bd1\u6587";
    const std::vector<Case> cases = {
        {"a lowered plus", "+", true, word + word, {"+1"}},
        {"a lowered minus: the sign as the answer writes it", "\u2212", true, word + word, {"+1"}},
        {"no sign in the source", "", true, word + "+1" + word, {}},
        {"a full-size sign", "+", false, word + "+1" + word, {}},
    };
    for (const Case& c : cases) {
        test::PageGlyphs page;
        page.write("Hydrogen", 72, 700);
        float x = 200;
        if (*c.source_sign != 0) {
            page.add(c.source_sign, x, c.sign_small ? 697.0f : 700.0f, c.sign_small ? 7.0f : 10.0f, 3.5f);
            x += 3.5f;
        }
        page.add("1", x, 697, 7, 3.5f);
        std::vector<const Glyph*> refs;
        for (const Glyph& g : page.glyphs) refs.push_back(&g);
        std::vector<TextRun> runs = {run_of(word + "+1" + word)};
        restore_subscript_digits(runs, refs, layout_font(), 1);
        ASSERT_EQ(runs.size(), 1 + c.small.size()) << c.name;
        EXPECT_EQ(runs[0].text, c.kept) << c.name;
        for (std::size_t i = 0; i < c.small.size(); ++i) {
            EXPECT_EQ(runs[1 + i].text, c.small[i]) << c.name;
            EXPECT_FLOAT_EQ(runs[1 + i].baseline, 650 - 2.4f) << c.name;
            EXPECT_FLOAT_EQ(runs[1 + i].x, 100 + 20) << c.name;
        }
    }
}

// A segment without subscripts leaves its runs exactly as they were.
TEST(RestoreSubscriptDigits, ChangesNothingWithoutSubscripts) {
    const Source plain({});
    std::vector<TextRun> runs = {run_of("H2O"), run_of("CO2")};
    restore_subscript_digits(runs, plain.refs, layout_font());
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "H2O");
    EXPECT_EQ(runs[0].gap_adjustments, (std::vector<float>{0, 0}));
    EXPECT_EQ(runs[1].text, "CO2");
}

}  // namespace
}  // namespace zvk::rewrite
