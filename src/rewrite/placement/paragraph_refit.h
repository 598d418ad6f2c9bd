// One visual paragraph that reached placement as several segments is set
// line by line, each translation on its own lines, so a translation shorter
// than its source leaves a ragged short line. After placement this joins
// consecutive placements that continue one another (same page, left edge and
// output font, a normal line step, the next starting in lower case, the one
// before ending short), wraps the joined text again over the paragraph's
// full width at its source line pitch, and replaces the placed lines. Only
// text set in a plain Franklin face is touched.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/records.h"
#include "geometry/glyph_id_index.h"
#include "rewrite/placement/covering_font.h"
#include "rewrite/placement/text_run.h"

namespace zvk::rewrite {

// Edits `runs` in place; records nothing and never fails. A paragraph is set
// in the output font of its first line's resource name; one that fails a test,
// or whose font is not in `fonts`, stays exactly as placed.
void refit_paragraph_line_runs(std::vector<TextRun>& runs, std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& index,
                               std::span<const FontEntry> fonts);

// The texts trimmed, empty ones skipped, joined with one space exactly where
// an ASCII letter or digit meets another; Chinese pieces join directly.
std::string join_texts_with_word_space(std::span<const std::string> texts);

}  // namespace zvk::rewrite
