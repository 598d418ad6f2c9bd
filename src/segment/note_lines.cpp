#include "segment/note_lines.h"

#include "base/ascii.h"
#include "base/text.h"
#include "segment/block_predicates.h"
#include "segment/line_text.h"
#include "segment/paragraph_merge.h"

namespace zvk {

namespace {

// A sentence says something in words: it has this many lower-case words at
// least, where a label or a row of a table has a name or two.
constexpr std::size_t kSentenceLowerWords = 4;

// Two letters or more, all ASCII lower case, inner hyphens and apostrophes
// allowed, once the punctuation around the token is taken off.
bool is_lower_case_word(std::string_view token) {
    std::size_t begin = 0;
    std::size_t end = token.size();
    while (begin < end && !is_ascii_letter(static_cast<unsigned char>(token[begin]))) ++begin;
    while (end > begin && !is_ascii_letter(static_cast<unsigned char>(token[end - 1]))) --end;
    const std::string_view word = token.substr(begin, end - begin);
    if (word.size() < 2) return false;
    for (const char c : word) {
        if (!is_ascii_lower(static_cast<unsigned char>(c)) && c != '-' && c != '\'') return false;
    }
    // Nothing but the letters may stand around it: "x=2" or "f(x)" is no word.
    for (std::size_t i = 0; i < begin; ++i) {
        if (token[i] != '(' && token[i] != '"' && token[i] != '\'') return false;
    }
    for (std::size_t i = end; i < token.size(); ++i) {
        if (std::string_view(".,;:!?)\"'").find(token[i]) == std::string_view::npos) return false;
    }
    return true;
}

// The nearest line under `at` on its page that overlaps it, or none.
std::size_t line_under(const std::vector<TextLine>& lines, std::span<const std::size_t> page_lines, std::size_t at) {
    const TextLine& line = lines[page_lines[at]];
    std::size_t best = page_lines.size();
    for (std::size_t p = 0; p < page_lines.size(); ++p) {
        const TextLine& other = lines[page_lines[p]];
        if (p == at || !(other.y < line.y) || !(other.x1 > line.x0 && other.x0 < line.x1)) continue;
        if (best == page_lines.size() || other.y > lines[page_lines[best]].y) best = p;
    }
    return best;
}

}  // namespace

bool reads_as_sentence(std::string_view text) {
    const std::vector<std::string_view> words = split_white_space_words(text);
    std::size_t lower = 0;
    for (const std::string_view w : words) lower += is_lower_case_word(w) ? 1 : 0;
    return lower >= kSentenceLowerWords && 2 * lower >= words.size();
}

bool opens_note(const TextLine& line) {
    return opening_raised_note_mark(line.glyphs) != 0 && reads_as_sentence(line.text);
}

std::vector<char> note_lines(const std::vector<TextLine>& lines, std::span<const std::size_t> page_lines) {
    std::vector<char> note(page_lines.size(), 0);
    for (std::size_t p = 0; p < page_lines.size(); ++p) {
        if (note[p] || !opens_note(lines[page_lines[p]])) continue;
        note[p] = 1;
        for (std::size_t at = p;;) {
            const std::size_t next = line_under(lines, page_lines, at);
            if (next == page_lines.size() || note[next]) break;
            const TextLine& above = lines[page_lines[at]];
            const TextLine& below = lines[page_lines[next]];
            if (opens_note(below) || !(should_merge_lines(above, below, 0.0f) || continues_paragraph(above, below))) {
                break;
            }
            note[next] = 1;
            at = next;
        }
    }
    return note;
}

}  // namespace zvk
