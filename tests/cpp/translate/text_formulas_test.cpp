// Inline math set in the text's own font: which runs of letters, signs,
// numbers and units go to the translator as one span, and which prose words
// beside them stay words to translate.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "translate/number_forms.h"
#include "translate/placeholders.h"
#include "translate/text_formulas.h"
#include "support/protect_rows.h"

namespace zvk {
namespace {


// Rows protected and restored as every protect_text row is.
void expect_protected(const std::vector<test::ProtectRow>& rows) { test::expect_protected(rows); }

// Single letters in a relation, a letter with its power or index set as
// scripts, and the unit after a formula's last value or after a power of
// ten: one span each, so the letters, signs and units come back as set.
TEST(TextFormulas, VariablesScriptsAndUnits) {
    expect_protected({
        {"relation of two letters", "holds if x < y only", "holds if ⟦0⟧ only", {"x < y"}},
        {"relations without spaces", "when a=b or p≤q", "when ⟦0⟧ or ⟦1⟧", {"a=b", "p≤q"}},
        {"letter and math-font value", "for n = ⟦2⟧ cells", "for ⟦0⟧ cells", {"n = ⟦2⟧"}},
        {"letter with its power", "the r² of the fit", "the ⟦0⟧ of the fit", {"r²"}},
        {"inverse powers", "decays with 1/r² or 1/fⁿ, where", "decays with ⟦0⟧ or ⟦1⟧, where", {"1/r²", "1/fⁿ"}},
        {"letter with a lowered index", "set x₁ = 3 here", "set ⟦0⟧ here", {"x₁ = 3"}},
        {"unit after the value", "traces (f = 1 Hz; bottom", "traces (⟦0⟧; bottom", {"f = 1 Hz"}},
        {"unit with its power", "H = 70 km s⁻¹ Mpc⁻¹ today", "⟦0⟧ today", {"H = 70 km s⁻¹ Mpc⁻¹"}},
        {"micro unit", "at V = 2.5 µV and", "at ⟦0⟧ and", {"V = 2.5 µV"}},
        {"unit after a power of ten", "about 10³ m deep, 10⁵ y old", "about ⟦0⟧ deep, ⟦1⟧ old", {"10³ m", "10⁵ y"}},
        {"unit after a power set as a token", "some 10⟦3⟧ km wide", "some ⟦0⟧ wide", {"10⟦3⟧ km"}},
        {"unit after a formula's power", "⟦5⟧ = 4.98 × 10⁵ y, and", "⟦0⟧, and", {"⟦5⟧ = 4.98 × 10⁵ y"}},
        {"em dash between two formulas", "when z = 0—⟦5⟧ = 4.98 × 10⁵ y, and", "when ⟦0⟧, and",
         {"z = 0—⟦5⟧ = 4.98 × 10⁵ y"}},
        {"em dash before a variable", "z = 0—t = 5 so", "⟦0⟧ so", {"z = 0—t = 5"}},
    });
}

// The prose around such math stays words: an article or a pronoun of one
// letter, a letter after an operation sign or a prose dash, a unit symbol
// that is also a word, a bare power with no unit.
TEST(TextFormulas, ProseBesideMathStaysText) {
    expect_protected({
        {"articles and pronoun", "I saw a cat and A dog", "I saw a cat and A dog", {}},
        {"article after a relation's value", "if x = y a cell fires", "if ⟦0⟧ a cell fires", {"x = y"}},
        {"operation between letters", "the A–B pair and a / b", "the A–B pair and a / b", {}},
        {"relation with no part after it", "a = then", "a = then", {}},
        {"prose dash after a year", "in 1990—a year and 2003—the", "in ⟦0⟧—a year and ⟦1⟧—the", {"1990", "2003"}},
        {"spaced dash", "z = 0 — a case", "⟦0⟧ — a case", {"z = 0"}},
        {"words that are units elsewhere", "x = 3 A or n = 2 min", "⟦0⟧ A or ⟦1⟧ min", {"x = 3", "n = 2"}},
        {"unit glued to a word", "f = 1 Hzs", "⟦0⟧ Hzs", {"f = 1"}},
        {"power with no unit", "some 10⁵ of them", "some ⟦0⟧ of them", {"10⁵"}},
        {"raised letter of a word", "Smithⁿ and Kᵢ", "Smithⁿ and Kᵢ", {}},
        // Raised digits after a word's last letter or after a unit are a
        // note number: the letter stays in its word, the note a span of its
        // own.
        {"note after a possessive", "Egger’s² test and éx = 2", "Egger’s² test and éx = ⟦0⟧", {"2"}},
        {"note after a unit", "of 0.2–0.4 mV⁴⁶ here", "of ⟦0⟧⟦1⟧ here", {"0.2–0.4 mV", "⁴⁶"}},
        {"Greek letter before a variable", "with λd ≥ 4 and", "with λ⟦0⟧ and", {"d ≥ 4"}},
    });
}

// A range whose unit is written once, after its second number, is one
// measure; a range without a unit stays two numbers.
TEST(NumberForms, RangesWithTheirUnit) {
    expect_protected({
        {"glued unit", "reserve 1-1.5GB for it", "reserve ⟦0⟧ for it", {"1-1.5GB"}},
        {"spaced unit", "a 2-4 Hz band, 10-20 ms", "a ⟦0⟧ band, ⟦1⟧", {"2-4 Hz", "10-20 ms"}},
        {"unit on both", "1GB-2GB of memory", "⟦0⟧ of memory", {"1GB-2GB"}},
        {"no unit", "pages 10-20 and", "pages ⟦0⟧-⟦1⟧ and", {"10", "20"}},
        {"three groups", "on 10-20-30 ms", "on ⟦0⟧ ms", {"10-20-30"}},
        {"word after the range", "the 3-4 steps", "the ⟦0⟧-⟦1⟧ steps", {"3", "4"}},
    });
}

TEST(NumberForms, SpacedUnitSymbols) {
    struct UnitRow {
        std::string text;
        std::optional<std::size_t> want;
    };
    const UnitRow rows[] = {
        {"Hz", 2},           {"Hz.", 2},        {"nA and", 2},       {"km s⁻¹ Mpc⁻¹ x", 18},
        {"m² of", 3},        {"µm", 3},         {"°C,", 3},          {"k\u03a9", 3}, {"M\u2126", 4},
        {"A", std::nullopt}, {"a", std::nullopt}, {"min", std::nullopt}, {"bits", std::nullopt},
        {"x", std::nullopt}, {"Hzs", std::nullopt}, {"ms2", std::nullopt}, {"", std::nullopt},
    };
    for (const UnitRow& r : rows) EXPECT_EQ(spaced_unit_end(r.text, 0), r.want) << r.text;
}

}  // namespace
}  // namespace zvk
