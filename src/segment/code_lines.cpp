#include "segment/code_lines.h"

#include <cmath>
#include <optional>
#include <utility>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "segment/algorithm_lines.h"
#include "segment/block_predicates.h"
#include "segment/font_names.h"
#include "segment/page_buckets.h"

namespace zvk {

namespace {

constexpr std::size_t kProseMinLetters = 25;
constexpr std::size_t kProseMinWords = 5;
constexpr std::size_t kProseLettersPerSymbol = 4;
constexpr std::size_t kProseRunMinLines = 3;
constexpr float kProseLineGap = 2.4f;
constexpr float kProseLeftShift = 3.0f;
// Contents pages: at least this many trimmed entries, making at least a
// third of the page's lines.
constexpr std::size_t kContentsMinEntries = 3;
// Numbered listing lines follow each other within this many sizes.
constexpr float kNumberedLineGap = 4.0f;
// Lines of one algorithm block follow each other within this many sizes.
constexpr float kAlgorithmLineGap = 3.2f;

bool is_code_symbol(char c) {
    switch (c) {
    case '#': case '$': case '%': case '&': case '(': case ')': case '/': case ';': case '<': case '=':
    case '>': case '[': case '\\': case ']': case '_': case '{': case '|': case '}': case '`':
        return true;
    default:
        return false;
    }
}

std::size_t ascii_letters(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) n += is_ascii_letter(c) ? 1 : 0;
    return n;
}

// The next line goes on with a prose run ending in `prev`.
bool continues_prose_run(const TextLine& prev, const TextLine& next) {
    if (prev.page_index != next.page_index) return false;
    const float s = pair_size(prev.size, next.size);
    return std::fabs(prev.y - next.y) <= kProseLineGap * s && std::fabs(prev.x0 - next.x0) <= kProseLeftShift * s;
}

// A word of a program rather than of a sentence: a name joined by '_' or by
// an inner '.', a call or an index, an assignment, or letters mixed with
// digits ("n1", "PATH_ID", "N2.NAME", "f(x)").
bool is_program_word(std::string_view core) {
    bool letter = false;
    bool digit = false;
    for (std::size_t i = 0; i < core.size(); ++i) {
        const char c = core[i];
        letter = letter || is_ascii_letter(c);
        digit = digit || is_ascii_digit(c);
        if (is_code_symbol(c)) return true;
        if (c == '.' && i + 1 < core.size() && is_ascii_letter(core[i + 1])) return true;
    }
    return letter && digit;
}

// A word of running text: lower-case letters, maybe joined by '-' or '\''.
bool is_lower_case_word(std::string_view core) {
    if (core.empty() || core.front() < 'a' || core.front() > 'z') return false;
    for (char c : core) {
        if (!(c >= 'a' && c <= 'z') && c != '-' && c != '\'') return false;
    }
    return true;
}

// Sentences, not statements: at least half the words are lower-case words, at
// most one in five is a program word, and the line does not open with a
// comment mark. A listing in capitals (SQL) or of dotted names fails here
// however many letters it has.
bool reads_as_sentences(std::string_view text) {
    const std::vector<std::string_view> words = split_white_space_words(text);
    if (words.empty()) return false;
    const std::string_view first = words.front();
    if (first.starts_with("//") || first.starts_with("/*") || first.starts_with("--") || first.starts_with("#")) {
        return false;
    }
    std::size_t lower = 0;
    std::size_t program = 0;
    for (std::string_view word : words) {
        std::size_t a = 0;
        std::size_t b = word.size();
        while (a < b && (word[a] == '(' || word[a] == '"' || word[a] == '\'' || word[a] == '[')) ++a;
        while (b > a && std::string_view(".,;:!?)]\"'").find(word[b - 1]) != std::string_view::npos) --b;
        const std::string_view core = word.substr(a, b - a);
        lower += is_lower_case_word(core) ? 1 : 0;
        program += is_program_word(core) ? 1 : 0;
    }
    return 2 * lower >= words.size() && 5 * program <= words.size();
}

// The last line of a typewriter paragraph, too short to read as prose by its
// letters: a monospace line that reads as sentences and ends one (with '.',
// '!', '?' or ':', maybe before a closing parenthesis or quote). A statement
// ("return x;") ends otherwise.
bool is_prose_run_tail(const TextLine& line) {
    if (!is_monospace_line(line.glyphs) || !reads_as_sentences(line.text)) return false;
    std::string_view t = trim_white_space(line.text);
    while (!t.empty() && (t.back() == ')' || t.back() == '"' || t.back() == '\'')) t.remove_suffix(1);
    return !t.empty() && std::string_view(".!?:").find(t.back()) != std::string_view::npos;
}

// The page's lines are mostly contents entries (lines the contents pass
// trimmed): whatever their face, their titles are translated.
bool is_contents_page(const std::vector<TextLine>& lines, const PageLines& page) {
    std::size_t entries = 0;
    for (std::size_t l : page.lines) entries += lines[l].toc_trimmed ? 1 : 0;
    return entries >= kContentsMinEntries && 3 * entries >= page.lines.size();
}

// Numbered listing lines of a page: a line numbered n with a line numbered
// n - 1 or n + 1 within 4 sizes above or below, starting within 3 sizes of it.
void mark_numbered_listing_lines(const std::vector<TextLine>& lines, const PageLines& page, std::vector<char>& out) {
    std::vector<std::pair<std::size_t, unsigned>> numbered;
    for (std::size_t l : page.lines) {
        if (const auto n = listing_line_number(lines[l].text)) numbered.emplace_back(l, *n);
    }
    for (const auto& [i, n] : numbered) {
        for (const auto& [j, m] : numbered) {
            if (m + 1 != n && n + 1 != m) continue;
            const float s = pair_size(lines[i].size, lines[j].size);
            if (std::fabs(lines[i].y - lines[j].y) <= kNumberedLineGap * s &&
                std::fabs(lines[i].x0 - lines[j].x0) <= kProseLeftShift * s) {
                out[i] = 1;
                break;
            }
        }
    }
}

// Algorithm lines of a page set in a text face: pseudo-code shaped lines
// (see classify_pseudo_code_line) link when one is within 3.2 sizes above or
// below the other and they start within 3 sizes of each other; a linked
// block of two or more lines holding a statement is pseudo-code. A lone
// "then" or "end" in running text has no such neighbour, and a formula
// block ("i = i + 1" under "x = 0") no statement.
void mark_algorithm_blocks(const std::vector<TextLine>& lines, const PageLines& page, std::vector<char>& code) {
    std::vector<std::size_t> shaped;
    std::vector<char> statement;
    for (std::size_t l : page.lines) {
        if (code[l] || lines[l].toc_trimmed) continue;
        const PseudoCode kind = classify_pseudo_code_line(lines[l].text);
        if (kind == PseudoCode::no) continue;
        shaped.push_back(l);
        statement.push_back(kind == PseudoCode::statement ? 1 : 0);
    }
    // Blocks as connected parts of the link graph, by a flood from each line.
    std::vector<std::size_t> block(shaped.size(), shaped.size());
    for (std::size_t start = 0; start < shaped.size(); ++start) {
        if (block[start] != shaped.size()) continue;
        std::vector<std::size_t> members{start};
        block[start] = start;
        for (std::size_t m = 0; m < members.size(); ++m) {
            const TextLine& a = lines[shaped[members[m]]];
            for (std::size_t o = 0; o < shaped.size(); ++o) {
                if (block[o] != shaped.size()) continue;
                const TextLine& b = lines[shaped[o]];
                const float s = pair_size(a.size, b.size);
                if (std::fabs(a.y - b.y) <= kAlgorithmLineGap * s && std::fabs(a.x0 - b.x0) <= kProseLeftShift * s) {
                    block[o] = start;
                    members.push_back(o);
                }
            }
        }
        bool any_statement = false;
        for (std::size_t m : members) any_statement = any_statement || statement[m];
        if (members.size() < 2 || !any_statement) continue;
        for (std::size_t m : members) code[shaped[m]] = 2;
    }
    // A line of the box between two of its statements ("w = update w
    // according to x" in a loop) is part of it: alone it would be translated
    // as a sentence of its own in the middle of the listing.
    std::vector<std::size_t> enclosed;
    for (std::size_t l : page.lines) {
        if (code[l] || lines[l].toc_trimmed) continue;
        bool above = false;
        bool below = false;
        for (std::size_t k : page.lines) {
            if (code[k] != 2) continue;
            const float s = pair_size(lines[l].size, lines[k].size);
            if (std::fabs(lines[l].x0 - lines[k].x0) > kProseLeftShift * s) continue;
            const float dy = lines[k].y - lines[l].y;
            above = above || (dy > 0.0f && dy <= kAlgorithmLineGap * s);
            below = below || (dy < 0.0f && -dy <= kAlgorithmLineGap * s);
        }
        if (above && below) enclosed.push_back(l);
    }
    for (std::size_t l : enclosed) code[l] = 2;
}

// Every glyph with a text is in a monospace face and none of them is a letter
// in another face: a line of a listing even when it holds a single letter
// ("i++;").
bool is_wholly_monospace_line(std::span<const Glyph* const> glyphs) {
    bool mono = false;
    for (const Glyph* g : glyphs) {
        if (trim_white_space(g->unicode).empty()) continue;
        if (is_monospace_font_name(g->font_name)) {
            mono = true;
        } else if (ascii_letters(g->unicode) > 0) {
            return false;
        }
    }
    return mono;
}

// A line right above or below a listing line, starting at most 3 sizes left
// of it and not right of its end.
bool sits_in_listing(const TextLine& line, const TextLine& listing) {
    if (line.page_index != listing.page_index) return false;
    const float s = pair_size(line.size, listing.size);
    return std::fabs(line.y - listing.y) <= kProseLineGap * s && line.x0 >= listing.x0 - kProseLeftShift * s &&
           line.x0 <= listing.x1;
}

}  // namespace

bool is_monospace_line(std::span<const Glyph* const> glyphs) {
    std::size_t mono_letters = 0;
    std::size_t mono_others = 0;
    for (const Glyph* g : glyphs) {
        if (trim_white_space(g->unicode).empty()) continue;
        const std::size_t a = ascii_letters(g->unicode);
        if (is_monospace_font_name(g->font_name)) {
            mono_letters += a;
            mono_others += a == 0 ? 1 : 0;
        } else if (a > 0) {
            return false;
        }
    }
    return mono_letters > 1 || (mono_letters == 0 && mono_others > 0);
}

bool is_prose_monospace_line(const TextLine& line) {
    if (!is_monospace_line(line.glyphs)) return false;
    const std::size_t letters = ascii_letters(line.text);
    std::size_t symbols = 0;
    for (char c : line.text) symbols += is_code_symbol(c) ? 1 : 0;
    return letters >= kProseMinLetters && count_white_space_words(line.text) >= kProseMinWords &&
           letters >= kProseLettersPerSymbol * symbols && reads_as_sentences(line.text);
}

void code_lines(const std::vector<TextLine>& lines, std::vector<SkippedGlyph>& skipped) {
    std::vector<char> prose(lines.size(), 0);
    std::size_t i = 0;
    while (i < lines.size()) {
        if (!is_prose_monospace_line(lines[i])) {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < lines.size() && is_prose_monospace_line(lines[j]) && continues_prose_run(lines[j - 1], lines[j])) ++j;
        if (j - i >= kProseRunMinLines) {
            for (std::size_t k = i; k < j; ++k) prose[k] = 1;
            // The short last line of the paragraph goes with it.
            if (j < lines.size() && is_prose_run_tail(lines[j]) && continues_prose_run(lines[j - 1], lines[j])) {
                prose[j++] = 1;
            }
        }
        i = j;
    }
    // 1: a listing line in a monospace face, 2: a pseudo-code line.
    std::vector<char> code(lines.size(), 0);
    std::vector<char> numbered(lines.size(), 0);
    for (const PageLines& page : bucket_lines_by_page(lines)) {
        if (is_contents_page(lines, page)) continue;
        mark_numbered_listing_lines(lines, page, numbered);
        std::vector<std::size_t> open;  // lines that may still join a listing
        for (std::size_t l : page.lines) {
            const TextLine& line = lines[l];
            if (prose[l] || line.toc_trimmed) continue;
            if (is_monospace_line(line.glyphs)) {
                code[l] = 1;
            } else if (numbered[l]) {
                code[l] = 2;
            } else if (is_wholly_monospace_line(line.glyphs)) {
                open.push_back(l);
            }
        }
        mark_algorithm_blocks(lines, page, code);
        // A monospace line too short to tell by itself (a lone letter)
        // belongs to the listing it sits in.
        for (bool grew = true; grew;) {
            grew = false;
            for (std::size_t l : open) {
                if (code[l]) continue;
                for (std::size_t k : page.lines) {
                    if (code[k] == 1 && sits_in_listing(lines[l], lines[k])) {
                        code[l] = 1;
                        grew = true;
                        break;
                    }
                }
            }
        }
    }
    std::vector<SkippedGlyph> records;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        if (!code[l]) continue;
        for (const Glyph* g : lines[l].glyphs) records.push_back(SkippedGlyph{g->id, "code"});
    }
    skipped.insert(skipped.end(), records.begin(), records.end());
}

}  // namespace zvk
