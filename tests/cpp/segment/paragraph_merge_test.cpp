// Paragraph merging: should_merge_lines, its predicates and the rescues.
#include <gtest/gtest.h>

#include "segment/block_predicates.h"
#include "segment/captions.h"
#include "segment/line_fixture.h"
#include "segment/paragraph_merge.h"
#include "segment/toc_lines.h"

namespace zvk {
namespace {

const std::string kLong = "the measured values of the waves were larger than";  // 49 characters

TEST(ShouldMergeLines, Table) {
    test::LinePool pool;
    struct Case {
        const char* name;
        TextLine prev;
        TextLine next;
        float width;
        bool expected;
    };
    std::vector<Case> cases = {
        {"aligned body lines", pool.line(kLong, 100, 700), pool.line(kLong, 100, 688), 0, true},
        {"different pages", pool.line(kLong, 100, 700), pool.line(kLong, 100, 688, 10, 1), 0, false},
        {"too far below", pool.line(kLong, 100, 700), pool.line(kLong, 100, 684), 0, false},
        {"hyphen at 1.2 s, next 20 units right", pool.line("the measured val- ", 100, 700),
         pool.line("ues of the waves", 120, 688), 0, true},
        {"hyphen at 1.6 s", pool.line("the measured val-", 100, 700), pool.line("ues of the waves", 120, 684), 0,
         false},
        // A table cell left of the column, on the next baseline, is no rest
        // of the broken word.
        {"hyphen, next line beside the column", pool.line("we combine standard ques-", 200, 700),
         pool.line("AVH", 160, 688), 0, false},
        // The folio under a column whose last line breaks a word: no rest of
        // the word, though a digit may go on one ("GPT-" and "4 model").
        {"hyphen, page number 1.4 s below", pool.line("indicated that the re-", 313, 72),
         pool.line("701", 288, 58), 0, false},
        {"hyphen, Roman page number below", pool.line("indicated that the re-", 313, 72),
         pool.line("xiv", 290, 58), 0, false},
        {"hyphen, a number that goes on the word", pool.line("trained the same GPT-", 100, 700),
         pool.line("4 model on the waves", 100, 688), 0, true},
        {"list number starts the next line", pool.line(kLong, 100, 700), pool.line("1. Items of the list", 100, 688),
         0, false},
        {"bullet starts the next line", pool.line(kLong, 100, 700), pool.line("\u2022 the next item here", 100, 688),
         0, false},
        {"hanging bullet item, next line 1.0 s right", pool.line("\u2022 " + kLong, 100, 700),
         pool.line(kLong, 110, 688), 0, true},
        {"hanging bullet item, next line 3 s right", pool.line("\u2022 " + kLong, 100, 700),
         pool.line(kLong, 130, 688), 0, false},
        {"indented next line opens a paragraph", pool.line(kLong, 100, 700), pool.line(kLong, 110, 688), 0, false},
        {"short next line starting upper case", pool.line(kLong, 100, 700),
         pool.line("Short Line Of Twenty", 100, 688), 0, false},
        {"short next line ending in a full stop", pool.line(kLong, 100, 700),
         pool.line("Short line of twenty.", 100, 688), 0, true},
        {"list item continued under its text", pool.line("1. " + kLong, 100, 700), pool.line(kLong, 110, 688), 0,
         true},
        {"item in parentheses continued under its text", pool.line("(1) " + kLong, 100, 700),
         pool.line(kLong, 118, 688), 0, true},
        {"item in parentheses, next item under it", pool.line("(1) " + kLong, 100, 700),
         pool.line("(2) " + kLong, 118, 688), 0, false},
        {"caption continued by a lower-case line", pool.line("Figure 2. Waves of calcium", 100, 700),
         pool.line("spreading across the culture", 130, 688), 0, true},
        {"different typefaces", pool.line(kLong, 100, 700),
         pool.line(kLong, 100, 688, 10, 0, "Helvetica"), 0, false},
        // A number with its unit is no numbered title, on either line.
        {"a unit after a number ends the line", pool.line("the measured values of the waves were at 8 Hz).", 100, 700),
         pool.line("Then the values of the waves were larger", 100, 688), 0, true},
        {"a unit after a number opens the line", pool.line(kLong, 100, 700),
         pool.line("of 100 Hz, then the values of the waves", 100, 688), 0, true},
        {"a numbered title on the next line", pool.line(kLong, 100, 700),
         pool.line("2 Methods of the waves were larger", 100, 688), 0, false},
    };
    // Short item lines: a typical width of 400 makes both 49-character lines
    // (245 wide) items when the next starts with a capital.
    cases.push_back({"short items with a typical width", pool.line("Alpha beta gamma", 100, 700),
                     pool.line("Delta epsilon", 100, 688), 400, false});
    cases.push_back({"the same without one", pool.line("Alpha beta gamma", 100, 700),
                     pool.line("Delta epsilon.", 100, 688), 0, true});
    // Items marked by a lone "<" of a symbol font (drawn as a triangle), set
    // 0.6 s before the item's text: its text starts at 111.
    const auto marked = [&](float y) {
        return pool.styled_line({{"<", "ELJOIO+AdvPS480274"}, {"  " + kLong, "Times-Roman"}}, 100, y);
    };
    cases.push_back({"symbol-marked item continued under its text", marked(700), pool.line(kLong, 111, 688), 0, true});
    cases.push_back({"symbol mark opens the next item", marked(700), marked(688), 0, false});
    cases.push_back({"line under the mark, not the item text", marked(700), pool.line(kLong, 100, 688), 0, false});
    // The attribution that closes a quotation belongs to the quotation's
    // paragraph: on its own line, after a dash that ends the line above, or
    // ending a short last line.
    const std::string quote_end = "the measured values were larger.\u201d";
    cases.push_back({"attribution alone under a quotation", pool.line(quote_end, 100, 700),
                     pool.line("\u2013 P5", 100, 688), 0, true});
    cases.push_back({"attribution's name under its dash", pool.line(quote_end + " \u2013", 100, 700),
                     pool.line("P5", 100, 688), 0, true});
    cases.push_back({"short last line ending with an attribution", pool.line(kLong, 100, 700),
                     pool.line("[larger waves].\u201d \u2013 P3", 100, 688), 0, true});
    cases.push_back({"attribution alone under a line that closes no quotation", pool.line(kLong + ".", 100, 700),
                     pool.line("\u2013 P5", 100, 688), 0, false});
    cases.push_back({"dash item under a quotation", pool.line(quote_end, 100, 700),
                     pool.line("\u2013 Probes", 100, 688), 0, false});
    cases.push_back({"code alone under a line that ends with no dash", pool.line(quote_end, 100, 700),
                     pool.line("P5", 100, 688), 0, false});
    cases.push_back({"attribution alone far below", pool.line(quote_end, 100, 700),
                     pool.line("\u2013 P5", 100, 680), 0, false});
    for (const Case& c : cases) EXPECT_EQ(should_merge_lines(c.prev, c.next, c.width), c.expected) << c.name;
}

// A narrow column of ragged lines (an author's affiliation, 326 to 445): a
// lower-case word too wide for the end of the line above goes on with it,
// but a mail address under the affiliation's place is a line of its own.
// Joined, the address went into the place's answer and was set at the size
// that answer fitted, smaller than the addresses of the other authors.
TEST(ShouldMergeLines, MailAddressUnderAffiliation) {
    test::LinePool pool;
    const float left = 326.0f;
    const float right = 445.0f;
    struct Case {
        const char* prev;
        const char* next;
        bool expected;
    } cases[] = {
        {"10587 Berlin, Germany", "sebastian.moeller@telekom.de", false},
        {"10587 Berlin, Germany", "sebastian.moeller@telekom.de ann@x.org", false},
        {"in the measured", "waves.of.calcium.were.larger", true},
        {"julia.seebode@zmms.tu-", "berlin.de", true},
    };
    for (const Case& c : cases) {
        const TextLine prev = pool.line(c.prev, left, 260.5f, 8.5f);
        const TextLine next = pool.line(c.next, left, 248.5f, 8.5f);
        EXPECT_EQ(should_merge_lines(prev, next, 0, false, right, left), c.expected) << c.prev << " / " << c.next;
    }
}

TEST(ClosingAttribution, Table) {
    struct Row {
        const char* text;
        std::size_t dash;  // npos: none
    } rows[] = {
        {"reading?\u201d \u2013 P2", 12},  // after 8 letters, a quote of 3 bytes and a space
        {"\u2013 P5", 0},
        {"  \u2014RQ12  ", 2},
        {"pages 1\u2013P3", std::string_view::npos},
        {"it helps \u2013 Smith", std::string_view::npos},
        {"it helps \u2013 P123", std::string_view::npos},
        {"it helps \u2013 ABCD1", std::string_view::npos},
        {"it helps - P3", std::string_view::npos},
        {"it helps \u2013 p3", std::string_view::npos},
    };
    for (const Row& r : rows) EXPECT_EQ(closing_attribution_start(r.text), r.dash) << r.text;
}

// A sentence may run on through a bare number that opens a line; a number
// that labels an item has a closing mark, a wide gap after it, a sequence
// above it or a hanging indent.
TEST(ShouldMergeLines, LineOpeningWithANumber) {
    test::LinePool pool;
    const std::string full = "the values of the waves were larger than before.";  // 224 wide
    const std::string rest = "weeks and undertook a subanalysis of the waves";
    struct Case {
        const char* name;
        TextLine prev;
        TextLine next;
        float width;
        bool expected;
    } cases[] = {
        {"the sentence runs on through the number", pool.line(kLong, 100, 700), pool.line("8 " + rest, 100, 688), 0,
         true},
        {"a full line ends a sentence before the number", pool.line(full, 100, 700),
         pool.line("8 " + rest, 100, 688), 240, true},
        {"a short line ends a sentence before the number", pool.line(full, 100, 700),
         pool.line("8 " + rest, 100, 688), 400, false},
        {"two digits, the sentence runs on", pool.line(kLong, 100, 700), pool.line("12 " + rest, 100, 688), 0, true},
        {"a wide gap after the number", pool.line(kLong, 100, 700),
         pool.pieces({{"8", 100}, {rest, 112}}, 688), 0, false},
        {"the number closed by a stop", pool.line(kLong, 100, 700), pool.line("8. " + rest, 100, 688), 0, false},
        {"the number closed by a parenthesis", pool.line(kLong, 100, 700), pool.line("8) " + rest, 100, 688), 0,
         false},
        {"the next number of a sequence", pool.line("7 " + kLong, 100, 700), pool.line("8 " + rest, 100, 688), 0,
         false},
        {"the same number on the line above", pool.line("8 " + kLong, 100, 700), pool.line("8 " + rest, 100, 688),
         0, true},
        {"the number left of a hanging indent", pool.line(kLong, 110, 700), pool.line("8 " + rest, 100, 688), 0,
         false},
    };
    for (const Case& c : cases) EXPECT_EQ(should_merge_lines(c.prev, c.next, c.width), c.expected) << c.name;
}

// Lines with inline formulas: TeX sets a line lower where a fraction in the
// line above hangs below it, and a line with more formula glyphs than
// letters goes on with its paragraph when words of the sentence stand
// around its formula.
TEST(ShouldMergeLines, LinesWithInlineFormulas) {
    test::LinePool pool;
    // kLong on baseline y with a fraction's denominator hanging `depth` below.
    const auto with_fraction = [&](float y, float depth) {
        TextLine plain = pool.line(kLong, 100, y);
        std::vector<const Glyph*> run = plain.glyphs;
        run.push_back(&pool.glyph({"c", 352, 356, 7, y - depth, "CMMI7"}));
        return build_text_line(std::move(run));
    };
    const auto formula_line = [&](const std::string& words, float y) {
        // Twelve formula glyphs, the words, one more: a line as wide as its
        // paragraph's, with fewer than 16 letters.
        return pool.styled_line({{"\u0398\u221e\u2264\u03b1d\u0393\u2212\u03b2\u2264\u03b3d\u03bd", "CMMI10"},
                                 {words},
                                 {"s", "CMMI10"}},
                                100, y);
    };
    struct Case {
        const char* name;
        TextLine prev;
        TextLine next;
        bool expected;
    } cases[] = {
        {"1.7 sizes below a line whose fraction hangs 0.6 below it", with_fraction(700, 6),
         pool.line(kLong, 100, 683), true},
        {"1.7 sizes below a line with a subscript only", with_fraction(700, 2.5f), pool.line(kLong, 100, 683),
         false},
        {"a formula line with the words of its sentence around it", pool.line(kLong, 100, 700),
         formula_line(" , and has at most ", 688), true},
        {"a formula line with one function word", pool.line(kLong, 100, 700), formula_line(" = 2x and ", 688),
         false},
    };
    for (const Case& c : cases) EXPECT_EQ(should_merge_lines(c.prev, c.next, 0), c.expected) << c.name;
}

// Notes stacked flush at a page's foot: a line that opens with its own
// mark, set small and raised before a capitalised word, is a note of its own.
TEST(ShouldMergeLines, EachNoteOpensItsOwnParagraph) {
    test::LinePool pool;
    // A line of 8-unit text on baseline y, after a mark from x 54 of
    // `mark_size`, each character a glyph, set `rise` over the baseline.
    const auto note = [&](const std::string& mark, float mark_size, float rise, const std::string& text, float y) {
        std::vector<const Glyph*> run;
        float x = 54;
        for (Utf8Step step : Utf8Range(mark)) {
            run.push_back(&pool.glyph({mark.substr(step.offset, step.length), x, x + 0.5f * mark_size, mark_size,
                                       y + rise}));
            x += 0.5f * mark_size;
        }
        const TextLine body = pool.line(text, x + 0.5f, y, 8);
        run.insert(run.end(), body.glyphs.begin(), body.glyphs.end());
        return build_text_line(std::move(run));
    };
    const std::string first = "Electronic address: rrodriguez@fis.cinvestav.mx";
    const std::string second = "Electronic address: tmatos@fis.cinvestav.mx";
    const std::string prose = "the values of the waves were larger than those";
    struct Case {
        const char* name;
        TextLine prev;
        TextLine next;
        bool expected;
    };
    const Case cases[] = {
        {"dagger note under a dagger note", note("\u2020", 6, 2.9f, first, 78.7f),
         note("\u2021", 6, 2.9f, second, 68.9f), false},
        {"numbered note under a plain line", pool.line(prose, 57.5f, 78.7f, 8),
         note("2", 6, 2.9f, "Project Officer, National Health Directorate", 68.9f), false},
        {"two-digit mark", note("1", 6, 2.9f, first, 78.7f), note("12", 6, 2.9f, second, 68.9f), false},
        // No note: the mark on the baseline at the text's size, or a small
        // raised number before a word of the sentence.
        {"mark at full size", note("\u2020", 6, 2.9f, first, 78.7f), note("\u2021", 8, 0, second, 68.9f), true},
        {"raised number before a small word", pool.line(prose, 57.5f, 78.7f, 8),
         note("2", 6, 2.9f, "and the values of the waves were larger", 68.9f), true},
    };
    for (const Case& c : cases) EXPECT_EQ(should_merge_lines(c.prev, c.next, 0), c.expected) << c.name;
}

TEST(ShouldMergeLines, CentredAuthorLines) {
    test::LinePool pool;
    TextLine authors = pool.line("Ann Smith, Bob Jones, Carl White", 200, 700);
    TextLine affiliation = pool.line("University of Somewhere", 218, 688);
    EXPECT_TRUE(is_centred_pair(authors, affiliation));
    EXPECT_TRUE(should_merge_lines(authors, affiliation, 0));
    TextLine sentence = pool.line("Ann Smith, Bob Jones, Carl White.", 200, 700);
    EXPECT_FALSE(is_centred_pair(sentence, affiliation));
    // Only successive lines: a full line of the abstract far below the
    // affiliation, on the same axis, is no line of its block (line grouping
    // took it away from its paragraph).
    TextLine address = pool.line("Department of Neurology, UCLA School of Medicine, Los Angeles", 150, 628);
    for (const float y : {615.0f, 606.0f, 515.0f}) {
        TextLine below = pool.line("single cell to many surrounding cells. These intercellular waves", 130, y);
        EXPECT_EQ(is_centred_pair(address, below), y == 615.0f) << y;
    }
}

// A heading broken over two centred lines is one paragraph: one bold font
// at one size, centred on one axis, on successive lines, the first ending no
// sentence, both in one case style. Regular lines stacked alike (an address
// block) and a heading in capitals over one in mixed case stay apart.
TEST(ShouldMergeLines, WrappedCentredHeadings) {
    test::LinePool pool;
    // The line's width as the pool lays it out: 0.5 × size a glyph, 0.3 ×
    // size a space.
    const auto centred = [&](const std::string& text, float axis, float y, const std::string& font = "Times-Bold",
                             float size = 10) {
        float width = 0;
        for (const char c : text) width += c == ' ' ? 0.3f * size : 0.5f * size;
        return pool.line(text, axis - width / 2, y, size, 0, font);
    };
    const std::string head = "Spatial and Temporal Characteristics";
    struct Case {
        const char* name;
        TextLine prev;
        TextLine next;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"a bold heading over two lines", centred(head, 300, 700), centred("of Ca2 Waves", 300, 689), true},
        {"both lines in capitals", centred("THE ROLE OF GAP JUNCTIONS IN", 300, 700),
         centred("GLIAL SIGNALING", 300, 689), true},
        {"centres 4 apart", centred(head, 300, 700), centred("of Ca2 Waves", 304, 689), true},
        {"regular lines of an address block", centred("Natural Language Processing Group", 300, 700, "Times-Roman"),
         centred("Microsoft Research", 300, 689, "Times-Roman"), false},
        {"a heading in capitals over one in mixed case", centred("DISCUSSION AND REVIEW", 300, 700),
         centred(head, 300, 689), false},
        {"the first line ends a sentence", centred(head + ".", 300, 700), centred("of Ca2 Waves", 300, 689), false},
        {"the first line ends with a colon", centred(head + ":", 300, 700), centred("of Ca2 Waves", 300, 689),
         false},
        {"centres 6 apart", centred(head, 300, 700), centred("of Ca2 Waves", 306, 689), false},
        {"two sizes below", centred(head, 300, 700), centred("of Ca2 Waves", 300, 680), false},
        {"another bold font", centred(head, 300, 700), centred("of Ca2 Waves", 300, 689, "Helvetica-Bold"), false},
        {"another size", centred(head, 300, 700), centred("of Ca2 Waves", 300, 689, "Times-Bold", 11), false},
        {"no letter on the second line", centred(head, 300, 700), centred("(1998)", 300, 689), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_centred_pair(c.prev, c.next), c.expected) << c.name;
        EXPECT_EQ(should_merge_lines(c.prev, c.next, 0), c.expected) << c.name;
    }
}

TEST(StripListNumberPrefix, Table) {
    struct Case {
        const char* text;
        std::optional<std::string_view> rest;
    } cases[] = {
        {"1. Word", "Word"},      {"12) Word", "Word"}, {"3 Word", "Word"},  {"  7) word", "word"},
        {"1.2 Word", std::nullopt}, {"123 Word", std::nullopt}, {"(1) Word", std::nullopt}, {"7)", std::nullopt},
        {"7)word", std::nullopt}, {"7) 8", std::nullopt}, {"12", std::nullopt}, {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(strip_list_number_prefix(c.text), c.rest) << c.text;
}

TEST(MergePredicates, Texts) {
    EXPECT_TRUE(hyphen_end("conti- "));
    EXPECT_FALSE(hyphen_end("1-"));
    EXPECT_FALSE(hyphen_end("-"));
    EXPECT_TRUE(starts_with_quoted_alnum(" \u201C Quoted"));
    EXPECT_FALSE(starts_with_quoted_alnum("\u201C"));
    EXPECT_TRUE(continues_sentence("we found", "that the waves travelled"));
    EXPECT_TRUE(continues_sentence("we found", "of it"));
    EXPECT_FALSE(continues_sentence("we found.", "that the waves travelled"));
    EXPECT_FALSE(continues_sentence("we found", "bar it"));
    EXPECT_TRUE(has_number_before_title("2 Methods"));
    EXPECT_TRUE(has_number_before_title("at 3 GHz, the"));
    EXPECT_FALSE(has_number_before_title("2 methods"));
    EXPECT_FALSE(has_number_before_title("at 8 Hz)."));
    EXPECT_FALSE(has_number_before_title("of 4 GB,"));
    EXPECT_TRUE(is_capitalised_word("(Smith),"));
    EXPECT_FALSE(is_capitalised_word("NASA"));
    EXPECT_TRUE(is_bare_marker(" \u2022 "));
    EXPECT_TRUE(is_bare_marker("3.1"));
    EXPECT_FALSE(is_bare_marker(""));
    EXPECT_TRUE(starts_with_dotted_number("2.1. Title"));
    EXPECT_FALSE(starts_with_dotted_number("2. Title"));
    EXPECT_TRUE(starts_like_entry("3 title"));
    EXPECT_FALSE(starts_like_entry("3. title"));
    EXPECT_TRUE(starts_separate_entry("Introduction 1", "Methods 3"));
    EXPECT_FALSE(starts_separate_entry("Figure 1", "Methods 3"));
}

// Two lines that both start with a dotted number are two entries (section
// numbers of a contents list) only where a title follows the numbers;
// decimal values that happen to start two lines of a sentence are not.
TEST(StartsSeparateEntry, DottedNumbers) {
    struct Case {
        const char* prev;
        const char* next;
        bool separate;
    } cases[] = {
        {"2.1 Related work", "2.2 Methods", true},
        {"2.1. Related work", "2.2. Methods", true},
        {"1.1", "1.2", true},
        {"7.32 mg/l, p=0.91), which was lower than the result for adults of", "15.08 mg/l (95% CI 11.49 to 18.67 mg/l)",
         false},
        {"21.97 g/dl, p=0.03). The WMD of SF of the 4 week group was", "2.24 (95% CI 2.37 to 6.85), compared with",
         false},
        {"2.1 Related work", "2.24 mg/l in the group", false},
    };
    for (const Case& c : cases) EXPECT_EQ(starts_separate_entry(c.prev, c.next), c.separate) << c.prev << " / " << c.next;
}

TEST(BlockPredicates, BulletsAndSentences) {
    struct Case {
        const char* text;
        bool bullet;
    } cases[] = {
        {"  - word", true}, {"-1", false}, {"-", true}, {"\uF0B7 item", true}, {"* item", false}, {"1 item", false},
        {"\u2013 dash", true}, {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(starts_with_bullet(c.text), c.bullet) << c.text;
    EXPECT_TRUE(ends_sentence("end. "));
    EXPECT_FALSE(ends_sentence("."));
    EXPECT_TRUE(ends_sentence("\u7D42\u3002"));
}

TEST(BlockPredicates, ContinuesParagraph) {
    test::LinePool pool;
    TextLine prev = pool.line("the waves", 100, 700);
    EXPECT_TRUE(continues_paragraph(prev, pool.line("travelled far", 100, 688)));
    EXPECT_FALSE(continues_paragraph(prev, pool.line("Travelled far", 100, 688)));
    EXPECT_FALSE(continues_paragraph(prev, pool.line("trave", 100, 688))) << "five letters";
    EXPECT_FALSE(continues_paragraph(pool.line("the waves.", 100, 700), pool.line("travelled far", 100, 688)));
}

TEST(Captions, KindAndRomanNumerals) {
    struct Case {
        const char* text;
        std::optional<CaptionKind> kind;
    } cases[] = {
        {"fig. 3: Results", CaptionKind::Figure}, {"  Table iv | data", CaptionKind::Table},
        {"Figure 3 shows", std::nullopt},         {"Table 2", std::nullopt},
        {"Figures 3: x", std::nullopt},           {"Tab. 1. Sizes", CaptionKind::Table},
        {"figure3.", CaptionKind::Figure},        {"fight 3.", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(caption_kind(c.text), c.kind) << c.text;
    for (const char* yes : {"iv", " XIV ", "mmxxiv", "cm", "i"}) EXPECT_TRUE(is_roman_numeral(yes)) << yes;
    for (const char* no : {"", "iiii", "vx", "mmmmmcm", "ic", "abc", "mmmmdccclxxxviii"}) {
        EXPECT_FALSE(is_roman_numeral(no)) << no;
    }
}

// Skips over the glyphs of the given lines, the first `count` glyphs of each.
std::vector<SkippedGlyph> skip_first(const TextLine& line, std::size_t count, const char* reason) {
    std::vector<SkippedGlyph> out;
    for (std::size_t i = 0; i < count && i < line.glyphs.size(); ++i) out.push_back({line.glyphs[i]->id, reason});
    return out;
}

TEST(Rescues, HyphenRescueBringsBackMostlySkippedContinuations) {
    test::LinePool pool;
    std::vector<TextLine> lines = {pool.line("the measured val-", 100, 700), pool.line("ues of it", 100, 688)};
    const std::size_t n = lines[1].glyphs.size();  // 7
    struct Case {
        const char* name;
        std::size_t skipped;
        std::size_t left;
    } cases[] = {{"more than half skipped: rescued", n / 2 + 1, 0}, {"exactly half or less: not", n / 2, n / 2}};
    for (const Case& c : cases) {
        std::vector<SkippedGlyph> skipped = skip_first(lines[1], c.skipped, "margin");
        hyphen_rescue(lines, skipped);
        EXPECT_EQ(skipped.size(), c.left) << c.name;
    }
}

TEST(Rescues, FigureRescueNeedsAFigureSkip) {
    test::LinePool pool;
    std::vector<TextLine> lines = {pool.line(kLong, 100, 700), pool.line(kLong, 100, 688)};
    std::vector<SkippedGlyph> figure = skip_first(lines[1], lines[1].glyphs.size(), "figure");
    figure_rescue(lines, figure);
    EXPECT_TRUE(figure.empty());
    std::vector<SkippedGlyph> table = skip_first(lines[1], lines[1].glyphs.size(), "table");
    figure_rescue(lines, table);
    EXPECT_EQ(table.size(), lines[1].glyphs.size());
}

}  // namespace
}  // namespace zvk
