/*
 * Tests letter-note detection. A Line lays out one line of body letters and smaller, raised note
 * letters. flags_for turns that layout into glyphs and asks find_letter_notes for the notes.
 * flag_letter_notes then marks which characters of a rewritten text are notes, and flag_string
 * renders the flags for comparison. The cases cover kept and translated names, letters inside a
 * Latin word, a note opening its line, note letters that are not small and raised, and the marker
 * scale taken from the notes.
 */
#include "rewrite/placement/letter_notes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rewrite/placement/note_markers.h"
#include "segment/glyph_fixture.h"

namespace zvk::rewrite {
namespace {

// Each flag becomes the digit '0' + f, so the result holds one character per flag and compares
// directly with strings like "0001".
std::string flag_string(const std::vector<std::uint8_t>& flags) {
    std::string s;
    for (const std::uint8_t f : flags) s += static_cast<char>('0' + f);
    return s;
}

// Glyphs of one line at baseline 700, size 10, each letter 5 wide; the
// note glyphs are 3 wide at `note_size`, `rise` above the baseline.
struct Line {
    std::vector<test::GlyphSpec> specs;
    float x = 100;
    void word(const std::string& w, bool space = true) {
        // A word gets a 4-wide space before it unless it opens the line, or unless space is false
        // so that it follows a note directly.
        if (!specs.empty() && space) x += 4;  // a word space
        for (const char c : w) {
            specs.push_back({.text = std::string(1, c), .x0 = x, .x1 = x + 5, .size = 10, .baseline = 700});
            x += 5;
        }
    }
    // With the default rise of 3.5 and size of 6 against body size 10, the note is 0.6 of the body
    // size and sits 0.35 of it above the baseline, which are the factors ScaleAndSourceFlags
    // expects.
    void note(const std::string& n, float rise = 3.5f, float note_size = 6) {
        for (const char c : n) {
            specs.push_back({.text = std::string(1, c), .x0 = x, .x1 = x + 3, .size = note_size, .baseline = 700 + rise});
            x += 3;
        }
    }
};

std::string flags_for(const Line& line, const std::string& text) {
    const std::vector<Glyph> glyphs = test::make_glyphs(line.specs);
    std::vector<std::uint8_t> flags;
    // flags gets one entry per character of text: the eleven characters of "安史密斯a,b和汤姆b" give
    // eleven flags.
    flag_letter_notes(text, find_letter_notes(test::refs(glyphs), 10), flags);
    return flag_string(flags);
}

TEST(LetterNotes, FlagsTheLettersTheSourceRaised) {
    Line authors;  // Ann Smith^{a,b} and Tom^{b}
    authors.word("Ann");
    authors.word("Smith");
    authors.note("a,b");
    authors.word("and");
    authors.word("Tom");
    authors.note("b");
    const struct {
        const char* name;
        std::string text;
        std::string flags;
    } cases[] = {
        {"names kept", "Ann Smitha,b 和 Tomb", "0000000001110000001"},
        {"names translated", "安史密斯a,b和汤姆b", "00001110001"},
        // Letters inside a Latin word are never notes.
        {"a word holding the letters", "Smith 和 Jonathan b", "000000000000000000"},
        {"the notes dropped", "安史密斯和汤姆", "0000000"},
        {"the list run into the name", "Smithab", "0000000"},
    };
    // In "Ann Smitha,b 和 Tomb" (19 characters) flags 9 to 11 cover "a,b", including the comma
    // between the letters, and flag 18 covers the final b.
    for (const auto& c : cases) EXPECT_EQ(flags_for(authors, c.text), c.flags) << c.name;
}

TEST(LetterNotes, ANoteOpeningItsLine) {
    Line affiliation;
    affiliation.note("a");
    affiliation.word("Department", false);
    // The note before "Department" is flagged even with no space between them, but the same a
    // after the word in "Department a" is not.
    EXPECT_EQ(flags_for(affiliation, "a公共卫生系"), "100000");
    EXPECT_EQ(flags_for(affiliation, "aDepartment"), "10000000000");
    EXPECT_EQ(flags_for(affiliation, "Department a"), "000000000000");
}

TEST(LetterNotes, OnlySmallRaisedLettersAreNotes) {
    const struct {
        const char* name;
        float rise;
        float size;
    } cases[] = {
        {"on the baseline", 0, 6},
        {"full size", 3.5f, 10},
        {"far above the line", 9.5f, 6},
        {"lowered", -2, 6},
    };
    for (const auto& c : cases) {
        Line line;
        line.word("Smith");
        line.note("a", c.rise, c.size);
        // Each case keeps the letter after "Smith" but changes its rise or size, so the trailing a
        // stays unflagged.
        EXPECT_EQ(flags_for(line, "史密斯a"), "0000") << c.name;
    }
}

// Letter notes give the segment its marker scale, and the flags of
// mark_source_note_markers.
TEST(LetterNotes, ScaleAndSourceFlags) {
    Line line;
    line.word("Smith");
    line.note("a");
    const std::vector<Glyph> glyphs = test::make_glyphs(line.specs);
    // At rise 3.5 and size 6 over body size 10, the scale comes out as 6 / 10 = 0.6 and 3.5 / 10 =
    // 0.35.
    const auto scale = note_marker_scale(test::refs(glyphs));
    ASSERT_TRUE(scale.has_value());
    EXPECT_FLOAT_EQ(scale->size_factor, 0.6f);
    EXPECT_FLOAT_EQ(scale->rise_factor, 0.35f);
    std::string flags;
    // The flags come back one per character of the text, and only the final a is marked.
    for (const std::uint8_t f : mark_source_note_markers("史密斯a", test::refs(glyphs))) flags += char('0' + f);
    EXPECT_EQ(flags, "0001");
}

}  // namespace
}  // namespace zvk::rewrite
