// The tests that tell recognition noise from running text.
#include "segment/noise_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace zvk {
namespace {

TEST(NoiseText, StraySymbols) {
    const std::pair<char32_t, bool> cases[] = {
        {U'a', false}, {U'Z', false}, {U'7', false},
        // Punctuation of running text, ASCII and CJK.
        {U'.', false}, {U'@', false}, {U'#', false}, {0x2014, false}, {0x3002, false}, {0xFF1F, false},
        // Latin-1 signs up to U+00A9 are stray whatever their class; from
        // U+00AA alphabetic characters, from U+00B2 numeric ones are not.
        {0x00A7, true}, {0x00A9, true}, {0x00AA, false}, {0x00B0, true}, {0x00B1, true}, {0x00B2, false},
        {0x00B5, false}, {0x00BC, false}, {0x00E9, false},
        // Numeric: Nd (Arabic-Indic 3), Nl (Roman twelve), No (circled one).
        {0x0663, false}, {0x216B, false}, {0x2460, false},
        {0x2211, true}, {0x20AC, true}, {0x00A4, true},
        // White space and control characters are stray.
        {U' ', true}, {U'\t', true}, {0x0001, true},
    };
    for (const auto& [c, stray] : cases) EXPECT_EQ(is_stray_symbol(c), stray) << std::hex << +c;
}

TEST(NoiseText, WordShapes) {
    const std::pair<std::string, bool> cases[] = {
        {"word", false},
        {"wOrd", false},  // irregular case alone is no noise
        {"", false},
        // A digit next to a letter, either order.
        {"l1ne", true},
        {"3rd", true},
        // A stray symbol among three characters or more.
        {"a\u00A4b", true},
        {"a\u00A4", false},
        // Four consonants in a row count only in irregular case: all lower,
        // all upper, or one capital and then lower case is regular.
        {"strength", false},
        {"STRENGTH", false},
        {"Strength", false},
        {"sTRength", true},
        {"StRENGTH", true},
        {"STRENGTh", true},
        // Capitals and a plural "s" are an abbreviation's plural.
        {"LSTMs", false},
        {"LsTMs", true},
        {"LSTMS", false},
        {"sTRe", false},
        // The plural of an acronym is regular too; one capital before the
        // "s", or another small letter, is not.
        {"PDFs", false},
        {"CNNs", false},
        {"PDFS", false},
        {"PdFs", true},
        {"PDFz", true},
        // IP versions in any case, even with a stray symbol; without a digit,
        // or with other letters, no IP version.
        {"IPv6", false},
        {"ipv4", false},
        {"IPV6ONLY", false},
        {"IPv6only", false},
        {"IPv6\u00A4", false},
        {"IPv\u00A4", true},
        {"IPv6x", true},
        // Leading bullets are no part of the word.
        {"\u2022\u2022\u2022", false},
        {"\u2022ab", false},
        {"\u2022l1ne", true},
    };
    for (const auto& [word, ocr_like] : cases) EXPECT_EQ(is_ocr_like_text(word), ocr_like) << word;
}

TEST(NoiseText, EnglishFunctionWords) {
    const std::pair<std::string, bool> cases[] = {
        {"one two three four five the", true},
        // Five words are not enough, whatever they are.
        {"the of and in on", false},
        {"The quick brown fox jumps over", true},
        {"(The) quick brown fox jumps far", true},
        {"alpha beta gamma delta epsilon zeta", false},
        {"  these\u3000alpha\tbeta gamma delta epsilon  ", true},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(has_english_function_word(text), expected) << text;
}

TEST(NoiseText, GarbledLines) {
    const std::pair<std::string, bool> cases[] = {
        {"The cat sat on the mat near the door.", false},
        // Many stray symbols among the characters.
        {"x\u00A4y\u00A4z\u00A4", true},
        {"\u00A4\u00A4\u00A4 \u00A4\u00A4\u00A4", false},  // no word at all
        // Addresses are never garbled.
        {"see http://x.y/z\u00A4\u00A4\u00A4", false},
        {"mail a@b.c \u00A4\u00A4\u00A4", false},
        {"www.example.org/\u00A4\u00A4\u00A4", false},
        // Formula characters alone are spared, but only in a text without
        // white space: white space is a stray symbol as well.
        {"x\u2211y\u2211z\u2211", false},
        {"x \u2211 y \u2211 z \u2211", true},
        {"x\u2211y\u00A4z\u2211", true},
        // One word: noisy and four characters or more.
        {"L1nE", true},
        {"L1n", false},
        {"l1ne", false},      // regular case: all lower, all upper, or one capital first
        {"W0RD", false},
        {"W0rd", false},
        {"w0Rd", true},
        {"Tlie", false},      // a capital, then three small letters with a vowel
        {"qWRtz", true},
        {"qwrtz", false},
        // Noisy words among too few real ones; numbers, chemical formulas
        // and one- or two-letter symbols take no part in the count.
        {"xqzt 12 34 56 78 wRDSTK", true},
        {"12 34 wRDSTK", true},
        {"mV Hz f wRDSTK qWRtz", true},
        {"There are real words and one wRDSTK here", false},
        // A numbered heading of a number, a word and a plural acronym; with
        // a misread word beside it, the acronym's plural still counts as
        // real and a misread one does not.
        {"2.1 Processing PDFs", false},
        {"2.1 Prqcxssing PDFs", false},
        {"2.1 Prqcxssing PDFz", true},
        {"IPv6 IPv4only 12 34", false},
        {"[17] R\u00A8as\u00A8anen S, 2006 J. Cosmol. Astropart. Phys. JCAP11(2006)003 [SPIRES]", false},
        {"[17] R\u00A8as\u00A8anen S, 2006 J. Cosm\u00A8ol. Ast\u00A8ropart. Phys. JCAP11(2006)003", true},
        // Sentences of measurements: signed numbers, units, degrees.
        {"and 5.86 \u00B1 4.25 mV mm\u22121 and Ve amplitudes of 0.07 \u00B1 0.04, 0.14 \u00B1 ", false},
        {"1 Hz, Vm amplitude of 0.16 \u00B1 0.005 mV with a phase of 165\u00B0 \u00B1 1\u00B0 ", false},
        {"right) Iinj = \u2212150, 0, 50 and 100 pA at f = 8 Hz.", false},
        {"P = 6.5 \u00D7 10\u22125; f = 8 Hz, P = 0.019; f = 30 Hz, P > 0.05). Thus, although ", false},
        {"\u00B11 s, \u00B10.5 s and \u00B10.1 s for f = 1, 8 and 30 Hz, respectively. We used a fifth-order ", false},
        {"180\u00B0", false},
        {"18\u00A40\u00A4", true},
        // Chemical formulas, and plurals of abbreviations.
        {"taining 125 mM NaCl, 25 mM NaHCO3, 2.5 mM KCl, 1.25 mM NaH2PO4, 2 mM ", false},
        {"CaCl2, 1 mM MgCl2 and 25 mM d-glucose, bubbled with 95% O2/5% CO2. The ", false},
        {"RCTs LSTMs 12 34", false},
        {"RCTS LsTMs 12 34", true},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(is_garbled_text(text), expected) << text;
}

}  // namespace
}  // namespace zvk
