#include "api/coverage.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <string_view>

#include "api/prose_lines.h"
#include "base/keep_reasons.h"
#include "base/text.h"
#include "rewrite/output/output_fonts.h"
#include "segment/glyph_order.h"
#include "segment/ocr_passes.h"

namespace zvk {

namespace {

// The keep reasons whose table row says not prose, or English on purpose:
// text that no translation was meant to replace (skipped glyphs, margins,
// page and contents numbers, references, code, formulas, figure and table
// text) and text left as it stands by design (names, URLs, translations equal
// to their source, lone punctuation and spaces). A glyph with a letter kept
// for any other reason, or for a word that is no keep reason, is English left
// in a body paragraph, whatever stage kept it.
bool is_english_body_reason(std::string_view reason) { return !is_not_prose_word(reason); }

// A glyph kept in its source drawing, for a reason that leaves prose in
// English, and holding a letter.
bool counts_as_english_body(const Glyph& g) {
    return g.disposition.state == DispositionState::KeptOriginal && is_english_body_reason(g.disposition.payload) &&
           holds_ascii_letter(g.unicode);
}

void count_disposition(CoverageReport& r, const Glyph& g) {
    ++r.total;
    switch (g.disposition.state) {
    case DispositionState::Pending:
        ++r.pending;
        r.unresolved_ids.push_back(g.id);
        break;
    case DispositionState::TranslatedPendingRewrite:
        ++r.translated_pending_rewrite;
        r.unresolved_ids.push_back(g.id);
        break;
    case DispositionState::Rewritten:
        ++r.rewritten;
        break;
    case DispositionState::KeptOriginal:
        ++r.kept_original;
        if (counts_as_english_body(g)) {
            r.unresolved_ids.push_back(g.id);
            ++r.english_body;
        }
        break;
    case DispositionState::NonText:
        ++r.non_text;
        break;
    }
}

}  // namespace

CoverageReport count_glyph_dispositions(const std::vector<Glyph>& glyphs) {
    CoverageReport r;
    for (const Glyph& g : glyphs) count_disposition(r, g);
    r.complete = r.unresolved_ids.empty();
    return r;
}

CoverageReport count_dispositions_of(const std::vector<const Glyph*>& glyphs) {
    CoverageReport r;
    for (const Glyph* g : glyphs) count_disposition(r, *g);
    r.complete = r.unresolved_ids.empty();
    return r;
}

void serialize_coverage_report(JsonWriter& w, const CoverageReport& r) {
    w.begin_object();
    w.key("complete");
    w.boolean(r.complete);
    w.key("english_body");
    w.u64(r.english_body);
    w.key("kept_original");
    w.u64(r.kept_original);
    w.key("non_text");
    w.u64(r.non_text);
    w.key("pending");
    w.u64(r.pending);
    w.key("rewritten");
    w.u64(r.rewritten);
    w.key("total");
    w.u64(r.total);
    w.key("translated_pending_rewrite");
    w.u64(r.translated_pending_rewrite);
    w.key("unresolved_ids");
    w.begin_array();
    for (std::uint32_t id : r.unresolved_ids) w.u64(id);
    w.end_array();
    w.end_object();
}

std::uint64_t count_scanned_pages(const ExtractedDocument& extraction) {
    const std::vector<std::uint32_t> imaged = pages_under_a_page_image(extraction.regions, extraction.pages);
    if (imaged.empty()) return 0;
    // Per page under an image: whether a glyph was kept as "ocr", and
    // whether one holding text was anything else than that or not text.
    std::map<std::uint32_t, std::pair<bool, bool>> seen;
    for (const Glyph& g : extraction.glyphs) {
        if (!std::ranges::binary_search(imaged, g.page_index) || is_blank(g)) continue;
        auto& [ocr, other] = seen[g.page_index];
        const GlyphDisposition& d = g.disposition;
        if (d.state == DispositionState::KeptOriginal && is_keep_word(d.payload, KeepReason::Ocr)) {
            ocr = true;
        } else if (d.state != DispositionState::NonText) {
            other = true;
        }
    }
    return static_cast<std::uint64_t>(
        std::ranges::count_if(seen, [](const auto& page) { return page.second.first && !page.second.second; }));
}

std::optional<std::string> report_incomplete_coverage(const ExtractedDocument& extraction) {
    // Text a stage took for a figure, a table, code or references whose lines
    // read as a body paragraph is English prose all the same: the reader was
    // promised it in Chinese, so it is counted, under the reason that kept it.
    const std::vector<bool> prose = kept_glyphs_in_running_prose(extraction);
    auto counts = [&](std::size_t i) { return counts_as_english_body(extraction.glyphs[i]) || prose[i]; };
    CoverageReport r = count_glyph_dispositions(extraction.glyphs);
    for (std::size_t i = 0; i < prose.size(); ++i) {
        if (!prose[i]) continue;
        ++r.english_body;
        r.unresolved_ids.push_back(extraction.glyphs[i].id);
    }
    r.complete = r.unresolved_ids.empty();
    const std::uint64_t scanned = count_scanned_pages(extraction);
    // A scanned page keeps its English on purpose, but a reader who asked for
    // a translation should hear that whole pages have none.
    const std::string scanned_part = scanned == 0 ? std::string()
                                     : scanned == 1
                                         ? "1 page kept as it is (a scanned page)"
                                         : std::to_string(scanned) + " pages kept as they are (a scanned page)";
    if (r.complete) {
        if (scanned == 0) return std::nullopt;
        return "scanned pages not translated: " + scanned_part;
    }
    std::string message = "coverage incomplete: " + std::to_string(r.unresolved_ids.size()) +
                          " glyphs unresolved, " + std::to_string(r.english_body) +
                          " left in an English body paragraph";
    // Why, in the keep reasons' own words: the most glyphs first.
    std::vector<std::pair<std::string_view, std::uint64_t>> reasons;
    for (std::size_t i = 0; i < extraction.glyphs.size(); ++i) {
        if (!counts(i)) continue;
        const GlyphDisposition& d = extraction.glyphs[i].disposition;
        auto it = std::find_if(reasons.begin(), reasons.end(), [&](const auto& e) { return e.first == d.payload; });
        if (it == reasons.end()) {
            reasons.emplace_back(d.payload, 1);
        } else {
            ++it->second;
        }
    }
    std::stable_sort(reasons.begin(), reasons.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (!reasons.empty()) {
        message += " (by keep reason: ";
        for (std::size_t i = 0; i < reasons.size(); ++i) {
            if (i > 0) message += ", ";
            message += '"';
            message += reasons[i].first;
            message += "\" ";
            message += std::to_string(reasons[i].second);
        }
        message += ')';
    }
    if (scanned > 0) message += "; " + scanned_part;
    message += "; saved the PDF and left those paragraphs unchanged";
    // Without any CJK font the file is the English source: say why and how
    // to mend it, not only that coverage is incomplete.
    for (const Diagnostic& d : extraction.diagnostics) {
        if (d.message == rewrite::kNoCjkFontMessage) {
            message += "; ";
            message += rewrite::kNoCjkFontMessage;
            break;
        }
    }
    return message;
}

std::string build_plain_text(const ExtractedDocument& extraction) {
    std::vector<const Glyph*> order;
    order.reserve(extraction.glyphs.size());
    for (const Glyph& g : extraction.glyphs) order.push_back(&g);
    return plain_text_of(std::move(order));
}

std::string plain_text_of(std::vector<const Glyph*> order) {
    sort_reading_order(order);

    std::string text;
    if (order.empty()) return text;
    // A NaN font size gives a limit of 1, as does any size below 1.
    auto size_limit = [](const Glyph* g) { return g->font_size > 1.0f ? g->font_size : 1.0f; };
    std::uint32_t page = order.front()->page_index;
    float y = order.front()->matrix[5];
    float limit = size_limit(order.front());
    text += order.front()->unicode;
    for (std::size_t i = 1; i < order.size(); ++i) {
        const Glyph* g = order[i];
        // Compared with the previous glyph, not the line's first; a NaN
        // difference is not greater, so it never opens a line by itself.
        if (g->page_index != page || std::fabs(g->matrix[5] - y) > 0.5f * limit) {
            text.push_back('\n');
            page = g->page_index;
        }
        text += g->unicode;
        y = g->matrix[5];
        limit = size_limit(g);
    }
    return text;
}

}  // namespace zvk
