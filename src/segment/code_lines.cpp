#include "segment/code_lines.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>
#include <utility>

#include "base/ascii.h"
#include "base/keep_reasons.h"
#include "base/stable_sort.h"
#include "base/text.h"
#include "base/utf8.h"
#include "segment/algorithm_lines.h"
#include "segment/block_predicates.h"
#include "segment/font_names.h"
#include "segment/line_joins.h"
#include "segment/page_buckets.h"

namespace zvk {

namespace {

// Thresholds of telling program listings and contents pages apart from
// prose (more stand below). Distances are in multiples of the glyph size
// ("OverSize"); shares as divisors.
namespace thresholds {
// Sentences hold at most one program word in this many words.
constexpr int kProgramWordsDivisor = 5;
// A contents page has at least one entry in this many lines.
constexpr int kContentsLinesDivisor = 3;
// A line above a header closer than this many sizes is part of it (a
// box's rule), not text at the pitch above.
constexpr float kMinHeaderApartOverSize = 0.3f;
}  // namespace thresholds


constexpr std::size_t kProseMinLetters = 25;
constexpr std::size_t kProseMinWords = 5;
constexpr std::size_t kProseLettersPerSymbol = 4;
constexpr std::size_t kProseRunMinLines = 3;
constexpr float kProseLineGap = 2.4f;
constexpr float kProseLeftShift = 3.0f;
// A blank stretch wider than this many character cells (the width of the
// glyph before it) between two glyphs of a monospace line lines up a column
// (a command and what it does, a name and its value): typewriter prose
// leaves one blank cell between words, two after a sentence.
constexpr float kColumnGapCells = 2.5f;
// Contents pages: at least this many trimmed entries, making at least a
// third of the page's lines.
constexpr std::size_t kContentsMinEntries = 3;
// Numbered listing lines follow each other within this many sizes.
constexpr float kNumberedLineGap = 4.0f;
// Lines of one algorithm block follow each other within this many sizes.
constexpr float kAlgorithmLineGap = 3.2f;
// A box's header and the lines of its body, and the lines of a nested body,
// follow each other within this many sizes: the space between a box and the
// caption or text below it is wider.
constexpr float kBodyLineGap = 2.2f;
// A header stands apart from the text above it by more than this many sizes
// (the top of its box or float); a sentence that starts with "Algorithm 1"
// has the line before it at the text's pitch.
constexpr float kHeaderApart = 1.8f;
// A body line starts at most this many sizes left of its header, and a line
// of a nested body at least this many right of the statement opening it.
constexpr float kBodyIndent = 0.5f;
// More lines than this in a row that read as no pseudo-code end a header's
// body: prose after the box, not a statement written out in words.
constexpr std::size_t kBodyMaxWordedRun = 2;
// A listing line with a few letters in other faces has at least this many
// monospace letters to each of them (ListingShare::beside).
constexpr std::size_t kListingFewOthers = 4;
// A label and the listing line it names stand on one baseline, at most this
// many sizes apart.
constexpr float kRowBaseline = 0.35f;
constexpr float kLabelGap = 3.0f;

bool is_code_symbol(char c) {
    switch (c) {
    case '#': case '$': case '%': case '&': case '(': case ')': case '/': case ';': case '<': case '=':
    case '>': case '[': case '\\': case ']': case '_': case '{': case '|': case '}': case '`':
        return true;
    default:
        return false;
    }
}

// The line has a column gap: a blank stretch of more than kColumnGapCells
// cells between two of its glyphs with a text, by their boxes (a gap drawn
// by moving the pen and one drawn with space glyphs alike).
bool has_column_gap(std::span<const Glyph* const> glyphs) {
    const Glyph* before = nullptr;
    for (const Glyph* g : glyphs) {
        if (trim_white_space(g->unicode).empty()) continue;
        if (before != nullptr) {
            const float cell = before->bbox[2] - before->bbox[0];
            if (cell > 0.0f && g->bbox[0] - before->bbox[2] > kColumnGapCells * cell) return true;
        }
        before = g;
    }
    return false;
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
// comment mark (an assembler's or Lisp's ';' and TeX's or MATLAB's '%' as
// well as C's and the shells'). A listing in capitals (SQL) or of dotted
// names fails here however many letters it has, and so does the block of
// comment lines that heads a routine, which reads like sentences.
bool reads_as_sentences(std::string_view text) {
    const std::vector<std::string_view> words = split_white_space_words(text);
    if (words.empty()) return false;
    const std::string_view first = words.front();
    if (first.starts_with("//") || first.starts_with("/*") || first.starts_with("--") || first.starts_with("#") ||
        first.starts_with(";") || first.starts_with("%")) {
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
    return 2 * lower >= words.size() && thresholds::kProgramWordsDivisor * program <= words.size();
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
    return entries >= kContentsMinEntries && thresholds::kContentsLinesDivisor * entries >= page.lines.size();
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
        const PseudoCode kind =
            is_quantifier_line(lines[l].text) ? PseudoCode::statement : classify_pseudo_code_line(lines[l].text);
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

// Two lines share part of their horizontal extent: lines of one column, not
// of the column beside it.
bool overlaps_horizontally(const TextLine& a, float left, float right) { return a.x0 < right && left < a.x1; }

// The page's lines below `top` (lower baselines), top down.
std::vector<std::size_t> lines_below(const std::vector<TextLine>& lines, const PageLines& page, std::size_t top) {
    std::vector<std::size_t> below;
    for (std::size_t l : page.lines) {
        if (!lines[l].toc_trimmed && lines[l].y < lines[top].y) below.push_back(l);
    }
    stable_merge_sort(below, [&](std::size_t a, std::size_t b) { return lines[a].y > lines[b].y; });
    return below;
}

// No line of the column stands right above the header at the text's pitch:
// it opens its box or float, not a sentence among others.
bool stands_apart_from_text_above(const std::vector<TextLine>& lines, const PageLines& page, std::size_t header) {
    const TextLine& h = lines[header];
    for (std::size_t l : page.lines) {
        const TextLine& above = lines[l];
        if (l == header || !overlaps_horizontally(above, h.x0, h.x1)) continue;
        const float s = pair_size(above.size, h.size);
        const float dy = above.y - h.y;
        if (dy > thresholds::kMinHeaderApartOverSize * s && dy <= kHeaderApart * s) return false;
    }
    return true;
}

// A header's box (see is_algorithm_header): the lines below it in its
// column, each within 2.2 sizes of the one before and starting at most half
// a size left of the header. Its body runs to the last line that reads as
// pseudo-code (a code line, a quantifier, a pseudo-code shape or a statement
// in words), with the lines indented under a statement in words that go on
// with it; it ends where more than two lines in a row read as none (prose
// after an unframed box). When the body holds a code or quantifier line, the
// header and its body are pseudo-code: the header is the box's, not a
// caption to translate apart from it.
void mark_header_body(const std::vector<TextLine>& lines, const PageLines& page, std::size_t header,
                      std::vector<char>& code) {
    const TextLine& h = lines[header];
    std::vector<std::size_t> body;
    float left = h.x0;
    float right = h.x1;
    std::size_t prev = header;
    for (std::size_t l : lines_below(lines, page, header)) {
        const TextLine& line = lines[l];
        if (!overlaps_horizontally(line, left, right)) continue;
        const float s = pair_size(lines[prev].size, line.size);
        if (lines[prev].y - line.y > kBodyLineGap * s || line.x0 < h.x0 - kBodyIndent * s) break;
        body.push_back(l);
        left = std::fmin(left, line.x0);
        right = std::fmax(right, line.x1);
        prev = l;
    }
    bool statement = false;
    std::size_t end = 0;  // body[0, end) belongs to the box
    std::size_t worded_run = 0;
    std::optional<std::size_t> worded_statement;  // the last line, a statement in words
    for (std::size_t i = 0; i < body.size(); ++i) {
        const TextLine& line = lines[body[i]];
        const bool judged = code[body[i]] != 0 || is_quantifier_line(line.text);
        const bool shaped = classify_pseudo_code_line(line.text) != PseudoCode::no;
        if (judged || shaped || opens_with_statement_word(line.text)) {
            statement = statement || judged;
            worded_statement = judged || shaped ? std::nullopt : std::optional<std::size_t>(body[i]);
            end = i + 1;
            worded_run = 0;
            continue;
        }
        if (worded_statement && end == i) {
            const TextLine& opener = lines[*worded_statement];
            if (line.x0 > opener.x0 + kBodyIndent * pair_size(opener.size, line.size)) {
                end = i + 1;
                continue;
            }
        }
        if (++worded_run > kBodyMaxWordedRun) break;
    }
    if (!statement) return;
    if (!code[header]) code[header] = 2;
    for (std::size_t i = 0; i < end; ++i) {
        if (!code[body[i]]) code[body[i]] = 2;
    }
}

// The lines of nested bodies: below a pseudo-code line or quantifier line
// that opens one (opens_nested_body), in its column, each within 2.2 sizes
// of the one before and starting more than half a size right of the
// opener. A loop's body in words ("build the feature of h and d") stays with
// its loop. An opener with such lines is pseudo-code itself.
void mark_nested_bodies(const std::vector<TextLine>& lines, const PageLines& page, std::vector<char>& code) {
    for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t o : page.lines) {
            const TextLine& opener = lines[o];
            if (code[o] == 1 || lines[o].toc_trimmed || !opens_nested_body(opener.text)) continue;
            if (code[o] != 2 && !is_quantifier_line(opener.text)) continue;
            std::size_t prev = o;
            for (std::size_t l : lines_below(lines, page, o)) {
                const TextLine& line = lines[l];
                if (!overlaps_horizontally(line, opener.x0, opener.x1)) continue;
                const float s = pair_size(lines[prev].size, line.size);
                if (lines[prev].y - line.y > kBodyLineGap * s || !(line.x0 > opener.x0 + kBodyIndent * s)) break;
                if (!code[l]) {
                    code[l] = 2;
                    grew = true;
                }
                if (!code[o]) {
                    code[o] = 2;
                    grew = true;
                }
                prev = l;
            }
        }
    }
}

// Algorithm boxes beyond their linked pseudo-code: headers with their
// bodies, and the nested bodies of loops.
void mark_algorithm_bodies(const std::vector<TextLine>& lines, const PageLines& page, std::vector<char>& code) {
    for (std::size_t l : page.lines) {
        if (code[l] == 1 || lines[l].toc_trimmed || !is_algorithm_header(lines[l].text)) continue;
        if (stands_apart_from_text_above(lines, page, l)) mark_header_body(lines, page, l, code);
    }
    mark_nested_bodies(lines, page, code);
}

// Every glyph with a text is in a monospace face and none of them is a letter
// in another face: a line of a listing even when it holds a single letter
// ("i++;").
bool is_wholly_monospace_line(std::span<const Glyph* const> glyphs) {
    bool mono = false;
    for (const Glyph* g : glyphs) {
        if (trim_white_space(g->unicode).empty()) continue;
        if (is_monospace_glyph(*g)) {
            mono = true;
        } else if (count_ascii_letters(g->unicode) > 0) {
            return false;
        }
    }
    return mono;
}

// How a line with letters in other faces than the monospace one may join a
// listing it sits in.
enum class ListingShare {
    // Its monospace letters are too few: it is text about the listing.
    none,
    // At least 4 monospace letters to each other letter: a listing line with
    // a few glyphs in other faces, a keyword in a bold text face ("if",
    // "goto") or a subscript from a math face. It joins the listing line
    // right above or below it.
    beside,
    // At least as many monospace letters as others: a listing line with
    // several keywords in a bold face ("if (s.pending and s.id <= i and
    // ..."). It joins only between two listing lines, right above and right
    // below; a sentence that ends on a name over a listing ("... by the /
    // call parse_args(argv).") has text above it.
    between,
};

// The share of a line's ASCII letters set in a monospace face, two at least.
ListingShare listing_share(std::span<const Glyph* const> glyphs) {
    std::size_t mono_letters = 0;
    std::size_t other_letters = 0;
    for (const Glyph* g : glyphs) {
        const std::size_t a = count_ascii_letters(g->unicode);
        if (is_monospace_glyph(*g)) {
            mono_letters += a;
        } else {
            other_letters += a;
        }
    }
    if (mono_letters < 2 || mono_letters < other_letters) return ListingShare::none;
    return mono_letters >= kListingFewOthers * other_letters ? ListingShare::beside : ListingShare::between;
}

// A line right above or below a listing line, starting at most 3 sizes left
// of it and not right of its end.
bool sits_in_listing(const TextLine& line, const TextLine& listing) {
    if (line.page_index != listing.page_index) return false;
    const float s = pair_size(line.size, listing.size);
    return std::fabs(line.y - listing.y) <= kProseLineGap * s && line.x0 >= listing.x0 - kProseLeftShift * s &&
           line.x0 <= listing.x1;
}

// A line that names the listing line it stands in front of, as a display of
// signatures does ("map" before "(k1,v1) -> list(k2,v2)", "reduce (k2,
// list(v2)) -> list(v2)"): its only letters in a proportional face are one
// word at its start. Alone on its line, the word labels a listing line on
// its baseline right after it; followed by monospace names, the line is a
// listing line itself when one sits right above or below it. A sentence
// that mentions a name has more words around it, and a paragraph's last
// line ("via foo().") ends like a sentence.
bool labels_listing_line(const std::vector<TextLine>& lines, const PageLines& page, std::size_t l,
                         const std::vector<char>& code) {
    const TextLine& line = lines[l];
    const std::vector<std::string_view> words = split_white_space_words(line.text);
    if (words.empty() || words.front().size() < 2) return false;
    if (!std::all_of(words.front().begin(), words.front().end(), [](char c) { return is_ascii_letter(c); })) {
        return false;
    }
    // The label's letters lead the line; no proportional letter after them.
    std::size_t label = 0;
    std::size_t mono_letters = 0;
    for (const Glyph* g : line.glyphs) {
        const std::size_t a = count_ascii_letters(g->unicode);
        if (is_monospace_glyph(*g)) {
            if (label < words.front().size() && a > 0) return false;
            mono_letters += a;
        } else if (a > 0) {
            if (label >= words.front().size() || mono_letters > 0) return false;
            label += a;
        }
    }
    if (label != words.front().size()) return false;
    const bool alone = words.size() == 1;
    if (!alone) {
        const std::string_view t = trim_white_space(line.text);
        if (mono_letters < 2 || t.back() == '.' || t.back() == ':' || t.back() == ',') return false;
    }
    for (std::size_t k : page.lines) {
        if (k == l || code[k] != 1) continue;
        const TextLine& listing = lines[k];
        const float s = pair_size(line.size, listing.size);
        if (alone) {
            if (std::fabs(listing.y - line.y) <= kRowBaseline * s && listing.x0 >= line.x1 &&
                listing.x0 - line.x1 <= kLabelGap * s) {
                return true;
            }
        } else if (std::fabs(listing.y - line.y) <= kProseLineGap * s &&
                   overlaps_horizontally(listing, line.x0, line.x1)) {
            return true;
        }
    }
    return false;
}

// A monospace line that goes on with a web address broken at the end of
// the text line right above it (a note's "Available at
// https://code.google.com/p/" over "word2vec/"): the rest of that line's
// sentence, not a listing. The line above has letters in the text face and
// ends in a monospace word that reads as an address; it is the nearest line
// over this one, within the pitch of prose, that shares some of its width.
bool continues_broken_url(const std::vector<TextLine>& lines, const PageLines& page, std::size_t l) {
    const TextLine& line = lines[l];
    const TextLine* above = nullptr;
    for (std::size_t k : page.lines) {
        const TextLine& other = lines[k];
        if (k == l || !(other.y > line.y) || !overlaps_horizontally(other, line.x0, line.x1)) continue;
        if (!(other.y - line.y <= kProseLineGap * pair_size(other.size, line.size))) continue;
        if (above == nullptr || other.y < above->y) above = &other;
    }
    if (above == nullptr || is_monospace_line(above->glyphs)) return false;
    const Glyph* last = nullptr;
    for (const Glyph* g : above->glyphs) {
        if (!trim_white_space(g->unicode).empty()) last = g;
    }
    if (last == nullptr || !is_monospace_glyph(*last)) return false;
    const std::vector<std::string_view> words = split_white_space_words(above->text);
    return !words.empty() && is_url_like_word(words.back());
}

}  // namespace

bool is_monospace_line(std::span<const Glyph* const> glyphs) {
    std::size_t mono_letters = 0;
    std::size_t mono_others = 0;
    for (const Glyph* g : glyphs) {
        if (trim_white_space(g->unicode).empty()) continue;
        const std::size_t a = count_ascii_letters(g->unicode);
        if (is_monospace_glyph(*g)) {
            mono_letters += a;
            mono_others += a == 0 ? 1 : 0;
        } else if (a > 0) {
            return false;
        }
    }
    return mono_letters > 1 || (mono_letters == 0 && mono_others > 0);
}

bool is_prose_monospace_line(const TextLine& line) {
    if (!is_monospace_line(line.glyphs) || has_column_gap(line.glyphs)) return false;
    const std::size_t letters = count_ascii_letters(line.text);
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
        std::vector<std::size_t> open;      // lines that may still join a listing
        std::vector<std::size_t> enclosed;  // lines that may join it between two of its lines
        for (std::size_t l : page.lines) {
            const TextLine& line = lines[l];
            if (prose[l]) continue;
            if (line.toc_trimmed) {
                // A listing line that ends in a number ("6 goto 2", "//
                // between line 164 and 165") reads to the contents pass as
                // an entry and its page; in a listing it is code.
                if (is_monospace_line(line.glyphs)) open.push_back(l);
                continue;
            }
            if (is_monospace_line(line.glyphs)) {
                if (!continues_broken_url(lines, page, l)) code[l] = 1;
            } else if (numbered[l]) {
                code[l] = 2;
            } else if (is_wholly_monospace_line(line.glyphs)) {
                open.push_back(l);
            } else if (const ListingShare share = listing_share(line.glyphs); share == ListingShare::beside) {
                open.push_back(l);
            } else if (share == ListingShare::between) {
                enclosed.push_back(l);
            }
        }
        mark_algorithm_blocks(lines, page, code);
        mark_algorithm_bodies(lines, page, code);
        // A monospace line too short to tell by itself (a lone letter), a
        // line with letters in other faces (see ListingShare) and a listing
        // line the contents pass trimmed belong to the listing they sit in.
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
            for (std::size_t l : enclosed) {
                if (code[l]) continue;
                bool above = false;
                bool below = false;
                for (std::size_t k : page.lines) {
                    if (code[k] != 1 || !sits_in_listing(lines[l], lines[k])) continue;
                    above = above || lines[k].y > lines[l].y;
                    below = below || lines[k].y < lines[l].y;
                }
                if (above && below) {
                    code[l] = 1;
                    grew = true;
                }
            }
        }
        std::vector<std::size_t> labelled;
        for (std::size_t l : page.lines) {
            if (!code[l] && !prose[l] && !lines[l].toc_trimmed && labels_listing_line(lines, page, l, code)) {
                labelled.push_back(l);
            }
        }
        for (std::size_t l : labelled) code[l] = 1;
    }
    std::vector<SkippedGlyph> records;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        if (!code[l]) continue;
        for (const Glyph* g : lines[l].glyphs) {
            records.push_back(SkippedGlyph{g->id, std::string(keep_word(KeepReason::Code))});
        }
    }
    skipped.insert(skipped.end(), records.begin(), records.end());
}

}  // namespace zvk
