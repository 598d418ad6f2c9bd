#include "api/prose_lines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "base/ascii.h"
#include "base/keep_reasons.h"
#include "base/text.h"
#include "base/union_find.h"
#include "segment/font_names.h"
#include "segment/glyph_lines.h"
#include "segment/line_text.h"
#include "segment/math_glyphs.h"
#include "segment/text_line.h"

namespace zvk {

namespace {

// Word-edge punctuation a sentence's words carry: quotes, brackets and the
// marks that end a clause.
constexpr std::string_view kWordEdges = ".,;:!?\"'()[]{}";

bool is_lower_word(std::string_view token) {
    while (!token.empty() && kWordEdges.find(token.front()) != std::string_view::npos) token.remove_prefix(1);
    while (!token.empty() && kWordEdges.find(token.back()) != std::string_view::npos) token.remove_suffix(1);
    if (token.size() < 2 || !is_ascii_lower(static_cast<unsigned char>(token.front())) ||
        !is_ascii_lower(static_cast<unsigned char>(token.back()))) {
        return false;
    }
    return std::ranges::all_of(token, [](char c) {
        return is_ascii_lower(static_cast<unsigned char>(c)) || c == '-' || c == '\'';
    });
}

// A full stop, question or exclamation mark after a lower-case letter, a
// digit or a closing bracket, at the end of the text or before a space: a
// sentence ends ("on page 2. This", "(see above)."). The phrases of a
// table's cells ("Interpret and integrate ideas, and information") and a
// slide's bullets go without one.
bool has_sentence_end(std::string_view text) {
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (std::string_view(".?!").find(text[i]) == std::string_view::npos ||
            !(is_ascii_lower(static_cast<unsigned char>(text[i - 1])) ||
              is_ascii_digit(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == ')')) {
            continue;
        }
        if (i + 1 == text.size() || text[i + 1] == ' ') return true;
    }
    return false;
}

// "References", "7 Bibliography", "Literature Cited.": the heading a list of
// works cited stands under, with or without its number.
bool is_references_heading(std::string_view text) {
    std::string letters;
    bool past_number = false;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (is_ascii_letter(u)) {
            letters.push_back(ascii_lower_char(c));
            past_number = true;
        } else if (is_ascii_digit(u)) {
            if (past_number) return false;  // "References 23": a contents line
        }
    }
    // A roman section number before the word ("VII. REFERENCES").
    for (std::string_view word : {"references", "bibliography", "literaturecited", "workscited", "reference"}) {
        if (letters == word) return true;
        const std::size_t lead = letters.size() >= word.size() ? letters.size() - word.size() : 0;
        if (lead > 0 && lead <= 4 && letters.ends_with(word) &&
            letters.find_first_not_of("ivxlc") >= lead) {
            return true;
        }
    }
    return false;
}

bool in_body_face(const Glyph& g, const BodyFace& body) { return font_family_key(g.font_name) == body.family; }

ProseLineFacts facts_of(const GlyphRun& run, const BodyFace& body) {
    ProseLineFacts f;
    const TextLine line = build_text_line(run);
    f.page = line.page_index;
    f.y = line.y;
    f.x0 = line.x0;
    f.x1 = line.x1;
    f.size = line.size;
    for (std::string_view token : split_white_space_words(line.text)) {
        ++f.words;
        if (is_lower_word(token)) ++f.lower_words;
    }
    f.sentence_end = has_sentence_end(trim_white_space(line.text));
    f.references_heading = f.words <= 4 && is_references_heading(line.text);
    MathGlyphTest math;
    for (const Glyph* g : run) {
        if (!holds_ascii_letter(g->unicode)) continue;
        ++f.letters;
        if (in_body_face(*g, body)) ++f.body_face_letters;
        if (is_monospace_glyph(*g)) ++f.fixed_pitch_letters;
        if (math(*g)) ++f.math_letters;
        if (g->disposition.state == DispositionState::KeptOriginal) ++f.kept_letters;
    }
    return f;
}

// A glyph of a line under the references heading `h` (on its page: below it
// in its column, or in a column right of it; every later page).
bool under_heading(const ProseLineFacts& line, const ProseLineFacts& h) {
    if (line.page != h.page) return line.page > h.page;
    return (line.y < h.y && line.x1 > h.x0) || line.x0 > h.x1;
}

// Two prose lines of one paragraph: one page, consecutive baselines apart by
// less than about two lines' height, and sharing some of their width.
bool same_paragraph(const ProseLineFacts& a, const ProseLineFacts& b) {
    if (a.page != b.page) return false;
    const float size = std::max(a.size, b.size);
    const float dy = std::fabs(a.y - b.y);
    return dy > 0.4f * size && dy <= 2.2f * size && std::min(a.x1, b.x1) > std::max(a.x0, b.x0);
}

}  // namespace

BodyFace find_body_face(const std::vector<Glyph>& glyphs) {
    std::map<std::pair<std::string, long>, std::size_t> counts;
    for (const Glyph& g : glyphs) {
        if (g.invisible || !std::isfinite(g.font_size) || !holds_ascii_letter(g.unicode)) continue;
        ++counts[{font_family_key(g.font_name), std::lround(g.font_size * 10.0f)}];
    }
    BodyFace body;
    std::size_t best = 0;
    for (const auto& [key, n] : counts) {
        if (n > best) {
            best = n;
            body.family = key.first;
            body.size = static_cast<float>(key.second) / 10.0f;
        }
    }
    return body;
}

bool reads_as_prose_line(const ProseLineFacts& line, const BodyFace& body) {
    // A line whose place broke down (a NaN from a singular matrix) has no
    // neighbours to measure.
    if (!std::isfinite(line.y) || !std::isfinite(line.x0) || !std::isfinite(line.x1)) return false;
    if (line.letters == 0 || body.size <= 0.0f || !std::isfinite(line.size)) return false;
    // Notes and the text of boxes are set a little smaller than the body,
    // and read as its prose all the same; headings and titles are larger.
    if (line.size < 0.7f * body.size || line.size > 1.15f * body.size) return false;
    if (2 * line.body_face_letters < line.letters) return false;
    if (2 * line.fixed_pitch_letters >= line.letters || 4 * line.math_letters >= line.letters) return false;
    return line.words >= 4 && line.lower_words >= 3 && 2 * line.lower_words >= line.words;
}

bool kept_on_purpose(std::string_view reason) {
    static constexpr std::array kOnPurpose = {
        KeepReason::Unmapped, KeepReason::Formula,     KeepReason::Vertical,   KeepReason::Clipped,
        KeepReason::Ocr,      KeepReason::Punctuation, KeepReason::Whitespace,
        KeepReason::Unchanged, KeepReason::Name,       KeepReason::Url,        KeepReason::Folio,
    };
    return std::ranges::any_of(kOnPurpose, [&](KeepReason r) { return is_keep_word(reason, r); });
}

namespace {

// A glyph with a letter kept for a reason the table calls not prose, and not
// one of the reasons that keep English on purpose.
bool kept_as_no_prose(const Glyph& g) {
    const GlyphDisposition& d = g.disposition;
    return d.state == DispositionState::KeptOriginal && is_not_prose_word(d.payload) && !kept_on_purpose(d.payload) &&
           holds_ascii_letter(g.unicode);
}

bool mostly_kept(const ProseLineFacts& line) { return 2 * line.kept_letters > line.letters; }

}  // namespace

std::vector<bool> kept_glyphs_in_running_prose(const ExtractedDocument& extraction) {
    const std::vector<Glyph>& glyphs = extraction.glyphs;
    std::vector<bool> counted(glyphs.size(), false);
    // Only a document that keeps a letter for a reason of a region that is
    // not prose has anything to look for: the rest pay for nothing.
    if (std::ranges::none_of(glyphs, kept_as_no_prose)) return counted;

    const BodyFace body = find_body_face(glyphs);
    const std::vector<GlyphRun> runs = group_glyph_lines(glyphs, extraction.regions);
    std::vector<ProseLineFacts> facts;
    facts.reserve(runs.size());
    for (const GlyphRun& run : runs) facts.push_back(facts_of(run, body));

    // The first references heading of the document, in reading order.
    const ProseLineFacts* heading = nullptr;
    for (const ProseLineFacts& f : facts) {
        if (f.references_heading && (heading == nullptr || f.page < heading->page)) heading = &f;
    }

    std::vector<std::size_t> prose;
    for (std::size_t i = 0; i < facts.size(); ++i) {
        if (!reads_as_prose_line(facts[i], body)) continue;
        if (heading != nullptr && under_heading(facts[i], *heading)) continue;
        prose.push_back(i);
    }
    // Paragraphs: prose lines joined to their neighbours above and below.
    // Lines in page and baseline order: a line's neighbours stand within a
    // few lines' height of it (prose lines are at most 1.15 times the body's
    // size), so a page of many lines costs no comparison of every pair.
    std::vector<std::size_t> order(prose.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
        const ProseLineFacts& fa = facts[prose[a]];
        const ProseLineFacts& fb = facts[prose[b]];
        return fa.page != fb.page ? fa.page < fb.page : fa.y > fb.y;
    });
    const float reach = 2.2f * 1.15f * body.size;
    std::vector<std::size_t> parent(prose.size());
    for (std::size_t i = 0; i < prose.size(); ++i) parent[i] = i;
    for (std::size_t a = 0; a < order.size(); ++a) {
        const ProseLineFacts& fa = facts[prose[order[a]]];
        for (std::size_t b = a + 1; b < order.size(); ++b) {
            const ProseLineFacts& fb = facts[prose[order[b]]];
            if (fb.page != fa.page || fa.y - fb.y > reach) break;
            if (same_paragraph(fa, fb)) parent[find_root(parent, order[b])] = find_root(parent, order[a]);
        }
    }
    struct Paragraph {
        std::size_t lines = 0;
        std::size_t lower_words = 0;
        bool sentence_end = false;
    };
    std::map<std::size_t, Paragraph> paragraphs;
    for (std::size_t i = 0; i < prose.size(); ++i) {
        Paragraph& p = paragraphs[find_root(parent, i)];
        ++p.lines;
        p.lower_words += facts[prose[i]].lower_words;
        // Only a kept line's sentence tells that the kept lines are prose:
        // a translated paragraph above a table must not lend its sentences
        // to the cells under it.
        p.sentence_end = p.sentence_end || (mostly_kept(facts[prose[i]]) && facts[prose[i]].sentence_end);
    }
    const Glyph* base = glyphs.data();
    for (std::size_t i = 0; i < prose.size(); ++i) {
        const Paragraph& p = paragraphs[find_root(parent, i)];
        if (p.lines < 2 || p.lower_words < 10 || !p.sentence_end || !mostly_kept(facts[prose[i]])) continue;
        for (const Glyph* g : runs[prose[i]]) {
            if (kept_as_no_prose(*g)) counted[static_cast<std::size_t>(g - base)] = true;
        }
    }
    return counted;
}

}  // namespace zvk
