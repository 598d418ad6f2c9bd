// The questions the list analysis asks about a translated segment seen as a
// small block of glyphs: where it lies, whether it is a bullet, italic, a bare
// number or spread over two pages, and which short run of kept page-number
// glyphs follows it on its line; with the text helpers that prepare the text
// drawn for it. All pure; the collections return references into the
// document's glyph list, never copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "content/records.h"
#include "geometry/glyph_id_index.h"
#include "translate/outcome.h"
#include "translate/proper_names.h"

namespace zvk::rewrite {

// Glyph id -> index of the translation record holding it; of two records
// sharing an id the later one wins. Its keys are the ids some segment claims.
using RecordMap = std::unordered_map<std::uint32_t, std::size_t>;

RecordMap build_record_map(std::span<const TranslationRecord> records);

// The glyph an id names, or null when the index lacks the id or maps it past
// the end of the list.
const Glyph* glyph_for_id(std::uint32_t id, std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& index);

// Trimmed, 1 to 6 characters, all ASCII digits or all Roman-numeral letters
// c d i l m v x in either case: 12, xiv and IV pass; 1a does not.
bool is_short_numeral_text(std::string_view text);

// The trimmed text without a leading bullet mark (and the white space after
// it). A hyphen glued to a word is no bullet and stays.
std::string strip_bullet_prefix(std::string_view text);

// The text the rewriter draws for a segment: the translation normalised, its
// lost bullet restored and name lines fixed; the source when that leaves a
// blank text. `document_words`: the lower-case words of every record
// (lower_case_words_of), which tell title-case English from names.
std::string finalize_translation_text(const TranslationRecord& record, const LowerCaseWords& document_words);

// The extent of a segment's text glyphs (bullets left out).
struct SegmentBounds {
    std::uint32_t page_index = 0;  // page of the last glyph counted
    float x_min = 0.0f;            // smallest origin x
    float y_max = 0.0f;            // highest baseline
    float y_min = 0.0f;            // lowest baseline
    float font_size = 0.0f;        // largest size, at least 1
};

// None when no glyph has a text and is no bullet.
std::optional<SegmentBounds> segment_glyph_bounds(std::span<const std::uint32_t> ids, std::span<const Glyph> glyphs,
                                                  const geometry::GlyphIdIndex& index);

// Of the text glyphs that are no bullets at least one, and at least half of
// them in an italic font.
bool is_mostly_italic(std::span<const std::uint32_t> ids, std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& index);

// Some glyph with text (bullets included) lies on another page than the first.
bool segment_spans_pages(std::span<const std::uint32_t> ids, std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& index);

// A chapter number set large beside a list: the source without white space is
// 1 to 3 ASCII digits and some glyph with text is 16 pt or more.
bool is_large_number_label(const TranslationRecord& record, std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& index);

// The glyphs that have a text and are no bullets, in id order.
std::vector<const Glyph*> segment_text_glyphs(std::span<const std::uint32_t> ids, std::span<const Glyph> glyphs,
                                              const geometry::GlyphIdIndex& index);

// The glyphs that have a text, bullets included, in id order; ids the index
// does not hold are passed over.
std::vector<const Glyph*> segment_glyphs_with_text(std::span<const std::uint32_t> ids, std::span<const Glyph> glyphs,
                                                   const geometry::GlyphIdIndex& index);

// Every bullet glyph of the document, in document order.
std::vector<const Glyph*> collect_bullet_glyphs(std::span<const Glyph> glyphs);

// The bullet glyphs that mark items of a list: those that start their line.
// A bullet character that text runs into from the left (a glyph with text,
// no bullet, on its page within 4 units of its baseline and whose origin
// lies less than one size of the bullet to its left) is a dash or a dot in
// running text, as in "15–17", not the mark of an item. Document order.
std::vector<const Glyph*> collect_list_mark_glyphs(std::span<const Glyph> glyphs);

// The given bullets on the page within 4 units of one of the baselines.
std::vector<const Glyph*> bullets_near_baselines(std::span<const Glyph* const> bullets, std::uint32_t page,
                                                 std::span<const float> baselines);

// One line's glyphs, in reading order.
using GlyphRun = std::vector<const Glyph*>;

// The kept contents page-number glyphs of the page within 3 units of one of
// the baselines, cut into horizontal runs (top down, left to right): a glyph
// joins the run before when it sits within 1.5 of that run's last baseline and
// at most 0.65 × size right of its right edge. `glyphs` is the document's
// glyph list or any part of it that holds the page's glyphs in document order.
std::vector<GlyphRun> group_glyphs_into_runs(std::span<const float> baselines, std::uint32_t page,
                                             std::span<const Glyph* const> glyphs, float size);

struct RunAfterLabel {
    std::string text;                    // the run's trimmed glyph texts, joined
    std::vector<std::uint32_t> glyph_ids;  // in run order
};

// The run that follows the label glyphs on their line: not claimed by a
// segment, starting at most 2 × size right of the label's right edge on its
// baseline and overlapping it by at most half a unit; the nearest one, the
// first of equal gaps. Empty when none qualifies.
RunAfterLabel find_run_after_label(std::span<const Glyph* const> label, std::span<const GlyphRun> runs,
                                   const RecordMap& claimed, float size);

}  // namespace zvk::rewrite
