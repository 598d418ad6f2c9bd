#include "segment/algorithm_lines.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"

namespace zvk {

namespace {

// Thresholds of telling lines of an algorithm or listing. Counts are in words
// or digits.
namespace thresholds {
// A "for" loop's head holds this many words or more ("for i in ...").
constexpr int kMinForLoopWords = 3;
// A listing's line number is read from at most this many digits...
constexpr int kMaxLineNumberScan = 4;
// ...and holds at most this many before its colon.
constexpr int kMaxLineNumberDigits = 3;
}  // namespace thresholds


// Words that open, close or carry a pseudo-code statement: a line with one of
// them and nothing but names and symbols besides is a statement.
constexpr std::array<std::string_view, 26> kStatementKeywords = {
    "do",    "then",     "end",      "endif",    "endfor",  "endwhile", "return", "while",  "repeat",
    "until", "else",     "elif",     "elseif",   "foreach", "forall",   "procedure", "function",
    "begin", "break",    "continue", "require",  "ensure",  "goto",     "loop",   "yield",  "fi",
};

// Words that pseudo-code uses inside statements but prose uses as much.
constexpr std::array<std::string_view, 16> kOtherKeywords = {
    "for", "each", "all", "if", "in", "to", "downto", "and", "or", "not", "of", "let", "true", "false", "null", "nil",
};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& words, std::string_view lower) {
    for (std::string_view w : words) {
        if (w == lower) return true;
    }
    return false;
}

// A whitespace-separated token that holds code punctuation: the names in it
// are program names, whatever their length.
bool is_code_token(std::string_view token) {
    for (std::size_t i = 0; i < token.size(); ++i) {
        const char c = token[i];
        if (std::string_view("[](){}_=+*^").find(c) != std::string_view::npos) return true;
        if (c == '.' && i > 0 && i + 1 < token.size() && is_ascii_letter(token[i - 1]) && is_ascii_letter(token[i + 1])) {
            return true;
        }
    }
    return token.find("\u2190") != std::string_view::npos;
}

// The text before a trailing comment: "//" at the start or after white space
// (not the one of a URL), or a comment triangle (U+25B7, U+22B3).
std::string_view before_comment(std::string_view text) {
    std::size_t end = text.size();
    for (std::string_view mark : {std::string_view("\u25b7"), std::string_view("\u22b3")}) {
        end = std::min(end, text.find(mark));
    }
    for (std::size_t at = text.find("//"); at != std::string_view::npos && at < end; at = text.find("//", at + 1)) {
        if (at == 0 || text[at - 1] == ' ' || text[at - 1] == '\t') {
            end = at;
            break;
        }
    }
    return text.substr(0, end);
}

}  // namespace

PseudoCode classify_pseudo_code_line(std::string_view text) {
    const std::string_view trimmed = trim_white_space(before_comment(text));
    if (trimmed.empty() || trimmed.back() == '.') return PseudoCode::no;
    bool statement = trimmed.find("\u2190") != std::string_view::npos;
    bool letters = false;
    for (std::string_view token : split_white_space_words(trimmed)) {
        const bool code_token = is_code_token(token);
        std::size_t i = 0;
        while (i < token.size()) {
            if (!is_ascii_letter(token[i])) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < token.size() && is_ascii_letter(token[j])) ++j;
            letters = true;
            if (j - i > 1) {
                const std::string lower = ascii_lower(token.substr(i, j - i));
                if (listed(kStatementKeywords, lower)) {
                    statement = true;
                } else if (!listed(kOtherKeywords, lower) && !code_token) {
                    return PseudoCode::no;
                }
            }
            i = j;
        }
        // Letters of other scripts (Greek names, say) count as names too.
        for (Utf8Step step : Utf8Range(token)) letters = letters || !is_surely_no_letter(step.scalar);
    }
    if (!letters) return PseudoCode::no;
    return statement ? PseudoCode::statement : PseudoCode::shape;
}

namespace {

// The words of a box's contract that head its first lines.
constexpr std::array<std::string_view, 6> kContractWords = {"input", "inputs", "output", "outputs", "require", "ensure"};

// Statements that end with one of these open a body set below them.
constexpr std::array<std::string_view, 5> kBodyOpeners = {"do", "then", "else", "begin", "repeat"};

// "1", "2.1", "3:" or "4." : the number of an algorithm.
bool is_algorithm_number(std::string_view word) {
    if (!word.empty() && (word.back() == ':' || word.back() == '.')) word.remove_suffix(1);
    if (word.empty() || !is_ascii_digit(word.front()) || !is_ascii_digit(word.back())) return false;
    for (char c : word) {
        if (!is_ascii_digit(c) && c != '.') return false;
    }
    return true;
}

// A name of two or more ASCII letters (digits, '_' and '-' after the first
// letter), no pseudo-code keyword, right before a parenthesis at the start
// of the text, and the text ending with the closing one.
bool is_signature(std::string_view text) {
    std::size_t letters = 0;
    std::size_t i = 0;
    while (i < text.size() && (is_ascii_letter(text[i]) || (i > 0 && (is_ascii_digit(text[i]) || text[i] == '_' || text[i] == '-')))) {
        letters += is_ascii_letter(text[i]) ? 1 : 0;
        ++i;
    }
    if (letters < 2 || i >= text.size() || text[i] != '(' || text.back() != ')') return false;
    // "if(x)", "while(i < n)": a statement, not a procedure's name.
    const std::string name = ascii_lower(text.substr(0, i));
    return !listed(kStatementKeywords, name) && !listed(kOtherKeywords, name);
}

// The last white-space separated word, lower-cased, without a colon after it.
std::string last_word_lower(std::string_view text) {
    const std::vector<std::string_view> words = split_white_space_words(text);
    if (words.empty()) return {};
    std::string_view last = words.back();
    if (!last.empty() && last.back() == ':') last.remove_suffix(1);
    return ascii_lower(last);
}

}  // namespace

bool is_algorithm_header(std::string_view text) {
    const std::string_view trimmed = trim_white_space(text);
    const std::vector<std::string_view> words = split_white_space_words(trimmed);
    if (words.empty()) return false;
    if ((words[0] == "Algorithm" || words[0] == "ALGORITHM") && words.size() >= 2 && is_algorithm_number(words[1])) {
        // "Algorithm 1 shows how ..." goes on as a sentence; a title after
        // the number starts with a capital ("Algorithm 1 Greedy search").
        const char after = words[1].back();
        return after == ':' || after == '.' || words.size() == 2 || !(words[2][0] >= 'a' && words[2][0] <= 'z');
    }
    if (const std::size_t colon = trimmed.find(':'); colon != std::string_view::npos) {
        if (listed(kContractWords, ascii_lower(trim_white_space(trimmed.substr(0, colon))))) return true;
    }
    return is_signature(trimmed);
}

bool is_quantifier_line(std::string_view text) {
    const std::string_view trimmed = trim_white_space(before_comment(text));
    const std::vector<std::string_view> words = split_white_space_words(trimmed);
    if (words.size() < 2 || last_word_lower(trimmed) != "do") return false;
    if (trimmed.starts_with("\u2200")) return true;
    const std::string first = ascii_lower(words[0]);
    if (first == "forall" || first == "foreach") return true;
    if (first != "for" || words.size() < thresholds::kMinForLoopWords) return false;
    const std::string second = ascii_lower(words[1]);
    return second == "all" || second == "each";
}

bool opens_nested_body(std::string_view text) {
    if (is_quantifier_line(text)) return true;
    return classify_pseudo_code_line(text) != PseudoCode::no &&
           listed(kBodyOpeners, last_word_lower(trim_white_space(before_comment(text))));
}

bool opens_with_statement_word(std::string_view text) {
    const std::string_view trimmed = trim_white_space(text);
    std::size_t end = 0;
    while (end < trimmed.size() && is_ascii_letter(trimmed[end])) ++end;
    if (end == 0 || (end < trimmed.size() && !is_unicode_white_space(static_cast<unsigned char>(trimmed[end])))) {
        return false;
    }
    const std::string first = ascii_lower(trimmed.substr(0, end));
    return listed(kStatementKeywords, first) || first == "for" || first == "if" || first == "let";
}

std::optional<unsigned> listing_line_number(std::string_view text) {
    const std::string_view trimmed = trim_white_space(text);
    std::size_t n = 0;
    unsigned value = 0;
    while (n < trimmed.size() && n < thresholds::kMaxLineNumberScan && is_ascii_digit(trimmed[n])) value = value * 10 + static_cast<unsigned>(trimmed[n++] - '0');
    if (n == 0 || n > thresholds::kMaxLineNumberDigits || n >= trimmed.size() || trimmed[n] != ':') return std::nullopt;
    if (n + 1 < trimmed.size() && is_ascii_digit(trimmed[n + 1])) return std::nullopt;
    return value;
}

}  // namespace zvk
