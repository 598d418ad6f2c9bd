// A line of glyphs as segmentation works on it, how one is built from a glyph
// run, and the measures of a run that all segmentation passes share: its
// representative font size, its glyphs' baselines and its extents.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "content/records.h"

namespace zvk {

struct TextLine {
    // The glyphs of the run the line was built from, in the run's order; never
    // empty. They belong to the extracted document, which outlives the line.
    std::vector<const Glyph*> glyphs;
    std::string text;       // line_text_from_glyphs of `glyphs`
    // The face most of its letters are set in, after the font name's last
    // '+' (the first glyph's when it holds no letter).
    std::string font_name;
    std::uint32_t page_index = 0;
    float y = 0.0f;   // baseline: upper median of the glyphs' baselines
    float x0 = 0.0f;  // left edge, leading and trailing blank glyphs left out
    float x1 = 0.0f;  // right edge, likewise
    float size = 12.0f;
    // Rebuilt after its table-of-contents glyphs were taken out.
    bool toc_trimmed = false;
    // The trimmed glyphs held dot leaders: the line was a contents entry by
    // its leaders, not only by a number standing apart at its end (which a
    // table row "label  157" has too).
    bool toc_leaders = false;
    // Cleared when another line of the page sits on the same baseline to its
    // right.
    bool ends_row = true;
    // The caption the line belongs to (1 for the first caption found, and so
    // on), 0 for none: the lines of one caption are one paragraph.
    std::uint32_t caption = 0;
    // The line ends at the right edge of a block of its page whose lines
    // share that edge while their left edges vary: text set flush right.
    bool ragged_left = false;
    // The line is a cell of a table of words (mark_text_grids) that starts
    // a cell: it never goes on with a paragraph above it...
    bool cell_break_above = false;
    // ...or that ends one: no line goes on with its paragraph below it.
    bool cell_break_below = false;
    // The cell of running text inside a kept table that the line belongs to
    // (release_prose_cells; 1 for the first, and so on), 0 for none: the
    // lines of one cell are one paragraph, whatever their starts read like
    // ("88 percent complete ..." after a line that ends mid-sentence).
    std::uint32_t cell = 0;
};

// The line's place and size are all finite numbers: a line built from a
// glyph run whose matrix broke down has none, and passes that measure
// distances leave it out.
inline bool finite_line(const TextLine& line) {
    return std::isfinite(line.y) && std::isfinite(line.x0) && std::isfinite(line.x1) && std::isfinite(line.size);
}

struct LineExtents {
    float left = 0.0f;
    float right = 0.0f;
    float baseline = 0.0f;
    float size = 0.0f;
};

// The font size that stands for a set of glyphs, never below 1. Sizes below 1
// and NaN are left out (none left: 1). With m the upper median of the sizes:
// among four or more sizes whose largest exceeds 1.8 × m, the upper median of
// the sizes above 1.8 × m when there are four or more of them, else m;
// otherwise the largest size. A few big glyphs (initials, symbols) leave a
// line at its body size; a line of mostly big glyphs takes the big size.
// Layout, placement and the rewrite rely on this exact rule.
float representative_font_size(std::span<const Glyph* const> glyphs);
// The same rule over sizes already filtered (at least 1, no NaN) and sorted
// ascending, for callers that keep them so as a line grows.
float representative_of_sorted_sizes(std::span<const float> sizes);

// The origin y (matrix f, the baseline) of every glyph, in order. Layers above
// segmentation take their lists of glyph baselines from here too.
std::vector<float> collect_glyph_baselines(std::span<const Glyph* const> glyphs);

// The glyphs without the leading and trailing blank ones, as [begin, end)
// positions; all of them when every glyph is blank.
std::pair<std::size_t, std::size_t> nonblank_glyph_range(std::span<const Glyph* const> glyphs);

// Left and right from the outer edges (origin x and box) of the glyphs
// without the leading and trailing blank ones (all of them when every glyph is
// blank); baseline (upper median, total order) and size from all glyphs.
// None only for an empty list.
std::optional<LineExtents> line_extent_stats(std::span<const Glyph* const> glyphs);

// A line from a non-empty glyph run.
TextLine build_text_line(std::vector<const Glyph*> run);

}  // namespace zvk
