#include "translate/proper_names.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "segment/line_joins.h"

namespace zvk {

namespace {

// Words that make a capitalised phrase an organisation rather than a person's
// or a place's name; such texts go to the translator.
constexpr std::array<std::string_view, 24> kOrganisationWords = {
    "co",         "inc",        "ltd",         "llc",          "lab",       "corp",
    "labs",       "dept",       "press",       "group",        "office",    "bureau",
    "company",    "society",    "division",    "services",     "institute", "committee",
    "publishing", "university", "department",  "association", "publications", "headquarters",
};

// Titles made of these ("The Beatles", "Executive Summary") are English to be
// translated, not names; so are the headings of a paper's front matter
// ("Author Keywords", "ACM Classification Keywords", "General Terms"), which
// stand alone on their lines in a title block as names do. Grouped by length
// as they are listed.
constexpr std::array<std::string_view, 67> kCommonEnglishWords = {
    "a",
    "of", "to", "by", "on", "in", "an", "or", "as", "at",
    "the", "and", "for", "how", "got", "why", "who", "log", "aid", "day",
    "with", "from", "what", "when", "hunt", "your", "type",
    "where", "which", "first", "terms",
    "versus", "change", "global", "switch", "overly",
    "testing", "theorem", "summary", "chapter", "section", "complex", "aspects", "science", "biology",
    "finance",
    "software", "contents", "treasure", "business", "illusion", "appendix", "abstract", "overview",
    "specific", "computer", "keywords",
    "practical", "executive", "interests", "challenge",
    "consultant", "references",
    "engineering",
    "introduction", "quantitative",
    "classification",
};

constexpr std::size_t kLongestCommonWord = 14;

// A word compared with a lower-case table entry, ignoring ASCII case only.
bool equals_ascii_lower(std::string_view word, std::string_view lower) {
    if (word.size() != lower.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (ascii_lower_char(word[i]) != lower[i]) return false;
    }
    return true;
}

bool is_organisation_word(std::string_view word) {
    for (std::string_view entry : kOrganisationWords) {
        if (equals_ascii_lower(word, entry)) return true;
    }
    return false;
}

std::string_view strip_commas_and_full_stops(std::string_view word) {
    while (!word.empty() && (word.front() == ',' || word.front() == '.')) word.remove_prefix(1);
    while (!word.empty() && (word.back() == ',' || word.back() == '.')) word.remove_suffix(1);
    return word;
}

// Shape of a name word: a capital, then letters, hyphens and apostrophes with
// at least one small letter; a lone capital is an initial. An all-capital
// word of two or more letters is an acronym and fails, and so does its
// plural ("PDFs", "GPUs"): "Selecting PDFs" is a heading to translate.
bool has_name_shape(std::string_view v) {
    if (v.empty() || !is_ascii_upper(v.front())) return false;
    if (v.size() == 1) return true;
    if (v.size() >= 3 && v.back() == 's' && std::ranges::all_of(v.substr(0, v.size() - 1), is_ascii_upper)) {
        return false;
    }
    bool small = false;
    for (char c : v.substr(1)) {
        if (!is_ascii_letter(c) && c != '-' && c != '\'') return false;
        small = small || is_ascii_lower(c);
    }
    return small;
}

// What a character is to a name of a title block: a capital or a small
// letter of any script, another letter, a joiner inside a name, or an accent
// that a TeX file draws as a glyph of its own after its letter (a combining
// mark, or a spacing one such as U+00B4 in "Jose´").
enum class NameChar { capital, small, letter, joiner, accent, other };

NameChar name_char_of(char32_t c) {
    if (c >= U'A' && c <= U'Z') return NameChar::capital;
    if (c >= U'a' && c <= U'z') return NameChar::small;
    if (c == U'-' || c == U'\'' || c == 0x2010 || c == 0x2019) return NameChar::joiner;
    if (c < 0x80) return NameChar::other;
    if (c == 0x00A8 || c == 0x00AF || c == 0x00B4 || c == 0x00B8 || (c >= 0x02C6 && c <= 0x02DD)) {
        return NameChar::accent;
    }
    const auto u = static_cast<UChar32>(c);
    if (u_charType(u) == U_NON_SPACING_MARK) return NameChar::accent;
    if (u_isUUppercase(u)) return NameChar::capital;
    if (u_isULowercase(u)) return NameChar::small;
    return u_isUAlphabetic(u) ? NameChar::letter : NameChar::other;
}

// Shape of a word of a listed author's name: a capital of any script first,
// then letters, accents, hyphens and apostrophes ("José", "Física"
// as TeX writes it), in Title Case or in capitals: title blocks set names and
// surnames in capitals ("Chris QUIRK", "ANDREW CHARLES"). An acronym's plural
// ("PDFs") is still none.
bool has_listed_name_shape(std::string_view v) {
    std::size_t capitals = 0, smalls = 0;
    char32_t last = 0;
    for (std::size_t at = 0; at < v.size();) {
        const Utf8Step step = utf8_decode_at(v, at);
        const NameChar kind = name_char_of(step.scalar);
        if (at == 0 && kind != NameChar::capital) return false;
        if (kind == NameChar::other) return false;
        capitals += kind == NameChar::capital ? 1 : 0;
        smalls += kind == NameChar::small ? 1 : 0;
        last = step.scalar;
        at += step.length;
    }
    return !(smalls == 1 && last == U's' && capitals >= 2);
}

// Six letters or more on both sides of the first hyphen: a compound such as
// "Object-Oriented" is a technical term, while "Jean-Baptiste" stays a name.
bool is_long_hyphenated_compound(std::string_view v) {
    constexpr std::size_t kCompoundSideLetters = 6;
    const std::size_t hyphen = v.find('-');
    if (hyphen == std::string_view::npos || hyphen + 1 == v.size()) return false;
    return count_ascii_letters(v.substr(0, hyphen)) >= kCompoundSideLetters &&
           count_ascii_letters(v.substr(hyphen + 1)) >= kCompoundSideLetters;
}

// Names rarely run this long; a short phrase (the layout and still-English
// tests) tolerates even less. Among names set as a list a surname may run
// longer ("Schoenmackers").
constexpr std::size_t kMaxNameLetters = 13;
constexpr std::size_t kMaxShortNameLetters = 10;
constexpr std::size_t kMaxListedNameLetters = 17;

// The letter limit of a name word in a phrase of at most `word_limit` words.
std::size_t name_letter_limit(std::size_t word_limit) {
    return word_limit <= kShortNamePhraseWords ? kMaxShortNameLetters : kMaxNameLetters;
}

// `listed`: the word belongs to one name of a list of authors, where a lone
// capital inside the name ("Costas A Anastassiou") or with its stop is an
// initial; a name's `first` word "A" may still be the article ("A Word
// Frequency").
bool passes_name_word_checks(std::string_view word, std::size_t max_letters, bool listed, bool first) {
    const std::string_view v = strip_commas_and_full_stops(word);
    if (!(listed ? has_listed_name_shape(v) : has_name_shape(v))) return false;
    if (listed && v.size() == 1 && (word.ends_with('.') || !first)) return true;
    if (is_organisation_word(v)) return false;
    if (is_common_english_word(word)) return false;
    if (is_long_hyphenated_compound(v)) return false;
    return count_ascii_letters(word) < max_letters;
}

// A text that ends in a full stop after a word of three or more letters is a
// sentence; "Co." or an initial such as "J." before the stop is not.
bool ends_like_a_sentence(std::string_view trimmed) {
    constexpr std::size_t kSentenceWordLetters = 3;
    if (trimmed.empty() || trimmed.back() != '.') return false;
    std::string_view u = trimmed;
    while (!u.empty() && u.back() == '.') u.remove_suffix(1);
    const std::vector<std::string_view> words = split_white_space_words(u);
    if (words.empty()) return false;
    return count_ascii_letters(words.back()) >= kSentenceWordLetters;
}

// The word without the ASCII punctuation around it ("(failure," gives
// "failure"); hyphens and apostrophes inside stay.
std::string_view strip_ascii_punctuation(std::string_view word) {
    const auto is_edge = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x80 && !is_ascii_letter(c) && !is_ascii_digit(u);
    };
    while (!word.empty() && is_edge(word.front())) word.remove_prefix(1);
    while (!word.empty() && is_edge(word.back())) word.remove_suffix(1);
    return word;
}

// kParagraphWords words or more, most of those that start with a letter
// starting with a small one: a paragraph of text, not the next author's
// affiliation ("Department of EECS, University of California") or a list
// of names.
bool reads_as_paragraph(std::string_view text) {
    const std::vector<std::string_view> words = split_white_space_words(text);
    if (words.size() < kParagraphWords) return false;
    std::size_t lettered = 0, small = 0;
    for (std::string_view word : words) {
        const std::string_view bare = strip_ascii_punctuation(word);
        if (bare.empty() || !is_ascii_letter(bare.front())) continue;
        ++lettered;
        small += is_ascii_lower(bare.front()) ? 1 : 0;
    }
    return small * 2 > lettered;
}

}  // namespace

LowerCaseWords lower_case_words_of(std::span<const TranslationRecord> records) {
    LowerCaseWords words;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::vector<std::string_view> split = split_white_space_words(records[i].source);
        for (std::string_view word : split) {
            const std::string_view bare = strip_ascii_punctuation(word);
            if (!bare.empty() && is_ascii_lower(bare.front())) words.small.emplace(bare);
        }
        if (split.empty() || split.size() > kShortNamePhraseWords || i + 1 == records.size()) continue;
        const TranslationRecord& next = records[i + 1];
        if (next.page_index == records[i].page_index && reads_as_paragraph(next.source)) {
            words.paragraph_heads.emplace(trim_white_space(records[i].source));
        }
    }
    return words;
}

namespace {

std::optional<std::vector<std::string_view>> match_name_words(std::string_view text, std::size_t word_limit,
                                                               bool listed) {
    const std::size_t max_letters = listed ? kMaxListedNameLetters : name_letter_limit(word_limit);
    const std::string_view t = trim_white_space(text);
    if (ends_like_a_sentence(t)) return std::nullopt;
    std::vector<std::string_view> words = split_white_space_words(t);
    if (words.size() < 2 || words.size() > word_limit) return std::nullopt;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!passes_name_word_checks(words[i], max_letters, listed, i == 0)) return std::nullopt;
    }
    return words;
}

// The word (a possessive "'s" taken off) is one the document writes in
// lower case. An initial ("A." of "A. S.") is no word, whatever articles the
// document writes.
bool is_written_small(std::string_view word, const LowerCaseWords& document_words) {
    std::string_view bare = strip_ascii_punctuation(word);
    if (bare.size() > 2 && bare.ends_with("'s")) bare.remove_suffix(2);
    return bare.size() > 1 && document_words.small.contains(ascii_lower(bare));
}

// A document's name phrase (match_document_name_phrase); `listed` as for
// passes_name_word_checks.
std::optional<std::vector<std::string_view>> match_document_name(std::string_view text, std::size_t word_limit,
                                                                  bool listed, const LowerCaseWords& document_words) {
    std::optional<std::vector<std::string_view>> words = match_name_words(text, word_limit, listed);
    if (!words) return words;
    const auto written_small = [&](std::string_view word) { return is_written_small(word, document_words); };
    if (std::ranges::all_of(*words, written_small)) return std::nullopt;
    // A name set in capitals shows no case to tell it from a heading in
    // capitals ("KEY WORDS" over a list of terms): none of its words may be
    // one the document writes small.
    const auto capitals = [](std::string_view word) {
        return std::ranges::none_of(word, [](char c) { return is_ascii_lower(c); });
    };
    if (listed && std::ranges::all_of(*words, capitals) && std::ranges::any_of(*words, written_small)) {
        return std::nullopt;
    }
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.find(',') == std::string_view::npos && document_words.paragraph_heads.contains(std::string(trimmed)) &&
        std::ranges::any_of(*words, written_small)) {
        return std::nullopt;
    }
    return words;
}

// The marks an author line sets after a name: note numbers (raised, as
// superscript digits, or written as formula placeholders) and note symbols.
bool is_author_mark(char32_t c) {
    switch (c) {
    case U'*': case U'#': case 0x2020: case 0x2021: case 0x00A7: case 0x00B6: case 0x2217:
    case 0x00B9: case 0x00B2: case 0x00B3:
        return true;
    default:
        return (c >= U'0' && c <= U'9') || (c >= 0x2070 && c <= 0x2079);
    }
}

// The text with every author mark taken out. A number that stands as a word
// of its own ("Received 25 July 2008") marks no name and stays. A formula
// placeholder stays too: a line with formula slots is set anew around them,
// which a line kept as it stands cannot be.
std::string without_author_marks(std::string_view text) {
    std::string out;
    bool in_number = false;
    char32_t before = U' ';
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Step step = utf8_decode_at(text, at);
        const std::size_t length = step.length == 0 ? 1 : step.length;
        const bool digit = step.scalar >= U'0' && step.scalar <= U'9';
        in_number = digit && (in_number || is_unicode_white_space(before));
        const bool drop = is_author_mark(step.scalar) && !in_number;
        if (!drop) out.append(text.substr(at, length));
        before = step.scalar;
        at += length;
    }
    return out;
}

// Which words are mail or web addresses, set beside the names they belong
// to ("Alekh Agarwal  alekh@eecs.berkeley.edu"). An underscore drawn as a
// rule leaves the start of an address's local part a word of its own
// ("sahand n@eecs.berkeley.edu"): a word of small letters, digits, dots and
// hyphens right before an address belongs to it.
std::vector<bool> address_words(std::span<const std::string_view> words) {
    std::vector<bool> address(words.size(), false);
    const auto local_part = [](std::string_view word) {
        return !word.empty() && is_ascii_lower(word.front()) && std::ranges::all_of(word, [](char c) {
            return is_ascii_lower(c) || is_ascii_digit(static_cast<unsigned char>(c)) || c == '.' || c == '-';
        });
    };
    for (std::size_t i = words.size(); i-- > 0;) {
        if (words[i].find('@') != std::string_view::npos || is_url_like_word(words[i])) {
            address[i] = true;
        } else if (i + 1 < words.size() && address[i + 1] && local_part(words[i]) &&
                   words[i + 1].find('@') != std::string_view::npos) {
            address[i] = true;
        }
    }
    return address;
}

}  // namespace

std::optional<std::vector<std::string_view>> match_document_name_phrase(std::string_view text, std::size_t word_limit,
                                                                         const LowerCaseWords& document_words) {
    return match_document_name(text, word_limit, false, document_words);
}

bool is_author_names_line(std::string_view text, const LowerCaseWords& document_words) {
    // One name runs to four words ("Josephine Nana Afrakoma Agyeman-Duah").
    constexpr std::size_t kNameWords = 4;
    const std::string bare = without_author_marks(text);
    std::size_t names = 0;
    std::string name;
    const auto close_name = [&]() {
        if (trim_white_space(name).empty()) return true;
        const bool ok = match_document_name(name, kNameWords, true, document_words).has_value();
        names += ok ? 1 : 0;
        name.clear();
        return ok;
    };
    const std::vector<std::string_view> words = split_white_space_words(bare);
    // "and John Smith" ends a list of names broken over lines: it is kept as
    // the names before it are, its "and" with them.
    const auto is_joiner = [](std::string_view word) { return word == "and" || word == "AND" || word == "&"; };
    const std::vector<bool> address = address_words(words);
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string_view word = words[i];
        if (is_joiner(word) || address[i]) {
            if (!close_name()) return false;
            continue;
        }
        const bool ends_name = word.ends_with(',') || word.ends_with(';');
        while (!word.empty() && (word.back() == ',' || word.back() == ';')) word.remove_suffix(1);
        while (!word.empty() && (word.front() == ',' || word.front() == ';')) word.remove_prefix(1);
        if (!word.empty()) {
            if (!name.empty()) name += ' ';
            name += word;
        }
        if (ends_name && !close_name()) return false;
    }
    if (!close_name() || names == 0) return false;
    // A line in capitals alone reads as a heading ("KEY WORDS") unless a
    // note mark follows its name or it lists two names or more.
    const bool capitals_only = std::ranges::none_of(bare, [](char c) { return is_ascii_lower(c); });
    if (capitals_only && names < 2 && bare.size() == text.size()) return false;
    // A short line over a paragraph with a word the document writes small is
    // its heading ("Glial Ca2+ Waves"), whatever marks it carries. The "and"
    // between two names is no such word: a title block's names line can
    // stand right over the abstract.
    const std::string_view trimmed = trim_white_space(text);
    return !(document_words.paragraph_heads.contains(std::string(trimmed)) &&
             std::ranges::any_of(split_white_space_words(bare), [&](std::string_view word) {
                 return !is_joiner(word) && is_written_small(word, document_words);
             }));
}

std::optional<std::vector<std::string_view>> match_proper_name_phrase(std::string_view text,
                                                                       std::size_t word_limit) {
    return match_name_words(text, word_limit, false);
}

bool is_proper_name_phrase(std::string_view text) {
    return match_proper_name_phrase(text, kNamePhraseWords).has_value();
}

bool is_common_english_word(std::string_view word) {
    if (word.empty() || word.size() > kLongestCommonWord) return false;
    for (std::string_view entry : kCommonEnglishWords) {
        if (equals_ascii_lower(word, entry)) return true;
    }
    return false;
}

}  // namespace zvk
