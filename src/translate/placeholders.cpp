#include "translate/placeholders.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <limits>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "translate/number_forms.h"
#include "translate/text_formulas.h"
#include "translator/placeholder_token.h"

namespace zvk {

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// Form B looks this far past an opening bracket, and no further: a paragraph
// full of "(" then costs a bounded look at each.
constexpr std::size_t kCitationWindowBytes = 220;
constexpr std::size_t kCitationInnerMaxChars = 180;

// The word characters of the boundary rules are ASCII, so the byte before or
// after a position tells: a multi-byte character never has an ASCII byte.
constexpr bool is_word_byte(char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '_'; }

bool word_byte_before(std::string_view text, std::size_t at) { return at > 0 && is_word_byte(text[at - 1]); }

bool starts_with_at(std::string_view text, std::size_t at, std::string_view prefix) {
    return at <= text.size() && text.substr(at).starts_with(prefix);
}

std::size_t char_length_at(std::string_view text, std::size_t at) {
    const auto b = static_cast<unsigned char>(text[at]);
    return b < 0x80 ? 1 : utf8_decode_at(text, at).length;
}

std::size_t skip_spaces(std::string_view text, std::size_t i) {
    while (i < text.size() && text[i] == ' ') ++i;
    return i;
}

std::size_t skip_digits(std::string_view text, std::size_t i) {
    while (i < text.size() && is_ascii_digit(text[i])) ++i;
    return i;
}

bool is_year_text(std::string_view four) {
    if (four.size() != 4 || !is_all_ascii_digits(four)) return false;
    const int value = (four[0] - '0') * 1000 + (four[1] - '0') * 100 + (four[2] - '0') * 10 + (four[3] - '0');
    return value >= 1900 && value <= 2099;
}

bool is_name_start(char32_t c) {
    if (c >= U'A' && c <= U'Z') return true;
    return c >= 0xC0 && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

bool is_name_continuation(char32_t c) {
    if (is_ascii_letter(c) || c == U'\'' || c == U'-' || c == 0x2010 || c == 0x2019) return true;
    return c >= 0x80 && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

std::size_t name_continuation_end(std::string_view text, std::size_t i) {
    while (i < text.size()) {
        const Utf8Step step = utf8_decode_at(text, i);
        if (!is_name_continuation(step.scalar)) break;
        i += step.length;
    }
    return i;
}

bool is_ascii_case_insensitive_the(std::string_view word) {
    return word.size() == 3 && ascii_lower(word) == "the";
}

bool is_email_local_byte(char c) {
    return is_ascii_letter(c) || is_ascii_digit(c) || c == '%' || c == '+' || c == '-' || c == '.' ||
           c == '_';
}

bool is_email_domain_byte(char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '-' || c == '.'; }

// The length of a Latin letter ligature (U+FB00 ff to U+FB06 st) starting at
// `at`, else 0. Extraction gives "ﬁs.cinvestav.mx" where a font draws the
// pair as one glyph; an address is no less an address for it.
std::size_t ligature_length(std::string_view text, std::size_t at) {
    if (at + 2 < text.size() && static_cast<unsigned char>(text[at]) == 0xEF &&
        static_cast<unsigned char>(text[at + 1]) == 0xAC && static_cast<unsigned char>(text[at + 2]) <= 0x86 &&
        static_cast<unsigned char>(text[at + 2]) >= 0x80) {
        return 3;
    }
    return 0;
}

// The end of the run from `at` of bytes `in_run` accepts and of ligatures.
template <typename Accepts>
std::size_t address_run_end(std::string_view text, std::size_t at, Accepts in_run) {
    std::size_t i = at;
    while (i < text.size()) {
        if (in_run(text[i])) {
            ++i;
        } else if (const std::size_t n = ligature_length(text, i)) {
            i += n;
        } else {
            break;
        }
    }
    return i;
}

bool is_url_terminator(char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == '"' || c == '<' || c == '>';
}

bool is_url_trailing_punctuation(char c) {
    return c == ')' || c == ',' || c == '.' || c == ':' || c == ';' || c == ']';
}

// ---- form B: bracketed author-year citations ---------------------------------

std::string_view strip_both_ends(std::string_view word, std::string_view chars) {
    while (!word.empty() && chars.find(word.front()) != std::string_view::npos) word.remove_prefix(1);
    while (!word.empty() && chars.find(word.back()) != std::string_view::npos) word.remove_suffix(1);
    return word;
}

bool is_long_lower_case_word(std::string_view word) {
    if (word.size() < 4) return false;
    return std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Offset of the year in p: the first maximal run of exactly four digits that
// reads 1900 to 2099.
std::size_t find_citation_year(std::string_view p) {
    std::size_t i = 0;
    while (i < p.size()) {
        if (!is_ascii_digit(p[i])) {
            ++i;
            continue;
        }
        const std::size_t end = skip_digits(p, i);
        if (end - i == 4 && is_year_text(p.substr(i, 4))) return i;
        i = end;
    }
    return kNone;
}

std::string_view strip_trailing_commas(std::string_view text) {
    constexpr std::string_view kWideComma = "\xef\xbc\x8c";  // ，
    for (;;) {
        if (text.ends_with(',')) text.remove_suffix(1);
        else if (text.ends_with(kWideComma)) text.remove_suffix(kWideComma.size());
        else return text;
    }
}

bool citation_part_passes(std::string_view part) {
    std::string_view p = trim_white_space(part);
    if (p.empty()) return false;
    constexpr std::array<std::string_view, 7> kLeadIns = {"e.g. ", "e.g ", "cf. ", "cf ", "see ", "ibid. ", "ibid "};
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (std::string_view lead : kLeadIns) {
            if (p.size() >= lead.size() && ascii_lower(p.substr(0, lead.size())) == lead) {
                p = trim_leading_white_space(p.substr(lead.size()));
                if (p.empty()) return false;
                stripped = true;
                break;
            }
        }
    }
    if (p.size() < 4) return false;
    const std::size_t year = find_citation_year(p);
    if (year == kNone) return false;
    std::string_view author = trim_white_space(strip_trailing_commas(trim_white_space(p.substr(0, year))));
    if (author.empty()) return false;
    const std::vector<std::string_view> words = split_white_space_words(author);
    for (std::string_view word : words) {
        std::string_view w = strip_both_ends(word, "(),.:;");
        if (is_long_lower_case_word(w) && w != "with" && w != "from") return false;
    }
    // After the year come a year's letter and pages ("2013a, p. 4"). A long
    // lower-case word there is prose the parenthesis holds as well ("see
    // Baroni (2013) for an overview"): kept whole, it would come back in
    // English inside the translation.
    for (std::string_view word : split_white_space_words(p.substr(year))) {
        if (is_long_lower_case_word(strip_both_ends(word, "(),.:;"))) return false;
    }
    for (std::string_view word : words) {
        std::string_view w = strip_both_ends(word, ",.:;");
        std::optional<std::string_view> name = is_name_like_word(w);
        if (name && name->size() == w.size() && !is_excluded_capitalized_word(w)) return true;
    }
    return false;
}

// The next occurrence of a byte sequence at or after a position, remembered:
// the positions asked about only grow as a scan goes on, so a flood of
// brackets with no closing one in sight costs one search, not one per bracket.
class NextOccurrence {
public:
    explicit NextOccurrence(std::string_view needle) : needle_(needle) {}
    // The offset, or text.size() when there is none.
    std::size_t at_or_after(std::string_view text, std::size_t from) {
        if (searched_from_ == kNone || from < searched_from_ || from > found_) {
            const std::size_t found = text.find(needle_, from);
            found_ = found == std::string_view::npos ? text.size() : found;
            searched_from_ = from;
        }
        return found_;
    }

private:
    std::string_view needle_;
    std::size_t searched_from_ = kNone;
    std::size_t found_ = kNone;
};

// Remembers what the matchers found for a run they may be asked about again
// from a later start inside it, so a long space-free run costs one pass, not
// one pass per start.
class SpanScanner {
public:
    explicit SpanScanner(std::string_view text) : text_(text) {}

    // Matchers 1 to 6 in their order of priority, after a formula set in
    // the text's font: its tokens, numbers, letters and signs are one span.
    std::optional<std::size_t> match_any(std::size_t at) {
        if (auto end = text_formula(at)) return end;
        if (auto end = token(at)) return end;
        if (auto end = url(at)) return end;
        if (auto end = email(at)) return end;
        if (auto end = brace(at)) return end;
        if (auto end = citation(at)) return end;
        return number(at);
    }

    // A start inside a run measured as no formula is no formula either (its
    // parts are a tail of the run's), so a long run of tokens is walked once.
    std::optional<std::size_t> text_formula(std::size_t at) {
        if (at < no_formula_until_) return std::nullopt;
        const TextFormulaRun run = measure_text_formula_run(text_, at, [this](std::size_t i) { return number(i); });
        if (run.formula) return run.end;
        no_formula_until_ = run.end;
        return std::nullopt;
    }

    std::optional<std::size_t> token(std::size_t at) const {
        if (std::size_t length = placeholder_token_length(text_, at)) return at + length;
        return std::nullopt;
    }

    std::optional<std::size_t> url(std::size_t at) const {
        std::size_t prefix = 0;
        for (std::string_view p : {std::string_view("https://"), std::string_view("http://"), std::string_view("www.")}) {
            if (starts_with_at(text_, at, p)) {
                prefix = p.size();
                break;
            }
        }
        if (prefix == 0) return std::nullopt;
        const std::size_t body = at + prefix;
        std::size_t end = body;
        while (end < text_.size() && !is_url_terminator(text_[end])) ++end;
        while (end > body && is_url_trailing_punctuation(text_[end - 1])) --end;
        if (end == body) return std::nullopt;
        return end;
    }

    std::optional<std::size_t> email(std::size_t at) {
        // The boundary first: inside a run of letters no start passes it, so
        // only the starts after punctuation reach the runs below.
        if (word_byte_before(text_, at)) return std::nullopt;
        const std::size_t local_end = local_run_end(at);
        if (local_end == at || local_end >= text_.size() || text_[local_end] != '@') return std::nullopt;
        const std::size_t domain = local_end + 1;
        if (domain != domain_start_) {
            domain_start_ = domain;
            domain_end_ = checked_domain_end(domain);
        }
        if (domain_end_ == kNone) return std::nullopt;
        return domain_end_;
    }

    std::optional<std::size_t> brace(std::size_t at) const {
        if (text_[at] != '{') return std::nullopt;
        std::size_t i = at + 1;
        while (i < text_.size() && text_[i] != '{' && text_[i] != '}' && text_[i] != '\n') ++i;
        if (i == at + 1 || i >= text_.size() || text_[i] != '}') return std::nullopt;
        // "{ddowney,stef,etzioni}@cs.washington.edu": the addresses of several
        // authors at one domain are one span with their domain, which would
        // otherwise go out as words.
        if (i + 1 < text_.size() && text_[i + 1] == '@') {
            if (const std::size_t end = checked_domain_end(i + 2); end != kNone) return end;
        }
        return i + 1;
    }

    std::optional<std::size_t> citation(std::size_t at) {
        if (auto end = numeric_bracket_list(at)) return end;
        if (auto end = bracketed_author_year(at)) return end;
        return narrative(at);
    }

    std::optional<std::size_t> number(std::size_t at) {
        // A note number on its own, raised after punctuation or after a word
        // (an author's affiliations: Smith¹*, Jones²), is kept as one too,
        // with the note symbols right after it, so the answer puts it after
        // the word's translation; an answer that drops it would leave the
        // reader no way to tell whose note it was. One superscript digit
        // after a lone letter or after digits glued to a word is an exponent
        // or an index of the word itself (x², a1¹); two or more are a note
        // number set after it (Egger’s²⁴, d¹³C), as a formula of the text
        // reads them too. Left to the run's second digit, the claim kept
        // half the number ("³" of "¹³"), and the answer misstated it.
        if (const std::size_t end = superscript_digits_end(at); end > at) {
            const bool one_digit = end == at + utf8_decode_at(text_, at).length;
            if (one_digit && word_byte_before(text_, at) && !after_word_of_letters(at)) return std::nullopt;
            return note_symbols_end(end);
        }
        if (auto end = version(at)) return end;
        if (auto end = leading_point_number_end(text_, at)) return stars_end(superscript_digits_end(*end));
        if (auto end = opening_list_label_end(text_, at)) return end;
        // Inside a number ("Qwen1.5-72B" read from its "5") no code or
        // glued form starts: kept apart, the digits before the point would
        // travel as text and come back parted from the rest ("1" ... "5-72B").
        if (continues_glued_number(at)) return std::nullopt;
        // Of a code and a number at one start the longer holds: 3E+8 is a
        // number whose head alone would pass for a code.
        const std::optional<std::size_t> as_code = code(at);
        const std::optional<std::size_t> as_number = plain_number(at);
        const std::optional<std::size_t> plain = as_code && (!as_number || *as_code >= *as_number) ? as_code : as_number;
        if (auto end = glued_number(at); end && (!plain || *end > *plain)) return end;
        return plain;
    }

    // A number glued to its unit, a range with its unit, a product of sizes,
    // an identifier of digit groups or a short name with its number, whole: sent as a word, its
    // digits would be translated away with its letters and marks.
    std::optional<std::size_t> glued_number(std::size_t at) const {
        std::size_t end = at;
        for (auto form : {unit_number_end, unit_range_end, digit_group_identifier_end, lettered_number_end}) {
            if (const std::optional<std::size_t> e = form(text_, at); e && *e > end) end = *e;
        }
        if (end == at) return std::nullopt;
        return superscript_digits_end(end);
    }

    // Digits with what goes along with them, as number() describes.
    std::optional<std::size_t> plain_number(std::size_t at) {
        if (!is_ascii_digit(text_[at]) || word_byte_before(text_, at) || continues_glued_number(at)) {
            return std::nullopt;
        }
        // Every dotted group goes along: a section or version number
        // ("6.1.1", "7.9.0") cut at its second dot would leave that dot as
        // text between two tokens, for an answer to drop, to space or to
        // turn into a full stop of its own. So do the groups of thousands
        // (1,000), the number after a colon (volume 14:1, a time, a ratio)
        // and an exponent (2.2e-16): cut there, the number comes back as
        // two numbers, or as a mantissa with its exponent lost.
        std::size_t i = skip_digits(text_, at);
        if (i - at <= 3) {
            while (i < text_.size() && text_[i] == ',' && skip_digits(text_, i + 1) == i + 4) i += 4;
        }
        while (i + 1 < text_.size() && text_[i] == '.' && is_ascii_digit(text_[i + 1])) i = skip_digits(text_, i + 1);
        while (i + 1 < text_.size() && text_[i] == ':' && is_ascii_digit(text_[i + 1])) i = skip_digits(text_, i + 1);
        i = exponent_end(i);
        if (i < text_.size() && is_word_byte(text_[i])) return std::nullopt;
        // A note number raised over the number travels with it, so the
        // answer can neither drop it nor run it into the digits; so do the
        // stars of a significance level (p < 0.001***).
        return stars_end(superscript_digits_end(i));
    }

    // The end of an exponent written after a mantissa that ends at `at`
    // ("e-16", "E5", "e − 3" as a line of extracted text spaces it), or
    // `at` for none.
    std::size_t exponent_end(std::size_t at) const {
        if (at >= text_.size() || (text_[at] != 'e' && text_[at] != 'E')) return at;
        std::size_t i = at + 1;
        const std::size_t before_sign = i < text_.size() && text_[i] == ' ' ? i + 1 : i;
        std::size_t sign = 0;
        if (before_sign < text_.size() && (text_[before_sign] == '-' || text_[before_sign] == '+')) sign = 1;
        else if (starts_with_at(text_, before_sign, "\u2212")) sign = 3;
        if (sign != 0) {
            i = before_sign + sign;
            if (i < text_.size() && text_[i] == ' ' && before_sign != at + 1) ++i;
        }
        const std::size_t end = skip_digits(text_, i);
        return end > i ? end : at;
    }

    // The end of a run of stars at `at` that no word or number goes on from
    // (a star between two numbers is a product), or `at` for none.
    std::size_t stars_end(std::size_t at) const {
        std::size_t i = at;
        while (i < text_.size() && text_[i] == '*') ++i;
        return i < text_.size() && is_word_byte(text_[i]) ? at : i;
    }

    // A code of capitals and digits, in groups joined by hyphens, slashes or
    // dots, with two digits in a row somewhere: a grant or a part number
    // (N00014-05-1-0185, IIS-0535284, NBCHD030010), an amount with its unit
    // (81.1M). Its digits are no number of the text, and a translation that
    // keeps the digits and translates the letters between them breaks the
    // code. A lone digit after capitals is left to the text: a compound's
    // index (CO2, IP3), which the page draws lowered and the text keeps
    // beside its letter. Measured once per run: a start inside a run
    // that failed fails the same way.
    std::optional<std::size_t> code(std::size_t at) {
        if (!(code_start_ != kNone && code_start_ <= at && at < code_end_)) {
            if (!is_code_byte(text_[at]) || word_byte_before(text_, at)) return std::nullopt;
            code_start_ = at;
            code_ok_ = measure_code(at);
        }
        if (at != code_start_ || !code_ok_) return std::nullopt;
        return superscript_digits_end(code_end_);
    }

    // Two ASCII letters right before `at`: the end of a word, not a lone
    // letter (x) nor a run of digits (a1).
    bool after_word_of_letters(std::size_t at) const {
        return at >= 2 && is_ascii_letter(static_cast<unsigned char>(text_[at - 1])) &&
               is_ascii_letter(static_cast<unsigned char>(text_[at - 2]));
    }

    // The end of the note symbols (*, †, ‡) at `at` (`at` for none): the
    // corresponding author's mark beside an affiliation number (Smith¹*).
    std::size_t note_symbols_end(std::size_t at) const {
        while (at < text_.size()) {
            if (text_[at] == '*') {
                ++at;
                continue;
            }
            const Utf8Step step = utf8_decode_at(text_, at);
            if (!step.valid || (step.scalar != U'\u2020' && step.scalar != U'\u2021')) break;
            at += step.length;
        }
        return at;
    }

    // The end of the run of superscript digits at `at` (`at` for none).
    std::size_t superscript_digits_end(std::size_t at) const {
        while (at < text_.size() && static_cast<unsigned char>(text_[at]) >= 0x80) {
            const Utf8Step step = utf8_decode_at(text_, at);
            if (!step.valid || digit_of_superscript(step.scalar) == 0) break;
            at += step.length;
        }
        return at;
    }

    // A version: "v" or "V" starting a word, then digits and any number of
    // dotted groups of digits ("v3.0.0", "V2"), with the note number raised
    // over it. Kept whole: cut at its first dot, its head would be text
    // that a translation may drop ("v3." of "v3.0.0").
    std::optional<std::size_t> version(std::size_t at) const {
        if ((text_[at] != 'v' && text_[at] != 'V') || word_byte_before(text_, at)) return std::nullopt;
        if (at + 1 >= text_.size() || !is_ascii_digit(text_[at + 1])) return std::nullopt;
        std::size_t i = skip_digits(text_, at + 1);
        while (i + 1 < text_.size() && text_[i] == '.' && is_ascii_digit(text_[i + 1])) i = skip_digits(text_, i + 1);
        if (i < text_.size() && is_word_byte(text_[i])) return std::nullopt;
        return superscript_digits_end(i);
    }

    // `at` is right after a dot inside a run of digits and dots whose first
    // digit follows a letter ("dev3.0", "x1.5"): no number starts there, or
    // the tail of that run would be kept and its head ("dev3.") left as text.
    // The run is measured once, so a long run costs its length only once.
    bool continues_glued_number(std::size_t at) {
        if (at == 0 || text_[at - 1] != '.') return false;
        if (!(glued_start_ != kNone && glued_start_ < at && at <= glued_end_)) {
            std::size_t start = at;
            while (start > 0 && (is_ascii_digit(text_[start - 1]) || text_[start - 1] == '.')) --start;
            std::size_t end = at;
            while (end < text_.size() && (is_ascii_digit(text_[end]) || text_[end] == '.')) ++end;
            glued_start_ = start;
            glued_end_ = end;
            glued_ = is_ascii_digit(text_[start]) && word_byte_before(text_, start);
        }
        return glued_;
    }

private:
    std::size_t local_run_end(std::size_t at) {
        if (at < local_start_ || at > local_end_) {
            local_start_ = at;
            local_end_ = address_run_end(text_, at, is_email_local_byte);
        }
        return local_end_;
    }

    // End of the domain run at `domain`, or kNone when it is no domain: it
    // needs a '.' and two or more ASCII letters, only, after its last '.'.
    std::size_t checked_domain_end(std::size_t domain) const {
        const std::size_t end = address_run_end(text_, domain, is_email_domain_byte);
        const std::size_t dot = text_.substr(domain, end - domain).rfind('.');
        if (dot == std::string_view::npos) return kNone;
        std::string_view top = text_.substr(domain + dot + 1, end - domain - dot - 1);
        if (top.size() < 2 || !std::all_of(top.begin(), top.end(), [](char c) { return is_ascii_letter(c); }))
            return kNone;
        return end;
    }

    // Form A: [1], [1, 3–5], ［12］.
    std::optional<std::size_t> numeric_bracket_list(std::size_t at) const {
        std::string_view close;
        std::size_t i = at;
        if (text_[at] == '[') {
            close = "]";
            i += 1;
        } else if (starts_with_at(text_, at, "\xef\xbc\xbb")) {  // ［
            close = "\xef\xbc\xbd";                              // ］
            i += 3;
        } else {
            return std::nullopt;
        }
        auto digit_run = [&](std::size_t from) -> std::size_t {
            const std::size_t end = skip_digits(text_, from);
            return end - from >= 1 && end - from <= 4 ? end : kNone;
        };
        i = digit_run(i);
        if (i == kNone) return std::nullopt;
        for (;;) {
            i = skip_spaces(text_, i);
            if (starts_with_at(text_, i, close)) return i + close.size();
            if (i >= text_.size()) return std::nullopt;
            if (text_[i] == ',' || text_[i] == '-' || text_[i] == ';') {
                i += 1;
            } else if (starts_with_at(text_, i, "\u2013") || starts_with_at(text_, i, "\u2014")) {
                i += 3;
            } else {
                return std::nullopt;
            }
            i = digit_run(skip_spaces(text_, i));
            if (i == kNone) return std::nullopt;
        }
    }

    // Form B: (Smith et al., 2020; Jones 2019), within a window of bytes.
    std::optional<std::size_t> bracketed_author_year(std::size_t at) {
        char32_t open = 0;
        char32_t close = 0;
        std::size_t open_length = 1;
        NextOccurrence* next_close = nullptr;
        if (text_[at] == '(') {
            open = U'(';
            close = U')';
            next_close = &next_parenthesis_;
        } else if (text_[at] == '[') {
            open = U'[';
            close = U']';
            next_close = &next_bracket_;
        } else if (starts_with_at(text_, at, "\xef\xbc\xbb")) {
            open = 0xFF3B;
            close = 0xFF3D;
            open_length = 3;
            next_close = &next_wide_bracket_;
        } else {
            return std::nullopt;
        }
        if (open != U'(' && at + open_length < text_.size() && is_ascii_digit(text_[at + open_length]))
            return std::nullopt;
        const std::size_t inner_start = at + open_length;
        const std::size_t window_end = std::min(text_.size(), at + kCitationWindowBytes);
        if (inner_start >= window_end) return std::nullopt;
        // No closing character before the window ends or a line feed: no
        // need to walk the window.
        const std::size_t limit = std::min(window_end, next_line_feed_.at_or_after(text_, inner_start));
        if (next_close->at_or_after(text_, inner_start) >= limit) return std::nullopt;
        std::size_t depth = 1;
        std::size_t close_at = kNone;
        std::size_t close_length = 0;
        // Characters that start inside the window, the last possibly running past it.
        for (std::size_t i = inner_start; i < window_end;) {
            const Utf8Step step = utf8_decode_at(text_, i);
            if (step.scalar == U'\n') return std::nullopt;
            if (step.scalar == open) {
                ++depth;
            } else if (step.scalar == close && --depth == 0) {
                close_at = i;
                close_length = step.length;
                break;
            }
            i += step.length;
        }
        if (close_at == kNone) return std::nullopt;
        std::string_view inner = trim_white_space(text_.substr(inner_start, close_at - inner_start));
        if (inner.empty() || count_scalar_values(inner) > kCitationInnerMaxChars) return std::nullopt;
        bool any_part = false;
        std::size_t from = 0;
        for (;;) {
            const std::size_t semicolon = inner.find(';', from);
            std::string_view part = inner.substr(from, semicolon == std::string_view::npos ? std::string_view::npos
                                                                                         : semicolon - from);
            if (!trim_white_space(part).empty()) {
                if (!citation_part_passes(part)) return std::nullopt;
                any_part = true;
            }
            if (semicolon == std::string_view::npos) break;
            from = semicolon + 1;
        }
        if (!any_part) return std::nullopt;
        return close_at + close_length;
    }

    // End of the name-like word at `at` (its first character a capital), or
    // kNone. The run after the first character is remembered: the starts
    // inside an "A-B-C-…" run all end where it ends.
    std::size_t name_end(std::size_t at) {
        if (at >= text_.size()) return kNone;
        const Utf8Step first = utf8_decode_at(text_, at);
        if (!is_name_start(first.scalar)) return kNone;
        const std::size_t rest = at + first.length;
        if (rest < name_run_start_ || rest > name_run_end_) {
            name_run_start_ = rest;
            name_run_end_ = name_continuation_end(text_, rest);
        }
        return name_run_end_ == rest ? kNone : name_run_end_;
    }

    // Form C: Smith et al. (2020), Smith & Jones (2018, p. 4).
    std::optional<std::size_t> narrative(std::size_t at) {
        if (word_byte_before(text_, at)) return std::nullopt;
        const std::size_t end = name_end(at);
        if (end == kNone) return std::nullopt;
        std::string_view name = text_.substr(at, end - at);
        if (is_excluded_capitalized_word(name) || is_ascii_case_insensitive_the(name)) return std::nullopt;
        // Everything after the first name depends on where the name ends alone.
        if (end != narrative_tail_from_) {
            narrative_tail_from_ = end;
            narrative_tail_end_ = narrative_tail(end);
        }
        if (narrative_tail_end_ == kNone) return std::nullopt;
        return narrative_tail_end_;
    }

    std::size_t narrative_tail(std::size_t after_name) const {
        std::size_t i = skip_spaces(text_, after_name);
        if (starts_with_at(text_, i, "et al.")) {
            i += 6;
        } else if (starts_with_at(text_, i, "et al")) {
            i += 5;
        } else {
            std::size_t second = kNone;
            if (starts_with_at(text_, i, "and ")) second = i + 4;
            else if (starts_with_at(text_, i, "& ")) second = i + 2;
            std::optional<std::string_view> name;
            if (second != kNone) name = is_name_like_word(text_.substr(second));
            i = name ? second + name->size() : after_name;
        }
        i = skip_spaces(text_, i);
        if (i >= text_.size() || text_[i] != '(') return kNone;
        ++i;
        if (text_.size() - i < 4 || !is_year_text(text_.substr(i, 4))) return kNone;
        i += 4;
        if (i < text_.size() && is_ascii_digit(text_[i])) return kNone;
        if (i < text_.size() && is_ascii_letter(text_[i])) ++i;
        i = skip_spaces(text_, i);
        if (i < text_.size() && text_[i] == ',') {
            i = skip_spaces(text_, i + 1);
            if (starts_with_at(text_, i, "p.")) i += 2;
            else if (starts_with_at(text_, i, "pp.")) i += 3;
            else return kNone;
            for (; i < text_.size(); ++i) {
                if (text_[i] == ')') return i + 1;
                if (text_[i] == '\n' || text_[i] == '(') return kNone;
            }
            return kNone;
        }
        if (i < text_.size() && text_[i] == ')') return i + 1;
        return kNone;
    }

    static bool is_code_byte(char c) { return (c >= 'A' && c <= 'Z') || is_ascii_digit(c); }

    // Sets code_end_ to the end of the run of code groups at `at` and tells
    // whether it is a code: capitals and two digits in a row, nothing of a
    // word right after it.
    bool measure_code(std::size_t at) {
        bool capital = false;
        bool digits = false;  // two in a row
        std::size_t i = at;
        for (;;) {
            while (i < text_.size() && is_code_byte(text_[i])) {
                capital = capital || !is_ascii_digit(text_[i]);
                digits = digits || (i > at && is_ascii_digit(text_[i]) && is_ascii_digit(text_[i - 1]));
                ++i;
            }
            if (i + 1 < text_.size() && (text_[i] == '-' || text_[i] == '/' || text_[i] == '.') &&
                is_code_byte(text_[i + 1])) {
                ++i;
                continue;
            }
            break;
        }
        code_end_ = i;
        return capital && digits && !(i < text_.size() && is_word_byte(text_[i]));
    }

    std::string_view text_;
    std::size_t no_formula_until_ = 0;
    NextOccurrence next_parenthesis_{")"};
    NextOccurrence next_bracket_{"]"};
    NextOccurrence next_wide_bracket_{"\xef\xbc\xbd"};
    NextOccurrence next_line_feed_{"\n"};
    std::size_t local_start_ = kNone;
    std::size_t local_end_ = kNone;
    // The run of digits and dots continues_glued_number measured last.
    std::size_t glued_start_ = kNone;
    std::size_t glued_end_ = kNone;
    bool glued_ = false;
    // The run of code groups code() measured last.
    std::size_t code_start_ = kNone;
    std::size_t code_end_ = kNone;
    bool code_ok_ = false;
    std::size_t domain_start_ = kNone;
    std::size_t domain_end_ = kNone;
    std::size_t name_run_start_ = kNone;
    std::size_t name_run_end_ = kNone;
    std::size_t narrative_tail_from_ = kNone;
    std::size_t narrative_tail_end_ = kNone;
};

void append_token(std::string& out, std::size_t index) {
    out += kOpenMark;
    out += std::to_string(index);
    out += kCloseMark;
}

// The glossary as a trie of its terms' bytes. Among the terms that match at
// one position the longest comes first in trial order, and terms of equal
// length that both match are the same term, so walking the trie along the
// text and trying the terms found from the deepest up gives the entry that
// the sorted list (longest first, then by bytes, stably) would give, at a
// cost bounded by the longest term instead of by the number of terms.
class GlossaryIndex {
public:
    explicit GlossaryIndex(const std::vector<GlossaryEntry>& glossary) : nodes_(1) {
        for (const GlossaryEntry& entry : glossary) {
            if (entry.first.empty()) continue;
            std::size_t node = 0;
            for (char c : entry.first) node = child_or_add(node, static_cast<unsigned char>(c));
            // Of several entries with one term the first in the glossary wins.
            if (nodes_[node].entry == nullptr) nodes_[node].entry = &entry;
        }
    }

    // The first entry in trial order whose term matches at `at`.
    const GlossaryEntry* match_at(std::string_view text, std::size_t at) {
        if (nodes_.size() == 1) return nullptr;
        found_.clear();
        std::size_t node = 0;
        for (std::size_t i = at; i < text.size(); ++i) {
            node = child(node, static_cast<unsigned char>(text[i]));
            if (node == kNone) break;
            if (nodes_[node].entry != nullptr) found_.push_back(nodes_[node].entry);
        }
        for (auto it = found_.rbegin(); it != found_.rend(); ++it) {
            const std::string& term = (*it)->first;
            if (is_word_byte(term.front()) && word_byte_before(text, at)) continue;
            const std::size_t after = at + term.size();
            if (is_word_byte(term.back()) && after < text.size() && is_word_byte(text[after])) continue;
            return *it;
        }
        return nullptr;
    }

private:
    struct Node {
        std::vector<std::pair<unsigned char, std::size_t>> children;  // sorted by byte
        const GlossaryEntry* entry = nullptr;
    };

    std::size_t child(std::size_t node, unsigned char c) const {
        const auto& children = nodes_[node].children;
        auto it = std::lower_bound(children.begin(), children.end(), std::make_pair(c, std::size_t{0}));
        return it != children.end() && it->first == c ? it->second : kNone;
    }

    std::size_t child_or_add(std::size_t node, unsigned char c) {
        if (std::size_t existing = child(node, c); existing != kNone) return existing;
        const std::size_t added = nodes_.size();
        nodes_.emplace_back();
        auto& children = nodes_[node].children;
        children.insert(std::lower_bound(children.begin(), children.end(), std::make_pair(c, std::size_t{0})),
                        {c, added});
        return added;
    }

    std::vector<Node> nodes_;
    std::vector<const GlossaryEntry*> found_;
};

}  // namespace

ProtectedText protect_text(std::string_view text, const std::vector<GlossaryEntry>& glossary) {
    ProtectedText out;
    out.text.reserve(text.size());
    GlossaryIndex terms(glossary);
    SpanScanner scanner(text);
    std::size_t at = 0;
    while (at < text.size()) {
        if (std::optional<std::size_t> end = scanner.match_any(at)) {
            append_token(out.text, out.originals.size());
            out.originals.emplace_back(text.substr(at, *end - at));
            at = *end;
        } else if (const GlossaryEntry* entry = terms.match_at(text, at)) {
            append_token(out.text, out.originals.size());
            out.originals.push_back(entry->second);
            at += entry->first.size();
        } else {
            const std::size_t length = char_length_at(text, at);
            out.text.append(text, at, length);
            at += length;
        }
    }
    return out;
}

std::vector<ProtectedRange> protected_ranges(std::string_view text) {
    std::vector<ProtectedRange> ranges;
    SpanScanner scanner(text);
    std::size_t at = 0;
    while (at < text.size()) {
        if (std::optional<std::size_t> end = scanner.match_any(at)) {
            ranges.push_back({at, *end});
            at = *end;
        } else {
            at += char_length_at(text, at);
        }
    }
    return ranges;
}

bool placeholder_tokens_match(std::string_view source, std::string_view translated) {
    std::vector<std::string_view> expected = placeholder_tokens(source);
    std::vector<std::string_view> found = placeholder_tokens(translated);
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return expected == found;
}

std::uint64_t restored_text_limit(std::string_view translated, const std::vector<std::string>& originals) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t total = 0;
    for (const std::string& original : originals) total = std::min(kMax, total + original.size());
    const std::uint64_t repeated = total > kMax / 8 ? kMax : total * 8;
    return translated.size() > kMax - repeated ? kMax : repeated + translated.size();
}

namespace {

// How many superscript digits end `text`.
std::size_t raised_digits_at_end(std::string_view text) {
    std::size_t count = 0;
    std::size_t end = text.size();
    while (end > 0) {
        std::size_t start = end - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        const Utf8Step step = utf8_decode_at(text, start);
        if (!step.valid || start + step.length != end || digit_of_superscript(step.scalar) == 0) break;
        ++count;
        end = start;
    }
    return count;
}

}  // namespace

std::expected<std::string, std::string> restore_placeholders(std::string_view translated,
                                                             const std::vector<std::string>& originals) {
    const std::uint64_t limit = restored_text_limit(translated, originals);
    std::vector<bool> seen(originals.size(), false);
    std::string out;
    std::size_t i = 0;
    // Where the last token ended in the answer (none yet): an answer that
    // runs two kept spans together (a volume number and a URL: 14:1 and
    // http://...) would make one word of them, which a reader and the line
    // breaking both take for one; the source never has two such spans
    // side by side, a word space parted them. A token repeated right after
    // itself is the answer's doubling, not two spans, and stays as given.
    std::size_t token_end = std::string_view::npos;
    std::uint64_t last_index = 0;
    // So with a kept number and a digit of the answer's own text ("H1 2002"
    // given back as "1⟦0⟧", "i7 3.2" as "7⟦0⟧"): read together they state
    // a number the source never had ("12002"), as a number is kept only
    // where no digit stands right before or after it.
    bool token_ends_digit = false;
    const auto append_text = [&](std::size_t from, std::size_t to) {
        if (from < to && from == token_end && token_ends_digit && is_ascii_digit(translated[from])) {
            out.push_back(' ');
        }
        out.append(translated, from, to - from);
    };
    for (;;) {
        const std::size_t open = translated.find(kOpenMark, i);
        if (open == std::string_view::npos) {
            append_text(i, translated.size());
            break;
        }
        append_text(i, open);
        const bool after_token = open == token_end;
        // An optional '+', digits whose value fits in 64 bits (leading zeros
        // allowed), then "⟧": read forwards, never searched for.
        std::size_t j = open + kOpenMark.size();
        if (j < translated.size() && translated[j] == '+') ++j;
        const std::size_t digits = j;
        std::uint64_t index = 0;
        bool fits = true;
        for (; j < translated.size() && is_ascii_digit(translated[j]); ++j) {
            const std::uint64_t digit = static_cast<std::uint64_t>(translated[j] - '0');
            if (index > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) fits = false;
            else index = index * 10 + digit;
        }
        if (j == digits || !fits || !starts_with_at(translated, j, kCloseMark)) {
            out += kOpenMark;
            i = open + kOpenMark.size();
            continue;
        }
        if (index >= originals.size()) {
            std::string message = "unknown placeholder ";
            message += kOpenMark;
            message += std::to_string(index);
            message += kCloseMark;
            return std::unexpected(std::move(message));
        }
        const std::string& original = originals[index];
        // A value written with a leading point (".33") runs into the number
        // before it as much as digits do: "2" and ".33" would read "2.33".
        const bool opens_number = !original.empty() &&
                                  (is_ascii_alnum(static_cast<unsigned char>(original.front())) ||
                                   (original.size() > 1 && original[0] == '.' && is_ascii_digit(original[1])));
        const bool digit_before = !after_token && !out.empty() && !original.empty() &&
                                  is_ascii_digit(out.back()) && is_ascii_digit(original.front());
        // Two raised note numbers of a digit each run together read as one
        // note ("² ⁴" given back as "²⁴"). Longer runs ("¹⁹¹⁹¹") are left
        // to placement, which parts them by the source's own notes.
        const bool raised_pair = after_token && index != last_index && !original.empty() &&
                                 raised_digits_at_end(out) == 1 && raised_digits_at_end(original) == 1 &&
                                 digit_of_superscript(utf8_decode_at(original, 0).scalar) != 0;
        const bool space = digit_before || raised_pair ||
                           (after_token && index != last_index && !out.empty() && opens_number &&
                            is_ascii_alnum(static_cast<unsigned char>(out.back())));
        if (out.size() + space + original.size() > limit) {
            return std::unexpected("restored text exceeds " + std::to_string(limit) +
                                   " bytes: placeholders repeated too often");
        }
        if (space) out.push_back(' ');
        out += original;
        seen[index] = true;
        i = j + kCloseMark.size();
        token_end = i;
        last_index = index;
        token_ends_digit = !original.empty() && is_ascii_digit(original.back());
    }
    for (std::size_t k = 0; k < seen.size(); ++k) {
        if (!seen[k]) {
            std::string message = "missing placeholder ";
            message += kOpenMark;
            message += std::to_string(k);
            message += kCloseMark;
            return std::unexpected(std::move(message));
        }
    }
    return out;
}

std::optional<std::size_t> match_placeholder_token_at(std::string_view text, std::size_t at) {
    return SpanScanner(text).token(at);
}
std::optional<std::size_t> match_url_at(std::string_view text, std::size_t at) {
    if (at >= text.size()) return std::nullopt;
    return SpanScanner(text).url(at);
}
std::optional<std::size_t> match_email_at(std::string_view text, std::size_t at) {
    if (at >= text.size()) return std::nullopt;
    return SpanScanner(text).email(at);
}
std::optional<std::size_t> match_brace_span_at(std::string_view text, std::size_t at) {
    if (at >= text.size()) return std::nullopt;
    return SpanScanner(text).brace(at);
}
std::optional<std::size_t> match_citation_at(std::string_view text, std::size_t at) {
    if (at >= text.size()) return std::nullopt;
    return SpanScanner(text).citation(at);
}
std::optional<std::size_t> match_number_at(std::string_view text, std::size_t at) {
    if (at >= text.size()) return std::nullopt;
    return SpanScanner(text).number(at);
}

std::optional<std::string_view> is_name_like_word(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const Utf8Step first = utf8_decode_at(text, 0);
    if (!is_name_start(first.scalar)) return std::nullopt;
    const std::size_t end = name_continuation_end(text, first.length);
    if (end == first.length) return std::nullopt;
    return text.substr(0, end);
}

bool is_excluded_capitalized_word(std::string_view word) {
    static constexpr std::array<std::string_view, 23> kExcluded = {
        "Eq",    "Fig",   "Tab",   "Vol",    "The",    "For",     "See",     "Page",
        "This",  "That",  "With",  "From",   "Table",  "Lemma",   "Using",   "Figure",
        "Volume", "Section", "Chapter", "Theorem", "Equation", "Appendix", "Algorithm",
    };
    return std::find(kExcluded.begin(), kExcluded.end(), word) != kExcluded.end();
}

}  // namespace zvk
