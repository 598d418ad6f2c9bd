/*
 * Runs tables of byte strings through the UTF-8 and big-endian UTF-16 helpers and compares each
 * result with the expected value. The helpers covered are lossy repair, scalar counting, iteration
 * with byte offsets, one decoding step at an offset, picking out a lone scalar, encoding, and the
 * scalar-value bounds. Every case carries a name or its text in the failure message, so a failing
 * row identifies itself. The tables agree on one rule: the number of U+FFFD a malformed sequence
 * becomes is the number of decoding steps utf8_decode_at takes over it, and count_scalar_values
 * counts those same steps.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <optional>

namespace zvk {
namespace {

// A cut-off sequence with a good start becomes a single U+FFFD ("\xE4\xB8" gives one). A byte that
// cannot begin any valid form gives one U+FFFD per byte: "\xC0\xAF" gives two, the surrogate
// "\xED\xA0\x80" three, and F4 90 80 80 four.
TEST(Utf8, LossyReplacesEachInvalidSequence) {
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"valid text unchanged", "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},
        {"lone continuation byte", "a\x80" "b", "a" + fffd + "b"},
        {"truncated three-byte sequence is one replacement", "\xE4\xB8" "x", fffd + "x"},
        {"overlong two-byte form", "\xC0\xAF", fffd + fffd},
        {"encoded surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
        {"above U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
        {"truncated at the end", "ab\xF0\x9F", "ab" + fffd},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_lossy(c.input), c.expected) << c.name;
        // Validating the repaired text checks that no invalid byte survives the repair for any
        // case in the table.
        EXPECT_TRUE(is_valid_utf8(utf8_lossy(c.input))) << c.name;
    }
}

// Each expected count equals the number of scalars utf8_lossy writes for the same text:
// "ab\xF0\x9F" is a, b and one replacement for the cut four-byte sequence, so 3.
TEST(Utf8, CountsScalarValuesNotBytes) {
    struct Case {
        std::string text;
        std::size_t expected;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", 4},
        // As many as utf8_lossy writes replacements.
        {"\xE4\xB8" "x", 2},
        {"\xC0\xAF", 2},
        {"ab\xF0\x9F", 3},
    };
    for (const Case& c : cases) EXPECT_EQ(count_scalar_values(c.text), c.expected) << c.text;
}

TEST(Utf8, RangeYieldsScalarsWithOffsets) {
    std::string text = "a\xC3\xA9\xF0\x9F\x98\x80" "b";
    std::vector<std::pair<char32_t, std::size_t>> seen;
    // The offset is the byte index of each scalar's first byte. é starts at 1 and takes two bytes,
    // so the emoji starts at 3, and its four bytes put b at 7.
    for (auto step : Utf8Range(text)) seen.emplace_back(step.scalar, step.offset);
    std::vector<std::pair<char32_t, std::size_t>> expected = {
        {U'a', 0}, {U'\u00E9', 1}, {U'\U0001F600', 3}, {U'b', 7}};
    EXPECT_EQ(seen, expected);
}

// In an invalid step, length is how many bytes the decoder consumes before the next step starts.
// It is 1 when the lead or its second byte already rules the sequence out, and 2 when a three-byte
// sequence fails at or is cut before its third byte.
TEST(Utf8, DecodesEachLeadByteWithinItsBounds) {
    struct Case {
        const char* name;
        std::string_view text;  // ends where the decoder must stop reading
        std::size_t offset;
        Utf8Step expected;
    };
    // Views cut short of the bytes behind them: a decoder that reads past a
    // view's end would find the sequence whole there.
    const std::string_view cjk = "\xE4\xB8\xAD";
    // The E0 and ED rows check the narrowed second-byte ranges. E0 9F would be an overlong form
    // and ED A0 a surrogate, so both fail at the lead alone with length 1, while E0 A0 and ED 9F
    // decode.
    const Case cases[] = {
        {"two bytes, lowest", "\xC2\x80", 0, {0x80, 0, 2, true}},
        {"two bytes, highest", "\xDF\xBF", 0, {0x7FF, 0, 2, true}},
        {"two bytes, second not a continuation", "\xC3(", 0, {kReplacementChar, 0, 1, false}},
        {"two bytes, cut by the view", cjk.substr(0, 1), 0, {kReplacementChar, 0, 1, false}},
        {"three bytes, CJK", cjk, 0, {U'\u4E2D', 0, 3, true}},
        {"three bytes, at an offset", "a\xE4\xB8\xAD", 1, {U'\u4E2D', 1, 3, true}},
        {"three bytes, cut by the view", cjk.substr(0, 2), 0, {kReplacementChar, 0, 2, false}},
        {"three bytes, third not a continuation", "\xE4\xB8\xC0", 0, {kReplacementChar, 0, 2, false}},
        {"three bytes, highest", "\xEF\xBF\xBF", 0, {0xFFFF, 0, 3, true}},
        {"E0, lowest not overlong", "\xE0\xA0\x80", 0, {0x800, 0, 3, true}},
        {"E0, overlong", "\xE0\x9F\xBF", 0, {kReplacementChar, 0, 1, false}},
        {"ED, last before the surrogates", "\xED\x9F\xBF", 0, {0xD7FF, 0, 3, true}},
        {"ED, a surrogate", "\xED\xA0\x80", 0, {kReplacementChar, 0, 1, false}},
        {"EE, first after the surrogates", "\xEE\x80\x80", 0, {0xE000, 0, 3, true}},
        {"four bytes", "\xF0\x9F\x98\x80", 0, {U'\U0001F600', 0, 4, true}},
        {"C0, never a lead", "\xC0\x80", 0, {kReplacementChar, 0, 1, false}},
    };
    for (const Case& c : cases) {
        const Utf8Step step = utf8_decode_at(c.text, c.offset);
        EXPECT_EQ(step.scalar, c.expected.scalar) << c.name;
        EXPECT_EQ(step.offset, c.expected.offset) << c.name;
        EXPECT_EQ(step.length, c.expected.length) << c.name;
        EXPECT_EQ(step.valid, c.expected.valid) << c.name;
    }
}

// A single invalid byte or a single cut sequence is still one decoding step and yields U+FFFD. Two
// such steps ("\xFF\xFF") or a trailing space make more than one scalar and give nullopt.
TEST(Utf8, SingleScalarOfAOneCharacterTextOnly) {
    struct Case {
        std::string text;
        std::optional<char32_t> expected;
    } cases[] = {
        {"", std::nullopt},
        {"a", U'a'},
        {"\xE2\x80\xA2", U'\u2022'},
        {"\xF0\x9F\x98\x80", U'\U0001F600'},
        {"ab", std::nullopt},
        {"\xE2\x80\xA2 ", std::nullopt},
        {"\xFF", kReplacementChar},
        {"\xFF\xFF", std::nullopt},
        {"\xE2\x80", kReplacementChar},
    };
    for (const Case& c : cases) EXPECT_EQ(single_scalar(c.text), c.expected) << c.text;
}

// Values that are not scalars are not dropped: each is written as the three-byte U+FFFD (EF BF
// BD), and the next append follows it directly.
TEST(Utf8, AppendRefusesSurrogatesAndOutOfRange) {
    std::string out;
    append_utf8(out, 0xD800);
    append_utf8(out, 0x110000);
    append_utf8(out, 0x4E2D);
    EXPECT_EQ(out, "\xEF\xBF\xBD\xEF\xBF\xBD\xE4\xB8\xAD");
}

// The bounds are the surrogate block D800–DFFF at both ends and the first value past 10FFFF.
// 0xFFFFFFFF checks that a large value is refused and does not wrap into range.
TEST(Utf8, ScalarValues) {
    struct Case {
        std::uint32_t cp;
        bool scalar;
    } cases[] = {
        {0x0, true},       {0xD7FF, true},  {0xD800, false},     {0xDBFF, false},
        {0xDC00, false},   {0xDFFF, false}, {0xE000, true},      {0xFFFD, true},
        {0x10FFFF, true},  {0x110000, false}, {0xFFFFFFFF, false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_scalar_value(c.cp), c.scalar) << std::hex << c.cp;
}

// Offsets and lengths are in bytes: 2 for one unit or an unpaired surrogate, and 4 for a pair. The
// pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An unpaired surrogate consumes
// only its own two bytes, so decoding resumes at the following unit, and a lone byte after a high
// surrogate does not complete a pair.
TEST(Utf16, DecodesUnitsAndPairsReplacingUnpairedSurrogates) {
    struct Case {
        const char* label;
        std::string bytes;
        std::size_t offset;
        Utf16Step step;
    } cases[] = {
        {"bmp unit", std::string("\x4E\x2D", 2), 0, {0x4E2D, 2, true}},
        {"nul unit", std::string("\x00\x00", 2), 0, {0, 2, true}},
        {"pair", std::string("\xD8\x3D\xDE\x00", 4), 0, {0x1F600, 4, true}},
        {"pair at an offset", std::string("\x00\x41\xDB\xFF\xDF\xFF", 6), 2, {0x10FFFF, 4, true}},
        {"high surrogate at the end", std::string("\xD8\x3D", 2), 0, {0xFFFD, 2, false}},
        {"high surrogate then no low one", std::string("\xD8\x3D\x00\x41", 4), 0, {0xFFFD, 2, false}},
        {"high surrogate then another", std::string("\xD8\x3D\xD8\x3D", 4), 0, {0xFFFD, 2, false}},
        {"lone low surrogate", std::string("\xDC\x00\xDC\x00", 4), 0, {0xFFFD, 2, false}},
        {"high surrogate and one byte", std::string("\xD8\x3D\xDE", 3), 0, {0xFFFD, 2, false}},
    };
    for (const auto& c : cases) {
        Utf16Step step = utf16be_decode_at(c.bytes, c.offset);
        EXPECT_EQ(step.scalar, c.step.scalar) << c.label;
        EXPECT_EQ(step.length, c.step.length) << c.label;
        EXPECT_EQ(step.valid, c.step.valid) << c.label;
    }
}

}  // namespace
}  // namespace zvk
