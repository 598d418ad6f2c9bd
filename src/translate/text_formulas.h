// Formulas written in the text's own font: numbers and single letters joined
// by relation or operation signs ("p = 2.2e − 16 < 0.001", "5 ≤ n ≤ 20",
// "4.98 × 10⁵", "28–31"), with or without spaces, and with the formula
// tokens of math-font pieces among them ("⟦6⟧ 2.2e ⟦7⟧"); letters in a
// relation ("x < y"), a letter with its scripts ("r²"), and the unit after a
// run's last value or after a power of ten ("f = 1 Hz", "10⁵ y"). Sent as words, the
// signs, the letters and a mantissa whose exponent is a token would be
// translated away, and the numbers left would read as bare values; one
// placeholder for the whole run brings it back as the page set it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace zvk {

struct TextFormulaRun {
    // Where the run that starts at `at` ends (`at` when nothing starts there).
    std::size_t end = 0;
    // Whether the run is a formula: a number in it, and a sign of the text
    // between two of its parts or a mantissa before a token; or a relation
    // between parts one of which is a letter; or a letter with scripts; or
    // a power of ten with its unit.
    bool formula = false;
};

// The run at `at`: parts (a number, a formula token, a single letter beside a
// sign or with its scripts, a mantissa "2.2e" before a token) at most one
// space apart, a sign of the text between two parts; two numbers or letters
// in a row end it, and so does a sign with no part after it. A unit symbol
// one space after its last value goes with a formula run. A prose dash between words, or a letter
// standing alone in prose, starts no run. Linear in the run's length.
// `number_at` gives the end of a number at a position, or nothing; a scanner
// passes its own, which remembers the runs it measured.
using NumberMatcher = std::function<std::optional<std::size_t>(std::size_t)>;
TextFormulaRun measure_text_formula_run(std::string_view text, std::size_t at, const NumberMatcher& number_at);

// The end of the run at `at` when it is a formula, or nothing.
std::optional<std::size_t> match_text_formula_at(std::string_view text, std::size_t at);

}  // namespace zvk
