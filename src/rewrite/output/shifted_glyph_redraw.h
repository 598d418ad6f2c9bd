// Kept glyphs that must appear elsewhere (groups moved with a block by the
// structure pass, chunks carried beside a placed line) drawn again in a text
// object of their own, in their source font and colour, each at its source
// origin moved by (dx, dy). Planned before blanking, attached after it, so
// a copy is drawn only where its source drawing really went.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "base/core_error.h"
#include "content/records.h"
#include "pdf/document.h"
#include "geometry/glyph_id_index.h"
#include "rewrite/placement/glyph_shift.h"
#include "rewrite/placement/operator_map.h"

namespace zvk::rewrite {

enum class ShiftRedrawKind : std::uint8_t {
    Grouped,   // structure shifts: a record's glyphs in lines by font and baseline
    OneByOne,  // placement shifts: glyph by glyph
};

// One glyph of a redraw, where and how it is drawn. A glyph that
// `joins_previous` follows the one before it in the same string: its origin
// is exactly where that one's drawing ends, in the same font and colour.
struct ShiftedGlyphDraw {
    std::uint32_t glyph_id = 0;
    std::string font_resource;  // the name the page's resources give its font
    float font_size = 0.0f;     // the size its source drawing selected the font at
    // The source drawing's matrix turns y over (dvips's text matrix, whose
    // Type3 fonts turn it back): the copy turns it over too.
    bool mirrored = false;
    Color fill_color;
    float x = 0.0f;
    float y = 0.0f;
    std::string literal;  // body of a PDF literal string
    bool joins_previous = false;
};

// A font a glyph brought from other resources (a form, an appearance, a
// glyph procedure) that the page must list under a new name to draw it.
struct AddedPageFont {
    std::string name;
    pdf::ObjectId font;
};

struct ShiftedPageRedraw {
    std::vector<ShiftedGlyphDraw> draws;
    std::vector<AddedPageFont> added_fonts;
};

// What the redraw will draw, by pass and page, and the keep reasons it took
// from its glyphs, to give back to those whose source drawing stays.
struct ShiftedGlyphRedraw {
    std::map<std::uint32_t, ShiftedPageRedraw> structure_pages;  // by page index
    std::map<std::uint32_t, ShiftedPageRedraw> placement_pages;
    std::map<std::uint32_t, std::string> taken_reasons;  // by glyph id
    GlyphIdSet planned_ids;  // a glyph in two records is drawn by the first only
};

// The body of a PDF literal string for the glyphs: their code bytes when
// every glyph has some, else their Unicode texts (code points from 256 up
// left out). Parentheses and the backslash escaped, other bytes outside
// 32..126 as three octal digits.
std::string glyph_codes_literal(std::span<const Glyph* const> glyphs);

// Plans one pass over `shifts`: every glyph it can draw is put into
// `replaced_glyph_ids` and loses its keep reason (kept in the plan), so that
// blanking takes its operation. A glyph is drawn only in a font the page
// maps to the glyph's own font object: under its own resource name when the
// page's name means that font, else under a new unused ZVK name; a glyph
// without a font object, font name or drawable codes, or one the source does
// not show (invisible or clipped away), is skipped and keeps its reason and
// its source drawing. Pages missing from `pages` draw nothing.
void plan_shifted_glyph_redraw(const pdf::Document& doc, std::span<const GlyphShift> shifts, ShiftRedrawKind kind,
                               std::span<const Glyph> glyphs, std::span<const PageInfo> pages,
                               const geometry::GlyphIdIndex& glyph_index, GlyphIdSet& replaced_glyph_ids,
                               GlyphReasons& keep_reasons, ShiftedGlyphRedraw& plan);

// After blanking: draws the planned glyphs whose source drawing went
// (`blanked_glyph_ids`), the structure pass's stream before the placement
// pass's, each as a new last content stream of its page, and gives the
// glyphs whose operation stayed back the keep reason the plan took. Fails
// only when a page object is missing or the document refuses an edit. With
// `drawn_ids`, it receives the ids of the glyphs a page really got drawn anew.
Result<void> attach_shifted_glyph_redraw(pdf::Document& doc, std::span<const PageInfo> pages,
                                         const ShiftedGlyphRedraw& plan, const GlyphIdSet& blanked_glyph_ids,
                                         GlyphReasons& keep_reasons, GlyphIdSet* drawn_ids = nullptr);

// The text object of one page: header, one Tm line per string, trailer;
// only the draws in `drawn` (by position) take part. Empty when none does.
std::string shifted_redraw_text(std::span<const ShiftedGlyphDraw> draws, std::span<const char> drawn);

}  // namespace zvk::rewrite
