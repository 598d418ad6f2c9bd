#include "segment/line_joins.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "segment/text_trims.h"

namespace zvk {

namespace {

// Thresholds of joining lines into text. Counts are in bytes.
namespace thresholds {
// A line's trailing white space is cut only when it is this many bytes or
// more; a shorter tail (one or two spaces, one no-break space) stays.
constexpr int kMinTrimmedTailBytes = 3;
}  // namespace thresholds


// Word prefixes that are written with a hyphen ("multi-layer"), so a hyphen
// after them at a line end belongs to the word.
constexpr std::array<std::string_view, 11> kHyphenPrefixes = {
    "non", "self", "semi", "meta", "anti", "multi", "cross", "ultra", "micro", "macro", "pseudo",
};
constexpr std::size_t kLongestHyphenPrefix = 6;
// Endings that show the part after a line-final hyphen is the rest of one
// word ("cross-" "ing"), even after one of the prefixes above.
constexpr std::array<std::string_view, 34> kHyphenSuffixes = {
    "ed",   "ing",  "tion", "sion", "ified", "ally", "ment",    "ness",    "able",  "ible",  "ence", "ance",
    "ous",  "ive",  "ers",  "ly",   "es",    "er",   "al",      "ity",     "or",    "ions",  "ted",  "ned",
    "red",  "ies",  "ability", "ibility", "ation", "ition", "ful", "less", "ship", "hood",
};

bool is_url_join_char(char c) {
    switch (c) {
    case '#': case '%': case '&': case '-': case '.': case '/': case '=': case '?': case '_': case '~':
        return true;
    default:
        return false;
    }
}

template <std::size_t N>
bool is_one_of(std::string_view word, const std::array<std::string_view, N>& words) {
    for (std::string_view w : words) {
        if (w == word) return true;
    }
    return false;
}

std::size_t* mark_slot(WordMarks& marks, char c) {
    switch (c) {
    case '.': return &marks.dots;
    case '/': return &marks.slashes;
    case '@': return &marks.ats;
    case '-': return &marks.hyphens;
    default: return nullptr;
    }
}

// A word that reads as a web address or a path: an http(s) or www start, or
// a dot and a slash without an '@' (which marks a mail address).
bool is_url_like(std::string_view word, const WordMarks& marks) {
    if (word.starts_with("https://") || word.starts_with("http://") || word.starts_with("www.")) return true;
    return marks.dots > 0 && marks.slashes > 0 && marks.ats == 0;
}

// The first word of a line that goes on with a URL broken after its
// punctuation: a lower-case letter or a digit first, and a dot or a slash
// after that first character, once the marks that end a sentence or a
// clause are cut off ("uu.se/", "word2vec/", "abs/1301.3781/."). A word of
// the sentence after a URL ("for", "and") holds neither.
bool continues_url(std::string_view word) {
    while (!word.empty() && std::string_view(".,;:)]\"'").find(word.back()) != std::string_view::npos) {
        word.remove_suffix(1);
    }
    if (word.size() < 2) return false;
    const char c = word.front();
    if (!((c >= 'a' && c <= 'z') || is_ascii_digit(static_cast<unsigned char>(c)))) return false;
    return word.find_first_of("./", 1) != std::string_view::npos;
}

// The text up to its first White_Space.
std::string_view first_word(std::string_view text) {
    for (std::size_t offset = 0; offset < text.size();) {
        Utf8Step step = utf8_decode_at(text, offset);
        if (step.valid && is_unicode_white_space(step.scalar)) return text.substr(0, offset);
        offset += step.length;
    }
    return text;
}

}  // namespace

bool is_url_like_word(std::string_view word) {
    WordMarks marks;
    for (char c : word) marks.add(c);
    return is_url_like(word, marks);
}

bool is_address_text(std::string_view text) {
    const std::vector<std::string_view> words = split_white_space_words(text);
    return !words.empty() && std::ranges::all_of(words, [](std::string_view word) {
        return word.find('@') != std::string_view::npos || is_url_like_word(word);
    });
}

bool is_mail_address_text(std::string_view text) {
    // Something before the '@' and a domain with a dot and a letter after
    // it: a table marks its cells "@77.34", which is no address.
    const auto mail_word = [](std::string_view word) {
        const std::size_t at = word.find('@');
        if (at == std::string_view::npos || at == 0) return false;
        const std::string_view domain = word.substr(at + 1);
        return domain.find('.') != std::string_view::npos &&
               std::ranges::any_of(domain, [](char c) { return is_ascii_letter(c); });
    };
    const std::vector<std::string_view> words = split_white_space_words(text);
    return !words.empty() && std::ranges::all_of(words, mail_word);
}

void WordMarks::add(char c) {
    if (std::size_t* n = mark_slot(*this, c)) ++*n;
}

void WordMarks::remove(char c) {
    if (std::size_t* n = mark_slot(*this, c)) --*n;
}

std::string_view end_trim_if_long(std::string_view text) {
    std::string_view trimmed = trim_trailing_white_space(text);
    return text.size() - trimmed.size() >= thresholds::kMinTrimmedTailBytes ? trimmed : text;
}

LineJoin choose_line_join(std::string_view trimmed, std::string_view word, const WordMarks& marks,
                          std::string_view start_trimmed, std::string_view next) {
    // A URL broken before or after one of its punctuation characters goes
    // on without a space: "http://opus.lingfil." then "uu.se/".
    if (is_url_like(word, marks) && start_trimmed.size() >= 2 && is_url_join_char(start_trimmed[0]) &&
        is_ascii_alnum(start_trimmed[1])) {
        return LineJoin::direct;
    }
    if (is_url_like(word, marks) && is_url_join_char(word.back()) && continues_url(first_word(start_trimmed))) {
        return LineJoin::direct;
    }
    const std::size_t n = trimmed.size();
    if (n < 2 || trimmed[n - 1] != '-' || !is_ascii_letter(static_cast<unsigned char>(trimmed[n - 2]))) {
        return LineJoin::space;
    }
    if (next.empty() || !is_ascii_alnum(next[0])) return LineJoin::hyphen_then_space;
    // The word ends with the hyphen: the word before it is the rest, with
    // the same marks but that one hyphen.
    const std::string_view before = word.substr(0, word.size() - 1);
    WordMarks before_marks = marks;
    before_marks.hyphens -= 1;
    const std::string_view after = first_word(next);
    if (is_url_like(before, before_marks) || is_ascii_digit(static_cast<unsigned char>(next[0])) ||
        after.find('-') != std::string_view::npos || before_marks.hyphens > 0) {
        return LineJoin::keep_hyphen;
    }
    if (before.size() <= kLongestHyphenPrefix && is_one_of(ascii_lower(before), kHyphenPrefixes)) {
        const std::string_view letters = trim_to_ascii_letters(after);
        if (letters.size() > 2 && !is_one_of(ascii_lower(letters), kHyphenSuffixes)) return LineJoin::keep_hyphen;
    }
    return LineJoin::drop_hyphen;
}

bool RunningText::blank() const { return trim_leading_white_space(text_).empty(); }

void RunningText::assign(std::string_view text) {
    text_.assign(text);
    chars_ = count_scalar_values(text);
    word_from_ = word_to_ = 0;
    marks_ = {};
}

std::string RunningText::take() {
    std::string out = std::move(text_);
    text_.clear();
    chars_ = 0;
    word_from_ = word_to_ = 0;
    marks_ = {};
    return out;
}

RunningText::End RunningText::trimmed_end() const {
    std::string_view trimmed = trim_trailing_white_space(text_);
    return {trimmed.size(), chars_ - count_scalar_values(std::string_view(text_).substr(trimmed.size()))};
}

RunningText::Plan RunningText::plan(std::string_view line) {
    const std::string_view start_trimmed = trim_leading_white_space(line);
    Plan plan;
    plan.next = end_trim_if_long(start_trimmed);
    plan.end = trimmed_end();
    const std::string_view trimmed = view().substr(0, plan.end.bytes);
    const Word word = last_word(plan.end.bytes);
    plan.join = choose_line_join(trimmed, word.text, word.marks, start_trimmed, plan.next);
    plan.joined_chars = plan.end.chars + count_scalar_values(plan.next);
    if (plan.join == LineJoin::space || plan.join == LineJoin::hyphen_then_space) ++plan.joined_chars;
    if (plan.join == LineJoin::drop_hyphen) --plan.joined_chars;
    return plan;
}

void RunningText::apply(const Plan& plan) {
    truncate(plan.end);
    switch (plan.join) {
    case LineJoin::direct:
    case LineJoin::keep_hyphen:
        break;
    case LineJoin::drop_hyphen:
        truncate({plan.end.bytes - 1, plan.end.chars - 1});
        break;
    case LineJoin::hyphen_then_space:
    case LineJoin::space:
        append(" ");
        break;
    }
    append(plan.next);
}

void RunningText::join_line(std::string_view line) {
    if (blank()) {
        assign(end_trim_if_long(line));
        return;
    }
    apply(plan(line));
}

void RunningText::truncate(End end) {
    forget_from(end.bytes);
    text_.resize(end.bytes);
    chars_ = end.chars;
}

void RunningText::append(std::string_view text) {
    text_.append(text);
    chars_ += count_scalar_values(text);
}

RunningText::Word RunningText::last_word(std::size_t end) {
    forget_from(end);
    std::string_view text(text_);
    WordMarks added;
    std::size_t pos = end;
    bool restarted = false;
    while (pos > word_to_) {
        std::size_t start = pos - 1;
        while (start > word_to_ && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        Utf8Step step = utf8_decode_at(text, start);
        if (step.valid && start + step.length == pos && is_unicode_white_space(step.scalar)) {
            restarted = true;
            break;
        }
        for (std::size_t i = start; i < pos; ++i) added.add(text[i]);
        pos = start;
    }
    if (restarted) {
        word_from_ = pos;
        marks_ = added;
    } else {
        marks_.dots += added.dots;
        marks_.slashes += added.slashes;
        marks_.ats += added.ats;
        marks_.hyphens += added.hyphens;
    }
    word_to_ = end;
    return {text.substr(word_from_, end - word_from_), marks_};
}

void RunningText::forget_from(std::size_t end) {
    if (end < word_from_) {
        word_from_ = word_to_ = 0;
        marks_ = {};
        return;
    }
    for (; word_to_ > end; --word_to_) marks_.remove(text_[word_to_ - 1]);
}

}  // namespace zvk
