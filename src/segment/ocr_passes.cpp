#include "segment/ocr_passes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <unordered_map>

#include "base/ascii.h"
#include "base/keep_reasons.h"
#include "base/text.h"
#include "base/utf8.h"
#include "segment/attach_passes.h"
#include "segment/glyph_order.h"
#include "segment/margin_passes.h"
#include "segment/math_glyphs.h"
#include "segment/noise_text.h"
#include "segment/page_buckets.h"

namespace zvk {

namespace {

// Thresholds of telling OCR pages and formula lines by their words. Counts are
// in words; distances in multiples of the glyph size ("OverSize").
namespace thresholds {
// A page with more words than this and a function word reads as English.
constexpr int kMinEnglishWords = 5;
// A gap of more than a fifth of the size (this many sizes) cuts a word.
constexpr float kMinWordGapOverSize = 0.2f;
}  // namespace thresholds


constexpr std::size_t kScannedPageLines = 24;
constexpr std::size_t kCleanLinesOfText = 4;
constexpr float kScanImageShare = 0.45f;
constexpr float kMinPageArea = 1.0f;

float box_area(const Box& box) { return std::fabs((box[2] - box[0]) * (box[3] - box[1])); }

void add_line_ids(const TextLine& line, GlyphIdSet& ids) {
    for (const Glyph* g : line.glyphs) ids.insert(g->id);
}

void skip_and_append(std::vector<TextLine>& lines, const GlyphIdSet& ids, std::vector<SkippedGlyph>& skipped) {
    std::vector<SkippedGlyph> out = skip_glyphs_by_id(lines, ids, KeepReason::Ocr);
    skipped.insert(skipped.end(), out.begin(), out.end());
}

}  // namespace

std::vector<std::uint32_t> pages_under_a_page_image(std::span<const Region> regions,
                                                    std::span<const PageInfo> pages) {
    // The first record of each page, and the largest image of each page
    // (a NaN area never counts).
    std::unordered_map<std::uint32_t, const PageInfo*> page_info;
    for (const PageInfo& p : pages) page_info.try_emplace(p.index, &p);
    std::unordered_map<std::uint32_t, float> largest_image;
    for (const Region& r : regions) {
        if (r.kind != "image") continue;
        auto [it, inserted] = largest_image.try_emplace(r.page_index, box_area(r.bbox));
        if (!inserted) it->second = edge_max(it->second, box_area(r.bbox));
    }
    std::vector<std::uint32_t> out;
    for (const auto& [page, image] : largest_image) {
        auto info = page_info.find(page);
        if (info == page_info.end()) continue;
        const float area = box_area(info->second->media_box);
        if (area >= kMinPageArea && image >= kScanImageShare * area) out.push_back(page);
    }
    std::ranges::sort(out);
    return out;
}

void skip_ocr_pages(std::vector<TextLine>& lines, std::vector<SkippedGlyph>& skipped) {
    GlyphIdSet ids;
    for (const PageLines& page : bucket_lines_by_page(lines)) {
        // The page's texts joined with single spaces have exactly the words
        // of its lines, in order: the lines are read one by one instead.
        std::size_t words = 0;
        bool function_word = false;
        for (std::size_t i : page.lines) {
            for_each_word(lines[i].text, [&](std::string_view word) {
                ++words;
                function_word = function_word || is_english_function_word(word);
            });
            if (words > thresholds::kMinEnglishWords && function_word) break;
        }
        if (words > thresholds::kMinEnglishWords && function_word) continue;
        std::size_t ocr_like = 0;
        for (std::size_t i : page.lines) {
            for_each_word(lines[i].text, [&](std::string_view word) { ocr_like += is_ocr_like_text(word); });
            if (ocr_like > 1) break;
        }
        if (ocr_like <= 1) continue;
        for (std::size_t i : page.lines) add_line_ids(lines[i], ids);
    }
    skip_and_append(lines, ids, skipped);
}

namespace {

// A function word of two letters or more ("and", "of") set in a text font:
// the words of the line's glyphs outside the math fonts, split at white
// space and at gaps of a fifth of the size. A lone "a" may be a variable of
// the formula itself, and a math font's letters are the formula's.
bool has_text_font_function_word(const TextLine& line, MathGlyphTest& math) {
    std::string text;
    const Glyph* previous = nullptr;
    for (const Glyph* g : line.glyphs) {
        const bool gap = previous != nullptr && g->bbox[0] - previous->bbox[2] > thresholds::kMinWordGapOverSize * std::fmax(g->font_size, 1.0f);
        if (gap || math(*g)) text += ' ';
        if (!math(*g)) text += g->unicode;
        previous = g;
    }
    bool found = false;
    for_each_word(text, [&](std::string_view word) {
        std::size_t letters = 0;
        for (const char c : word) letters += is_ascii_letter(static_cast<unsigned char>(c)) ? 1 : 0;
        found = found || (letters >= 2 && is_english_function_word(word));
    });
    return found;
}

// A line of running text with an inline formula in it: math-font glyphs, and
// English function words around them. Its stacked fractions and scripts read
// as odd letter groups ("8dν1"), but recognition never sets text in a math
// font. The short last line of a sentence whose formula began on the line
// above ("M, and V ∈ M⊥.") is one too: one function word in a text font
// there is enough, or the line stays in place while the sentence it ends is
// translated and moved, and the formula's start is left alone on a line.
bool is_sentence_with_formula(const TextLine& line) {
    MathGlyphTest math;
    const bool formula = std::any_of(line.glyphs.begin(), line.glyphs.end(), [&](const Glyph* g) { return math(*g); });
    return formula && (has_english_function_word(line.text) || has_text_font_function_word(line, math));
}

// The glyphs of the page's lines that a sign no font mapping names cut out
// of a sentence with an inline formula ("R(·) = ‖·‖1,2 and R∗(·) = ‖·‖∞,2.
// To" falls apart at each ‖): a piece is judged with the line it makes once
// rejoined, never alone, where its odd letter groups and lack of a function
// word would take it for noise and keep it in place while the rest of its
// line is translated and moved.
GlyphIdSet sentence_piece_ids(const std::vector<TextLine>& lines, const PageLines& page,
                              std::span<const Glyph* const> unmapped) {
    GlyphIdSet ids;
    if (unmapped.empty()) return ids;
    std::vector<TextLine> joined;
    joined.reserve(page.lines.size());
    for (std::size_t i : page.lines) joined.push_back(lines[i]);
    rejoin_across_unmapped(joined, unmapped);
    for (const TextLine& line : joined) {
        if (is_sentence_with_formula(line)) add_line_ids(line, ids);
    }
    return ids;
}

}  // namespace

void skip_garbled_lines(std::vector<TextLine>& lines, std::span<const Region> regions,
                        std::span<const PageInfo> pages, std::vector<SkippedGlyph>& skipped,
                        std::span<const Glyph* const> unmapped) {
    // Gathered once for all pages.
    const std::vector<std::uint32_t> imaged = pages_under_a_page_image(regions, pages);

    GlyphIdSet ids;
    for (const PageLines& page : bucket_lines_by_page(lines)) {
        std::vector<std::size_t> garbled;
        for (std::size_t i : page.lines) {
            if (is_garbled_text(lines[i].text) && !is_sentence_with_formula(lines[i])) garbled.push_back(i);
        }
        if (garbled.empty()) continue;
        const GlyphIdSet sentence_pieces = sentence_piece_ids(lines, page, unmapped);
        std::erase_if(garbled, [&](std::size_t i) {
            return !lines[i].glyphs.empty() && sentence_pieces.contains(lines[i].glyphs.front()->id);
        });
        if (garbled.empty()) continue;
        // Clean lines (not garbled, with an English function word) are
        // counted only where a scanned page is possible.
        auto few_clean_lines = [&] {
            std::size_t clean = 0;
            std::size_t g = 0;
            for (std::size_t i : page.lines) {
                if (g < garbled.size() && garbled[g] == i) {
                    ++g;
                } else if (has_english_function_word(lines[i].text) && ++clean >= kCleanLinesOfText) {
                    return false;
                }
            }
            return true;
        };
        bool scanned = false;
        if (page.lines.size() <= kScannedPageLines && !regions.empty() && few_clean_lines()) {
            scanned = std::ranges::binary_search(imaged, page.page);
        }
        for (std::size_t i : scanned ? page.lines : garbled) add_line_ids(lines[i], ids);
    }
    skip_and_append(lines, ids, skipped);
}

}  // namespace zvk
