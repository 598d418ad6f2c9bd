#include "translate/reference_lines.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <vector>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"

namespace zvk {
namespace {

// Compared byte for byte with a normalised heading; all lower case, NFC.
constexpr std::array<std::string_view, 47> kReferenceHeadings = {
    "references", "reference", "bibliography", "bibliographies", "works cited", "work cited",
    "literature cited", "cited literature", "cited references", "references and notes",
    "notes and references", "selected references", "selected bibliography", "bibliographic references",
    "bibliographical references", "references cited", "参考文献", "引用文献", "参考资料", "參考文獻",
    "參考資料", "文献", "文献一覧", "literatur", "literaturverzeichnis", "literaturangaben",
    "schriftenverzeichnis", "quellenverzeichnis", "bibliographie", "bibliografie", "références",
    "références bibliographiques", "ouvrages cités", "bibliografía", "referencias",
    "referencias bibliográficas", "obras citadas", "referências", "bibliografia",
    "riferimenti bibliografici", "riferimenti", "литература", "список литературы", "библиография",
    "literatuur", "referenties", "piśmiennictwo",
};

// "online methods" is ours: journals such as Nature Neuroscience print their
// methods after the numbered reference list, and without it a list that
// opened on its entries runs on over the whole methods page.
constexpr std::array<std::string_view, 40> kBackMatterHeadings = {
    "appendix", "appendices", "annex", "annexes", "supplementary", "supplementary material",
    "supplementary materials", "supplemental material", "supplemental materials", "supporting information",
    "acknowledgments", "acknowledgements", "acknowledgment", "acknowledgement", "funding",
    "author contributions", "authors contributions", "conflict of interest", "conflicts of interest",
    "competing interests", "data availability", "code availability", "ethics statement", "附录", "附錄",
    "致谢", "致謝", "謝辭", "补充材料", "補充材料", "anhang", "danksagung", "annexe", "remerciements",
    "agradecimientos", "agradecimentos", "ringraziamenti", "приложение", "приложения", "online methods",
};

constexpr std::array<std::string_view, 7> kNameParticles = {"et", "al", "ed", "jr", "sr", "and", "eds"};

constexpr std::array<std::string_view, 15> kNeverSurnames = {
    "Eq",     "Fig",     "Tab",     "Vol",     "Page",     "Table",    "Lemma",     "Figure",
    "Volume", "Section", "Chapter", "Theorem", "Equation", "Appendix", "Algorithm",
};

constexpr std::array<std::string_view, 19> kProseWords = {
    "is",   "the",  "and",  "are",  "was",  "for",   "may",   "can",   "not",   "were",
    "this", "that", "with", "from", "also", "using", "their", "these", "those",
};

// Words a body paragraph has at least.
constexpr std::size_t kBodyParagraphWords = 40;

// Words that sit between or inside names in an author list without being
// names themselves: "and", "et al.", "eds.", "van", "de la", "&".
constexpr std::array<std::string_view, 28> kAuthorListParticles = {
    "and", "et",  "al",  "ed",  "eds", "jr",  "sr",  "van", "von", "der", "den", "de", "del", "della",
    "di",  "da",  "du",  "dos", "das", "la",  "le",  "ten", "ter", "zu",  "y",   "bin", "ibn", "und",
};

// Capitalised words that are never names: a sentence or a title that starts
// "In 2008" or "The Bank of" is no author list.
constexpr std::array<std::string_view, 15> kNeverNames = {
    "an", "as", "at", "be", "by", "in", "it", "its", "of", "on", "or", "our", "to", "we", "but",
};

template <std::size_t N>
bool in_table(const std::array<std::string_view, N>& table, std::string_view word) {
    return std::find(table.begin(), table.end(), word) != table.end();
}

// Tab, line feed, form feed, carriage return and space; not vertical tab.
constexpr bool is_ascii_white_space(char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

constexpr bool is_roman_letter(char c) {
    switch (c) {
    case 'C': case 'D': case 'I': case 'L': case 'M': case 'V': case 'X':
    case 'c': case 'd': case 'i': case 'l': case 'm': case 'v': case 'x':
        return true;
    default:
        return false;
    }
}

bool is_upper_start(char32_t c) {
    return (c >= U'A' && c <= U'Z') || (c >= 0xC0 && u_isUUppercase(static_cast<UChar32>(c)));
}

// The first scalar of a non-empty text and its byte length.
Utf8Step first_scalar(std::string_view text) { return utf8_decode_at(text, 0); }

// Strips '.', ':', '．' and '：' from both ends, repeatedly.
std::string_view strip_heading_punctuation(std::string_view text) {
    auto is_mark = [](char32_t c) { return c == U'.' || c == U':' || c == 0xFF0E || c == 0xFF1A; };
    for (;;) {
        if (text.empty()) return text;
        Utf8Step head = first_scalar(text);
        if (head.valid && is_mark(head.scalar)) {
            text.remove_prefix(head.length);
            continue;
        }
        std::size_t start = text.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        Utf8Step tail = utf8_decode_at(text, start);
        if (tail.valid && start + tail.length == text.size() && is_mark(tail.scalar)) {
            text.remove_suffix(tail.length);
            continue;
        }
        return text;
    }
}

// 1 to 4 ASCII digits followed by ')' or '.': how a numbered entry starts.
bool starts_with_entry_number(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && is_ascii_digit(t[i])) ++i;
    return i >= 1 && i <= 4 && i < t.size() && (t[i] == ')' || t[i] == '.');
}

bool is_lettered_heading(std::string_view t) {
    if (t.size() < 3 || count_scalar_values(t) > 80) return false;
    if (t[0] < 'A' || t[0] > 'Z' || is_ascii_letter(t[1])) return false;
    std::size_t j = 1;
    if (t[1] == '.') {
        j = 2;
        while (j < t.size() && (is_ascii_digit(t[j]) || t[j] == '.')) ++j;
        if (j == 2) return false;
    }
    if (j == t.size() || !is_ascii_white_space(t[j])) return false;
    while (j < t.size() && is_ascii_white_space(t[j])) ++j;
    return j < t.size() && t[j] >= 'A' && t[j] <= 'Z';
}

// After an opening '[' or '［', the rest; nothing when there is no such bracket.
std::optional<std::string_view> after_opening_bracket(std::string_view s) {
    if (s.starts_with("[")) return s.substr(1);
    if (s.starts_with("\uFF3B")) return s.substr(3);
    return std::nullopt;
}

bool is_closing_bracket(char32_t c) { return c == U']' || c == 0xFF3D; }

// The word, reduced to its ASCII letters and lower-cased, is a prose word.
bool is_prose_word(std::string_view word) {
    std::string letters;
    for (char c : word) {
        if (is_ascii_letter(c)) letters += ascii_lower_char(c);
    }
    return in_table(kProseWords, letters);
}

// A character that may start or end a word of a name: a letter or digit of
// any script. Everything else (brackets, commas, quotes, '&') is punctuation
// around the word.
bool is_word_character(char32_t c) {
    if (c < 0x80) return is_ascii_letter(c) || is_ascii_digit(c);
    return u_isUAlphabetic(static_cast<UChar32>(c));
}

// The word without the punctuation around it: "(Smith," gives "Smith",
// "J.-P." gives "J.-P", "&" gives nothing.
std::string_view strip_word_punctuation(std::string_view word) {
    while (!word.empty()) {
        const Utf8Step head = first_scalar(word);
        if (head.valid && is_word_character(head.scalar)) break;
        word.remove_prefix(std::max<std::size_t>(head.length, 1));
    }
    while (!word.empty()) {
        std::size_t start = word.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(word[start]) & 0xC0) == 0x80) --start;
        const Utf8Step tail = utf8_decode_at(word, start);
        if (tail.valid && start + tail.length == word.size() && is_word_character(tail.scalar)) break;
        word.remove_suffix(word.size() - start);
    }
    return word;
}

// What a word of an author list is: a name (or an initial), a particle that
// goes with names, or anything else, which means the text is no author list.
enum class NameWord { name, particle, other };

NameWord classify_name_word(std::string_view raw) {
    const std::string_view word = strip_word_punctuation(raw);
    if (word.empty()) return NameWord::particle;  // '&', '–'
    const std::string lower = ascii_lower(word);
    if (in_table(kAuthorListParticles, lower)) return NameWord::particle;
    const Utf8Step head = first_scalar(word);
    if (!head.valid) return NameWord::other;
    const auto c = static_cast<UChar32>(head.scalar);
    // Caseless scripts (Chinese, Japanese, Korean names) count as names.
    const bool capital = is_upper_start(head.scalar) || (head.scalar >= 0x80 && u_isUAlphabetic(c) &&
                                                         !u_isULowercase(c) && !u_isUUppercase(c));
    if (!capital) return NameWord::other;
    if (word.size() > 1 && in_table(kNeverNames, lower)) return NameWord::other;
    return NameWord::name;
}

// Does a text start with names up to the first word closed by '.', ',', ';'
// or ':' ("Smith, J.", "A. Author,", "Jae-Weon Lee and In-gyu Koh.")?
// Eight words at most; a lower-case word or a number before that point says
// no ("The authors showed", "Smith et al. showed" says yes).
bool starts_with_name_block(std::string_view text) {
    std::size_t names = 0, words = 0;
    for (std::string_view raw : split_white_space_words(text)) {
        if (++words > 8) return false;
        const NameWord kind = classify_name_word(raw);
        if (kind == NameWord::other) return false;
        if (kind == NameWord::name) ++names;
        const char last = raw.back();
        if (last == '.' || last == ',' || last == ';' || last == ':') return names > 0;
    }
    return false;
}

// The text starts with a year: "2019. CHI '19: Proceedings ...".
bool starts_with_year(std::string_view text) {
    const auto year = find_year(text);
    return year && *year == 0;
}

// How a year ends an entry's author part: "2008.", "2018a.", "(2019).",
// "(2019) Title", "2019,", or the end of the text; never followed by a
// lower-case word ("(2008) showed") or, from inside parentheses, by a comma
// or semicolon ("Smith and Jones (2008), who ..."). After names closed by a
// comma the year needs punctuation of its own: "Smith, J., 2019." is an
// entry, "Cornell-Bell and Finkbeiner, 1991 Hippocampal" a citation in a
// table or a sentence.
bool year_closes_author_part(std::string_view text, std::size_t year, bool in_parentheses, bool after_comma) {
    std::size_t i = year + 4;
    const bool suffix = i < text.size() && text[i] >= 'a' && text[i] <= 'z';
    if (suffix && (i + 1 == text.size() || !is_ascii_letter(text[i + 1]))) ++i;  // 2018a
    if (in_parentheses) {
        if (i == text.size() || (text[i] != ')' && text[i] != ']')) return false;
        ++i;
        if (i == text.size()) return true;
        if (text[i] == '.' || text[i] == ':') return true;
    } else {
        if (i == text.size()) return !after_comma;
        if (text[i] == '.' || text[i] == ',' || text[i] == ';' || text[i] == ':') return true;
        if (after_comma) return false;
    }
    if (!is_ascii_white_space(text[i])) return false;
    while (i < text.size() && is_ascii_white_space(text[i])) ++i;
    return i == text.size() || !(text[i] >= 'a' && text[i] <= 'z');
}

// An initial as a list of authors writes it: "J.", "S. N." (one word at a
// time), "J.-P.", or "JM," in the style without full stops.
bool is_initial_word(std::string_view word) {
    const std::string_view letters = strip_word_punctuation(word);
    if (letters.empty() || letters.size() > 4) return false;
    std::size_t capitals = 0;
    for (char c : letters) {
        if (c >= 'A' && c <= 'Z') {
            ++capitals;
        } else if (c != '.' && c != '-') {
            return false;
        }
    }
    return capitals >= 1 && capitals <= 3 && (word.back() == '.' || word.back() == ',');
}

// "S. E. Robertson, ...", "A. Smith and B. Jones": an initial, then names
// up to a comma or an "and".
bool starts_with_initials_and_name(const std::vector<std::string_view>& words) {
    if (words.size() < 3 || words[0].back() != '.' || !is_initial_word(words[0])) return false;
    for (std::size_t i = 1; i < words.size() && i < 8; ++i) {
        const std::string_view w = words[i];
        if (ascii_lower(w) == "and" || w == "&") return i >= 2;
        if (classify_name_word(w) != NameWord::name) return false;
        if (w.back() == ',') return true;
    }
    return false;
}

}  // namespace

bool is_author_year_entry(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    // An entry starts with its first author's name, never with a bracket:
    // "(Smith and Jones, 1991; Lee, 2000)" cites.
    if (t.empty() || !is_word_character(first_scalar(t).scalar)) return false;
    const auto year = find_year(t);
    if (!year || *year == 0) return false;
    std::string_view authors = t.substr(0, *year);
    while (!authors.empty() && is_ascii_white_space(authors.back())) authors.remove_suffix(1);
    bool in_parentheses = false;
    if (!authors.empty() && (authors.back() == '(' || authors.back() == '[')) {
        in_parentheses = true;
        authors.remove_suffix(1);
        while (!authors.empty() && is_ascii_white_space(authors.back())) authors.remove_suffix(1);
    }
    if (authors.empty()) return false;
    const char last = authors.back();
    const bool closed = last == '.' || last == ',' || last == ';' || last == ':';
    if (!closed && !in_parentheses) return false;  // "During May 2008"
    const auto words = split_white_space_words(authors);
    if (words.size() > 60) return false;
    std::size_t names = 0, initials = 0;
    for (std::string_view word : words) {
        const NameWord kind = classify_name_word(word);
        if (kind == NameWord::other) return false;
        if (kind == NameWord::name) ++names;
        if (is_initial_word(word) || strip_word_punctuation(word).size() == 1) ++initials;
    }
    if (in_parentheses || last != '.') {
        // "Smith, J. (2019)", "Cornell-Bell, A.H., 1991.": a list gives the
        // initials; surnames alone before "(2019)" or ", 2008" are how a
        // sentence or a table cites ("Smith and Jones (2019)").
        if (names < 2 || initials == 0) return false;
    } else if (names < 2 && classify_name_word(words.back()) != NameWord::name) {
        // One name closed by a full stop is a body or an organisation
        // ("OpenAI. 2023."), not "Smith et al. 2019".
        return false;
    }
    return year_closes_author_part(t, *year, in_parentheses, last == ',');
}

std::string collapse_whitespace(std::string_view text) {
    std::string out;
    for (std::string_view word : split_white_space_words(text)) {
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

std::string unicode_lowercase(std::string_view text) {
    // Most texts are ASCII, whose full lower-case mapping is the ASCII one.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return ascii_lower(text);
    }
    std::vector<UChar> source;
    source.reserve(text.size());
    for (Utf8Step step : Utf8Range(text)) {
        const auto c = static_cast<UChar32>(step.scalar);
        if (U_IS_BMP(c)) {
            source.push_back(static_cast<UChar>(c));
        } else {
            source.push_back(U16_LEAD(c));
            source.push_back(U16_TRAIL(c));
        }
    }
    // A full mapping can lengthen a text (one unit to three at most); retry
    // once with the size ICU asks for.
    std::vector<UChar> lowered(source.size() + 16);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = u_strToLower(lowered.data(), static_cast<int32_t>(lowered.size()), source.data(),
                                  static_cast<int32_t>(source.size()), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        lowered.assign(static_cast<std::size_t>(length) + 1, 0);
        status = U_ZERO_ERROR;
        length = u_strToLower(lowered.data(), static_cast<int32_t>(lowered.size()), source.data(),
                              static_cast<int32_t>(source.size()), "", &status);
    }
    if (U_FAILURE(status)) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U16_NEXT(lowered.data(), i, length, c);
        append_utf8(out, static_cast<char32_t>(c));
    }
    return out;
}

std::string normalize_heading_text(std::string_view text) {
    std::string_view t = trim_white_space(text);
    if (auto rest = strip_leading_numbering(t)) t = *rest;
    t = strip_heading_punctuation(trim_white_space(t));
    return unicode_lowercase(collapse_whitespace(t));
}

bool is_reference_heading(std::string_view text) {
    return in_table(kReferenceHeadings, normalize_heading_text(text));
}

bool is_back_matter_heading(std::string_view text) {
    if (count_scalar_values(trim_white_space(text)) > 48) return false;
    const std::string n = normalize_heading_text(text);
    for (std::string_view e : kBackMatterHeadings) {
        if (n == e) return true;
        if (n.size() > e.size() && n.starts_with(e) && n[e.size()] == ' ') return true;
    }
    return false;
}

std::optional<std::string_view> strip_leading_numbering(std::string_view t) {
    if (t.empty()) return std::nullopt;
    std::size_t i = 0;
    if (is_ascii_digit(t[0])) {
        while (i < t.size() && is_ascii_digit(t[i])) ++i;
        if (i == t.size()) return std::nullopt;
        if (t[i] == '.') {
            ++i;
            if (i == t.size()) return std::nullopt;
            while (i < t.size() && (is_ascii_digit(t[i]) || t[i] == '.')) ++i;
            if (i == t.size()) return std::nullopt;
        } else if (t[i] == ')') {
            ++i;
        }
    } else if (is_ascii_letter(t[0])) {
        std::size_t n = 0;
        while (n < t.size() && is_ascii_letter(t[n])) ++n;
        const bool closed = n < t.size() && (t[n] == '.' || t[n] == ')');
        if (n == 1 && closed) {
            i = 2;
        } else {
            if (n > 6) return std::nullopt;
            for (std::size_t k = 0; k < n; ++k) {
                if (!is_roman_letter(t[k])) return std::nullopt;
            }
            i = closed ? n + 1 : n;
        }
    } else {
        return std::nullopt;
    }
    if (i >= t.size()) return std::nullopt;
    if (is_ascii_white_space(t[i])) {
        while (i < t.size() && is_ascii_white_space(t[i])) ++i;
        if (i == t.size()) return std::nullopt;
        return t.substr(i);
    }
    Utf8Step step = utf8_decode_at(t, i);
    if (step.valid && is_upper_start(step.scalar)) return t.substr(i);
    return std::nullopt;
}

bool is_numbered_section_title(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    const std::size_t chars = count_scalar_values(t);
    if (chars < 3 || chars > 60) return false;
    if (find_year(t)) return false;
    if (looks_like_bibliography_entry(t)) return false;
    const auto rest = strip_leading_numbering(t);
    if (!rest) return false;
    const auto words = split_white_space_words(*rest);
    if (words.empty() || words.size() > 8) return false;
    const std::string_view first = words.front();
    if ((first[0] >= 'a' && first[0] <= 'z') || first.back() == ',') return false;
    // A title starts with a word: "379. [astro-ph/0603494]." is the end of
    // an entry, its page numbers and identifier.
    const Utf8Step head = first_scalar(first);
    return head.valid && is_word_character(head.scalar) && !is_ascii_digit(head.scalar);
}

bool ends_reference_section(std::string_view text) {
    if (is_reference_heading(text)) return false;
    if (looks_like_bibliography_entry(text)) return false;
    // "A. S.", the initials that end an author's name on a line of their
    // own, and "S. E. Robertson, S. Walker, ...", a line of authors, are no
    // lettered sections.
    const auto words = split_white_space_words(text);
    if (!words.empty() && std::all_of(words.begin(), words.end(), [](std::string_view w) {
            return w.back() == '.' && is_initial_word(w);
        })) {
        return false;
    }
    if (starts_with_initials_and_name(words)) return false;
    if (is_back_matter_heading(text)) return true;
    if (is_numbered_section_title(text)) return true;
    return is_lettered_heading(trim_white_space(text));
}

std::optional<std::size_t> find_year(std::string_view text) {
    std::size_t i = 0;
    while (i + 4 <= text.size()) {
        if (is_ascii_digit(text[i]) && (i == 0 || !is_ascii_digit(text[i - 1]))) {
            std::size_t end = i;
            int value = 0;
            while (end < text.size() && is_ascii_digit(text[end])) {
                if (end - i < 4) value = value * 10 + (text[end] - '0');
                ++end;
            }
            if (end - i == 4 && value >= 1900 && value <= 2099) return i;
            i = end;
        } else {
            ++i;
        }
    }
    return std::nullopt;
}

bool is_bracketed_number_entry(std::string_view text) {
    const auto rest = after_opening_bracket(trim_leading_white_space(text));
    if (!rest || rest->empty()) return false;
    std::size_t digits = 0;
    while (digits < rest->size() && is_ascii_digit((*rest)[digits])) ++digits;
    if (digits < 1 || digits > 3 || digits == rest->size()) return false;
    // One number, closed: "[3, 12]" and "[3–5]" are citations in a sentence.
    return is_closing_bracket(utf8_decode_at(*rest, digits).scalar);
}

bool is_bracketed_key_entry(std::string_view text) {
    const auto rest = after_opening_bracket(trim_leading_white_space(text));
    if (!rest || rest->empty() || !is_ascii_letter((*rest)[0])) return false;
    const std::string_view k = *rest;
    std::size_t letters = 0, digits = 0, taken = 0, i = 0;
    for (;;) {
        if (i == k.size()) return false;
        const char c = k[i];
        if (is_ascii_letter(c) || is_ascii_digit(c) || c == '+') {
            if (is_ascii_letter(c)) ++letters;
            if (is_ascii_digit(c)) ++digits;
            if (++taken == 13) return false;
            ++i;
            continue;
        }
        if (letters < 2) return false;
        if (c == ' ') {
            if (i + 3 >= k.size() || !is_ascii_digit(k[i + 1]) || !is_ascii_digit(k[i + 2])) return false;
            i += 3;
        } else if (digits == 0) {
            return false;
        }
        return is_closing_bracket(utf8_decode_at(k, i).scalar);
    }
}

bool matches_author_year_entry(std::string_view text) {
    const std::string_view s = trim_leading_white_space(text);
    if (s.empty()) return false;
    const Utf8Step head = first_scalar(s);
    if (!head.valid || !is_upper_start(head.scalar)) return false;
    std::size_t end = head.length, chars = 1;
    while (end < s.size()) {
        const Utf8Step step = utf8_decode_at(s, end);
        const char32_t c = step.scalar;
        const bool part = is_ascii_letter(c) ||
                          (step.valid && c >= 0xAA && u_isUAlphabetic(static_cast<UChar32>(c))) ||
                          c == U'\'' || c == U'-' || c == 0x2019 || c == 0x2010;
        if (!part) break;
        end += step.length;
        ++chars;
    }
    if (chars < 2 || in_table(kNeverSurnames, s.substr(0, end))) return false;
    const std::string_view after = trim_leading_white_space(s.substr(end));
    return after.starts_with(",") || after.starts_with("\uFF0C");
}

namespace {

// The text after an entry's label ("[12]", "[Smi20]", "12.") starts the way
// an entry does: with its authors or its year.
bool starts_like_entry_body(std::string_view rest) {
    rest = trim_white_space(rest);
    return starts_with_year(rest) || starts_with_name_block(rest) || is_author_year_entry(rest);
}

// The text after the label of a bracketed entry, when there is one.
std::optional<std::string_view> after_bracketed_label(std::string_view t) {
    if (!is_bracketed_number_entry(t) && !is_bracketed_key_entry(t)) return std::nullopt;
    for (std::size_t i = 0; i < t.size();) {
        const Utf8Step step = utf8_decode_at(t, i);
        i += std::max<std::size_t>(step.length, 1);
        if (is_closing_bracket(step.scalar)) return t.substr(i);
    }
    return std::nullopt;
}

}  // namespace

bool starts_with_surname_and_initials(std::string_view text) {
    const auto words = split_white_space_words(text);
    if (words.size() < 2) return false;
    if (matches_author_year_entry(text)) return words[0].back() == ',' && is_initial_word(words[1]);
    // Without a comma after the surname the initials carry no full stops.
    if (classify_name_word(words[0]) != NameWord::name) return false;
    const std::string_view surname = strip_word_punctuation(words[0]);
    if (count_scalar_values(surname) < 2 || in_table(kNeverSurnames, surname)) return false;
    return words[1].back() == ',' && is_initial_word(words[1]) &&
           strip_word_punctuation(words[1]).find('.') == std::string_view::npos;
}

bool looks_like_bibliography_entry(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    if (count_scalar_values(t) < 8) return false;
    if (auto rest = after_bracketed_label(t)) return starts_like_entry_body(*rest);
    if (starts_with_entry_number(t)) {
        std::size_t number = 0;
        while (is_ascii_digit(t[number])) ++number;
        const std::string_view rest = trim_white_space(t.substr(number + 1));
        // "1995) and by 18-" is the end of a citation broken over two lines,
        // "3. we then" a list item: an entry's text starts with a capital.
        if (rest.empty() || (rest[0] >= 'a' && rest[0] <= 'z')) return false;
        if (starts_like_entry_body(rest)) return true;
        // A numbered item with a year that is no sentence: "12) A study 2005".
        if (find_year(rest) && !reads_like_prose(rest)) return true;
        return false;
    }
    // The year after the title: "Agarwal, A., Negahban, S. N., and
    // Wainwright, M. J. Noisy matrix decomposition ... 2011."
    if (starts_with_surname_and_initials(t) && find_year(t)) return true;
    return is_author_year_entry(t);
}

std::optional<unsigned> entry_label_number(std::string_view text) {
    std::string_view t = trim_white_space(text);
    const bool bracketed = is_bracketed_number_entry(t);
    if (bracketed) t = *after_opening_bracket(t);
    else if (!starts_with_entry_number(t)) return std::nullopt;
    unsigned number = 0;
    for (std::size_t i = 0; i < t.size() && is_ascii_digit(t[i]); ++i) number = number * 10 + unsigned(t[i] - '0');
    return number;
}

bool looks_like_author_list(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    if (count_scalar_values(t) < 8) return false;
    const auto words = split_white_space_words(t);
    if (words.size() < 3) return false;
    std::size_t capitalised = 0;
    for (std::string_view word : words) {
        std::string letters;
        for (char c : word) {
            if (is_ascii_letter(c)) letters += c;
        }
        if (letters.empty() || in_table(kNameParticles, ascii_lower(letters))) continue;
        if (letters[0] >= 'A' && letters[0] <= 'Z') {
            ++capitalised;
        } else {
            return false;
        }
    }
    return capitalised >= 2 &&
           (t.find(',') != std::string_view::npos || t.find("\uFF0C") != std::string_view::npos);
}

bool reads_like_prose(std::string_view text) {
    const auto words = split_white_space_words(text);
    if (words.size() < 6) return false;
    return std::any_of(words.begin(), words.end(), is_prose_word);
}

bool reads_as_body_paragraph(std::string_view text) {
    const auto words = split_white_space_words(text);
    if (words.size() < kBodyParagraphWords) return false;
    std::size_t lettered = 0, lower = 0, function_words = 0;
    for (std::string_view word : words) {
        if (is_prose_word(word)) ++function_words;
        if (!is_ascii_letter(word[0])) continue;
        ++lettered;
        if (word[0] >= 'a' && word[0] <= 'z') ++lower;
    }
    // Three in four words in lower case, one in twelve a function word.
    return lower * 4 >= lettered * 3 && function_words * 12 >= words.size();
}

}  // namespace zvk
