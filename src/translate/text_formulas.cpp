#include "translate/text_formulas.h"

#include <unicode/uchar.h>

#include <array>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "translate/number_forms.h"
#include "translate/placeholders.h"
#include "translator/placeholder_token.h"

namespace zvk {

namespace {

constexpr bool is_word_byte(char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '_'; }

// Relation and operation signs that join the parts of a formula. The ASCII
// hyphen is left out: between numbers it is as often a code's or a date's.
// A relation between two letters makes a formula with no number ("x < y");
// an operation sign between letters may be prose's ("A–B", "a / b").
constexpr std::array<std::string_view, 7> kRelations = {"=", "<", ">", "\u2248", "\u2264", "\u2265", "\u2260"};
constexpr std::array<std::string_view, 7> kOperations = {"/", "^", "\u00d7", "\u00b7", "\u00b1", "\u2212", "\u2013"};

std::size_t sign_in(std::string_view text, std::size_t at, const std::array<std::string_view, 7>& signs) {
    for (std::string_view sign : signs) {
        if (text.substr(at, sign.size()) == sign) return sign.size();
    }
    return 0;
}

std::size_t relation_length(std::string_view text, std::size_t at) { return sign_in(text, at, kRelations); }

std::size_t sign_length(std::string_view text, std::size_t at) {
    if (const std::size_t length = relation_length(text, at)) return length;
    return sign_in(text, at, kOperations);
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

// A Latin letter or an apostrophe: a neighbour that makes a letter part of
// a word ("Egger’s", "éx"). A Greek letter beside it is a formula's
// ("λd ≥ 4").
bool is_word_char(char32_t c) {
    return c == U'\'' || c == 0x2019 || c == 0x2018 ||
           (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7 && u_isalpha(static_cast<UChar32>(c)));
}

// The character that ends at `at`, or none at the text's start.
char32_t char_before(std::string_view text, std::size_t at) {
    if (at == 0) return 0;
    std::size_t start = at - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    return utf8_decode_at(text, start).scalar;
}

// A single ASCII letter standing as a word of its own.
bool is_lone_letter(std::string_view text, std::size_t at) {
    if (at >= text.size() || !is_ascii_letter(text[at]) || (at > 0 && is_word_byte(text[at - 1]))) return false;
    if (at + 1 < text.size() && is_word_byte(text[at + 1])) return false;
    if (at > 0 && static_cast<unsigned char>(text[at - 1]) >= 0x80 && is_word_char(char_before(text, at))) return false;
    return true;
}

// A raised or lowered mark of a letter's power or index: superscript and
// subscript digits, their plus and minus, and the raised n and i.
bool is_script(char32_t c) {
    return digit_of_superscript(c) != 0 || c == 0x207A || c == 0x207B || c == 0x207F || c == 0x2071 ||
           (c >= 0x2080 && c <= 0x208B);
}

// The end of the scripts right after `at` (`at` for none). Two raised
// digits or more are a note number set after the letter ("B¹²"), not its
// power.
std::size_t scripts_end(std::string_view text, std::size_t at) {
    std::size_t i = at;
    int raised_digits = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x80) {
        const Utf8Step step = utf8_decode_at(text, i);
        if (!step.valid || !is_script(step.scalar)) break;
        raised_digits += digit_of_superscript(step.scalar) != 0;
        i += step.length;
    }
    return raised_digits > 1 ? at : i;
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
    // A letter among the parts, and a relation with a part after it: "x < y".
    bool letter = false;
    bool relation = false;
    // A letter with its power or index set as scripts ("r²", "fⁿ"): a
    // formula of itself, whatever stands beside it.
    bool scripted = false;
    // Whether the run ends with a value a unit may follow (a number, or a
    // number's power set as a token), and whether that value is a power of
    // ten ("10⁵", "10⟦3⟧"): a power with its unit is a measure.
    bool value = false;
    bool power = false;
    bool ten = false;  // the last part is the number 10, bare
    bool after_relation = false;
    // The last sign is an em dash set tight between two parts ("z = 0—⟦5⟧
    // = …"): it joins two formulas, but a prose dash after a number
    // ("1990—a year") is set the same way, so a letter after it must be a
    // variable by a sign of its own.
    bool dash = false;
    Part previous = Part::none;
    std::size_t i = at;
    for (;;) {
        const std::size_t j = previous == Part::none ? i : skip_one_space(text, i);
        if (j >= text.size()) break;
        if (const std::size_t length = placeholder_token_length(text, j)) {
            // A token glued to a number is the number's power: "10⟦3⟧";
            // after a sign it is the math font's value.
            power = ten && j == i;
            value = power || previous == Part::sign;
            ten = false;
            if (previous == Part::sign) {
                joint = true;
                relation = relation || after_relation;
            }
            previous = Part::token;
            i = j + length;
            run.end = i;
            continue;
        }
        if (previous == Part::operand || previous == Part::token) {
            if (const std::size_t length = sign_length(text, j)) {
                after_relation = relation_length(text, j) != 0;
                dash = false;
                previous = Part::sign;
                i = j + length;
                continue;
            }
            if (j == i && text.substr(j, 3) == "\u2014" && j + 3 < text.size() && text[j + 3] != ' ') {
                after_relation = false;
                dash = true;
                previous = Part::sign;
                i = j + 3;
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
            value = false;
            power = false;
            ten = false;
            previous = Part::operand;
            i = end;
            run.end = end;
            continue;
        }
        if (const auto end = number_at(j)) {
            number = true;
            if (previous == Part::sign) {
                joint = true;
                relation = relation || after_relation;
            }
            const bool ten_at = digits_end(text, j) == j + 2 && text.substr(j, 2) == "10";
            ten = ten_at && *end == j + 2;
            power = ten_at && *end > j + 2 && scripts_end(text, j + 2) == *end;
            value = true;
            previous = Part::operand;
            i = *end;
            run.end = i;
            continue;
        }
        if (is_lone_letter(text, j)) {
            const std::size_t end = scripts_end(text, j + 1);
            // Scripts running on into a word ("d²DL", "c²dt²") are set as
            // a display's, which the text alone does not tell apart.
            if (end < text.size() && (is_word_byte(text[end]) ||
                                      (static_cast<unsigned char>(text[end]) >= 0x80 &&
                                       is_word_char(utf8_decode_at(text, end).scalar)))) {
                break;
            }
            // A letter is a variable beside a sign of the text only, or with
            // its scripts; after a token it may as well be a word of the
            // prose ("⟦0⟧ a value").
            if ((previous != Part::sign || dash) && end == j + 1 &&
                sign_length(text, skip_one_space(text, j + 1)) == 0) {
                break;
            }
            if (previous == Part::sign) {
                joint = true;
                relation = relation || after_relation;
            }
            scripted = scripted || end > j + 1;
            letter = true;
            value = false;
            power = false;
            ten = false;
            previous = Part::operand;
            i = end;
            run.end = i;
            continue;
        }
        break;
    }
    run.formula = (number && joint) || scripted || (relation && letter);
    if ((run.formula || power) && value && run.end < text.size() && text[run.end] == ' ') {
        // The unit of the run's last value: "f = 1 Hz", "10⁵ y".
        if (const auto unit = spaced_unit_end(text, run.end + 1)) {
            run.end = *unit;
            run.formula = true;
            previous = Part::operand;
        }
    }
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
