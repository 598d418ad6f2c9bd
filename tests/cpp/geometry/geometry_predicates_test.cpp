/*
 * Tests the geometry predicates that report kept lines, key baselines, spot table-of-contents page
 * numbers and section numbers, key content-stream operators and pick substitute characters. Each
 * test builds glyphs or sources with the shared glyph fixture, calls one predicate and checks its
 * result against a table of cases. The kept-line tests show that report_kept_lines groups glyphs
 * by page and by kept_line_key. The operator tests show that glyphs_cover_their_operators looks up
 * each glyph's operator_key_of in an operator map.
 */
#include "geometry/geometry_predicates.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "segment/glyph_fixture.h"

namespace zvk::geometry {
namespace {

// Builds a glyph on `page` at baseline `y` that keeps its original text for `reason`. The defaults
// put it on page 0 at 700.
Glyph kept(const std::string& text, const std::string& reason, std::uint32_t page = 0, float y = 700) {
    Glyph g = test::make_glyph({.text = text, .baseline = y}, 0, page);
    g.disposition = GlyphDisposition::kept_original(reason);
    return g;
}

// Lines are keyed by kept_line_key, so A at 700.1 (key 1400) and B at 700.2 (2 × 700.2 = 1400.4,
// rounded to 1400) make the one line "AB". Within a page, the line at 690 is reported before the
// one at 700.
TEST(KeptLines, OneDiagnosticPerLinePageByPageBottomUp) {
    ExtractedDocument doc;
    // A diagnostic that is already there must stay first: the new ones are appended after it.
    doc.diagnostics.push_back({std::nullopt, "earlier"});
    doc.glyphs = {
        kept("A", "line-kept", 2, 700.1f), kept("x", "toc", 2, 690),  kept("B", "line-kept", 2, 700.2f),
        kept("C", "line-kept", 2, 690),    kept(" ", "line-kept", 2, 600), kept("D", "line-kept", 3, 100),
        kept("E", "line-kept", 1, 500),    test::make_glyph({.text = "F", .baseline = 500}, 0, 1),
    };
    report_kept_lines(doc);
    const std::string prefix = "kept the original line because the translation did not fit: ";
    // "earlier" plus four lines. The "toc" glyph, the blank line at 600 and F, which has no kept
    // disposition, add nothing.
    ASSERT_EQ(doc.diagnostics.size(), 5u);
    EXPECT_EQ(doc.diagnostics[0].message, "earlier");
    const std::vector<std::pair<std::uint32_t, std::string>> expected = {
        {1, "E"}, {2, "C"}, {2, "AB"}, {3, "D"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(doc.diagnostics[i + 1].page_index, expected[i].first) << i;
        EXPECT_EQ(doc.diagnostics[i + 1].message, prefix + expected[i].second) << i;
    }
}

// The key is twice the baseline, rounded half away from zero: 700.25 gives 1400.5, then 1401, and
// -0.25 gives -0.5, then -1. NaN maps to 0, and anything beyond the int32 range saturates.
TEST(KeptLines, LineKeysRoundHalfAwayAndSaturate) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    const std::vector<std::pair<float, std::int32_t>> cases = {
        {700.1f, 1400}, {700.25f, 1401}, {-0.25f, -1}, {0.0f, 0}, {nan, 0},
        {inf, kMax},    {-inf, kMin},    {3e9f, kMax}, {-3e9f, kMin},
        {1073741823.0f, kMax},  // 2 y rounds past the largest i32
    };
    for (const auto& [y, key] : cases) EXPECT_EQ(kept_line_key(y), key) << y;
    // Here 2y is exactly the smallest int32, so no saturation is needed.
    EXPECT_EQ(kept_line_key(-1073741824.0f), kMin);
    EXPECT_EQ(kept_line_key(1000000.0f), 2000000);
}

// Only a "toc" glyph whose trimmed text is a single numeral counts. "12" is two characters, and
// "b" is no numeral.
TEST(TocPageNumbers, GlyphsAndBaselines) {
    const std::vector<std::pair<Glyph, bool>> glyphs = {
        {kept("7", "toc"), true}, {kept(" x ", "toc"), true}, {kept("V", "toc"), true},
        {kept("7", "line-kept"), false}, {kept("12", "toc"), false}, {kept("b", "toc"), false},
        {test::make_glyph({.text = "7"}), false},
    };
    for (const auto& [g, number] : glyphs) EXPECT_EQ(is_toc_page_number_glyph(g), number) << g.unicode;

}

// The window is 0.55 times the size, with sizes below 1 or NaN taken as 1. At size 10 it is 5.5,
// so 705.4 against 700 (5.4 apart) is near, but against 699.8 (5.6 apart) it is not.
TEST(TocPageNumbers, NearBaselineWithinAWindowOfTheSize) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<float> baselines;  // one page's page-number baselines
        float baseline;
        float size;
        bool near;
    };
    const std::vector<Case> cases = {
        {"5.4 away, window 5.5", {705.4f}, 700, 10, true},
        {"5.6 away", {705.4f}, 699.8f, 10, false},
        {"a page without page numbers", {}, 705.4f, 10, false},
        {"any one of them", {705.4f, 700}, 699.8f, 10, true},
        {"below 1 the window is 0.55", {700}, 700.5f, 0.5f, true},
        {"0.6 away with a small size", {700}, 700.6f, 0.5f, false},
        {"a NaN size counts as 1", {700}, 700.5f, nan, true},
        {"a NaN baseline is near nothing", {700}, nan, 10, false},
        {"a NaN page number is near nothing", {nan}, 700, 10, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(has_toc_page_number_near_baseline(c.baselines, c.baseline, c.size), c.near) << c.name;
    }
}

// Dotted text is digits and at least one dot, trimmed, with nothing else. A leading section number
// needs digits on both sides of a dot and may be followed by whitespace and words.
TEST(SectionNumbers, DottedAndLeadingNumbers) {
    const std::vector<std::pair<std::string, bool>> dotted = {
        {"2.1", true}, {"12.", true}, {" 1.2.3 ", true}, {".", false}, {"2", false}, {"", false}, {"2.a", false},
    };
    for (const auto& [text, want] : dotted) EXPECT_EQ(is_dotted_number_text(text), want) << text;
    const std::vector<std::pair<std::string, bool>> leading = {
        {"2.1", true}, {"3.4.5.", true}, {"2.1 Methods", true}, {"  2.1\tMethods", true},
        {"2.", false}, {"12", false},    {"A.1", false},        {"", false}, {"Methods 2.1", false},
    };
    for (const auto& [text, want] : leading) EXPECT_EQ(starts_with_section_number(text), want) << text;
}

GlyphSource source_at(std::optional<ObjectId> object, std::uint64_t start, std::uint64_t end) {
    GlyphSource source;
    source.object_id = object;
    source.byte_start = start;
    source.byte_end = end;
    return source;
}

// The key is the object number, generation and byte range. An empty or reversed range, or a source
// with no object, gives no key.
TEST(OperatorKeys, FromTheStreamIdAndByteRange) {
    const auto key = operator_key_of(source_at(ObjectId{12, 0}, 10, 20));
    ASSERT_TRUE(key);
    EXPECT_EQ(*key, (OperatorKey{12, 0, 10, 20}));
    EXPECT_EQ(operator_key_of(source_at(ObjectId{7, 65535}, 0, 1)), (OperatorKey{7, 65535, 0, 1}));
    EXPECT_FALSE(operator_key_of(source_at(ObjectId{12, 0}, 20, 20)));
    EXPECT_FALSE(operator_key_of(source_at(ObjectId{12, 0}, 21, 20)));
    EXPECT_FALSE(operator_key_of(source_at(std::nullopt, 10, 20)));
}

TEST(OperatorKeys, GlyphsCoverTheirOperators) {
    std::vector<Glyph> glyphs;
    for (std::uint32_t id = 1; id <= 4; ++id) {
        Glyph g = test::make_glyph({.text = "a"}, id);
        // Glyphs 1 to 3 share one operator's bytes [0, 30), and glyph 4 alone has [30, 40).
        g.source = source_at(ObjectId{5, 0}, id <= 3 ? 0 : 30, id <= 3 ? 30 : 40);
        glyphs.push_back(g);
    }
    OperatorGlyphs operators;
    operators[{5, 0, 0, 30}] = {1, 2, 3};
    operators[{5, 0, 30, 40}] = {4};
    const std::vector<const Glyph*> all = {&glyphs[0], &glyphs[1], &glyphs[2]};
    const std::vector<const Glyph*> part = {&glyphs[0], &glyphs[1]};
    // Covering means every operator reached by the given glyphs has all of its mapped ids among
    // them. Leaving out glyph 3 fails, an empty list passes trivially, and an operator missing
    // from the map fails.
    EXPECT_TRUE(glyphs_cover_their_operators(all, operators));
    EXPECT_FALSE(glyphs_cover_their_operators(part, operators));
    EXPECT_TRUE(glyphs_cover_their_operators(std::vector<const Glyph*>{}, operators));
    EXPECT_FALSE(glyphs_cover_their_operators(all, OperatorGlyphs{}));
    // The same glyph 4 without an object id has no key, so it cannot be covered.
    Glyph unkeyed = glyphs[3];
    unkeyed.source.object_id.reset();
    EXPECT_FALSE(glyphs_cover_their_operators(std::vector<const Glyph*>{&unkeyed}, operators));
    EXPECT_TRUE(glyphs_cover_their_operators(std::vector<const Glyph*>{&glyphs[3]}, operators));
}

TEST(CharSubstitutes, ForTextInOrder) {
    struct Case {
        char32_t c;
        std::vector<char32_t> candidates;
    };
    const std::vector<Case> cases = {
        {0x1D6C2, {0x03B1, U'a'}},       // mathematical bold small alpha
        {0x03D5, {0x03C6, U'f'}},        // phi symbol: fixed list only
        {0x00C9, {U'E'}},                // folded Latin letter
        {0x2074, {U'4'}},                // superscript four
        {0x03B1, {}},                    // a plain Greek letter is not turned Latin
        {0x1D400, {U'A'}},               // bold capital A: no Greek step
        {0x2014, {U'-'}},
        {0x0152, {}},
    };
    // Candidates come in order, for example the Greek alpha before the Latin a. An empty list
    // means no substitute at all.
    for (const Case& c : cases) {
        EXPECT_EQ(substitute_chars_for_text(c.c), c.candidates) << std::hex << static_cast<unsigned>(c.c);
    }
}

}  // namespace
}  // namespace zvk::geometry
