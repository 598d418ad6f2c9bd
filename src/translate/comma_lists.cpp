#include "translate/comma_lists.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <unordered_set>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "segment/noise_text.h"
#include "translate/answer_text.h"
#include "translate/placeholders.h"

namespace zvk {

namespace {

// A list has at least this many commas and items; fewer is a sentence.
constexpr std::size_t kMinListCommas = 6;
constexpr std::size_t kMinListItems = 6;
// Two sentence breaks make the text prose.
constexpr std::size_t kMaxSentenceBreaks = 1;
// An item of fewer words is short.
constexpr std::size_t kShortItemWords = 5;
// The long items of a sentence around an enumeration hold at least this
// many English function words; table cells hold codes and operators.
constexpr std::size_t kMinSentenceFunctionWords = 2;
// A translation this many items short has lost items.
constexpr std::size_t kLostItems = 2;
// Acronyms in parentheses of this many letters ("CNN", "LSTM") must reappear
// unchanged.
constexpr std::size_t kMinParenthesisedLetters = 3;
constexpr std::size_t kMaxParenthesisedLetters = 8;

bool holds_ascii_capital(std::string_view text) { return std::ranges::any_of(text, is_ascii_upper); }
bool holds_ascii_small(std::string_view text) { return std::ranges::any_of(text, is_ascii_lower); }

bool is_term_edge_punctuation(char c) { return c == ',' || c == '.' || c == ':' || c == ';'; }

std::string_view strip_term_edge_punctuation(std::string_view token) {
    while (!token.empty() && is_term_edge_punctuation(token.front())) token.remove_prefix(1);
    while (!token.empty() && is_term_edge_punctuation(token.back())) token.remove_suffix(1);
    return token;
}

// The tokens of the source are cut at white space and at these.
bool is_token_separator(char32_t c) {
    return is_unicode_white_space(c) || c == U',' || c == U':' || c == U';' || c == 0xFF0C || c == 0x3001;
}

// Quotes, brackets and full stops around a token are no part of a term.
bool is_token_wrapping(char32_t c) {
    switch (c) {
    case U'"': case U'\'': case U'(': case U')': case U'.': case U'[': case U']':
    case 0xFF08: case 0xFF09: case 0x2019:
        return true;
    default:
        return false;
    }
}

bool opens_parenthesis(char32_t c) { return c == U'(' || c == 0xFF08; }
bool closes_parenthesis(char32_t c) { return c == U')' || c == 0xFF09; }

std::size_t count_substring(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

bool holds_cjk_character(std::string_view text) {
    for (Utf8Step step : Utf8Range(text)) {
        if (step.valid && is_cjk_character(step.scalar)) return true;
    }
    return false;
}

std::string_view last_word_of(std::string_view text) {
    std::size_t start = 0;
    std::size_t end = 0;
    bool in_word = false;
    for (Utf8Step step : Utf8Range(text)) {
        const bool white = step.valid && is_unicode_white_space(step.scalar);
        if (!white) {
            if (!in_word) start = step.offset;
            end = step.offset + step.length;
        }
        in_word = !white;
    }
    return text.substr(start, end - start);
}

// An item whose last word is a number, a year or a page ("Smith 2019"), or
// a note number written raised (the affiliations of "Koch¹,⁴").
bool ends_in_number(std::string_view item) {
    const std::string_view last_word = last_word_of(item);
    bool raised = false;
    for (const Utf8Step step : Utf8Range(last_word)) {
        raised = raised || (step.valid && digit_of_superscript(step.scalar) != 0);
    }
    return (holds_ascii_digit(last_word) || raised) && !holds_ascii_letter(last_word);
}

// Rule of the dotted name: "Node.js", "Qwen1.5", "ClinicalTrials.gov", a dot
// between two letters or digits. A dot before a bracket ("cancer.[5]") ends a
// sentence that a note mark follows; single letters between dots ("U.S.",
// "N.Y.", "e.g.") abbreviate words, which a translator writes out in its own
// language.
bool is_dotted_name(std::string_view t) {
    if (!holds_ascii_letter(t)) return false;
    bool inner_dot = false;
    bool long_piece = false;
    std::size_t piece = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '.') {
            const bool between = i > 0 && i + 1 < t.size() && is_ascii_alnum(t[i - 1]) && is_ascii_alnum(t[i + 1]);
            inner_dot = inner_dot || between;
            piece = 0;
        } else {
            long_piece = long_piece || ++piece > 1;
        }
    }
    return inner_dot && long_piece;
}

// Rule of the slash pair: "TCP/IP", capitals on both sides, the slash at byte
// 2 to 8 and 2 to 8 bytes after it.
bool is_slash_pair(std::string_view t) {
    const std::size_t p = t.find('/');
    if (p == std::string_view::npos || p < 2 || p > 8) return false;
    const std::string_view before = t.substr(0, p);
    const std::string_view after = t.substr(p + 1);
    return holds_ascii_capital(before) && !holds_ascii_small(before) && after.size() >= 2 && after.size() <= 8 &&
           holds_ascii_capital(after) && !holds_ascii_small(after);
}

// Rule of the hyphen: "COVID-19", "3-D", "3D-printed", "Wi-FI". A hyphen
// that ends the token breaks a word at a line end: no code.
bool is_hyphenated_code(std::string_view t) {
    const std::size_t p = t.find('-');
    if (p == std::string_view::npos || t.ends_with('-')) return false;
    const std::string_view prefix = t.substr(0, p);
    const std::string_view suffix = t.substr(p + 1);
    const bool prefix_capitals = !prefix.empty() && std::ranges::all_of(prefix, is_ascii_upper);
    const bool suffix_capitals = !suffix.empty() && std::ranges::all_of(suffix, is_ascii_upper);
    return (p >= 2 && prefix_capitals) || holds_ascii_digit(prefix) || (suffix.size() >= 2 && suffix_capitals) ||
           holds_ascii_digit(suffix);
}

// A piece of a hyphenated compound that is an ordinary English word: two or
// more small letters ("tie", "printed", "based"). A single letter ("k-NN",
// "t-SNE") is a symbol of the term, no word.
bool is_ordinary_word_piece(std::string_view piece) {
    return piece.size() >= 2 && std::ranges::all_of(piece, is_ascii_lower);
}

// What a translation must carry of a hyphenated code. A compound of a code
// and an ordinary word ("DC-tie", "3D-printed", "GPT-4-based") is translated
// as such: the word becomes Chinese ("3D打印", "基于GPT-4"), and a code of
// capitals alone ("DC", "non-IID") is an acronym of English words, which a
// translator may write out ("直流联络线") just as it may a bare "NASA". What
// stays is the run of pieces around a digit, the number in it; a code
// without an ordinary word ("COVID-19", "SARS-CoV-2", "k-NN") stays whole.
std::optional<std::string> carried_part_of_hyphenated(std::string_view t) {
    const std::vector<std::string_view> pieces = split_trimmed(t, U"-");
    if (std::ranges::none_of(pieces, is_ordinary_word_piece)) return std::string(t);
    std::size_t start = 0;
    while (start < pieces.size()) {
        if (is_ordinary_word_piece(pieces[start])) {
            ++start;
            continue;
        }
        std::size_t end = start;
        bool digit = false;
        while (end < pieces.size() && !is_ordinary_word_piece(pieces[end])) {
            digit = digit || holds_ascii_digit(pieces[end]);
            ++end;
        }
        if (digit) {
            // The run's pieces are views into `t`: from the first to the end
            // of the last, hyphens between them included.
            const std::size_t from = static_cast<std::size_t>(pieces[start].data() - t.data());
            const std::size_t to = static_cast<std::size_t>(pieces[end - 1].data() - t.data()) + pieces[end - 1].size();
            return std::string(t.substr(from, to - from));
        }
        start = end;
    }
    return std::nullopt;
}

// "GPT4", "ResNet50": letters and digits with a capital, at least 4 bytes.
bool is_letter_digit_code(std::string_view t) {
    return t.size() >= 4 && holds_ascii_digit(t) && holds_ascii_capital(t) && std::ranges::all_of(t, is_ascii_alnum);
}

// "PyTorch", "GitHub", "iOS", "LaTeX": letters only, a small one, and a
// capital directly after a letter.
bool has_inner_capital(std::string_view t) {
    if (t.size() < 3 || !std::ranges::all_of(t, [](char c) { return is_ascii_letter(c); }) || !holds_ascii_small(t)) {
        return false;
    }
    for (std::size_t i = 1; i < t.size(); ++i) {
        if (is_ascii_upper(t[i])) return true;
    }
    return false;
}

// Names of languages and projects that are ordinary words, so no shape tells
// them; written as they must stay.
constexpr std::array<std::string_view, 8> kVerbatimNames = {"Go",   "Ada",   "Nix",    "Java",
                                                            "Rust", "Swift", "Python", "Mozilla"};

// The translation, ligatures expanded and made valid UTF-8 once, in which
// many terms are looked for. A byte search in valid UTF-8 finds exactly the
// character runs (a match cannot start or end inside a character), and the
// byte on either side of a match is an ASCII letter or digit exactly when the
// character there is one.
class TermSearch {
public:
    explicit TermSearch(std::string_view text) : text_(valid_utf8(expand_ligatures(text))) {}

    bool contains(std::string_view term) {
        if (term.empty()) return true;
        std::string valid_term;
        if (!is_valid_utf8(term)) {
            valid_term = utf8_lossy(term);
            term = valid_term;
        }
        // A term of letters and digits only is contained exactly when it is
        // one of the text's maximal runs of letters and digits: a set lookup
        // instead of a search, which keeps a list of thousands of such terms
        // cheap.
        if (std::ranges::all_of(term, is_ascii_alnum)) return alnum_runs().contains(term);
        const std::string_view text = text_;
        return find_accepted_occurrence(text, term, [&](std::size_t at) {
            const std::size_t end = at + term.size();
            return (at == 0 || !is_ascii_alnum(text[at - 1])) && (end == text.size() || !is_ascii_alnum(text[end]));
        });
    }

private:
    static std::string valid_utf8(std::string text) { return is_valid_utf8(text) ? text : utf8_lossy(text); }

    const std::unordered_set<std::string_view>& alnum_runs() {
        if (!runs_built_) {
            runs_built_ = true;
            const std::string_view text = text_;
            std::size_t i = 0;
            while (i < text.size()) {
                if (!is_ascii_alnum(text[i])) {
                    ++i;
                    continue;
                }
                std::size_t end = i;
                while (end < text.size() && is_ascii_alnum(text[end])) ++end;
                runs_.insert(text.substr(i, end - i));
                i = end;
            }
        }
        return runs_;
    }

    std::string text_;
    bool runs_built_ = false;
    std::unordered_set<std::string_view> runs_;
};

// The verbatim terms of a source, in discovery order: first those of its
// tokens, then the words in its parentheses.
std::vector<std::string> collect_verbatim_terms(std::string_view source) {
    const std::string expanded = expand_ligatures(source);
    const std::string_view e = expanded;
    std::vector<std::string> terms;

    auto take_token = [&](std::string_view token) {
        token = trim_scalars(token, is_token_wrapping);
        if (token.size() >= 2 && token.ends_with("'s")) token.remove_suffix(2);
        if (token.empty()) return;
        if (std::optional<std::string> term = verbatim_term_of(token)) terms.push_back(std::move(*term));
    };
    std::size_t token_start = 0;
    for (Utf8Step step : Utf8Range(e)) {
        if (step.valid && is_token_separator(step.scalar)) {
            if (step.offset > token_start) take_token(e.substr(token_start, step.offset - token_start));
            token_start = step.offset + step.length;
        }
    }
    if (token_start < e.size()) take_token(e.substr(token_start));

    auto take_parenthesised = [&](std::string_view content) {
        for (std::string_view word : split_white_space_words(content)) {
            word = strip_term_edge_punctuation(word);
            // Only an acronym: plain words in parentheses ("(the little
            // circles)", "(including Canada)") are prose, translated as such.
            if (word.size() >= kMinParenthesisedLetters && word.size() <= kMaxParenthesisedLetters &&
                std::ranges::all_of(word, [](char c) { return is_ascii_upper(c); })) {
                terms.emplace_back(word);
            } else if (std::optional<std::string> term = verbatim_term_of(word)) {
                terms.push_back(std::move(*term));
            }
        }
    };
    // Spans do not nest: the first closing character ends one, and an
    // unclosed one runs to the end.
    std::optional<std::size_t> span_start;
    for (Utf8Step step : Utf8Range(e)) {
        if (!step.valid) continue;
        if (!span_start) {
            if (opens_parenthesis(step.scalar)) span_start = step.offset + step.length;
        } else if (closes_parenthesis(step.scalar)) {
            take_parenthesised(e.substr(*span_start, step.offset - *span_start));
            span_start.reset();
        }
    }
    if (span_start) take_parenthesised(e.substr(*span_start));
    return terms;
}

// A comma with an ASCII digit directly on both sides groups the digits of
// one number ("100,000", "137,584") or parts the members of a tuple
// ("(3,2,2)"): it separates no items of a list, in the source or in a
// translation, which keeps such numbers as they are.
bool is_digit_group_comma(std::string_view text, std::size_t at) {
    return at > 0 && at + 1 < text.size() && is_ascii_digit(text[at - 1]) && is_ascii_digit(text[at + 1]);
}

std::size_t count_list_commas(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = text.find(','); at != std::string_view::npos; at = text.find(',', at + 1)) {
        count += is_digit_group_comma(text, at) ? 0 : 1;
    }
    return count;
}

// The pieces of `text` between the separators that `parts` accepts (its
// offset in `text` and the separator), trimmed, empty ones left out.
template <typename Parts>
std::vector<std::string_view> split_trimmed_where(std::string_view text, std::u32string_view separators, Parts parts) {
    std::vector<std::string_view> pieces;
    auto take = [&](std::string_view piece) {
        piece = trim_white_space(piece);
        if (!piece.empty()) pieces.push_back(piece);
    };
    std::size_t start = 0;
    for (Utf8Step step : Utf8Range(text)) {
        if (!step.valid || separators.find(step.scalar) == std::u32string_view::npos) continue;
        if (!parts(step.offset, step.scalar)) continue;
        take(text.substr(start, step.offset - start));
        start = step.offset + step.length;
    }
    take(text.substr(start));
    return pieces;
}

// The items of a list: the pieces between the separators, commas that group
// digits left inside their piece.
std::vector<std::string_view> split_list_items(std::string_view text, std::u32string_view separators) {
    return split_trimmed_where(text, separators, [&](std::size_t at, char32_t c) {
        return c != U',' || !is_digit_group_comma(text, at);
    });
}

// What parts the items of a Chinese list: its commas and enumeration comma,
// its semicolons (between items that hold commas of their own), and the
// conjunctions that join an item to the one before ("A、B和C", "A与B",
// "A及B", "以及", "A或B"), each of which stands where English has a comma
// or an "and".
constexpr std::u32string_view kTranslatedItemSeparators = U",\u3001\uFF0C;\uFF1B\u548C\u53CA\u4E0E\u6216";

// Every item holds something its translation must carry -- a technical term,
// or a span that placeholder protection sends back verbatim (a number, a URL,
// an address, a citation) -- and the translation holds all of it: then no
// item is lost, however the translation sets the items apart. An item of
// ordinary words only leaves the count to decide.
bool every_item_carried(std::span<const std::string_view> items, std::string_view translation) {
    TermSearch search(translation);
    for (const std::string_view item : items) {
        std::vector<std::string> carried = collect_verbatim_terms(item);
        for (const ProtectedRange& r : protected_ranges(item)) {
            carried.emplace_back(item.substr(r.start, r.end - r.start));
        }
        if (carried.empty()) return false;
        for (const std::string& term : carried) {
            if (!search.contains(term)) return false;
        }
    }
    return true;
}

}  // namespace

std::vector<std::string_view> split_trimmed(std::string_view text, std::u32string_view separators) {
    return split_trimmed_where(text, separators, [](std::size_t, char32_t) { return true; });
}

std::optional<std::string> verbatim_term_of(std::string_view token) {
    const std::string_view t = strip_term_edge_punctuation(token);
    if (t.size() < 2) return std::nullopt;
    const std::string term(t);
    if (std::ranges::find(kVerbatimNames, t) != kVerbatimNames.end()) return term;
    if (is_dotted_name(t)) return term;
    if (is_slash_pair(t)) return term;
    if (is_hyphenated_code(t)) return carried_part_of_hyphenated(t);
    if (is_letter_digit_code(t)) return term;
    // Ordinary compounds ("well-known") and pairs ("and/or") are translated.
    if (t.find('-') != std::string_view::npos || t.find('/') != std::string_view::npos) return std::nullopt;
    if (has_inner_capital(t)) return term;
    return std::nullopt;
}

std::string expand_ligatures(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (Utf8Step step : Utf8Range(text)) {
        std::string_view spelt;
        if (step.valid) {
            switch (step.scalar) {
            case 0xFB00: spelt = "ff"; break;
            case 0xFB01: spelt = "fi"; break;
            case 0xFB02: spelt = "fl"; break;
            case 0xFB03: spelt = "ffi"; break;
            case 0xFB04: spelt = "ffl"; break;
            default: break;
            }
        }
        if (spelt.empty()) spelt = text.substr(step.offset, step.length);
        out.append(spelt);
    }
    return out;
}

bool any_term_missing(std::span<const std::string> terms, std::string_view text) {
    if (terms.empty()) return false;
    TermSearch search(text);
    // A term repeated in the list is found again: look it up once.
    std::unordered_set<std::string_view> found;
    for (const std::string& term : terms) {
        if (found.contains(term)) continue;
        if (!search.contains(term)) return true;
        found.insert(term);
    }
    return false;
}

bool list_items_lost(std::string_view source, std::string_view translation) {
    const std::string_view s = trim_white_space(source);
    if (count_list_commas(s) < kMinListCommas) return false;
    // An abbreviation such as "e.g. " counts as a break like any other.
    const std::size_t breaks = count_substring(s, ". ") + count_substring(s, ".\n") + count_substring(s, "? ");
    if (breaks > kMaxSentenceBreaks) return false;
    const std::vector<std::string_view> items = split_list_items(s, U",");
    if (items.size() < kMinListItems) return false;
    std::size_t short_items = 0;
    std::size_t short_words = 0;
    std::size_t long_words = 0;
    std::size_t long_function_words = 0;
    for (std::string_view item : items) {
        const std::size_t words = count_white_space_words(item);
        if (words < kShortItemWords) {
            ++short_items;
            short_words += words;
        } else {
            long_words += words;
            for_each_word(item, [&](std::string_view word) { long_function_words += is_english_function_word(word); });
        }
    }
    if (4 * short_items < 3 * items.size()) return false;
    // A list of references or figures ("Smith 2019, Lee 2020, ...") is no item list.
    const auto numbered = static_cast<std::size_t>(std::ranges::count_if(items, ends_in_number));
    if (2 * numbered >= items.size()) return false;
    if (!holds_cjk_character(translation)) return false;
    const std::vector<std::string_view> translated_items = split_list_items(translation, kTranslatedItemSeparators);
    // A sentence that runs on around an enumeration ("..., for example,
    // figures, tables, or appendices. These ...") is mostly its long
    // pieces, and they read as prose; a translation recasts it and need not
    // keep one piece per comma. Its terms must stay all the same.
    const bool running_sentence = long_words > short_words && long_function_words >= kMinSentenceFunctionWords;
    if (!running_sentence && translated_items.size() + kLostItems <= items.size() &&
        !every_item_carried(items, translation)) {
        return true;
    }
    return any_term_missing(collect_verbatim_terms(s), translation);
}

}  // namespace zvk
