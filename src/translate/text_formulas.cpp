#include "translate/text_formulas.h"

#include <array>

#include "base/ascii.h"
#include "translate/placeholders.h"
#include "translator/placeholder_token.h"

namespace zvk {

namespace {

constexpr bool is_word_byte(char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '_'; }

// Relation and operation signs that join the parts of a formula. The ASCII
// hyphen is left out: between numbers it is as often a code's or a date's.
constexpr std::array<std::string_view, 14> kSigns = {
    "=", "<", ">", "/", "^", "\u2248", "\u2264", "\u2265", "\u2260", "\u00d7", "\u00b7", "\u00b1", "\u2212", "\u2013"};

std::size_t sign_length(std::string_view text, std::size_t at) {
    for (std::string_view sign : kSigns) {
        if (text.substr(at, sign.size()) == sign) return sign.size();
    }
    return 0;
}

std::size_t digits_end(std::string_view text, std::size_t i) {
    while (i < text.size() && is_ascii_digit(text[i])) ++i;
    return i;
}

// "2.2e" right before a formula token (at most one space apart): the
// mantissa of a number whose exponent the math font set. The end of the "e",
// or 0.
std::size_t mantissa_end(std::string_view text, std::size_t at) {
    if (at >= text.size() || !is_ascii_digit(text[at]) || (at > 0 && is_word_byte(text[at - 1]))) return 0;
    std::size_t i = digits_end(text, at);
    if (i + 1 < text.size() && text[i] == '.' && is_ascii_digit(text[i + 1])) i = digits_end(text, i + 1);
    if (i >= text.size() || (text[i] != 'e' && text[i] != 'E')) return 0;
    const std::size_t end = i + 1;
    const std::size_t next = end < text.size() && text[end] == ' ' ? end + 1 : end;
    return placeholder_token_length(text, next) != 0 ? end : 0;
}

// A single ASCII letter standing as a word of its own.
bool is_lone_letter(std::string_view text, std::size_t at) {
    return at < text.size() && is_ascii_letter(text[at]) && !(at > 0 && is_word_byte(text[at - 1])) &&
           !(at + 1 < text.size() && is_word_byte(text[at + 1]));
}

std::size_t skip_one_space(std::string_view text, std::size_t i) {
    return i < text.size() && text[i] == ' ' ? i + 1 : i;
}

enum class Part { none, operand, token, sign };

}  // namespace

TextFormulaRun measure_text_formula_run(std::string_view text, std::size_t at, const NumberMatcher& number_at) {
    TextFormulaRun run{at, false};
    bool number = false;
    bool joint = false;
    Part previous = Part::none;
    std::size_t i = at;
    for (;;) {
        const std::size_t j = previous == Part::none ? i : skip_one_space(text, i);
        if (j >= text.size()) break;
        if (const std::size_t length = placeholder_token_length(text, j)) {
            if (previous == Part::sign) joint = true;
            previous = Part::token;
            i = j + length;
            run.end = i;
            continue;
        }
        if (previous == Part::operand || previous == Part::token) {
            if (const std::size_t length = sign_length(text, j)) {
                previous = Part::sign;
                i = j + length;
                continue;
            }
        }
        if (previous == Part::sign && text.substr(j, 3) == "\u2212" && j + 3 < text.size() &&
            is_ascii_digit(text[j + 3])) {
            // A minus of the number after a relation: "= −5".
            i = j + 3;
            continue;
        }
        if (previous == Part::operand) break;
        if (const std::size_t end = mantissa_end(text, j)) {
            number = true;
            joint = true;
            previous = Part::operand;
            i = end;
            run.end = end;
            continue;
        }
        if (const auto end = number_at(j)) {
            number = true;
            if (previous == Part::sign) joint = true;
            previous = Part::operand;
            i = *end;
            run.end = i;
            continue;
        }
        if (is_lone_letter(text, j)) {
            // A letter is a variable beside a sign of the text only; after a
            // token it may as well be a word of the prose ("⟦0⟧ a value").
            if (previous != Part::sign && sign_length(text, skip_one_space(text, j + 1)) == 0) break;
            if (previous == Part::sign) joint = true;
            previous = Part::operand;
            i = j + 1;
            run.end = i;
            continue;
        }
        break;
    }
    run.formula = number && joint;
    if (run.formula && previous == Part::token) {
        // The stars of a significance level set right after the run's last
        // token ("p = 5.8e − 3 < 0.01**" with its bound in the math font)
        // belong to the bound, as a number's own stars do; sent as text
        // they are dropped with the words.
        std::size_t stars = run.end;
        while (stars < text.size() && text[stars] == '*') ++stars;
        if (stars > run.end && !(stars < text.size() && is_word_byte(text[stars]))) run.end = stars;
    }
    return run;
}

std::optional<std::size_t> match_text_formula_at(std::string_view text, std::size_t at) {
    const TextFormulaRun run =
        measure_text_formula_run(text, at, [text](std::size_t i) { return match_number_at(text, i); });
    if (!run.formula) return std::nullopt;
    return run.end;
}

}  // namespace zvk
