// Overlay output keeps the source text drawn and sets the translation
// between its lines: each translated line stands in the gap above one source
// line, on that line's page, at a size small enough for the gap. These are
// the measures of that layout; the fitting engine and line typesetting set
// the text with them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/records.h"
#include "layout/measure.h"
#include "rewrite/placement/page_context.h"

namespace zvk::rewrite {

// The source's line step: the upper median of the differences of successive
// baselines within each column (top line first) that are positive and
// finite; none without one.
std::optional<float> median_baseline_step(std::span<const std::vector<float>> columns);

// The least size of a translation set between the lines of a paper whose
// body text is `paper_body_size`: 0.6 of that size, or 6 points when that
// is less. Smaller Chinese wedged between English lines cannot be read, nor
// can the English it touches; the paragraph then keeps its English alone.
float least_interlinear_size(float paper_body_size);

// The sizes a translation set between lines of that pitch tries, largest
// first: from half the pitch (never above the segment's body size) down in
// quarter points to 0.3 × the pitch, never below 4 points nor below
// least_interlinear_size of the paper's body size (met within 2 % of it,
// the spread of measures between papers set alike). Empty when even the first
// size is below that floor (dense or small text, or lines more than 3.3 body
// sizes apart, which are no paragraph's leading) or a value is not finite.
std::vector<float> interlinear_sizes(float pitch, float body_size, float paper_body_size);

// The line above source line i that bounds its gap: the line before it in the
// list when that one stands above it by at most 1.5 pitches (the same column,
// nothing set between them); none for the first line and after a wider step.
std::optional<float> baseline_above(std::span<const float> baselines, std::size_t i, float pitch);

// The baseline of a translated line of size F set above the source line at
// `baseline`. Its ideographs (0.12 F below to 0.88 F above the baseline) are
// centred between the top of the source line's lower-case letters
// (baseline + 0.5 × body size) and the foot of the line above (its baseline
// − 0.22 × body size; without one, a line one pitch up is assumed), and kept
// below the page top.
float interlinear_baseline(float baseline, std::optional<float> above, float pitch, float body_size,
                           float font_size, float page_top);

struct LineAbove {
    float baseline = 0;
    float size = 1;  // the representative size of its text
};

// The nearest line of other text above a single source line (baseline, x
// from left to right, body size Q): of the line boxes that hold no glyph of
// the segment, share some of its width and stand more than 0.6 × Q above
// it (a script of the line itself rises less), the lowest.
std::optional<LineAbove> find_line_above(std::span<const GlyphLineBox> boxes, std::span<const Glyph* const> segment,
                                         float baseline, float left, float right, float body_size);

// Whether ideographs of size F on these baselines reach down to the foot
// of the line above (its baseline less 0.22 of its size).
bool reaches_line_above(std::span<const float> baselines, float font_size, const LineAbove& above);

struct InterlinearText {
    std::vector<std::string> lines;  // one per line slot that got text, in slot order
    float font_size = 0;
    float first_indent = 0;  // points
};

// The text laid over the source lines, one line per source line, at the
// largest of `sizes` (tried in order) at which all of it fits; slot i is
// `widths[i]` wide, the first one less the indent (`indent` points when
// `fixed_indent`, else `indent` ems of the size). None when no size fits:
// the source lines cannot carry the translation between them.
std::optional<InterlinearText> flow_interlinear_text(std::string_view text, std::span<const float> widths,
                                                     std::span<const float> sizes, const SubsetFont& font,
                                                     bool fixed_indent, float indent,
                                                     const DigitPairWidthMap& digit_pairs);

}  // namespace zvk::rewrite
