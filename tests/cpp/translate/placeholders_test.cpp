// Placeholder protection: which spans each matcher claims and which wins at
// one position, glossary terms, restoration and its failures, the ranges that
// text layout keeps whole, and the cost of hostile text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/peak_memory.h"
#include "support/protect_rows.h"
#include "translate/placeholders.h"
#include "translate/text_formulas.h"

namespace zvk {
namespace {

using Strings = std::vector<std::string>;

std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

using test::ProtectRow;
using test::expect_protected;

// No glossary: every original is the span itself, so restoring the protected
// text must give back the source byte for byte.
TEST(ProtectText, SpansOfEveryMatcher) {
    const ProtectRow rows[] = {
        {"url before full stop", "See https://example.com/a.", "See ⟦0⟧.", {"https://example.com/a"}},
        {"url in parentheses", "(https://x.org/p)", "(⟦0⟧)", {"https://x.org/p"}},
        {"url keeps inner punctuation", "at www.a.org/x?(1),y; then", "at ⟦0⟧; then", {"www.a.org/x?(1),y"}},
        {"url stops at quote and angle", "\"http://a.b/c\"<x>", "\"⟦0⟧\"<x>", {"http://a.b/c"}},
        {"url takes non-ASCII", "http://例子.cn/路径 ok", "⟦0⟧ ok", {"http://例子.cn/路径"}},
        {"bare prefixes", "http:// and www. and https://).", "http:// and www. and https://).", {}},
        {"upper-case prefix", "WWW.example.com", "WWW.example.com", {}},
        {"email then space", "mail a.b@example.org now", "mail ⟦0⟧ now", {"a.b@example.org"}},
        {"email then full stop", "mail a.b@example.org.", "mail a.b@example.org.", {}},
        {"email after non-word", "foo=bar@ex.com", "foo=⟦0⟧", {"bar@ex.com"}},
        {"email with digit top level", "a@b.c0 a@b.c", "a@b.c0 a@b.c", {}},
        // A font that draws "fi" as one glyph gives the ligature's code point.
        {"email with ligatures", "address: rrodriguez@\uFB01s.cinvestav.mx and ra\uFB00a@x.org here",
         "address: ⟦0⟧ and ⟦1⟧ here", {"rrodriguez@\uFB01s.cinvestav.mx", "ra\uFB00a@x.org"}},
        {"a ligature is no top-level domain", "a@b.\uFB01 now", "a@b.\uFB01 now", {}},
        {"brace span", "{name} and {} and {a\nb}", "⟦0⟧ and {} and {a\nb}", {"{name}"}},
        {"nested brace", "{a{b}c}", "{a⟦0⟧c}", {"{b}"}},
        {"authors' addresses at one domain", "{ab,cd}@cs.uw.edu and {x}@ex", "⟦0⟧ and ⟦1⟧@ex",
         {"{ab,cd}@cs.uw.edu", "{x}"}},
        {"bracket lists", "[1, 3–5] and ［12］", "⟦0⟧ and ⟦1⟧", {"[1, 3–5]", "［12］"}},
        {"bracket list separators", "[1 ; 2—3 -4]", "⟦0⟧", {"[1 ; 2—3 -4]"}},
        {"five digits in brackets", "[12345]", "[⟦0⟧]", {"12345"}},
        {"space before first digit", "[ 1]", "[ ⟦0⟧]", {"1"}},
        {"author-year list", "(Smith et al., 2020; Jones 2019)", "⟦0⟧", {"(Smith et al., 2020; Jones 2019)"}},
        {"author-year in square brackets", "[Smith 2020]", "⟦0⟧", {"[Smith 2020]"}},
        {"lead-in words", "(e.g. see Müller, 2001)", "⟦0⟧", {"(e.g. see Müller, 2001)"}},
        {"no year", "(see Table 2)", "(see Table ⟦0⟧)", {"2"}},
        {"no name", "(in 2020)", "(in ⟦0⟧)", {"2020"}},
        {"long lower-case word", "(results from 2020)", "(results from ⟦0⟧)", {"2020"}},
        {"with and from pass", "(Data from Smith 2020)", "⟦0⟧", {"(Data from Smith 2020)"}},
        {"one failing part fails all", "(Smith 2020; in 2021)", "(Smith ⟦0⟧; in ⟦1⟧)", {"2020", "2021"}},
        // Prose after the year is translated; the citation in it is kept.
        {"prose after the year", "(see Baroni (2013) for an overview)", "(see ⟦0⟧ for an overview)",
         {"Baroni (2013)"}},
        {"prose after the year of a list", "(Smith 2020; Jones 2019, for details)",
         "(Smith ⟦0⟧; Jones ⟦1⟧, for details)", {"2020", "2019"}},
        {"pages after the year pass", "(see Smith 2020a, pp. 3–5)", "⟦0⟧", {"(see Smith 2020a, pp. 3–5)"}},
        {"year out of range", "(Smith 2100)", "(Smith ⟦0⟧)", {"2100"}},
        {"narrative et al. with pages", "Smith et al. (2019a, pp. 3–5) said", "⟦0⟧ said",
         {"Smith et al. (2019a, pp. 3–5)"}},
        {"narrative pair", "Smith & Jones (2018)", "⟦0⟧", {"Smith & Jones (2018)"}},
        {"narrative and", "as Lee and Kim (2001) show", "as ⟦0⟧ show", {"Lee and Kim (2001)"}},
        {"narrative non-ASCII capital", "Émile (1999)", "⟦0⟧", {"Émile (1999)"}},
        {"narrative page without closing", "Smith (2020, p. 4", "Smith (⟦0⟧, p. ⟦1⟧", {"2020", "4"}},
        {"excluded words", "Table (2020) and The (2020)", "Table (⟦0⟧) and The (⟦1⟧)", {"2020", "2020"}},
        {"THE in capitals", "THE (2020)", "THE (⟦0⟧)", {"2020"}},
        {"numbers", "3.14 H2O 2nd 1,000", "⟦0⟧ H2O 2nd ⟦1⟧", {"3.14", "1,000"}},
        // A number is kept whole with what cut from it would change it:
        // groups of thousands, the number after a colon, an exponent, the
        // stars of a significance level.
        {"thousands", "1,000,000 and 12,345.6 but 1,2 and 1234,567 and 1,0000",
         "⟦0⟧ and ⟦1⟧ but ⟦2⟧,⟦3⟧ and ⟦4⟧,⟦5⟧ and ⟦6⟧,⟦7⟧",
         {"1,000,000", "12,345.6", "1", "2", "1234", "567", "1", "0000"}},
        {"volume and issue", "Research 2014, 14:1 http://x.org/14/1 at 9:30.", "Research ⟦0⟧, ⟦1⟧ ⟦2⟧ at ⟦3⟧.",
         {"2014", "14:1", "http://x.org/14/1", "9:30"}},
        {"exponents", "p = 2.2e−16 and 5.8e − 3 or 1e5, 3E+8 but 2e and 4e-x", "⟦0⟧ and ⟦1⟧ or ⟦2⟧, ⟦3⟧ but 2e and 4e-x",
         {"p = 2.2e−16", "5.8e − 3", "1e5", "3E+8"}},
        {"significance stars", "p < 0.001***; 0.01** and 5*3", "⟦0⟧; ⟦1⟧ and ⟦2⟧*⟦3⟧",
         {"p < 0.001***", "0.01**", "5", "3"}},
        // A code of capitals and digits, two digits in a row, is kept whole;
        // letters in lower case make a word of it, and a lone digit after
        // capitals is a compound's index.
        {"codes", "grants IIS-0535284, NBCHD030010 and N00014-05-1-0185, U73122¹ for 81.1M.",
         "grants ⟦0⟧, ⟦1⟧ and ⟦2⟧, ⟦3⟧ for ⟦4⟧.",
         {"IIS-0535284", "NBCHD030010", "N00014-05-1-0185", "U73122¹", "81.1M"}},
        {"no codes", "ResNet-50, A-B, GPT-3, CO2, IP3, 3D and 1Project", "ResNet-⟦0⟧, A-B, GPT-⟦1⟧, CO2, IP3, 3D and 1Project",
         {"50", "3"}},
        // A number with several dots is one span: a section, a version.
        {"dotted numbers whole", "1.2.3 and Section 6.1.1. MATLAB 7.9.0 runs",
         "⟦0⟧ and Section ⟦1⟧. MATLAB ⟦2⟧ runs", {"1.2.3", "6.1.1", "7.9.0"}},
        // A version is kept whole with its note; the tail of a dotted number
        // glued to a word is no number of its own.
        {"versions with their notes", "SCIENCEPARSE v3.0.0⁹ and GROBID v0.5.5¹⁰.",
         "SCIENCEPARSE ⟦0⟧ and GROBID ⟦1⟧.", {"v3.0.0⁹", "v0.5.5¹⁰"}},
        {"versions without dots", "V2 or v10.", "⟦0⟧ or ⟦1⟧.", {"V2", "v10"}},
        {"v inside a word is no version", "dev3.0 and rev2 and v2a", "dev3.0 and rev2 and v2a", {}},
        {"dotted run glued to a word", "x1.5 or H2.0.1 and Fig.3.2", "x1.5 or H2.0.1 and Fig.⟦0⟧", {"3.2"}},
        // A note number raised over a number travels with it.
        {"number with its notes", "273.879.750¹ and 10² or 3¹⁴.", "⟦0⟧ and ⟦1⟧ or ⟦2⟧.",
         {"273.879.750¹", "10²", "3¹⁴"}},
        {"note numbers after punctuation", "coupling.³²,³³ and (2019).⁴", "coupling.⟦0⟧,⟦1⟧ and (⟦2⟧).⟦3⟧",
         {"³²", "³³", "2019", "⁴"}},
        {"superscripts after a word", "x² and a1¹", "⟦0⟧ and a1¹", {"x²"}},
        // Two raised digits or more after a lone letter are a note number
        // (or a mass number) of their own, kept whole: never half of it.
        {"raised runs after a letter", "d¹³C and Egger’s²⁴ test, B¹² or a1²³", "d⟦0⟧C and Egger’s⟦1⟧ test, B⟦2⟧ or a1⟦3⟧",
         {"¹³", "²⁴", "¹²", "²³"}},
        // An author's affiliation notes and the corresponding author's mark
        // stay after the name they belong to.
        {"notes after names", "Ann Duah¹*, Bo Theurer²,³ and Müller⁴†.",
         "Ann Duah⟦0⟧, Bo Theurer⟦1⟧,⟦2⟧ and Müller⟦3⟧.", {"¹*", "²", "³", "⁴†"}},
        {"a star alone stays text", "Duah* and x²*", "Duah* and ⟦0⟧*", {"x²"}},
        {"existing token", "holds ⟦3⟧ here", "holds ⟦0⟧ here", {"⟦3⟧"}},
        {"malformed token", "⟦x⟧ ⟦⟧ ⟦ 1⟧", "⟦x⟧ ⟦⟧ ⟦ ⟦0⟧⟧", {"1"}},
        {"equal spans keep their own tokens", "1 and 1", "⟦0⟧ and ⟦1⟧", {"1", "1"}},
        // At one position the earlier matcher wins.
        {"url over number", "http://a.com/2020", "⟦0⟧", {"http://a.com/2020"}},
        {"email over number", "12@ex.com", "⟦0⟧", {"12@ex.com"}},
        {"brace over citation", "{Smith (2020)}", "⟦0⟧", {"{Smith (2020)}"}},
        {"bracket list over number", "[12]", "⟦0⟧", {"[12]"}},
        {"token over email", "⟦1⟧a@b.co", "⟦0⟧⟦1⟧", {"⟦1⟧", "a@b.co"}},
        {"empty", "", "", {}},
    };
    expect_protected(rows);
}

// A formula set in the text's own font, or pieced from the tokens of its
// math-font parts and the text between them, goes as one span: its signs,
// letters and a mantissa before a token would otherwise be sent as words.
// Prose dashes, a lone letter in prose and a sign with nothing after it stay
// text.
TEST(ProtectText, FormulasSetInTheTextFont) {
    const ProtectRow rows[] = {
        {"spaced e-notation and bound", "so p = 2.2e − 16 < 0.001 here", "so ⟦0⟧ here", {"p = 2.2e − 16 < 0.001"}},
        {"bounds around a variable", "distance of 5 ≤ n ≤ 20 (to", "distance of ⟦0⟧ (to", {"5 ≤ n ≤ 20"}},
        {"power of ten", "⟦5⟧ = 4.98 × 10⁵ y, and", "⟦0⟧, and", {"⟦5⟧ = 4.98 × 10⁵ y"}},
        {"unspaced bound", "(p<0.0001) and p=0.02.", "(⟦0⟧) and ⟦1⟧.", {"p<0.0001", "p=0.02"}},
        {"mantissa before its exponent's token", "⟦6⟧ 2.2e ⟦7⟧***).", "⟦0⟧).", {"⟦6⟧ 2.2e ⟦7⟧***"}},
        {"stars after a spaced last token", "⟦2⟧ 5.8e ⟦3⟧ ** so", "⟦0⟧ ** so", {"⟦2⟧ 5.8e ⟦3⟧"}},
        {"a star going on into a word", "⟦2⟧ = 5 ⟦3⟧*x", "⟦0⟧*x", {"⟦2⟧ = 5 ⟦3⟧"}},
        {"ratio and range of powers", "M/R ⟦11⟧ 10⟦12⟧–10⟦13⟧; so", "⟦0⟧; so", {"M/R ⟦11⟧ 10⟦12⟧–10⟦13⟧"}},
        {"number ranges", "aged 2–76 years, refs 28–31", "aged ⟦0⟧ years, refs ⟦1⟧", {"2–76", "28–31"}},
        {"minus after a relation", "with x = −5 set", "with ⟦0⟧ set", {"x = −5"}},
        {"prose dash and letter", "a well–known p value of 0.5", "a well–known p value of ⟦0⟧", {"0.5"}},
        {"no number", "x = y and a / b", "⟦0⟧ and a / b", {"x = y"}},
        {"sign before a word", "Figure 3 / Table 2", "Figure ⟦0⟧ / Table ⟦1⟧", {"3", "2"}},
        {"token then prose letter", "⟦0⟧ a value of 3", "⟦0⟧ a value of ⟦1⟧", {"⟦0⟧", "3"}},
        {"tokens without a sign between", "⟦0⟧ ⟦1⟧ 88.967 ok", "⟦0⟧ ⟦1⟧ ⟦2⟧ ok", {"⟦0⟧", "⟦1⟧", "88.967"}},
        // Prose around numbers: each number or name stays whole, and no
        // word of the prose is drawn into a span.
        {"names with numbers", "COVID-19 and GPT-4 in 2020-01-02", "⟦0⟧ and GPT-⟦1⟧ in ⟦2⟧",
         {"COVID-19", "4", "2020-01-02"}},
        {"figure range and year range", "Fig. 3–5 for 1990–1995 a", "Fig. ⟦0⟧ for ⟦1⟧ a", {"3–5", "1990–1995"}},
        {"section and version", "Section 3.2 of v2.1.0 is a", "Section ⟦0⟧ of ⟦1⟧ is a", {"3.2", "v2.1.0"}},
        {"date with slashes", "on 14/05/2020 a test", "on ⟦0⟧ a test", {"14/05/2020"}},
        {"letter and number in prose", "case a 5 times, p 3", "case a ⟦0⟧ times, p ⟦1⟧", {"5", "3"}},
    };
    expect_protected(rows);
}

// A number the plain digit run misses comes back as written: a value with a
// leading point, a number glued to its unit, a size written as a product,
// an identifier of hyphened digit groups, a short name with its number.
// Sent as words, the stand-in translator (and a careless one) drops them or
// their marks, and ".05" would come back as "05".
TEST(ProtectText, NumbersInOtherForms) {
    const ProtectRow rows[] = {
        {"leading point after a sign", "was 2.57 ± .97 (n=12", "was ⟦0⟧ (⟦1⟧", {"2.57 ± .97", "n=12"}},
        {"leading point in a test", "(F(6,48) = 4.10, p < .01, η² = .33)", "(F(⟦0⟧,⟦1⟧) = ⟦2⟧, ⟦3⟧, η⟦4⟧)",
         {"6", "48", "4.10", "p < .01", "² = .33"}},
        {"leading point in brackets and with stars", "(.5) −.25 p<.05*", "(⟦0⟧) −⟦1⟧ ⟦2⟧",
         {".5", ".25", "p<.05*"}},
        // A full stop ends the sentence before a number; a point after a
        // word or a digit is no number's own.
        {"full stop before a number", "patients. 97 patients.97 of 1..5", "patients. ⟦0⟧ patients.⟦1⟧ of ⟦2⟧..⟦3⟧",
         {"97", "97", "1", "5"}},
        {"a word glued after the digits", "the .5a form", "the .5a form", {}},
        {"numbers with units", "two 2GHz Xeon processors, 4GB of memory, 1-1.5GB reserved",
         "two ⟦0⟧ Xeon processors, ⟦1⟧ of memory, ⟦2⟧ reserved", {"2GHz", "4GB", "1-1.5GB"}},
        {"lengths and counts", "H0 = 75.0km s and 100cm; TM-5K and cbow-TM-5K",
         "H0 = ⟦0⟧ s and ⟦1⟧; TM-⟦2⟧ and cbow-TM-⟦3⟧", {"75.0km", "100cm", "5K", "5K"}},
        {"products of sizes", "a 300Kx300K matrix, 1024x768 and 3x faster", "a ⟦0⟧ matrix, ⟦1⟧ and ⟦2⟧ faster",
         {"300Kx300K", "1024x768", "3x"}},
        {"no units", "2nd, 1990s, 3D, 1Project, 5Maps and 2e", "2nd, 1990s, 3D, 1Project, 5Maps and 2e", {}},
        {"identifiers of digit groups", "ACM 978-1-4503-1952-2/13/04. and 2013-04-05",
         "ACM ⟦0⟧. and ⟦1⟧", {"978-1-4503-1952-2/13/04", "2013-04-05"}},
        {"a hyphened range is two numbers", "pages 10-20 and 3/4", "pages ⟦0⟧-⟦1⟧ and ⟦2⟧", {"10", "20", "3/4"}},
        {"short names with numbers", "dual x86 processors, The x86-64 and amd64 code",
         "dual ⟦0⟧ processors, The ⟦1⟧ and ⟦2⟧ code", {"x86", "x86-64", "amd64"}},
        {"no names with numbers", "rev2, x1.5, word2vec, abcd12 and H2O", "rev2, x1.5, word2vec, abcd12 and H2O", {}},
        // Read from its point on, a name's number would pass for a range
        // with its unit, and the digits before the point went as text.
        {"no form inside a name's number", "Qwen1.5-72B and Yi-1.5-34B, Qwen1.5-B9",
         "Qwen1.5-⟦0⟧ and Yi-⟦1⟧, Qwen1.5-B9", {"72B", "1.5-34B"}},
    };
    expect_protected(rows);
}

// A bracketed number opening an item's text is one span, so the answer gives
// it back whole where the item starts (the rewriter drawing the label apart
// takes it off there); inside a sentence, or with no space after it, it is
// no item's label.
TEST(ProtectText, OpeningListLabels) {
    const ProtectRow rows[] = {
        {"number label", "(1) Machines are typically", "⟦0⟧ Machines are typically", {"(1)"}},
        {"after white space", " (12) Users submit jobs", " ⟦0⟧ Users submit jobs", {"(12)"}},
        {"letters and Roman numerals stay text", "(a) first", "(a) first", {}},
        {"roman numeral", "(iv) the case", "(iv) the case", {}},
        {"inside a sentence", "similarities. (1) Both use", "similarities. (⟦0⟧) Both use", {"1"}},
        {"no label", "(123) x", "(⟦0⟧) x", {"123"}},
        {"no space after it", "(1)x", "(⟦0⟧)x", {"1"}},
    };
    expect_protected(rows);
}

// Form B looks at 220 bytes after the bracket and accepts 180 characters
// inside: bytes and characters differ once the text is not ASCII.
TEST(ProtectText, AuthorYearWindowInBytesAndLimitInCharacters) {
    struct Row {
        const char* name;
        std::string text;
        bool one_span;
    };
    // The filler is no lower-case word, which would read as prose after the year.
    const Row rows[] = {
        {"180 characters", "(Smith 2020 " + repeat("A", 169) + ")", true},
        {"181 characters", "(Smith 2020 " + repeat("A", 170) + ")", false},
        {"closing bracket at byte 212", "(Smith 2020 " + repeat("é", 100) + ")", true},
        {"closing bracket past the window", "(Smith 2020 " + repeat("é", 105) + ")", false},
        {"nested brackets", "(Smith (ed.) 2020)", true},
        {"line feed", "(Smith\n2020)", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ProtectedText p = protect_text(r.text, {});
        if (r.one_span) {
            EXPECT_EQ(p.text, "⟦0⟧");
        } else {
            EXPECT_NE(p.text.substr(0, 1), "\xe2") << "claimed from the bracket";
            EXPECT_NE(p.originals, Strings{r.text});
        }
    }
}

TEST(ProtectText, GlossaryTerms) {
    struct Row {
        const char* name;
        std::vector<GlossaryEntry> glossary;
        std::string text;
        std::string want_text;
        Strings want_originals;
    };
    const Row rows[] = {
        {"longest term wins", {{"network", "网络"}, {"neural network", "神经网络"}}, "a neural network",
         "a ⟦0⟧", {"神经网络"}},
        {"word boundaries", {{"net", "网"}}, "network subnet net net_x net.", "network subnet ⟦0⟧ net_x ⟦1⟧.",
         {"网", "网"}},
        {"case matters", {{"Rust", "R"}}, "rust Rust", "rust ⟦0⟧", {"R"}},
        {"punctuation needs no boundary", {{"C++", "C++语言"}}, "use C++17", "use ⟦0⟧⟦1⟧", {"C++语言", "17"}},
        {"first entry of a repeated term", {{"cat", "A"}, {"cat", "B"}}, "cat", "⟦0⟧", {"A"}},
        {"empty term ignored, empty target kept", {{"", "X"}, {"foo", ""}}, "foo", "⟦0⟧", {""}},
        {"matchers come first", {{"2020", "二〇二〇"}, {"example.com", "E"}}, "in 2020 see www.example.com",
         "in ⟦0⟧ see ⟦1⟧", {"2020", "www.example.com"}},
        {"longest failing its boundary gives way", {{"Rust", "R"}, {"Rust-lang", "RL"}}, "Rust-langs Rust-lang",
         "⟦0⟧-langs ⟦1⟧", {"R", "RL"}},
        {"no term passes its boundaries", {{"ab", "1"}, {"abc", "2"}}, "abcd ab", "abcd ⟦0⟧", {"1"}},
        {"two terms of one length", {{"ab c", "2"}, {"ab b", "1"}}, "ab b ab c", "⟦0⟧ ⟦1⟧", {"1", "2"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ProtectedText p = protect_text(r.text, r.glossary);
        EXPECT_EQ(p.text, r.want_text);
        EXPECT_EQ(p.originals, r.want_originals);
    }
}

// Thousands of terms sharing first bytes still give the longest match.
TEST(ProtectText, ManyGlossaryTerms) {
    std::vector<GlossaryEntry> glossary;
    for (int i = 0; i < 5000; ++i) glossary.push_back({"term" + std::to_string(i), "T" + std::to_string(i)});
    glossary.push_back({"term12 x", "long"});
    ProtectedText p = protect_text("term12 x term4999 term5000 term12", glossary);
    EXPECT_EQ(p.text, "⟦0⟧ ⟦1⟧ term5000 ⟦2⟧");
    EXPECT_EQ(p.originals, (Strings{"long", "T4999", "T12"}));
}

// The trial order written out plainly: sort, then try every term at every
// position. Texts of "a", "b", "-" and " " hold no span of the matchers, so
// only glossary terms are claimed.
ProtectedText glossary_only_reference(const std::string& text, std::vector<GlossaryEntry> glossary) {
    std::erase_if(glossary, [](const GlossaryEntry& e) { return e.first.empty(); });
    std::stable_sort(glossary.begin(), glossary.end(), [](const GlossaryEntry& a, const GlossaryEntry& b) {
        return a.first.size() != b.first.size() ? a.first.size() > b.first.size() : a.first < b.first;
    });
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    ProtectedText out;
    std::size_t at = 0;
    while (at < text.size()) {
        const GlossaryEntry* hit = nullptr;
        for (const GlossaryEntry& e : glossary) {
            const std::string& t = e.first;
            if (text.compare(at, t.size(), t) != 0) continue;
            if (word(t.front()) && at > 0 && word(text[at - 1])) continue;
            if (word(t.back()) && at + t.size() < text.size() && word(text[at + t.size()])) continue;
            hit = &e;
            break;
        }
        if (hit) {
            out.text += "⟦" + std::to_string(out.originals.size()) + "⟧";
            out.originals.push_back(hit->second);
            at += hit->first.size();
        } else {
            out.text += text[at++];
        }
    }
    return out;
}

TEST(ProtectText, GlossaryAgreesWithPlainTrialOrder) {
    std::mt19937 rng(7);
    auto random_text = [&](std::size_t max_length) {
        static constexpr char kAlphabet[] = {'a', 'b', '-', ' '};
        std::string t(std::uniform_int_distribution<std::size_t>(0, max_length)(rng), 'a');
        for (char& c : t) c = kAlphabet[std::uniform_int_distribution<int>(0, 3)(rng)];
        return t;
    };
    for (int round = 0; round < 300; ++round) {
        std::vector<GlossaryEntry> glossary;
        for (int k = 0; k < 12; ++k) glossary.push_back({random_text(4), "g" + std::to_string(k)});
        const std::string text = random_text(80);
        ProtectedText got = protect_text(text, glossary);
        ProtectedText want = glossary_only_reference(text, glossary);
        ASSERT_EQ(got.text, want.text) << text;
        ASSERT_EQ(got.originals, want.originals) << text;
    }
}

TEST(MatchPlaceholderToken, DigitsThenClosingMark) {
    struct Row {
        std::string text;
        std::size_t at;
        std::optional<std::size_t> want;
    };
    const Row rows[] = {
        {"⟦12⟧x", 0, 8},
        {"⟦⟦1⟧", 0, std::nullopt},
        {"⟦⟦1⟧", 3, 10},
        {"a⟦1⟧", 0, std::nullopt},
        {"⟦1", 0, std::nullopt},
        {"⟦1 ⟧", 0, std::nullopt},
        {"⟦+1⟧", 0, std::nullopt},  // restoration reads a '+', protection does not
        {"⟦000123456789012345678901234⟧", 0, 33},
    };
    for (const Row& r : rows) EXPECT_EQ(match_placeholder_token_at(r.text, r.at), r.want) << r.text << " @" << r.at;
}

std::string err(const std::expected<std::string, std::string>& r) { return r ? "ok: " + *r : r.error(); }

TEST(RestorePlaceholders, OrderRepeatsAndFailures) {
    struct Row {
        std::string translated;
        Strings originals;
        std::string want;  // "ok: " + text, or the failure
    };
    const Strings ab = {"A", "B"};
    const Row rows[] = {
        {"⟦1⟧ ⟦0⟧", ab, "ok: B A"},
        {"⟦0⟧⟦0⟧ ⟦1⟧", ab, "ok: AA B"},
        {"⟦0⟧", ab, "missing placeholder ⟦1⟧"},
        {"x", ab, "missing placeholder ⟦0⟧"},
        {"⟦2⟧ ⟦0⟧ ⟦1⟧", ab, "unknown placeholder ⟦2⟧"},
        {"⟦7⟧ ⟦9⟧", ab, "unknown placeholder ⟦7⟧"},  // unknown first, before the missing ones
        {"⟦01⟧ ⟦+0⟧", ab, "ok: B A"},
        {"⟦ 0⟧ ⟦1⟧", ab, "missing placeholder ⟦0⟧"},
        {"⟦⟦0⟧⟦1⟧⟧", ab, "ok: ⟦A B⟧"},
        {"⟦+⟧⟦-1⟧⟦1x⟧ ⟦0⟧⟦1⟧", ab, "ok: ⟦+⟧⟦-1⟧⟦1x⟧ A B"},
        {"⟦18446744073709551616⟧ ⟦0⟧⟦1⟧", ab, "ok: ⟦18446744073709551616⟧ A B"},
        {"⟦18446744073709551615⟧", ab, "unknown placeholder ⟦18446744073709551615⟧"},
        {"⟦0", ab, "missing placeholder ⟦0⟧"},
        // Two kept spans the answer runs together stay two words (14:1 and a
        // URL), unless a sign or a mark parts them already.
        {"见⟦0⟧⟦1⟧", {"14:1", "http://x.org"}, "ok: 见14:1 http://x.org"},
        {"⟦0⟧⟦1⟧⟦2⟧", {"(a)", "2", "x"}, "ok: (a)2 x"},
        {"⟦0⟧⟦1⟧⟦2⟧", {"2", ".33", "."}, "ok: 2 .33."},
        {"⟦0⟧，⟦1⟧", ab, "ok: A，B"},
        // A kept number and a digit of the answer's own text stay two
        // numbers on either side; a point or a letter parts them already.
        {"甲1⟦0⟧乙⟦1⟧7丙", {"2002", "3.2"}, "ok: 甲1 2002乙3.2 7丙"},
        {"H⟦0⟧ v⟦1⟧.5", {"2002", "3"}, "ok: H2002 v3.5"},
        {"甲⟦0⟧⟦1⟧乙⟦2⟧⟦3⟧丙⟦4⟧⟦5⟧", {"²", "⁴", "¹", "–³", "¹⁹", "¹"}, "ok: 甲² ⁴乙¹–³丙¹⁹¹"},
        {"plain text", {}, "ok: plain text"},
        {"⟦0⟧", {}, "unknown placeholder ⟦0⟧"},
    };
    for (const Row& r : rows) EXPECT_EQ(err(restore_placeholders(r.translated, r.originals)), r.want) << r.translated;
}

TEST(RestorePlaceholders, RepeatedTokensAreBounded) {
    const Strings url = {"https://example.com/" + repeat("p", 1000)};
    // A handful of repeats is an answer, not an attack.
    EXPECT_TRUE(restore_placeholders(repeat("⟦0⟧ ", 8), url).has_value());
    // k tokens of an 8-byte span restore to 8k bytes against a bound of
    // 7k + 64: exactly at the bound for k = 64, one byte past it for k = 65.
    const Strings eight = {"abcdefgh"};
    EXPECT_EQ(restored_text_limit(repeat("⟦0⟧", 64), eight), 512u);
    EXPECT_EQ(err(restore_placeholders(repeat("⟦0⟧", 64), eight)), "ok: " + repeat("abcdefgh", 64));
    EXPECT_EQ(err(restore_placeholders(repeat("⟦0⟧", 65), eight)),
              "restored text exceeds 519 bytes: placeholders repeated too often");

    const std::string flood = repeat("⟦0⟧", (8u << 20) / 7);
    test::PeakGrowth growth;
    const bool measured = growth.start();
    auto r = restore_placeholders(flood, url);
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().find("restored text exceeds"), std::string::npos) << r.error();
    EXPECT_EQ(r.error().find("missing"), std::string::npos);
    if (measured) {
        EXPECT_TRUE(growth.within(64 * 1024)) << growth.kib() << " KiB";
    }
}

TEST(ProtectedRanges, ByteOffsetsWithoutGlossary) {
    using R = std::vector<ProtectedRange>;
    EXPECT_EQ(protected_ranges("Call 555 now"), (R{{5, 8}}));
    EXPECT_EQ(protected_ranges("é 12 ⟦0⟧ x@y.io"), (R{{3, 5}, {6, 13}, {14, 20}}));
    EXPECT_EQ(protected_ranges("Smith (2020) and [3]"), (R{{0, 12}, {17, 20}}));
    EXPECT_EQ(protected_ranges("no spans here"), R{});
}

// The scanner remembers runs between starts; a fresh matcher at every
// position, tried in the same order, must find exactly the same spans.
std::vector<ProtectedRange> ranges_without_memory(std::string_view text) {
    std::vector<ProtectedRange> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::optional<std::size_t> end = match_text_formula_at(text, at);
        if (!end) end = match_placeholder_token_at(text, at);
        if (!end) end = match_url_at(text, at);
        if (!end) end = match_email_at(text, at);
        if (!end) end = match_brace_span_at(text, at);
        if (!end) end = match_citation_at(text, at);
        if (!end) end = match_number_at(text, at);
        if (end) {
            out.push_back({at, *end});
            at = *end;
        } else {
            const auto b = static_cast<unsigned char>(text[at]);
            at += b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        }
    }
    return out;
}

TEST(ProtectedRanges, SameSpansAsMatchersCalledOneByOne) {
    const std::string_view pieces[] = {"a",  "A",  "Ab", "-", ".",   "@",    "ex.com", " ",     "(", ")",
                                       "2020", "1", "et al.", "and ", "& ", "pp. ", ",", "Smith", "[", "]",
                                       "{",  "}",  "⟦", "⟧", "www.", "\n",   "é",      "É",     "_", ";",
                                       "⟦0⟧", "=", "–", "2.2e", " ≤ ", "x", "²", "ⁿ", "—", "10", " Hz", " y", "-", " < "};
    std::mt19937 rng(42);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    for (int round = 0; round < 400; ++round) {
        std::string text;
        for (int k = 0; k < 60; ++k) text += pieces[pick(rng)];
        ASSERT_EQ(protected_ranges(text), ranges_without_memory(text)) << text;
    }
}

TEST(NameLikeWord, PrefixesAndExcludedWords) {
    struct Row {
        std::string text;
        std::optional<std::string> want;
    };
    const Row rows[] = {
        {"Smith, J.", "Smith"}, {"O'Neil-Ward’s x", "O'Neil-Ward’s"}, {"Émile", "Émile"},
        {"Ångström1", "Ångström"}, {"A", std::nullopt}, {"A.", std::nullopt}, {"smith", std::nullopt},
        {"", std::nullopt}, {"Zoë‐Li", "Zoë‐Li"}, {"ÀB", "ÀB"}, {"×Ab", std::nullopt},
    };
    for (const Row& r : rows) {
        std::optional<std::string_view> got = is_name_like_word(r.text);
        EXPECT_EQ(got ? std::optional<std::string>(std::string(*got)) : std::nullopt, r.want) << r.text;
    }
    for (const char* w : {"Eq", "Fig", "Table", "Algorithm", "Appendix", "The"}) EXPECT_TRUE(is_excluded_capitalized_word(w));
    for (const char* w : {"eq", "Tables", "THE", "Smith", ""}) EXPECT_FALSE(is_excluded_capitalized_word(w));
}

// A megabyte of each pattern that costs one pass per start when runs are not
// remembered, or a search for "⟧" from every "⟦": each must finish at once
// (a quadratic reading would take hours) and come back whole.
TEST(ProtectText, HostileMegabytes) {
    constexpr std::size_t kBytes = 1 << 20;
    struct Row {
        const char* name;
        std::string piece;
    };
    const Row rows[] = {
        {"open marks", "⟦"},         {"hyphenated lower", "a-"},     {"dotted lower", "a."},
        {"hyphenated capitals", "A-"}, {"names then and", "Ab-"},   {"open braces", "{"},
        {"open parentheses", "("},   {"open brackets", "["},         {"unclosed list", "[1,"},
        {"domain without dot", "a@b"}, {"spaces", " "},   {"tokens without signs", "⟦0⟧ "},
        {"mantissas", "1e ⟦0⟧ "}, {"relations", "x = 1 "},
        {"hyphened digits", "1-"},     {"products", "1x"},          {"points", " .1"},
        {"lettered digits", "ab12-"},     {"scripted letters", "x² "},     {"tight dashes", "1—"},
        {"powers and units", "10⁵ m "},   {"ranges and units", "1-2 "},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string text = repeat(r.piece, kBytes / r.piece.size());
        ProtectedText p = protect_text(text, {{"zz", "Z"}});
        auto back = restore_placeholders(p.text, p.originals);
        ASSERT_TRUE(back.has_value()) << back.error();
        EXPECT_EQ(*back, text);
        EXPECT_EQ(protected_ranges(text).size(), p.originals.size());
    }
    // A long name run before "and" and a second long name, then no citation:
    // what follows a first name is read once for all the starts inside it.
    const std::string names = repeat("Ab-", kBytes / 6) + " and " + repeat("Cd-", kBytes / 6) + "x 2020";
    ProtectedText p = protect_text(names, {});
    EXPECT_EQ(p.originals, Strings{"2020"});
}

}  // namespace
}  // namespace zvk
