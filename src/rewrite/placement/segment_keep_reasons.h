// Why a translated segment keeps its source drawing: a page number near the
// top or bottom of its page, or, when no layout fitted, the first of the
// reasons (formula, missing glyph, page number, too narrow, a web address,
// a lone short line, plain overflow) that applies.
#pragma once

#include <span>
#include <string_view>

#include "content/records.h"
#include "rewrite/placement/page_context.h"
#include "rewrite/placement/text_run.h"

namespace zvk::rewrite {

// The glyphs read as a page number (1 to 3 ASCII digits, or 2 to 6 of the
// Roman letters c d i l m v x in either case) and span at most 48 across.
bool is_folio_glyph_text(std::span<const Glyph* const> glyphs);

// A page number whose highest baseline (from 0) stands within 12 % of the
// page height of the top or the bottom of `page_box` (x0 y0 x1 y1).
bool is_folio_near_page_edge(std::span<const Glyph* const> glyphs, const Box& page_box);

// A unit whose source spells outside its placeholders fewer than half the
// characters its glyphs draw (White_Space aside): the rest are the formulas
// the placeholders stand for.
bool is_mostly_formula(std::span<const Glyph* const> segment_glyphs, std::string_view source);

// The word for a segment that no layout fitted: "math-block" for a text with
// a formula placeholder whose unit is_mostly_formula, "missing-glyph" when
// the font lacks one of the characters outside its placeholders (white space
// included) and its fallback face does not draw it either, "folio", "tight" at 44 across or less,
// "url" for a source that is mostly one web address, "line-kept" for a lone
// line with a centred box around it, else "overflow".
std::string_view failed_fit_keep_reason(std::span<const Glyph* const> segment_glyphs, std::string_view text,
                                        std::string_view source, const SubsetFont& font,
                                        const PageContext& context);

// A web address of at least 12 bytes ("http://" first, else "https://", up
// to White_Space) with at most 8 ASCII letters of the source outside it.
bool source_is_mostly_url(std::string_view source);

}  // namespace zvk::rewrite
