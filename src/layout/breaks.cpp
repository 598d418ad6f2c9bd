/*
 * Builds, for a line of mixed CJK and Latin text, the per-gap mask of places a line must not
 * break, and holds the pair rule together with its check across dropped white space. no_break_mask
 * runs a fixed sequence of scanners over the code points. Each scanner sets entry i to 1 to tie
 * c[i] to c[i + 1]. Entries are only ever set, never cleared, so the spans the scanners find
 * simply add up. A text that as a whole matches a short proper-name phrase gets every gap set, and
 * the later scanners are skipped.
 */
#include "layout/breaks.h"

#include <array>
#include <string>
#include <string_view>

#include "base/ascii.h"
#include "base/text.h"
#include "layout/char_classes.h"
#include "translate/proper_names.h"

namespace zvk {
namespace {

// Each entry is matched anywhere in the text, every occurrence. Some longer entries come before
// their own prefixes (一个词 before 一个, 量子计算 before 量子), which matters to callers that go by table
// order.
constexpr std::array<std::u32string_view, 39> kKeepTogether = {
    U"一个词", U"上下文", U"一个", U"一种", U"一些", U"一次", U"一位", U"一条", U"一本", U"这个",
    U"这种", U"这些", U"那个", U"那种", U"那些", U"每个", U"某个", U"某种", U"可以", U"处理",
    U"法律", U"所有", U"不是", U"没有", U"我们", U"他们", U"它们", U"以及", U"或者", U"编排",
    U"如果", U"因为", U"所以", U"但是", U"其中", U"词元", U"量子计算", U"量子", U"真实",
};

// The dot characters that turn a CJK run into a dotted name in mark_dotted_names.
constexpr bool is_middle_dot(char32_t c) {
    return c == 0x00B7 || c == 0x2022 || c == 0x2027 || c == 0x22C5 || c == 0x30FB;
}

// Sets the gaps inside c[a..b] (inclusive), within the mask.
void mark_span(std::vector<std::uint8_t>& mask, std::size_t a, std::size_t b) {
    // Gap i lies between c[i] and c[i + 1], so a..b sets gaps a to b − 1. When a == b nothing is
    // set, and gaps past the mask's end are dropped.
    for (std::size_t i = a; i < b && i < mask.size(); ++i) mask[i] = 1;
}

bool is_local_part_char(char32_t c) {
    if (is_ascii_letter(c) || is_ascii_digit(c)) return true;
    switch (c) {
    case U' ': case U'%': case U'+': case U',': case U'-': case U'.': case U'_': case U'{': case U'}':
        return true;
    default:
        return false;
    }
}

bool is_domain_char(char32_t c) {
    if (is_ascii_letter(c) || is_ascii_digit(c)) return true;
    return c == U'%' || c == U'+' || c == U'-' || c == U'.' || c == U'_';
}

bool is_url_char(char32_t c) {
    if (is_ascii_letter(c) || is_ascii_digit(c)) return true;
    switch (c) {
    case U'#': case U'%': case U'&': case U'+': case U'-': case U'.': case U'/': case U':':
    case U'=': case U'?': case U'@': case U'_': case U'~':
        return true;
    default:
        return false;
    }
}

void mark_email_addresses(std::span<const char32_t> c, std::vector<std::uint8_t>& mask) {
    const std::size_t n = c.size();
    std::size_t k = 0;
    while (k < n) {
        if (c[k] != U'@' || k + 1 >= n) {
            ++k;
            continue;
        }
        std::size_t start = k;
        for (std::size_t taken = 0; start > 0 && taken < 80 && is_local_part_char(c[start - 1]); ++taken) --start;
        std::size_t end = k + 1;  // one past the domain
        for (std::size_t taken = 0; end < n && taken < 80 && is_domain_char(c[end]); ++taken) ++end;
        if (start < k && end > k + 1) mark_span(mask, start, end - 1);
        // Resume after the domain; with no domain, step past the '@'.
        k = end > k + 1 ? end : k + 1;
    }
}

bool starts_with_ascii_nocase(std::span<const char32_t> c, std::size_t p, std::string_view prefix) {
    // Callers pass p < size, so the subtraction cannot wrap.
    if (c.size() - p < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char32_t ch = c[p + i];
        // Non-ASCII never matches, so the cast to char only ever sees ASCII.
        if (ch >= 0x80 || ascii_lower_char(static_cast<char>(ch)) != prefix[i]) return false;
    }
    return true;
}

void mark_urls(std::span<const char32_t> c, std::vector<std::uint8_t>& mask) {
    const std::size_t n = c.size();
    std::size_t p = 0;
    while (p < n) {
        std::size_t prefix = 0;
        for (const std::string_view scheme : {std::string_view("https://"), std::string_view("http://"),
                                              std::string_view("www.")}) {
            if (starts_with_ascii_nocase(c, p, scheme)) {
                prefix = scheme.size();
                break;
            }
        }
        // A bare prefix with nothing after it is not a URL.
        if (prefix == 0 || n - p < prefix + 1) {
            ++p;
            continue;
        }
        std::size_t end = p + prefix;
        while (end < n && is_url_char(c[end])) ++end;
        if (end == p + prefix) {
            ++p;
            continue;
        }
        // A break stays allowed after each path slash, never inside "//".
        for (std::size_t i = p; i + 1 < end; ++i) {
            const bool path_slash = c[i] == U'/' && i > 0 && c[i - 1] != U':' && c[i - 1] != U'/';
            if (!path_slash && i < mask.size()) mask[i] = 1;
        }
        p = end;
    }
}

// A run of middle dots and ideographs from U+3400 to U+9FFF is kept whole when it holds at least
// one dot and has fewer than 13 characters. A longer run, or one with no dot, is left to the other
// rules.
void mark_dotted_names(std::span<const char32_t> c, std::vector<std::uint8_t>& mask) {
    const auto in_run = [](char32_t ch) { return is_middle_dot(ch) || (ch >= 0x3400 && ch <= 0x9FFF); };
    const std::size_t n = c.size();
    std::size_t p = 0;
    while (p < n) {
        if (!in_run(c[p])) {
            ++p;
            continue;
        }
        std::size_t q = p;
        bool dot = false;
        for (; q < n && in_run(c[q]); ++q) {
            if (is_middle_dot(c[q])) dot = true;
        }
        if (dot && q - p < 13) mark_span(mask, p, q - 1);
        p = q;
    }
}

// The end of the capitalised word at i (one past it) and whether it
// qualifies; the end is i when no word starts there.
struct CapWord {
    std::size_t end;
    bool qualifies;
};

// "O'Neil" qualifies through its lowercase letters, and "USA" because it has no joiner. "A-B"
// (capitals joined) and a lone "I" do not qualify. A joiner counts only when a letter follows it,
// so a trailing hyphen ends the word before it.
CapWord read_capitalised_word(std::span<const char32_t> c, std::size_t i) {
    const std::size_t n = c.size();
    if (i >= n || !is_ascii_upper(c[i])) return {i, false};
    std::size_t j = i + 1;
    bool lower = false;
    bool joiner = false;
    while (j < n) {
        if (is_ascii_letter(c[j])) {
            lower = lower || is_ascii_lower(c[j]);
            ++j;
        } else if ((c[j] == U'\'' || c[j] == U'-' || c[j] == 0x2019) && j + 1 < n && is_ascii_letter(c[j + 1])) {
            joiner = true;
            ++j;
        } else {
            break;
        }
    }
    const bool qualifies = j - i >= 2 && (lower || !joiner);
    return {j, qualifies};
}

// Words must be parted by exactly one white-space character. For "New York", the gaps from 'N'
// through 'k' are set, including both sides of the space. A single qualifying word sets nothing,
// and the scan resumes at its end rather than at each of its letters.
void mark_capitalised_phrases(std::span<const char32_t> c, std::vector<std::uint8_t>& mask) {
    const std::size_t n = c.size();
    std::size_t i = 0;
    while (i < n) {
        const CapWord first = read_capitalised_word(c, i);
        if (!first.qualifies) {
            ++i;
            continue;
        }
        std::size_t last_end = first.end;
        std::size_t words = 1;
        while (last_end + 1 < n && is_unicode_white_space(c[last_end])) {
            const CapWord next = read_capitalised_word(c, last_end + 1);
            if (!next.qualifies) break;
            last_end = next.end;
            ++words;
        }
        if (words >= 2) mark_span(mask, i, last_end - 1);
        i = last_end;
    }
}

// Overlapping and repeated matches are each marked; the first-character test only skips positions
// cheaply.
void mark_keep_together_words(std::span<const char32_t> c, std::vector<std::uint8_t>& mask) {
    const std::size_t n = c.size();
    for (const std::u32string_view word : kKeepTogether) {
        const std::size_t h = word.size();
        if (h < 2 || h > n) continue;
        for (std::size_t j = 0; j + h <= n; ++j) {
            if (c[j] != word[0]) continue;
            if (std::u32string_view(c.data() + j, h) == word) mark_span(mask, j, j + h - 1);
        }
    }
}

void mark_digit_pair_spaces(std::span<const char32_t> c, std::vector<std::uint8_t>& mask) {
    const std::size_t n = c.size();
    std::size_t p = 0;
    while (p < n) {
        if (c[p] != 0x3000) {
            ++p;
            continue;
        }
        std::size_t q = p;
        while (q < n && c[q] == 0x3000) ++q;
        const std::size_t start = p >= 2 && is_ascii_digit(c[p - 2]) && is_ascii_digit(c[p - 1]) ? p - 2 : p;
        mark_span(mask, start, q - 1);
        p = q;
    }
}

// "98.5" and "1,000": the pair rule keeps the mark on its line but would let
// the line end right after it.
void mark_number_separators(std::span<const char32_t> c, std::vector<std::uint8_t>& mask) {
    // The mask has n − 1 entries and i stays at most n − 2, so the index is in range.
    for (std::size_t i = 1; i + 1 < c.size(); ++i) {
        if ((c[i] == U'.' || c[i] == U',') && is_ascii_digit(c[i - 1]) && is_ascii_digit(c[i + 1])) mask[i] = 1;
    }
}

// The stars of a significance level ("0.001***"): the pair rule lets a line
// end between a digit and a star, or between two stars, and a star carried
// to the next line reads as a note mark of its own.
void mark_significance_stars(std::span<const char32_t> c, std::vector<std::uint8_t>& mask) {
    for (std::size_t i = 0; i + 1 < c.size(); ++i) {
        // For "0.001***", the gap from '1' to the first star is set. Each following star is tied
        // because the gap before the previous star is already set. A star after a star is tied
        // only when the gap before it is already set, so a "**" standing alone stays breakable.
        if (c[i + 1] == U'*' && (is_ascii_digit(c[i]) || (c[i] == U'*' && i > 0 && mask[i - 1] != 0))) mask[i] = 1;
    }
}

// Note numbers set right after a word and parted by spaces, commas or
// dashes ("译文26 27 29 31 32", "RCTs25 28–31", "study1, 3"): one marker,
// drawn raised as a whole, with the word it is attached to; a line ending
// inside it would leave its last numbers alone at the start of the next
// line. The numbers have at most
// three digits, and at least one space parts two of them (a list with no
// space has no gap to break at).
void mark_note_number_lists(std::span<const char32_t> c, std::vector<std::uint8_t>& mask) {
    // Trace for "study1, 3": p = 5 at '1', before is 'y', so first = 1 and end = 6. The next pass
    // steps over ',' and ' ' to q = 8, reads one digit and sets end = 9 with spaced true.
    // mark_span(4, 8) then sets gaps 4 to 7.
    const std::size_t n = c.size();
    auto digits_from = [&](std::size_t p) {
        std::size_t q = p;
        while (q < n && is_ascii_digit(c[q])) ++q;
        return q - p;
    };
    std::size_t p = 1;
    while (p < n) {
        const char32_t before = c[p - 1];
        const std::size_t first = digits_from(p);
        if (first == 0 || first > 3 || is_ascii_digit(before) || is_unicode_white_space(before) ||
            is_opening_mark(before) || !(is_word_char(before) || is_cjk_char(before))) {
            // Skip the whole digit run so that its inner digits are not taken as a new list start.
            p += first == 0 ? 1 : first;
            continue;
        }
        std::size_t end = p + first;  // one past the list's last digit
        bool spaced = false;
        for (;;) {
            std::size_t q = end;
            bool space = false;
            // Between numbers: at most one separator, then at most one space.
            if (q < n && (c[q] == U',' || c[q] == U'-' || c[q] == 0x2013)) ++q;
            if (q < n && c[q] == U' ') {
                ++q;
                space = true;
            }
            const std::size_t next = q > end ? digits_from(q) : 0;
            // A number followed by a non-digit word character (as in "3rd") starts a word, so the
            // list ends before it.
            if (next == 0 || next > 3 || (q + next < n && is_word_char(c[q + next]) && !is_ascii_digit(c[q + next]))) {
                break;
            }
            spaced = spaced || space;
            end = q + next;
        }
        if (spaced) mark_span(mask, p - 1, end - 1);
        p = end;
    }
}

}  // namespace

// Examples: "ab" has no break, "a-" has none, "(x" has none, "x)" has none, while "中文" breaks
// freely because CJK characters are not word characters.
bool may_break_between(char32_t previous, char32_t next) {
    const bool word_previous = is_word_char(previous);
    const bool word_next = is_word_char(next);
    if (word_previous && word_next) return false;
    // A minus sign binds as a hyphen does: a line must not end on the sign
    // of −3 or split the exponent of km s−1.
    if (word_previous && (next == U'\'' || next == U'-' || next == 0x2212)) return false;
    if ((previous == U'\'' || previous == U'-' || previous == 0x2212) && word_next) return false;
    if (is_opening_mark(previous)) return false;
    if (is_closing_mark(next)) return false;
    return true;
}

// For "（ 甲" with p = 2, before walks back over the space to '（', an opening mark, so the result is
// true.
bool break_strands_mark(std::span<const char32_t> c, std::size_t p) {
    std::size_t before = p;
    while (before > 0 && is_line_edge_space(c[before - 1])) --before;
    if (before > 0 && is_opening_mark(c[before - 1])) return true;
    std::size_t after = p;
    while (after < c.size() && is_line_edge_space(c[after])) ++after;
    return after < c.size() && is_closing_mark(c[after]);
}

// A view of the static table, valid for the whole run of the program.
std::span<const std::u32string_view> keep_together_words() { return kKeepTogether; }

void mark_citation_parentheticals(std::span<const char32_t> c, std::vector<std::uint8_t>& mask) {
    const std::size_t n = c.size();
    std::size_t i = 0;
    while (i < n) {
        if (c[i] != U'(' && c[i] != 0xFF08) {
            ++i;
            continue;
        }
        // An ASCII '(' pairs only with ')', and a fullwidth one only with the fullwidth ')'. The
        // first partner found closes the span.
        const char32_t partner = c[i] == U'(' ? U')' : char32_t{0xFF09};
        std::size_t j = i + 1;
        while (j < n && c[j] != partner) ++j;
        // An unmatched opener is skipped by one character.
        if (j >= n) {
            ++i;
            continue;
        }
        const std::span<const char32_t> inner = c.subspan(i + 1, j - i - 1);
        bool citation = false;
        // Only contents shorter than 79 characters are judged.
        if (inner.size() < 79) {
            std::string lowered;
            bool bracket = false;
            std::size_t digits = 0;
            std::size_t cjk = 0;
            for (const char32_t ch : inner) {
                // Non-ASCII characters become byte 0x80, so they can never take part in an "et al"
                // match.
                lowered.push_back(ch < 0x80 ? ascii_lower_char(static_cast<char>(ch)) : '\x80');
                bracket = bracket || ch == U'[' || ch == 0xFF3B;
                digits += is_ascii_digit(ch) ? 1 : 0;
                cjk += is_cjk_char(ch) ? 1 : 0;
            }
            if (lowered.find("et al") != std::string::npos) {
                citation = true;
            } else if (!inner.empty() && !bracket) {
                // "(2021)" qualifies with four digits and no CJK. Any '[' or '［' rules out the
                // digit test, though not the "et al" test.
                citation = digits >= 4 && cjk <= 12;
            }
        }
        // Gaps i to j − 1 tie '(' through ')'; the gap after ')' stays open.
        if (citation) mark_span(mask, i, j);
        i = j + 1;
    }
}

// Fewer than two characters have no gaps, so the mask comes back empty.
std::vector<std::uint8_t> no_break_mask(std::span<const char32_t> c) {
    const std::size_t n = c.size();
    if (n < 2) return {};
    std::vector<std::uint8_t> mask(n - 1, 0);
    mark_citation_parentheticals(c, mask);
    mark_email_addresses(c, mask);
    mark_urls(c, mask);
    mark_dotted_names(c, mask);
    {
        const std::string text = from_code_points(c);
        // When the whole trimmed text is one short name phrase, every gap is set and the remaining
        // scanners are skipped.
        if (match_proper_name_phrase(trim_white_space(text), kShortNamePhraseWords)) {
            std::fill(mask.begin(), mask.end(), std::uint8_t{1});
            return mask;
        }
    }
    mark_capitalised_phrases(c, mask);
    mark_keep_together_words(c, mask);
    mark_digit_pair_spaces(c, mask);
    mark_number_separators(c, mask);
    // Reads entries the earlier scanners set, so it must run after them.
    mark_significance_stars(c, mask);
    mark_note_number_lists(c, mask);
    return mask;
}

}  // namespace zvk
