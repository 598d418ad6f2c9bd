// A column of "Label: Value" lines with their colons and values lined up,
// set again in translation: the translated label ends at the column's colon
// and its value starts at the column's value x; a line that goes on with
// "and ..." under a value is set at that value x.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/records.h"
#include "geometry/rewrite_lines.h"
#include "rewrite/placement/page_context.h"
#include "rewrite/placement/text_run.h"

namespace zvk::rewrite {

// One page line that reads as label, colon, value.
struct LabelColonLine {
    float baseline = 0;     // the line box's baseline
    float x0 = 0;           // the line box's left edge
    float size = 0;         // the line box's size
    float colon_right = 0;  // the greater of the colon's origin x and box x1 (NaN ignored)
    float value_x = 0;      // origin x of the first non-blank glyph after the colon
};

// Two runs (label, value) when the segment's one line is a line of such a
// column on its page; one run when it continues a value with "and "; none
// otherwise. `size` is the segment's settled size, `cjk_size_scale` the
// ladder's first value, `page_left` the page's media box x0. Reads only the
// segment's page of the context.
std::optional<std::vector<TextRun>> place_label_value_lines(std::span<const Glyph* const> segment_glyphs,
                                                            std::span<const geometry::RewriteLine> lines,
                                                            std::string_view text, float skew, float size,
                                                            float cjk_size_scale, float page_left,
                                                            const SubsetFont& font, PageContext& context,
                                                            std::string_view font_resource);

// The box as label, colon, value: the last ":" or "：" glyph not followed by
// a glyph starting with "/" (a web address), a value of at most 48
// characters starting with a capital A-Z, a label of 1 to 40 characters, and
// a box no wider than 36 × its size.
std::optional<LabelColonLine> split_line_at_label_colon(const GlyphLineBox& box);

// The glyphs' texts in list order, with one space before a glyph with a
// visible character whose left side lies more than 0.18 × the larger size
// (at least 1) right of the previous glyph's right side.
std::string join_glyph_texts_with_gaps(std::span<const Glyph* const> glyphs);

// Value x ascending; baseline descending. Total order, stable.
void sort_label_lines_by_value_x(std::vector<LabelColonLine>& lines);
void sort_label_lines_by_baseline(std::vector<LabelColonLine>& lines);

}  // namespace zvk::rewrite
