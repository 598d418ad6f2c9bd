#include "geometry/formula_placeholders.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "geometry/code_runs.h"
#include "geometry/formula_fragments.h"
#include "geometry/formula_marks.h"
#include "geometry/glyph_classes.h"
#include "geometry/hanging_seats.h"
#include "geometry/math_blocks.h"
#include "geometry/measures.h"
#include "geometry/textless_signs.h"
#include "segment/font_names.h"
#include "segment/glyph_order.h"
#include "segment/line_joins.h"
#include "segment/line_text.h"
#include "translator/placeholder_token.h"

namespace zvk::geometry {

namespace {

// Thresholds of when a segment's formulas become placeholders in its text
// and where that text puts spaces. Distances are in multiples of the glyph
// size; sizes are ratios of the largest glyph's; counts are glyphs or ASCII
// letters.
namespace thresholds {
// Baselines nearer than this (multiples of the size) are one line: pieces
// are ordered along it, and a farther one starts a new line of the text.
constexpr float kMaxLineBaselineDiff = 0.65f;
// White that is a word space (multiples of the size): more is a space in
// the text, and a gap over four sizes is no space of a line but a column.
constexpr float kMinWordSpace = 0.18f;
constexpr float kMaxWordSpace = 4.0f;
// Glyphs at least this large (ratio of the largest) stand on body lines.
constexpr float kMinBodySizeOverLargest = 0.85f;
// An index lowered under the body line (ratios of the largest size): how
// far it drops, and how small it is.
constexpr float kMinIndexDrop = 0.08f;
constexpr float kMaxIndexDrop = 0.45f;
constexpr float kMaxIndexSize = 0.8f;
// Letters outside the formulas that make a run read as text (letters):
// fewer are needed beside a short function word ("and", "of") than
// without one; past 40 it reads as text whatever its formulas.
constexpr int kLeastLettersWithFunctionWord = 12;
constexpr int kLeastLettersWithoutFunctionWord = 16;
constexpr int kLettersAlwaysText = 40;
// So many math-font glyphs with no function word (glyphs) read as a
// formula, unless the glyphs stand on several lines.
constexpr int kManyFormulaGlyphs = 8;
// Height of a run over which it stands on several lines (ratio of the
// largest size).
constexpr float kMinTextBlockHeight = 0.7f;
// A segment of fewer glyphs is left as it is (glyphs).
constexpr int kLeastSegmentGlyphs = 4;
// Prose that only borrows a math font for a word or a marker (fewer
// formula glyphs than this, or on a page before this index) goes as it is.
constexpr int kFewFormulaGlyphs = 3;
constexpr int kOpeningPages = 4;
// Letters of words a display's line needs to be translated (letters): a
// display's line with a word or two stays where it stands.
constexpr int kLeastDisplayLineLetters = 12;
// The placeholder text needs at least this many letters (or the least
// above, if smaller) to replace the source (letters).
constexpr int kLeastPlaceholderTextLetters = 8;
}  // namespace thresholds

constexpr float kLargest = std::numeric_limits<float>::max();

// Letters outside the formulas that make a line of running text a sentence
// to send: a word such as "and" before its formula.
constexpr std::size_t kLeastRunningLineLetters = 3;

// The runs of White_Space become single spaces, none at either end.
std::string collapse_white_space(std::string_view text) {
    std::string out;
    bool pending = false;
    std::size_t start = 0;
    for (const auto step : Utf8Range(text)) {
        const std::size_t length = step.length;
        if (is_unicode_white_space(step.scalar)) {
            pending = !out.empty();
        } else {
            if (pending) out.push_back(' ');
            pending = false;
            out.append(text.substr(start, length));
        }
        start += length;
    }
    return out;
}

std::size_t formula_count(std::span<const Glyph* const> glyphs, MathFontNameTest& math_font) {
    std::size_t n = 0;
    for (const Glyph* g : glyphs) n += has_formula_skip_reason(*g, math_font) ? 1 : 0;
    return n;
}

struct Extent {
    float left = kLargest;
    float right = kLargest;
    float baseline = 0.0f;
};

struct Piece {
    const Glyph* glyph = nullptr;  // null for a group
    std::size_t group = 0;
    float x = 0.0f;
    float baseline = 0.0f;
    // A space glyph of the source stands just before the glyph.
    bool spaced = false;
};

// Pieces of one part in reading order: lines top down, x within a line.
void order_part(std::vector<Piece>& pieces, float size) {
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const Piece& a, const Piece& b) { return total_less(b.baseline, a.baseline); });
    std::size_t line_start = 0;
    for (std::size_t i = 1; i <= pieces.size(); ++i) {
        const bool ends = i == pieces.size() || !(std::fabs(pieces[i].baseline - pieces[line_start].baseline) <=
                                                  thresholds::kMaxLineBaselineDiff * size);
        if (!ends) continue;
        std::stable_sort(pieces.begin() + static_cast<std::ptrdiff_t>(line_start),
                         pieces.begin() + static_cast<std::ptrdiff_t>(i),
                         [](const Piece& a, const Piece& b) { return total_less(a.x, b.x); });
        line_start = i;
    }
}

// A group holds a glyph of a code face.
bool groups_hold_code(std::span<const Glyph* const> glyphs, const FormulaGroups& groups) {
    std::unordered_set<std::uint32_t> code;
    for (const Glyph* g : glyphs) {
        if (is_code_face_glyph(*g)) code.insert(g->id);
    }
    if (code.empty()) return false;
    for (const auto& group : groups) {
        for (std::uint32_t id : group) {
            if (code.contains(id)) return true;
        }
    }
    return false;
}

}  // namespace

std::vector<const Glyph*> glyph_refs_for_ids(std::span<const std::uint32_t> ids, std::span<const Glyph> glyphs,
                                             const GlyphIdIndex& index) {
    std::vector<const Glyph*> refs;
    refs.reserve(ids.size());
    for (std::uint32_t id : ids) {
        const auto pos = index.position(id);
        if (pos && *pos < glyphs.size()) refs.push_back(&glyphs[*pos]);
    }
    return refs;
}

std::vector<float> collect_body_baselines(std::span<const Glyph* const> glyphs, float largest) {
    std::vector<float> out;
    for (const Glyph* g : glyphs) {
        if (g->font_size >= thresholds::kMinBodySizeOverLargest * largest) out.push_back(gy(*g));
    }
    return out;
}

void is_prose_function_word(std::string& word, bool& found) {
    static constexpr std::array<std::string_view, 17> kWords = {
        "a", "an", "as", "at", "by", "in", "is", "of", "on", "or", "to", "and", "for", "the", "from", "this", "with",
    };
    if (std::find(kWords.begin(), kWords.end(), word) != kWords.end()) found = true;
    word.clear();
}

void needs_space_between(std::string& text, bool has_previous, std::string_view previous_text, float previous_right,
                         float previous_baseline, float left, float baseline, std::string_view current_text,
                         float size, float tolerance) {
    if (!has_previous || is_blank(previous_text) || is_blank(current_text)) return;
    if (std::fabs(previous_baseline - baseline) > tolerance) {
        text.push_back(' ');
        return;
    }
    if (holds_cjk_ideograph(previous_text) && holds_cjk_ideograph(current_text)) return;
    const float gap = left - previous_right;
    if (thresholds::kMinWordSpace * size < gap && gap < thresholds::kMaxWordSpace * size) text.push_back(' ');
}

namespace {

// The letter spacing of the line each piece of an ordered part stands on,
// measured over the line's glyphs (a group parts no line).
std::vector<std::optional<float>> line_letter_spacings(std::span<const Piece> part, float tolerance) {
    std::vector<std::optional<float>> out(part.size());
    std::size_t start = 0;
    while (start < part.size()) {
        std::size_t end = start + 1;
        while (end < part.size() && std::fabs(part[end].baseline - part[end - 1].baseline) <= tolerance) ++end;
        std::vector<const Glyph*> line;
        for (std::size_t k = start; k < end; ++k) {
            if (part[k].glyph != nullptr) line.push_back(part[k].glyph);
        }
        const std::optional<float> spacing = letter_spacing(line);
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(start), out.begin() + static_cast<std::ptrdiff_t>(end),
                  spacing);
        start = end;
    }
    return out;
}

}  // namespace

std::string build_segment_text_with_placeholders(std::span<const Glyph* const> source, const FormulaGroups& groups,
                                                 float size) {
    // A radical or an integral is written where its ink stands, in the line
    // of its formula, as the formula analysis reads it.
    const SeatedGlyphs seated = seat_hanging_glyphs(source, size);
    const std::span<const Glyph* const> glyphs = seated.glyphs;
    std::unordered_map<std::uint32_t, std::size_t> group_of;
    for (std::size_t k = 0; k < groups.size(); ++k) {
        for (std::uint32_t id : groups[k]) group_of[id] = k;
    }
    std::unordered_map<std::uint32_t, const Glyph*> first_with_id;
    std::map<std::uint32_t, std::vector<const Glyph*>> by_page;
    for (const Glyph* g : glyphs) {
        first_with_id.emplace(g->id, g);
        by_page[g->page_index].push_back(g);
    }
    // Baseline clusters of each page: a group snaps only to a line of its own
    // page (one page gives exactly the clusters of the whole list).
    std::unordered_map<std::uint32_t, std::vector<float>> clusters;
    for (const auto& [page, list] : by_page) clusters[page] = cluster_baselines(list, size);

    std::vector<Extent> extents(groups.size());
    // Groups made of brackets alone (the bars of a norm around a letter that
    // reads as text): their brackets stand for them.
    std::vector<bool> brackets_only(groups.size(), false);
    for (std::size_t k = 0; k < groups.size(); ++k) {
        std::vector<const Glyph*> members;
        for (std::uint32_t id : groups[k]) {
            const auto it = first_with_id.find(id);
            if (it != first_with_id.end() && !is_math_bracket_glyph(*it->second)) members.push_back(it->second);
        }
        if (members.empty()) {
            brackets_only[k] = true;
            for (std::uint32_t id : groups[k]) {
                const auto it = first_with_id.find(id);
                if (it != first_with_id.end()) members.push_back(it->second);
            }
        }
        Extent& e = extents[k];
        if (members.empty()) continue;
        e.baseline = upper_median_baseline(members);
        if (const auto c = nearest_cluster(clusters[members.front()->page_index], e.baseline, size)) e.baseline = *c;
        e.right = -kLargest;
        // A space glyph a formula took along at its edge has no ink: the
        // white after it is the source's word space, kept in the text.
        const bool inked = std::any_of(members.begin(), members.end(), [](const Glyph* m) { return !is_blank(m->unicode); });
        for (const Glyph* m : members) {
            if (inked && is_blank(m->unicode)) continue;
            e.left = edge_min(e.left, gx(*m));
            e.right = edge_max(e.right, edge_max(gx(*m), m->bbox[2]));
        }
    }

    // Pieces, part by part.
    std::vector<std::vector<Piece>> parts(1);
    std::unordered_set<std::size_t> emitted;
    const Glyph* previous = nullptr;
    bool blank_before = false;
    for (const Glyph* g : glyphs) {
        if (previous && (previous->page_index != g->page_index || gy(*g) - gy(*previous) > 2.0f * size)) {
            parts.emplace_back();
        }
        previous = g;
        const auto it = group_of.find(g->id);
        if (is_math_bracket_glyph(*g) && (it == group_of.end() || !brackets_only[it->second])) continue;
        if (it != group_of.end()) {
            if (emitted.insert(it->second).second) {
                parts.back().push_back(
                    {nullptr, it->second, extents[it->second].left, extents[it->second].baseline, blank_before});
            }
            blank_before = false;
            continue;
        }
        if (is_blank(g->unicode)) {
            blank_before = true;
            continue;
        }
        parts.back().push_back({g, 0, gx(*g), gy(*g), blank_before});
        blank_before = false;
    }

    // Each line is written on its own and the lines run together as a
    // paragraph's text does, so a word broken at a line-final hyphen reads
    // whole here as it does in a segment without formulas.
    RunningText joined;
    std::string text;  // the current line
    const auto end_line = [&] {
        joined.join_line(collapse_white_space(text));
        text.clear();
    };
    bool has_previous = false;
    std::string previous_text;
    float previous_right = 0.0f;
    float previous_baseline = 0.0f;
    const float tolerance = thresholds::kMaxLineBaselineDiff * size;
    // A new line, where the space of needs_space_between would be the space
    // a line change brings.
    const auto starts_line = [&](float baseline) {
        return has_previous && !is_blank(previous_text) && std::fabs(previous_baseline - baseline) > tolerance;
    };
    // A note number or exponent raised over the number before it is written
    // in superscript digits, as in the text of a line: 10 with exponent 9
    // run together would read 109.
    RaisedNumbers raised;
    const Glyph* previous_glyph = nullptr;
    for (auto& part : parts) {
        order_part(part, size);
        const std::vector<std::optional<float>> spacing = line_letter_spacings(part, tolerance);
        previous_glyph = nullptr;
        // A new column or page is a new line, whatever its height.
        if (has_previous && !part.empty() && &part != &parts.front() && !is_blank(previous_text)) end_line();
        for (std::size_t p = 0; p < part.size(); ++p) {
            const Piece& piece = part[p];
            if (piece.glyph) {
                const Glyph& g = *piece.glyph;
                // A glyph drawn again over the one before it (text shown
                // twice for an embossed look, fake bold) is read once, as in
                // the text of a line.
                if (p > 0 && part[p - 1].glyph && draws_glyph_again(*part[p - 1].glyph, g)) continue;
                // Only over a glyph of its own line: a line below or the
                // head of the next column is no place a number is raised to.
                const bool same_line = previous_glyph != nullptr && std::fabs(gy(g) - previous_baseline) <= tolerance;
                if (std::optional<std::string> written = raised.take(same_line ? previous_glyph : nullptr, g)) {
                    // It hangs on the line it is raised over: the baseline
                    // stays that line's.
                    text += *written;
                    previous_text = g.unicode;
                    previous_right = edge_max(gx(g), g.bbox[2]);
                    previous_glyph = &g;
                    has_previous = true;
                    continue;
                }
                // An accent drawn over the letter beside it reads as the one
                // accented letter, as in the text of a line: split into its
                // letter and accent ("Lemaˆıtre"), a name is no word that a
                // translator or an output font knows.
                if (same_line) {
                    if (const std::optional<AccentedLetter> pair = accented_pair(*previous_glyph, g);
                        pair && text.ends_with(previous_glyph->unicode)) {
                        text.resize(text.size() - previous_glyph->unicode.size());
                        append_utf8(text, pair->composed);
                        previous_text = pair->letter->unicode;
                        previous_right = edge_max(previous_right, edge_max(gx(g), g.bbox[2]));
                        previous_baseline = gy(*pair->letter);
                        previous_glyph = pair->letter;
                        continue;
                    }
                }
                const Glyph* const left_neighbour = same_line ? previous_glyph : nullptr;
                previous_glyph = &g;
                if (starts_line(gy(g))) {
                    end_line();
                } else if (piece.spaced && has_previous) {
                    // A tightly justified line sets its word spaces below
                    // the gap that reads as one; the source's own space
                    // glyph says where a word ends.
                    text.push_back(' ');
                } else {
                    const std::size_t before = text.size();
                    needs_space_between(text, has_previous, previous_text, previous_right, previous_baseline,
                                        edge_min(gx(g), g.bbox[0]), gy(g), g.unicode, size, tolerance);
                    // Two letters of one line part as they do in a line's
                    // own text: a tightly set line narrows its word spaces
                    // below the usual share of the size.
                    if (text.size() == before && left_neighbour != nullptr &&
                        word_space_between(*left_neighbour, g, spacing[p])) {
                        text.push_back(' ');
                    }
                }
                text += g.unicode;
                previous_text = g.unicode;
                previous_right = edge_max(gx(g), g.bbox[2]);
                previous_baseline = gy(g);
            } else {
                const Extent& e = extents[piece.group];
                std::string token(kOpenMark);
                token += std::to_string(piece.group);
                token += kCloseMark;
                if (starts_line(e.baseline)) {
                    end_line();
                } else if (piece.spaced && has_previous) {
                    text.push_back(' ');
                } else {
                    needs_space_between(text, has_previous, previous_text, previous_right, previous_baseline, e.left,
                                        e.baseline, token, size, tolerance);
                }
                text += token;
                previous_glyph = nullptr;
                previous_text = std::move(token);
                previous_right = e.right;
                previous_baseline = e.baseline;
            }
            has_previous = true;
        }
    }
    end_line();
    return joined.take();
}

bool formula_run_reads_as_text(std::span<const Glyph* const> glyphs) {
    MathFontNameTest math_font;
    std::size_t f = 0;
    std::size_t others = 0;
    std::size_t letters = 0;
    float largest = 0.0f;
    for (const Glyph* g : glyphs) {
        if (has_formula_skip_reason(*g, math_font)) {
            ++f;
        } else {
            ++others;
            letters += count_ascii_letters(g->unicode);
        }
        largest = edge_max(largest, g->font_size);
    }

    bool found = false;
    if (!(largest < 1.0f)) {
        const std::vector<float> body = collect_body_baselines(glyphs, largest);
        if (!body.empty()) {
            std::vector<float> sorted = body;
            const float base = upper_median(sorted);
            const bool lowered = std::any_of(glyphs.begin(), glyphs.end(), [&](const Glyph* g) {
                const float drop = base - gy(*g);
                return thresholds::kMinIndexDrop * largest <= drop && drop <= thresholds::kMaxIndexDrop * largest &&
                       g->font_size <= thresholds::kMaxIndexSize * largest;
            });
            if (lowered) {
                std::vector<const Glyph*> by_x(glyphs.begin(), glyphs.end());
                std::stable_sort(by_x.begin(), by_x.end(),
                                 [](const Glyph* a, const Glyph* b) { return total_less(gx(*a), gx(*b)); });
                std::string word;
                const Glyph* p = nullptr;
                for (const Glyph* g : by_x) {
                    if (p) {
                        const float gap = std::min(g->bbox[0], g->bbox[2]) - std::max(p->bbox[0], p->bbox[2]);
                        if (gap > thresholds::kMinWordSpace * std::max(p->font_size, 1.0f)) {
                            is_prose_function_word(word, found);
                        }
                    }
                    p = g;
                    if (has_formula_skip_reason(*g, math_font)) {
                        is_prose_function_word(word, found);
                        continue;
                    }
                    for (const auto step : Utf8Range(g->unicode)) {
                        const char32_t c = step.scalar;
                        if (c < 0x80 && is_ascii_letter(static_cast<char>(c))) {
                            word.push_back(static_cast<char>(c | 0x20));
                        } else {
                            is_prose_function_word(word, found);
                        }
                    }
                }
                is_prose_function_word(word, found);
            }
        }
    }

    const std::size_t threshold =
        found ? thresholds::kLeastLettersWithFunctionWord : thresholds::kLeastLettersWithoutFunctionWord;
    const bool many = f >= thresholds::kManyFormulaGlyphs && !found;
    if (others <= f || letters < threshold) return false;
    if (!many || letters >= thresholds::kLettersAlwaysText || glyphs.empty()) return true;
    float top = -kLargest;
    float bottom = kLargest;
    for (const Glyph* g : glyphs) {
        top = edge_max(top, gy(*g));
        bottom = edge_min(bottom, gy(*g));
    }
    return top - bottom > thresholds::kMinTextBlockHeight * std::max(1.0f, largest);
}

Segment insert_formula_placeholders(Segment segment, std::span<const Glyph> glyphs, const GlyphIdIndex& index,
                                    bool running_line) {
    if (segment.source.find(kOpenMark) != std::string::npos) return segment;
    const std::string_view lead = trim_white_space(segment.source);
    if (lead.size() >= 2 && lead[0] == '[' && lead[1] >= 'A' && lead[1] <= 'Z') return segment;
    const std::vector<const Glyph*> refs = glyph_refs_for_ids(segment.glyph_ids, glyphs, index);
    // A line of a display formula ("= arg max P(S|T)P(T)") holds no
    // sentence: placement keeps it where it stands, and tokens would make
    // the letters around its relation translatable text.
    if (refs.size() < thresholds::kLeastSegmentGlyphs || reads_as_formula_fragment(refs)) return segment;
    const float s = typical_glyph_size(refs);
    const FormulaGroups groups = analyze_segment_glyph_runs(refs, s);
    MathFontNameTest math_font;
    const std::size_t f = formula_count(refs, math_font);
    // Prose that only borrows a math font for a word or a marker goes as it
    // is; a script, an operator or a variable among its formulas does not
    // read as text, whatever the page: sent as text, a subscript comes back
    // on the baseline and the signs are redrawn in a text font.
    // Words of a code face do not read as text either: sent as words, the
    // translator would translate an identifier or a key.
    if (formula_run_reads_as_text(refs) &&
        (f < thresholds::kFewFormulaGlyphs || segment.page_index < thresholds::kOpeningPages) &&
        !formula_groups_hold_math(refs, groups) && !groups_hold_code(refs, groups)) {
        return segment;
    }
    if (groups.empty()) return segment;
    std::unordered_set<std::uint32_t> grouped;
    for (const auto& group : groups) grouped.insert(group.begin(), group.end());
    // Words of a monospace face are code ("target" and "source" of
    // <target, list(source)>), no sentence: a line of code with a math sign
    // or two goes as it stands, kept whole, rather than cut into tokens
    // around words the translator would then translate.
    std::size_t letters = 0;
    for (const Glyph* g : refs) {
        if (!grouped.contains(g->id) && !is_monospace_glyph(*g)) letters += count_ascii_letters(g->unicode);
    }
    // A display's line with a word or two stays where it stands, formula
    // and all; a line of running text with as few words is no display.
    const std::size_t least = running_line ? kLeastRunningLineLetters : thresholds::kLeastDisplayLineLetters;
    if (letters < least) return segment;
    std::string text = build_segment_text_with_placeholders(refs, groups, s);
    if (count_ascii_letters(text) >= std::min<std::size_t>(least, thresholds::kLeastPlaceholderTextLetters) &&
        text.find(kOpenMark) != std::string::npos) {
        segment.source = std::move(text);
    }
    return segment;
}

namespace {

// The letters of words beside charges that make a segment text to
// translate (the "Waves" of "Ca2+ Waves").
constexpr std::size_t kLeastChargeHeadingLetters = 4;

// The letters, digits and brackets of a group of signs read as a charge: an
// element's symbol first ("Ca2", "[Ca2]i", "Na"), not a formula's variables
// ("ab" of a+b).
bool is_charge_text(const std::optional<std::string>& text) {
    if (!text) return false;
    const std::size_t first = text->find_first_not_of("[(");
    return first != std::string::npos && (*text)[first] >= 'A' && (*text)[first] <= 'Z';
}

}  // namespace

Segment carry_textless_signs(Segment segment, std::span<const Glyph> glyphs, const GlyphIdIndex& index,
                             std::span<const Glyph* const> candidates, std::unordered_set<std::uint32_t>& taken,
                             bool running_line) {
    // Unlike formulas of text, a sign without text is carried whatever the
    // segment starts with (a paragraph that opens with [Ca2+]i): left out,
    // it would stay where it stands while its sentence moves away.
    const std::vector<const Glyph*> refs = glyph_refs_for_ids(segment.glyph_ids, glyphs, index);
    // A piece of a display formula (a numerator line, a right-hand side)
    // holds no sentence: placement keeps it where it stands, signs and all,
    // and placeholders would make it translatable text.
    if (refs.size() < thresholds::kLeastSegmentGlyphs || reads_as_formula_fragment(refs)) return segment;
    std::vector<const Glyph*> free;
    for (const Glyph* g : candidates) {
        if (!taken.contains(g->id)) free.push_back(g);
    }
    const float s = typical_glyph_size(refs);
    // An integral of an inline formula hangs from its origin near the top
    // of its ink: it is read on the line its ink stands on, as the formula
    // analysis reads it, or it stands on no line of the segment.
    std::vector<const Glyph*> lines_and_signs(refs.begin(), refs.end());
    lines_and_signs.insert(lines_and_signs.end(), free.begin(), free.end());
    const SeatedGlyphs seated = seat_hanging_glyphs(lines_and_signs, s);
    const std::span<const Glyph* const> seated_free = std::span(seated.glyphs).subspan(refs.size());
    const std::vector<const Glyph*> signs = find_textless_signs(refs, seated_free, s);
    if (signs.empty()) return segment;
    std::vector<std::uint32_t> ids = insert_sign_ids(segment.glyph_ids, refs, signs, s);
    // Placement analyses the list with the signs in it: so does the text.
    const std::vector<const Glyph*> with_signs = glyph_refs_for_ids(ids, glyphs, index);
    const float size = typical_glyph_size(with_signs);
    const FormulaGroups groups = analyze_segment_glyph_runs(with_signs, size);
    // A segment that is all formula but for a few letters (a display
    // equation's line, a denominator) is no sentence to translate: it keeps
    // its text, and the formula tests of placement keep it where it stands
    // with its signs.
    std::unordered_set<std::uint32_t> grouped;
    for (const auto& group : groups) grouped.insert(group.begin(), group.end());
    std::size_t letters = 0;
    for (const Glyph* g : with_signs) {
        if (!grouped.contains(g->id) && !is_monospace_glyph(*g)) letters += count_ascii_letters(g->unicode);
    }
    // A heading of a few words around a charge ("Glial Ca2+ Waves", the
    // second line of a wrapped heading) has fewer letters than that, yet its
    // only formulas are charges (letters, digits and brackets with their
    // signs), which no display equation is made of: a few letters of words
    // make it text. Sent as it was, the + was dropped from the text and the
    // 2 came back on the line or was left standing alone.
    const bool charges_only =
        !groups.empty() && std::all_of(groups.begin(), groups.end(), [&](const std::vector<std::uint32_t>& group) {
            return is_charge_text(overlay_text_of_sign_group(group, with_signs));
        });
    const std::size_t least_letters = charges_only   ? kLeastChargeHeadingLetters
                                      : running_line ? kLeastRunningLineLetters
                                                     : thresholds::kLeastDisplayLineLetters;
    if (letters < least_letters) return segment;
    std::string text = build_segment_text_with_placeholders(with_signs, groups, size);
    if (count_ascii_letters(text) < std::min<std::size_t>(least_letters, thresholds::kLeastPlaceholderTextLetters)) {
        return segment;
    }
    for (const Glyph* g : signs) taken.insert(g->id);
    segment.source = std::move(text);
    segment.glyph_ids = std::move(ids);
    return segment;
}

}  // namespace zvk::geometry
