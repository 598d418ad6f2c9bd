#include "rewrite/placement/fitting_engine.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "layout/block_classes.h"
#include "layout/fit.h"
#include "layout/measure.h"
#include "layout/slots.h"
#include "layout/split_lines.h"
#include "geometry/char_substitutes.h"
#include "geometry/glyph_classes.h"
#include "geometry/rewrite_lines.h"
#include "geometry/run_in_labels.h"
#include "rewrite/placement/callout_labels.h"
#include "rewrite/placement/centred_boxes.h"
#include "rewrite/placement/centred_style.h"
#include "rewrite/placement/fitted_runs.h"
#include "rewrite/placement/fitting_stages.h"
#include "rewrite/placement/formula_rules.h"
#include "rewrite/placement/formula_slots.h"
#include "rewrite/placement/interlinear_lines.h"
#include "rewrite/placement/label_value_lines.h"
#include "rewrite/placement/larger_fits.h"
#include "rewrite/placement/line_band_room.h"
#include "rewrite/placement/line_context.h"
#include "rewrite/placement/line_split.h"
#include "rewrite/placement/line_typesetting.h"
#include "rewrite/placement/list_labels.h"
#include "rewrite/placement/note_markers.h"
#include "rewrite/placement/rule_clearance.h"
#include "rewrite/placement/run_in_alignment.h"
#include "rewrite/placement/segment_style.h"
#include "rewrite/placement/source_lines.h"
#include "rewrite/placement/tall_slot_lines.h"
#include "rewrite/placement/text_filters.h"
#include "rewrite/placement/toc_entry_line.h"
#include "rewrite/placement/touching_symbols.h"
#include "rewrite/placement/wrapped_headings.h"
#include "segment/glyph_order.h"
#include "segment/paragraph_merge.h"
#include "segment/text_line.h"

namespace zvk::rewrite {

namespace {

// Thresholds of fitting one translated segment into its source's place: the
// box, the first line's shape, when the text runs on below its source or
// gets smaller, and where its lines stand. Distances are in points, sizes in
// points or as multiples of the segment's body size ("...Sizes",
// "...OverSize"), ratios bare.
namespace thresholds {
// The size (points) from which a heading is set as a display heading.
constexpr float kDisplaySize = 14.0f;
// Two sizes (points) that differ by less than this are the same size: the
// fit's steps and comparisons of sizes are not exact.
constexpr float kSizeEpsilonPoints = 0.01f;
// How far (multiples of the body size) the first line must start right of
// the others before a label or the end of the block before it is looked for
// in that room.
constexpr float kLabelRoomOverSize = 0.6f;
// A line with a section number left of it may reach to this distance
// (points) from the page's right edge: the room a heading set after its
// number takes.
constexpr int kSectionNumberMarginPoints = 36;
// A line in two colours (a coloured lead-in word before plain text) is
// looked for only at this size or larger (points) and in a translation of
// at most this many characters: a title or banner line, not body text.
constexpr int kMinTwoColourSize = 16;
constexpr int kMaxTwoColourChars = 48;
// The box of such a line is at least this many body sizes wide.
constexpr int kMinTwoColourWidthSizes = 4;
// A block's middle within the larger of its body size and this many points
// of the page's middle stands on the page's axis.
constexpr float kMinPageAxisTolerancePoints = 6.0f;
// A figure beside a block is looked for only from this body size (points):
// display-size blocks set beside a figure panel.
constexpr int kMinSideFigureSize = 14;
// A rule closes a block's cell on the right when it stands from the last
// baseline up to this many body sizes over the first (the middle of its
// letters).
constexpr float kCellBandOverSize = 0.5f;
// The block stops this far (multiples of the body size) short of the
// figure's left edge...
constexpr float kSideFigureGapOverSize = 0.35f;
// ...where that leaves it at least this many body sizes wide.
constexpr int kMinBesideFigureWidthSizes = 4;
// A paragraph fitted below this ratio of its source size (or to it as a
// step, not as a single line's floor) runs on into free room below it.
constexpr float kMinSizeBeforeRunningOn = 0.8f;
// Room below a block (multiples of the body size) that running on may take.
constexpr float kMinRoomBelowOverSize = 0.5f;
// A heading alone on its line set below this ratio of its class's size goes
// on over a second line.
constexpr float kMinHeadingSizeOnOneLine = 0.8f;
// A block of two or more lines at least this many body sizes wide is set as
// the fit wrapped it over the box, not line by line in its source lines.
constexpr int kMinWideBlockSizes = 16;
// Each step down when the text gets smaller to fit its lines (ratio of the
// size before it).
constexpr float kShrinkStep = 0.94f;
// A block beside a figure set on one fitted line takes back its source size
// over its source lines when that is larger by more than this (points).
constexpr float kMinSizeGainPoints = 0.4f;
// The least line pitch (multiples of the font size) of a paragraph running
// on below its source: readable leading for CJK text.
constexpr float kMinPitchOverSize = 1.05f;
// Between a line of one source line wrapped over two and the line below it:
// that line's ascent, the text's descent (both multiples of their sizes)
// and a clearance (points).
constexpr float kLineBelowAscentOverSize = 0.8f;
constexpr float kDescentOverSize = 0.2f;
constexpr float kLineBelowClearancePoints = 2.0f;
// From this body size (points) text is wrapped as large text (titles,
// banners).
constexpr float kMinLargeTextSize = 16.0f;
// The last line ends this far (multiples of the body size) before other text
// that follows on the source's last line.
constexpr float kGapBeforeTextAfterOverSize = 0.3f;
// The band beside a line in which a figure panel counts as standing beside
// it: from this many body sizes below its baseline to this many above.
constexpr float kFigureBandBelowOverSize = 0.2f;
constexpr float kFigureBandAboveOverSize = 0.7f;
// A glyph without text counts as a list item's mark before a line when its
// origin lies within this many sizes of the line's baseline and it starts
// at most this many sizes before the line.
constexpr float kMarkBaselineToleranceOverSize = 0.45f;
constexpr float kMaxMarkDistanceSizes = 3.0f;
// A wrapped heading's second line hangs under its title at most this part
// of the box's width in (a divisor).
constexpr float kMaxTitleHangParts = 3.0f;
}  // namespace thresholds

using Runs = std::optional<std::vector<TextRun>>;

// A layout case's runs, unless one of their numbers could not be drawn.
Runs finite_or_none(Runs runs) {
    if (runs && !text_runs_are_finite(*runs)) return std::nullopt;
    return runs;
}

// Whether a box from `left` to `right` over the lines takes in a path or
// image region that stands apart from a line (a size or more beyond its end,
// or before its start) in the part of the box the line leaves free: right of
// a line before the last, left of a line after the first, from a fifth of a
// size below its baseline to 0.7 of one above. A paragraph whose upper lines
// stand beside a figure panel would be set over the panel. Glyphs of other
// text do not count: a formula kept in its source continues its line.
bool box_takes_in_figure_beside_lines(const PageContext& context, std::uint32_t page,
                                      std::span<const geometry::RewriteLine> lines, std::span<const LineArea> spans,
                                      float left, float right, float q) {
    for (std::size_t i = 0; i < lines.size() && i < spans.size(); ++i) {
        const float y0 = lines[i].baseline - thresholds::kFigureBandBelowOverSize * q;
        const float y1 = lines[i].baseline + thresholds::kFigureBandAboveOverSize * q;
        const float after = spans[i].right + q;
        const float before = spans[i].left - q;
        for (const Region* region : context.page_regions(page)) {
            const Box& b = region->bbox;
            if (!(b[1] < y1 && b[3] > y0)) continue;
            if (i + 1 < lines.size() && b[0] >= after && b[0] < right) return true;
            if (i > 0 && b[2] <= before && b[2] > left) return true;
        }
    }
    return false;
}

bool font_holds_every_char(std::string_view text, const SubsetFont& font) {
    if (font.glyphs.empty()) return false;
    for (const Utf8Step step : Utf8Range(text)) {
        if (!font_draws_char(font, step.scalar)) return false;
    }
    return true;
}

// The text and one note-marker flag per character, kept in step.
struct MarkedText {
    std::string text;
    std::vector<std::uint8_t> flags;

    // The text becomes its tail `kept`.
    void keep_tail(std::string_view kept) {
        std::vector<std::uint8_t> tail_flags = flags_of_tail(text, flags, kept);
        text = std::string(kept);
        flags = std::move(tail_flags);
    }
};

// Stage 1: substitutes for characters the font lacks, note-marker flags, a
// space between CJK and Latin text. A superscript digit (a note number
// raised after a number) is drawn as a plain digit flagged as a marker.
MarkedText prepare_text(std::string_view given, const SubsetFont& font, std::span<const Glyph* const> glyphs) {
    MarkedText out;
    std::vector<std::size_t> commas;  // byte offsets in `text` of the commas parting joined markers
    const std::string text = separate_joined_markers(given, glyphs, commas);
    std::vector<std::size_t> comma_chars;  // the same commas, as character indices of `marked`
    std::string marked;  // as out.text, with the superscript digits left as they are
    std::size_t chars = 0;
    for (const Utf8Step step : Utf8Range(text)) {
        if (const char32_t digit = digit_of_superscript(step.scalar); digit != 0) {
            append_utf8(out.text, digit);
            append_utf8(marked, step.scalar);
            ++chars;
            continue;
        }
        if (std::ranges::binary_search(commas, step.offset)) comma_chars.push_back(chars);
        const std::string substituted =
            geometry::substitute_missing_glyphs(std::string_view(text).substr(step.offset, step.length), font);
        out.text += substituted;
        marked += substituted;
        chars += count_scalar_values(substituted);
    }
    out.flags = mark_source_note_markers(marked, glyphs);
    // A comma parting markers is raised with them.
    for (const std::size_t k : comma_chars) {
        if (k > 0 && k + 1 < out.flags.size() && out.flags[k - 1] == 1 && out.flags[k + 1] == 1) out.flags[k] = 1;
    }
    if (font.glyphs.contains(U' ')) {
        auto [spaced, flags] = space_cjk_latin_boundaries(out.text, out.flags);
        out.text = std::move(spaced);
        out.flags = std::move(flags);
    }
    return out;
}

std::vector<std::uint32_t> line_glyph_ids(const geometry::RewriteLine& line) { return collect_glyph_ids(line.glyphs); }

}  // namespace

namespace {

// The digits of `label`, when it has any, stand in the text as a number of
// their own (no digit right before or after them).
bool holds_number_apart(std::string_view text, std::string_view label) {
    std::string digits;
    for (const char c : label) {
        if (is_ascii_digit(c)) digits += c;
    }
    if (digits.empty()) return false;
    for (std::size_t at = text.find(digits); at != std::string_view::npos; at = text.find(digits, at + 1)) {
        const std::size_t end = at + digits.size();
        if ((at == 0 || !is_ascii_digit(text[at - 1])) && (end == text.size() || !is_ascii_digit(text[end]))) {
            return true;
        }
    }
    return false;
}

// A glyph without text on the line's baseline (within 0.45 of the size) that
// ends before the line starts, at most three sizes before it: the mark of a
// list item whose font maps no character to it.
bool has_textless_mark_before(std::span<const Glyph* const> symbols, const geometry::RewriteLine& line, float size) {
    return std::ranges::any_of(symbols, [&](const Glyph* g) {
        return g->page_index == line.glyphs.front()->page_index &&
               std::fabs(g->matrix[5] - line.baseline) <= thresholds::kMarkBaselineToleranceOverSize * size &&
               g->bbox[2] <= line.x0 + 0.5f &&
               g->matrix[4] >= line.x0 - thresholds::kMaxMarkDistanceSizes * size;
    });
}

// What every attempt at fitting one segment is given; the attempts of one
// segment (with and without a note's marker, a heading's label kept apart
// or not) differ only in their text.
struct FitRequest {
    std::span<const Glyph* const> glyphs;  // the segment, in segment order
    const SubsetFont& font;
    float skew;
    PageContext& context;
    bool overlay;  // the source stays drawn; the translation goes between its lines
    std::string_view font_resource;
    const CjkSizeLadder& ladder;
    bool* no_room_between_lines;  // set, when given, where the gaps between the lines take no readable size
    LargerFitChoice& larger;      // whether a fit may take room below its source; marked when one does
};

// What the stages of one fit share. Each stage reads what the stages before
// it set; the members are in the order the stages set them.
struct FitState {
    // Given.
    const FitRequest& in;
    std::string_view text{};             // the translation as given to this attempt
    bool heading_labels;                 // a heading's number or letter may be kept apart from its title
    std::string* heading_label_found{};  // set, when given, to the label kept apart

    // Stage 1, prepare_marked_text: the text to lay out and its note-marker
    // flags. Stages 2 and 4 cut it to a tail (big quotes, a list label, a
    // run-in or callout label taken out) and put formula slots in it.
    MarkedText marked{};

    // Stage 2, read_source_geometry: the page and the source lines.
    std::uint32_t page = 0;
    FittingPage page_box{};
    float page_x0 = 0, page_y0 = 0, page_x1 = 0, page_y1 = 0;  // page_box's edges
    QuotelessLines source{};             // the lines to set text on, big quotes taken out
    DigitPairWidthMap digit_pairs{};     // widths of the formula slots put in the text
    SlotExtents slot_extents{};          // heights of those slots
    bool carries_formulas = false;       // the text holds formula slots
    float widest_size = 1.0f;            // the largest line size, at least 1
    float q = 0, q1 = 0;                 // the body size; at least 1
    float b0 = 0, bn = 0;                // first and last source baselines
    float height = 0;                    // from the first baseline to the last, at least 0
    LineSpans spans{};                   // each line's extent along x

    // Stage 4, measure_block_box and shape_first_line: the box, the
    // block's class and the first line's shape.
    bool reserve = false;                // the first line keeps room free before it
    float reserve_width = 0;             // that room's width
    float right = 0, left = 0;           // the box's edges (stage 5 may move them)
    std::uint8_t block_class = 0;        // classify_heading_block's class
    std::optional<ListItemLabel> numbered{};  // a numbered item's or a heading's label
    bool heading_label = false;          // `numbered` is a heading's label
    std::optional<ListItemLabel> bullet{};  // a bulleted item's label
    HangingIndent hang{};                // a bullet's hanging indent without a label found
    std::uint8_t mode = 0;               // the size class: 0 for a list item, else the block's class
    float indent = 0;                    // the first line's indent, in sizes
    std::optional<geometry::RunInLabel> run_in{};  // a run-in keyword label of the source
    std::optional<RunInLabelText> run_in_text{};  // its translated label, set apart
    std::optional<CalloutLabel> callout{};  // a callout label of the source
    std::optional<CalloutLabelText> callout_text{};  // its translated label, set apart
    bool shaped = false;                 // a label decided the first line's shape
    bool centred_source = false;         // the source is a centred block
    std::optional<float> side_figure{};  // the left edge of a figure beside a display-size block
    std::optional<float> cell_right{};   // where an upright rule closing the block's cell stops its lines
    float scale = 0;                     // the size class's scale of the body size

    // Stage 5, fit_size: the size and lines the text takes.
    bool interlinear = false;            // set between the source lines (overlay)
    std::vector<float> slot_widths{};    // interlinear: the width of each gap
    float line_pitch = 0;                // interlinear: the source's line pitch
    bool centred = false;                // the runs are centred
    std::optional<FittedText> fitted{};
    bool grown = false;                  // a larger fit: the text runs on below its source
    bool heading_wrapped = false;        // a heading wrapped over a second line
    float font_size = 0;                 // the fitted size (stage 6 may lower it)
    float pitch = 0;                     // the fitted line pitch
    float first_indent = 0;              // the first line's indent, in points
    float x = 0;                         // the lines' left edge
    float avail = 0;                     // the box's width, at least a size
    float first_width = 0;               // the first line's width
    std::optional<NoteMarkerScale> marker_scale{};
    std::vector<std::uint8_t> flags{};   // the marker flags the runs draw (all 0 without a scale)

    // Stage 6, set_lines_and_baselines: what each line draws and where.
    std::vector<std::uint32_t> excluded{};  // source glyphs the runs do not draw over
    std::vector<std::string> drawn{};    // the text of each output line
    std::vector<std::uint32_t> all_ids{};  // the segment's glyph ids
    std::vector<float> baselines{};
    float first_baseline = 0;
    bool plain_franklin = false;
    std::vector<std::vector<std::uint8_t>> line_flags{};  // `flags` by output line

    const std::vector<geometry::RewriteLine>& lines() const { return source.lines; }
};

// A stage's word to the list of stages: none to go on, or the fit's end
// with its runs (none: the segment keeps its source).
struct FitEnd {
    Runs runs;
};
using Step = std::optional<FitEnd>;

Step end_fit(Runs runs) { return FitEnd{std::move(runs)}; }

// Stage 1: the text prepared; a note's marker the source raised is
// flagged so in its copy.
Step prepare_marked_text(FitState& s) {
    const std::span<const Glyph* const> glyphs = s.in.glyphs;
    if (glyphs.empty() || trim_white_space(s.text).empty()) return end_fit(std::nullopt);
    const std::optional<std::string> marker = leading_note_marker(geometry::group_glyphs_into_rewrite_lines(glyphs));
    MarkedText& marked = s.marked;
    marked = prepare_text(s.text, s.in.font, glyphs);
    if (marker) {
        // The source drew the note's marker small and raised: so is its copy
        // (a symbol before an ideograph is no marker by the text alone).
        std::size_t k = 0;
        std::size_t left_to_flag = count_scalar_values(*marker);
        for (const Utf8Step step : Utf8Range(marked.text)) {
            if (left_to_flag == 0 || k >= marked.flags.size()) break;
            const std::string_view c = std::string_view(marked.text).substr(step.offset, step.length);
            if (!is_short_marker_text(c)) {
                if (!trim_white_space(c).empty()) break;
            } else {
                marked.flags[k] = 1;
                --left_to_flag;
            }
            ++k;
        }
    }
    return std::nullopt;
}

// Stage 2: the page, the source lines, the formula slots in the text and
// the lines' measures.
Step read_source_geometry(FitState& s) {
    const std::span<const Glyph* const> glyphs = s.in.glyphs;
    PageContext& context = s.in.context;
    const SubsetFont& font = s.in.font;
    MarkedText& marked = s.marked;
    s.page = glyphs.front()->page_index;
    s.page_box = fitting_page_box(context, s.page);
    s.page_x0 = s.page_box.box[0];
    s.page_y0 = s.page_box.box[1];
    s.page_x1 = s.page_box.box[2];
    s.page_y1 = s.page_box.box[3];
    s.source = take_out_big_quotes(geometry::group_glyphs_into_rewrite_lines(glyphs));
    // A paragraph's rows that are no text line of their own (an arrow row
    // over a formula that did not fold into its line) give its translation
    // no line: one set there overprints the lines around it. The rows of a
    // single line stay (a display formula with the rows of its fraction is
    // laid out as a line with rows, not as one line).
    if (std::vector<geometry::RewriteLine> text_lines = lines_to_set_text_on(s.source.lines); text_lines.size() >= 2) {
        s.source.lines = std::move(text_lines);
    }
    const std::vector<geometry::RewriteLine>& lines = s.lines();
    if (lines.empty()) return end_fit(std::nullopt);
    if (!s.source.big_quotes.empty()) marked.keep_tail(trim_leading_quotes(marked.text));

    if (marked.text.find("\u27E6") != std::string::npos && !font.glyphs.empty() && font.glyphs.contains(0x3000) &&
        font.glyphs.contains(U'0')) {
        ReservedSlots slots = reserve_formula_slots(marked.text, glyphs, collect_unmapped_symbols(context, glyphs),
                                                    collect_movable_paths(context, glyphs), s.in.skew);
        marked.flags = flags_after_slots(marked.text, marked.flags, slots.text);
        marked.text = std::move(slots.text);
        s.digit_pairs = std::move(slots.widths);
        s.slot_extents = std::move(slots.extents);
    }
    if (!marked.text.empty() && !font_holds_every_char(marked.text, font)) return end_fit(std::nullopt);
    // Set between the source lines, a formula carried into the translation
    // would still be drawn at its source size and cover the lines around the
    // gap: such a segment keeps its source, as a formula that cannot be
    // placed does.
    s.carries_formulas = !s.digit_pairs.empty();

    s.widest_size = 1.0f;
    for (const geometry::RewriteLine& line : lines) {
        s.widest_size = edge_max(s.widest_size, representative_font_size(line.glyphs));
    }
    s.q = segment_body_size(lines);
    s.q1 = std::max(s.q, 1.0f);
    s.b0 = lines.front().baseline;
    s.bn = lines.back().baseline;
    s.height = std::max(s.b0 - s.bn, 0.0f);
    s.spans = measure_line_spans(lines, s.q);
    return std::nullopt;
}

// The layout cases a segment may be before it is laid out as a block of
// lines, tried in order: the first that applies and lays the segment out
// ends the fit; one whose layout finds nothing lets the next be tried.
struct LayoutCase {
    std::string_view name;
    bool (*applies)(const FitState&);
    Step (*lay_out)(FitState&);
};

// A paragraph that goes on over a page or column break is set back into its
// lines run by run. In overlay mode the source stays drawn on its
// baselines: each run's part is set between its own lines.
bool runs_over_breaks(const FitState& s) { return split_segment_into_column_runs(s.in.glyphs).size() > 1; }

Step lay_out_over_breaks(FitState& s) {
    if (s.in.overlay && s.carries_formulas) return end_fit(std::nullopt);
    return end_fit(finite_or_none(typeset_segment_lines(
        s.in.glyphs, s.marked.text, s.in.font, s.in.skew, s.in.context.document().pages, s.in.font_resource,
        s.in.ladder, s.digit_pairs, s.in.overlay, collect_unmapped_symbols(s.in.context, s.in.glyphs), &s.in.context,
        s.marked.flags, s.in.no_room_between_lines, s.slot_extents, &s.in.larger)));
}

bool is_single_line(const FitState& s) { return !s.in.overlay && s.lines().size() == 1; }

Step lay_out_contents_line(FitState& s) {
    Runs toc = layout_toc_entry_line(s.in.glyphs, s.lines().front(), s.marked.text, s.in.skew, s.in.font,
                                     s.in.context, s.in.font_resource, s.in.ladder);
    if (toc) return end_fit(finite_or_none(std::move(toc)));
    return std::nullopt;
}

// A line with a column gap in it keeps its source. The page's symbols
// without text are gathered only for a line that shows a gap: one of them
// may stand in it.
bool shows_column_gap(const FitState& s) {
    for (const geometry::RewriteLine& line : s.lines()) {
        if (find_column_gap(line.glyphs, s.in.glyphs, s.widest_size) &&
            find_column_gap(line.glyphs, s.in.glyphs, s.widest_size,
                            collect_unmapped_symbols(s.in.context, s.in.glyphs))) {
            return true;
        }
    }
    return false;
}

Step keep_source(FitState&) { return end_fit(std::nullopt); }

bool is_not_overlay(const FitState& s) { return !s.in.overlay; }

Step lay_out_label_value_lines(FitState& s) {
    Runs label_value = place_label_value_lines(s.in.glyphs, s.lines(), s.marked.text, s.in.skew, s.q,
                                               s.in.ladder.k0, s.page_box.known ? s.page_x0 : 0.0f, s.in.font,
                                               s.in.context, s.in.font_resource);
    if (label_value) return end_fit(finite_or_none(std::move(label_value)));
    return std::nullopt;
}

constexpr LayoutCase kLayoutCases[] = {
    {"paragraph over a page or column break", runs_over_breaks, lay_out_over_breaks},
    {"contents line", is_single_line, lay_out_contents_line},
    {"line split by a column gap", shows_column_gap, keep_source},
    {"label-and-value lines", is_not_overlay, lay_out_label_value_lines},
};

// Stage 3: the layout cases; a segment none of them takes is laid out as a
// block of lines by the stages after this one.
Step lay_out_cases(FitState& s) {
    for (const LayoutCase& layout_case : kLayoutCases) {
        if (!layout_case.applies(s)) continue;
        if (Step end = layout_case.lay_out(s)) return end;
    }
    return std::nullopt;
}

// Stage 4a: the block's box; the first line keeps room free before it for
// a label or the end of the block before it.
Step measure_block_box(FitState& s) {
    const std::vector<geometry::RewriteLine>& lines = s.lines();
    PageContext& context = s.in.context;
    const float q = s.q;
    float& right = s.right;
    if (lines.size() >= 2) {
        float others = s.spans.spans[1].left;
        for (std::size_t i = 2; i < s.spans.spans.size(); ++i) others = edge_min(others, s.spans.spans[i].left);
        const float first_start = s.spans.spans.front().left;
        if (first_start - others > thresholds::kLabelRoomOverSize * q) {
            if (const std::optional<float> width =
                    detect_label_before_line(context, s.in.glyphs, s.page, s.b0, others, first_start, q)) {
                s.reserve = true;
                s.reserve_width = *width;
            } else if (!s.in.overlay && has_ink_before_line(context, s.page, s.in.glyphs, lines.front(), q, others)) {
                // The end of the block before it (cut from it at a wide
                // space, or a heading run in) or a formula that stays, even
                // one drawn without text, stands there: the first line keeps
                // that room free as it would for a label.
                s.reserve = true;
                s.reserve_width = first_start - others;
            }
        }
    }
    right = edge_min(s.spans.right, s.page_x1 - 1.0f);
    s.left = edge_max(s.spans.left, s.page_x0);

    if (lines.size() == 1) {
        const geometry::RewriteLine& line = lines.front();
        float limit = right;
        if (!s.in.overlay) {
            if (const std::optional<float> reach = paragraph_extends_right_of_line(context, line)) {
                right = std::min(std::max(right, *reach), s.page_x1 - 1.0f);
                limit = right;
            }
            if (has_section_number_left_of_line(context, line) &&
                s.page_x1 - thresholds::kSectionNumberMarginPoints > right + q) {
                limit = s.page_x1 - thresholds::kSectionNumberMarginPoints;
            }
        }
        std::optional<float> colour_run_end;
        if (q >= thresholds::kMinTwoColourSize &&
            count_scalar_values(s.marked.text) <= thresholds::kMaxTwoColourChars) {
            colour_run_end = detect_two_colour_runs(line.glyphs);
        }
        right = colour_run_end
                    ? std::min(limit, std::max(*colour_run_end, s.left + thresholds::kMinTwoColourWidthSizes * q))
                    : limit;
    }
    return std::nullopt;
}

// The first-line shapes a label gives, tried in order: the first that
// applies shapes the first line, and the laid-out text becomes a tail of
// the text (its label taken out).
struct FirstLineShape {
    std::string_view name;
    bool (*applies)(const FitState&);
    void (*shape)(FitState&);
};

bool has_numbered_label(const FitState& s) { return s.numbered.has_value(); }

void shape_numbered_item(FitState& s) {
    s.marked.keep_tail(strip_translated_list_label(s.marked.text, s.numbered->label));
    s.left = std::min(s.numbered->body_x, s.right - s.q1);
    s.indent = 0;
    s.shaped = true;
}

bool has_bullet_label(const FitState& s) { return s.bullet.has_value(); }

void shape_bullet_item(FitState& s) {
    std::string_view body = strip_leading_bullet(s.marked.text);
    if (!s.bullet->mark.empty() && body.starts_with(s.bullet->mark)) {
        body = trim_leading_white_space(body.substr(s.bullet->mark.size()));
    }
    s.marked.keep_tail(body);
    s.left = std::min(s.bullet->body_x, s.right - s.q1);
    s.indent = 0;
    s.shaped = true;
}

bool has_run_in_label(const FitState& s) { return s.run_in.has_value(); }

void shape_run_in_label(FitState& s) {
    const RunInLabelAlignment alignment = align_run_in_label_on_page(s.in.context, s.page, *s.run_in);
    s.left = std::min(alignment.body_x, s.right - s.q1);
    s.indent = 0;
    if (std::optional<RunInLabelSplit> split = split_translated_run_in_label(s.marked.text)) {
        s.run_in_text = RunInLabelText{std::move(split->label), alignment};
        s.marked.keep_tail(split->body);
    }
    s.shaped = true;
}

bool hangs_no_bullet(const FitState& s) { return !s.hang.hanging; }

// Only a callout label found in the source and split off the translation
// shapes the first line.
void shape_callout_label(FitState& s) {
    s.callout = detect_callout_label(s.lines());
    if (s.callout) {
        if (auto split = split_callout_label(s.marked.text)) {
            s.callout_text = CalloutLabelText{std::move(split->first), s.callout->label_color, s.callout->label_x};
            s.marked.keep_tail(split->second);
            s.indent = 0;
            s.shaped = true;
        }
    }
}

constexpr FirstLineShape kFirstLineShapes[] = {
    {"numbered list item or heading label", has_numbered_label, shape_numbered_item},
    {"bulleted list item", has_bullet_label, shape_bullet_item},
    {"run-in label", has_run_in_label, shape_run_in_label},
    {"callout label", hangs_no_bullet, shape_callout_label},
};

// Stage 4b: the block's class, its labels, the first line's shape and
// indent, whether it is centred, and a figure beside it.
Step shape_first_line(FitState& s) {
    const std::vector<geometry::RewriteLine>& lines = s.lines();
    PageContext& context = s.in.context;
    const std::span<const Glyph* const> glyphs = s.in.glyphs;
    const bool overlay = s.in.overlay;
    const float q = s.q;
    const float q1 = s.q1;
    const std::uint32_t page = s.page;
    float& right = s.right;
    float& left = s.left;
    float& indent = s.indent;
    std::optional<ListItemLabel>& numbered = s.numbered;
    bool& heading_label = s.heading_label;
    const HangingIndent& hang = s.hang;

    const std::uint64_t line_count = lines.size();
    const bool bold = all_glyphs_bold_in_lines(lines);
    s.block_class = classify_heading_block(line_count, bold, s.marked.text, q);
    numbered = detect_numbered_list_label(lines);
    // A heading's number or letter stays as the source drew it, like an
    // item's: a translator may drop a lone letter ("B PDF filters").
    heading_label = !numbered && s.heading_labels && (numbered = detect_heading_label(lines)).has_value();
    // A translation that carries the heading's number elsewhere ("方法 2")
    // draws it there; kept apart as well, it would show twice.
    if (heading_label &&
        holds_number_apart(strip_translated_list_label(s.marked.text, numbered->label), numbered->label)) {
        numbered.reset();
        heading_label = false;
    }
    if (s.heading_label_found != nullptr && heading_label) *s.heading_label_found = numbered->label;
    // A heading alone on its line may run on over the width of the text it
    // opens: measured by its English title alone, a longer translation was
    // set smaller than the source allows.
    if (!overlay && heading_label && lines.size() == 1) {
        if (const std::optional<float> edge = heading_line_column_right(context.line_boxes(page), lines.front())) {
            right = std::max(right, *edge);
        }
    }
    s.bullet = numbered ? std::nullopt : detect_bullet_list_label(lines);
    // So may an item alone on its line run on to the right edge of the items
    // under it: a list sets its items in one column, and measured by its own
    // English alone a longer translation was set smaller than the list allows.
    // It stays a size short of text going on beside it on its own line (an
    // item's label before its definition, a segment of its own).
    if (!overlay && s.bullet && lines.size() == 1) {
        if (std::optional<float> edge = heading_line_column_right(context.line_boxes(page), lines.front())) {
            if (const std::optional<float> after = find_text_after_line(context, page, glyphs, lines.front(), q1, *edge)) {
                edge = *after - q1;
            }
            right = std::max(right, *edge);
        }
    }
    if (!numbered && !s.bullet) s.hang = detect_bullet_hanging_indent(lines, q);
    s.mode = numbered && !heading_label ? 0 : s.block_class;

    indent = s.reserve ? 0.0f : block_expansion_factor(line_count, bold, s.marked.text, q);
    if (hang.hanging) {
        left = std::min(left + hang.indent, right - q1);
        indent = -hang.indent / q1;
    }
    if (!numbered && !s.bullet && !hang.hanging) {
        s.run_in = geometry::detect_run_in_label(lines);
        if (s.run_in && !s.run_in->is_keyword) s.run_in.reset();
    }

    // The first-line shape; the laid-out text is a tail of the text.
    for (const FirstLineShape& shape : kFirstLineShapes) {
        if (!shape.applies(s)) continue;
        shape.shape(s);
        break;
    }
    const bool shaped = s.shaped;
    if (!shaped && (!s.source.big_quotes.empty() || lines_are_plain_franklin_text(lines))) indent = 0;
    // An item mark drawn without text (a symbol font's bullet) stays in place
    // before the first line: the item's text starts where the source's did,
    // at the source's gap from the mark, with no paragraph indent.
    if (!shaped && !hang.hanging && indent != 0 && has_textless_mark_before(collect_unmapped_symbols(context, glyphs),
                                                                            lines.front(), q1)) {
        indent = 0;
    }
    // A note entry hangs from its raised number at the left edge, as the
    // source sets it: a first-line indent would push the number in.
    if (!shaped && !hang.hanging && opens_with_flush_note_marker(lines, q)) indent = 0;
    // The first line's indent follows the source's: a paragraph whose first
    // line starts flush with its other lines (the first after a heading, one
    // that carries on a sentence past a display formula or a break, a credit
    // in smaller type) stays flush; an indented one takes the two-em indent.
    // (Overlay sets the text between the source's lines, which stay drawn.)
    if (!overlay && !shaped && !hang.hanging && starts_flush(lines, q)) indent = 0;
    // A note whose raised number the source indents keeps that indent: its
    // translation opens with the number, which reads as a numbered line's
    // and would take no indent at all, the number standing at the margin.
    if (!overlay && !shaped && !hang.hanging && !s.reserve && indent == 0) {
        if (const std::optional<float> note_indent = note_marker_indent(lines, q)) indent = *note_indent / q1;
    }
    // A centred block (a title, an author and affiliation block, a heading
    // over one column) stays centred on its own axis, without a first-line
    // indent: lines of their own widths around the page's middle or, with
    // the widest of them centred in its column, around the column's; one
    // line around the page's middle that does not start at the column's
    // left edge, opens no indented paragraph and is no line of a flush-left
    // stack; or one line centred in its
    // column or in a stack of centred lines.
    bool& centred_source = s.centred_source;
    if (!overlay && !shaped && !hang.hanging && !s.reserve) {
        const bool on_page_axis = std::fabs(median_line_centre(lines) - (s.page_x0 + s.page_x1) * 0.5f) <=
                                  std::max(q, thresholds::kMinPageAxisTolerancePoints);
        if (lines.size() >= 2) {
            const auto widest = std::ranges::max_element(lines, [](const geometry::RewriteLine& a,
                                                                   const geometry::RewriteLine& b) {
                return a.x1 - a.x0 < b.x1 - b.x0;
            });
            centred_source =
                is_centred_block(lines, q) && (on_page_axis || line_centred_in_column(context, *widest));
        } else if (on_page_axis) {
            // An affiliation indented from the page's text may stand around
            // the page's middle; the lines it is stacked with start where it
            // starts.
            centred_source = !line_starts_at_column_left_edge(context, lines.front()) &&
                             !line_opens_indented_paragraph(context, lines.front()) &&
                             !line_flush_left_in_stack(context, lines.front());
        } else {
            // A line that fills its column (a heading as long as the column
            // is wide) takes the alignment of the document's other lines in
            // its bold face: its own place cannot tell.
            centred_source = line_centred_in_column(context, lines.front()) ||
                             line_centred_in_stack(context, lines.front()) ||
                             (line_fills_column(context, lines.front()) &&
                              font_set_centred_elsewhere(context, lines.front()));
        }
        if (centred_source) indent = 0;
    }
    // Set at a display size and ending no sentence, a block of more lines
    // than a display heading has (a paper's title over four or five lines)
    // is a title all the same: no paragraph's first-line indent.
    if (!shaped && !hang.hanging && q >= thresholds::kDisplaySize && lines.size() > 1 &&
        !ends_with_sentence_terminator(trim_white_space(s.marked.text))) {
        indent = 0;
    }

    if (q >= thresholds::kMinSideFigureSize) {
        s.side_figure = find_side_figure_left_edge(context, page, s.b0, q);
        if (s.side_figure) {
            const float edge = *s.side_figure - thresholds::kSideFigureGapOverSize * q;
            if (edge > left + thresholds::kMinBesideFigureWidthSizes * q) right = std::min(right, edge);
        }
    }
    // Lines set in a cell end a clearance before the rule that closes it on
    // the right, however far the source's own letters reached, and no final
    // mark hangs onto it.
    s.cell_right = cell_right_limit(context.page_regions(page), s.spans.left, s.spans.right, right, s.bn,
                                    s.b0 + thresholds::kCellBandOverSize * q, q, s.in.skew);
    if (s.cell_right && *s.cell_right > left + q1) right = std::min(right, *s.cell_right);
    s.scale = class_size_scale(s.mode, s.in.ladder, q);
    if (s.callout_text) {
        s.reserve = true;
        s.reserve_width = std::max(s.callout->body_x - left, 0.0f);
    }
    return std::nullopt;
}

std::optional<FittedText> fit_in(const FitState& s, float box_left, float box_right) {
    return fit_text_in_box(s.marked.text, s.in.font, s.in.ladder, s.reserve, s.q, s.scale,
                           std::max(box_right - box_left, s.q), s.indent, s.height, s.reserve_width, s.digit_pairs,
                           s.marked.flags, !s.cell_right.has_value());
}

// A line alone (or a centred block) that its translation, measured in
// the source's own width, sets smaller than the source (or than the size
// the ladder calls legible) first takes the free width of its lines up to
// its column's edge, or, centred, the same room on both sides of its
// axis: a footer or a running head over an empty margin need not shrink.
void widen_short_block_fit(const FitState& s, std::optional<FittedText>& fit, float& box_left, float& box_right) {
    const std::vector<geometry::RewriteLine>& lines = s.lines();
    const float q = s.q;
    if (s.in.overlay || s.shaped || s.hang.hanging || s.reserve || (lines.size() != 1 && !s.centred_source)) return;
    const float wanted = std::max({q * s.scale, std::min(q, s.in.ladder.least_size), 1.0f});
    if (fit && !(fit->font_size < wanted - thresholds::kSizeEpsilonPoints)) return;
    // A line set in a ruled cell (not centred on its axis, which widening
    // to the right would move) may take the free room up to the rule that
    // closes the cell, however far from its own end that rule stands.
    const std::optional<float> cell_right =
        s.centred_source ? std::nullopt
                         : cell_right_limit(s.in.context.page_regions(s.page), s.spans.left, s.spans.right,
                                            s.page_x1, s.bn, s.b0 + thresholds::kCellBandOverSize * q, q, s.in.skew);
    const std::optional<LineBandRoom> room = free_line_band_room(s.in.context, s.in.glyphs, lines, q, cell_right);
    if (!room) return;
    float wide_left = box_left;
    float wide_right = box_right;
    if (s.centred_source) {
        const float centre = median_line_centre(lines);
        const float half =
            std::min(centre - std::max(room->left, s.page_x0), std::min(room->right, s.page_x1) - centre);
        if (!(half > 0.5f * (box_right - box_left))) return;
        wide_left = centre - half;
        wide_right = centre + half;
    } else {
        wide_right = std::max(box_right, std::min(room->right, s.page_x1 - 1.0f));
    }
    if (s.cell_right) wide_right = std::min(wide_right, std::max(box_right, *s.cell_right));
    if (!(wide_right - wide_left > box_right - box_left + 0.5f)) return;
    std::optional<FittedText> wider = fit_in(s, wide_left, wide_right);
    if (wider && (!fit || wider->font_size > fit->font_size + thresholds::kSizeEpsilonPoints)) {
        fit = std::move(wider);
        box_left = wide_left;
        box_right = wide_right;
    }
}

// The text flowed into the gaps between the source lines; whether it went.
bool fit_between_lines(FitState& s) {
    // A hanging bullet keeps its place left of the body however small
    // the text: the first line's indent is the hang itself.
    const bool fixed_indent = s.reserve || s.hang.hanging;
    const float indent_value = s.reserve ? s.reserve_width : s.hang.hanging ? -s.hang.indent : s.indent;
    const std::optional<InterlinearText> set =
        flow_interlinear_text(s.marked.text, s.slot_widths,
                              interlinear_sizes(s.line_pitch, s.q, s.in.context.body_size()), s.in.font,
                              fixed_indent, indent_value, s.digit_pairs);
    if (set) {
        s.fitted = FittedText{set->lines, set->font_size, s.line_pitch, set->first_indent};
    } else if (s.in.no_room_between_lines != nullptr) {
        *s.in.no_room_between_lines = true;
    }
    return set.has_value();
}

// Stage 5: the size and lines the text takes. In overlay mode a paragraph
// of several lines is set between its source lines, which stay drawn: one
// translated line in the gap above each source line, at a size that gap
// can take.
Step fit_size(FitState& s) {
    const std::vector<geometry::RewriteLine>& lines = s.lines();
    PageContext& context = s.in.context;
    const std::span<const Glyph* const> glyphs = s.in.glyphs;
    const SubsetFont& font = s.in.font;
    const CjkSizeLadder& ladder = s.in.ladder;
    const bool overlay = s.in.overlay;
    const float q = s.q;
    const std::uint32_t page = s.page;
    const float page_y0 = s.page_y0;
    const float page_y1 = s.page_y1;
    float& right = s.right;
    float& left = s.left;
    std::optional<FittedText>& fitted = s.fitted;
    bool& interlinear = s.interlinear;

    interlinear = overlay && lines.size() >= 2;
    if (interlinear) {
        if (s.carries_formulas) return end_fit(std::nullopt);
        // A paragraph that goes on in the next column is set column by
        // column, each part between its own lines.
        if (spans_stand_in_separate_columns(s.spans.spans) &&
            split_lines_into_columns(lines, s.widest_size).size() >= 2) {
            return end_fit(finite_or_none(typeset_segment_lines(
                glyphs, s.marked.text, font, s.in.skew, context.document().pages, s.in.font_resource, ladder,
                s.digit_pairs, true, collect_unmapped_symbols(context, glyphs), &context, s.marked.flags,
                s.in.no_room_between_lines, {}, &s.in.larger)));
        }
        std::vector<std::vector<float>> column(1);
        for (const geometry::RewriteLine& line : lines) column.front().push_back(line.baseline);
        const std::optional<float> step = median_baseline_step(column);
        if (!step) return end_fit(std::nullopt);
        s.line_pitch = *step;
        for (const LineArea& span : s.spans.spans) s.slot_widths.push_back(std::min(span.right, right) - left);
    }
    s.centred = s.centred_source;
    if (interlinear) {
        if (!fit_between_lines(s)) return end_fit(std::nullopt);
    } else {
        fitted = fit_in(s, left, right);
        widen_short_block_fit(s, fitted, left, right);
    }
    // A paragraph is not set much smaller than its source while the page
    // has room below it: when the fit had to go below 0.8 of the source
    // size, or to 0.8 itself as a step on the way down (not as the floor
    // of a single line, which never goes below it), or found no size at
    // all, or had to go under the size the ladder calls legible (a note
    // set small in the source, whose 0.8 lies under that), the text may
    // run on below the last source line, down to what
    // stands under the block, at the size that room allows. A hanging item's lines run on under its text as they
    // do in it; a paragraph of one line runs on onto a second line where
    // it may (single_line_may_run_on). A title or heading of two or more
    // lines does too: set solid, as titles often are, its source pitch
    // takes no readable leading at a size near its own. A later step that
    // turns the larger fit down falls back to the ordinary one
    // (larger_fits.h).
    if (!overlay && !interlinear && (s.mode == 0 || lines.size() >= 2) && s.in.larger.allowed &&
        (lines.size() >= 2 ||
         single_line_may_run_on(context.page_glyphs(page), context.page_regions(page), left, right, s.bn, q)) &&
        (!fitted || fitted->font_size < thresholds::kMinSizeBeforeRunningOn * q ||
         fitted->font_size < std::min(q, ladder.least_size) - thresholds::kSizeEpsilonPoints ||
         (fitted->font_size < thresholds::kMinSizeBeforeRunningOn * q + thresholds::kSizeEpsilonPoints &&
          fitted->floor_size < thresholds::kMinSizeBeforeRunningOn * q - thresholds::kSizeEpsilonPoints))) {
        const float room = room_below_block(context.page_glyphs(page), context.page_regions(page), glyphs, left,
                                            right, s.bn, q, page_y0,
                                            text_area_bottom(context, page, page_y0, page_y1));
        if (room >= thresholds::kMinRoomBelowOverSize * q) {
            std::optional<FittedText> taller =
                fit_text_in_box(s.marked.text, font, ladder, s.reserve, q, s.scale, std::max(right - left, q),
                                s.indent, s.height + room, s.reserve_width, s.digit_pairs, s.marked.flags,
                                !s.cell_right.has_value());
            if (taller && (lines.size() >= 2 || taller->lines.size() <= 2) &&
                (!fitted || taller->font_size > fitted->font_size + thresholds::kSizeEpsilonPoints)) {
                fitted = std::move(taller);
                s.grown = true;
                s.in.larger.taken = true;
            }
        }
    }
    // A numbered heading alone on its line that takes no single line at 0.8
    // of its size, or only a smaller one, goes on over a second line at the
    // largest size down to 0.8 that gives two, the text under it moving down
    // by the added line where the column has that room.
    // Its second line hangs under the title, after the number, whether the
    // source's number stays apart or the translation opens with it.
    if (!overlay && !interlinear && lines.size() == 1 && !s.centred_source && !s.hang.hanging &&
        (!fitted || fitted->lines.size() >= 2 ||
         fitted->font_size <
             thresholds::kMinHeadingSizeOnOneLine * std::max(q * s.scale, 1.0f) - thresholds::kSizeEpsilonPoints)) {
        float title_hang = 0.0f;
        if (!s.numbered) {
            if (const std::optional<float> title = numbered_title_start(lines.front(), s.marked.text)) {
                title_hang = std::clamp(*title - left, 0.0f, (right - left) / thresholds::kMaxTitleHangParts);
            }
        }
        if (std::optional<WrappedHeading> wrapped =
                wrap_section_heading(context, lines.front(), s.marked.text, font, std::max(q * s.scale, 1.0f), left,
                                     std::max(right, left + q), title_hang, page_y0, s.digit_pairs)) {
            fitted = FittedText{std::move(wrapped->lines), wrapped->font_size, wrapped->line_pitch, -title_hang,
                                wrapped->font_size};
            left += title_hang;
            s.heading_wrapped = true;
        }
    }
    if (!fitted) {
        if (const std::optional<InsetBox> inset =
                centred_block_inset_box(s.mode, q, s.page_x0, s.page_x1, left, right)) {
            left = inset->left;
            right = inset->right;
            fitted = fit_in(s, left, right);
        } else if (lines.size() == 1) {
            const std::optional<CentredLineBox> box =
                find_centred_line_box(context, lines.front(), glyphs, q, s.page_x0, s.page_x1);
            if (!box) return end_fit(std::nullopt);
            const float width = std::max(box->right - box->left, q);
            fitted = fit_text_in_box(s.marked.text, font, ladder, false, q, s.scale, width, 0, 0, 0, s.digit_pairs,
                                     s.marked.flags);
            if (!fitted) {
                fitted = fit_text_in_box(s.marked.text, font, ladder, false, q, s.scale, width, 0, box->depth, 0,
                                         s.digit_pairs, s.marked.flags);
            }
            if (fitted) {
                left = box->left;
                right = box->right;
                s.centred = true;
            }
        }
        if (!fitted) return end_fit(std::nullopt);
    }
    // A single line keeps its translation a step above itself, unless that
    // reaches down into the line above it: then the translation goes in the
    // gap between the two, as a paragraph's lines do.
    if (overlay && lines.size() == 1) {
        if (const std::optional<LineAbove> above =
                find_line_above(context.line_boxes(page), glyphs, s.b0, left, right, q)) {
            const std::vector<float> stepped =
                overlay_baselines(s.b0, fitted->font_size, fitted->line_pitch, fitted->lines.size(), page_y1);
            if (reaches_line_above(stepped, fitted->font_size, *above)) {
                if (s.carries_formulas) return end_fit(std::nullopt);
                interlinear = true;
                s.line_pitch = above->baseline - s.b0;
                s.slot_widths = {right - left};
                if (!fit_between_lines(s)) return end_fit(std::nullopt);
            }
        }
    }
    s.font_size = fitted->font_size;
    s.pitch = fitted->line_pitch;
    s.first_indent = fitted->first_line_indent;
    s.x = left;
    s.avail = std::max(right - left, q);
    const float first_box = interlinear ? s.slot_widths.front() : s.avail;
    s.first_width = std::max(first_box - s.first_indent, 0.5f * s.font_size);

    s.marker_scale = note_marker_scale(glyphs);
    s.flags = s.marker_scale ? s.marked.flags : std::vector<std::uint8_t>(s.marked.flags.size(), 0);
    return std::nullopt;
}

// Stage 6: the text of each output line and its baseline.
Step set_lines_and_baselines(FitState& s) {
    const std::vector<geometry::RewriteLine>& lines = s.lines();
    PageContext& context = s.in.context;
    const std::span<const Glyph* const> glyphs = s.in.glyphs;
    const SubsetFont& font = s.in.font;
    const bool overlay = s.in.overlay;
    const bool interlinear = s.interlinear;
    const bool grown = s.grown;
    const bool heading_wrapped = s.heading_wrapped;
    const bool reserve = s.reserve;
    const HangingIndent& hang = s.hang;
    const float q = s.q;
    const float b0 = s.b0;
    const float bn = s.bn;
    const std::uint32_t page = s.page;
    const float page_y0 = s.page_y0;
    const float page_y1 = s.page_y1;
    const float x = s.x;
    const float right = s.right;
    const float avail = s.avail;
    const float pitch = s.pitch;
    const std::string& laid_out = s.marked.text;
    const LineSpans& spans = s.spans;
    const std::optional<FittedText>& fitted = s.fitted;
    float& font_size = s.font_size;
    float& first_indent = s.first_indent;
    float& first_width = s.first_width;
    std::vector<std::uint32_t>& excluded = s.excluded;
    std::vector<std::string>& drawn = s.drawn;
    std::vector<float>& baselines = s.baselines;

    const bool wide = lines.size() >= 2 && !hang.hanging && s.mode == 0 && avail >= thresholds::kMinWideBlockSizes * q;
    bool wrapped_in_box = false;  // drawn as the fit wrapped it over the box
    std::optional<std::vector<std::string>> areas;
    if (!overlay && !hang.hanging && !grown && !heading_wrapped) {
        // Each area spans its own source line, and the first line is drawn
        // from x + first_indent: its room is from there to its area's end.
        // (The whole indent taken off an area that starts after a run-in
        // label takes the label's width off twice, leaving a character.)
        const float area_indent = spans.spans.empty() ? first_indent : x + first_indent - spans.spans.front().left;
        areas = distribute_text_over_areas(laid_out, spans.spans, font, font_size, area_indent, s.digit_pairs);
        if (!areas && wide && !spans_stand_in_separate_columns(spans.spans) &&
            box_takes_in_figure_beside_lines(context, page, lines, spans.spans, s.left, right, q)) {
            // The block over the lines' whole width would cover what stands
            // beside the narrower ones of one column (a figure panel): the
            // text is set in the lines, one each, getting smaller in the
            // fit's steps down to its floor until they take it, and keeps
            // its source when even the floor does not.
            std::vector<LineSlot> slots;
            for (float size = font_size;;) {
                slots.clear();
                for (const LineArea& span : spans.spans) slots.push_back({1, std::max(span.right - span.left, size)});
                if (const auto flowed = flow_text_into_slots(laid_out, slots, font, size, first_indent, false, s.digit_pairs)) {
                    areas.emplace();
                    for (const std::vector<std::string>& line : *flowed) areas->push_back(line.empty() ? "" : line.front());
                    font_size = size;
                    break;
                }
                const float next = std::max(thresholds::kShrinkStep * size, fitted->floor_size);
                if (!(size - next >= thresholds::kSizeEpsilonPoints)) return end_fit(std::nullopt);
                if (!reserve) first_indent *= next / size;
                size = next;
            }
        }
    }
    if (overlay || hang.hanging || grown || heading_wrapped) {
        drawn = fitted->lines;
    } else if (areas) {
        drawn = std::move(*areas);
        for (std::size_t i = 0; i < drawn.size() && i < lines.size(); ++i) {
            if (trim_white_space(drawn[i]).empty()) {
                const std::vector<std::uint32_t> ids = line_glyph_ids(lines[i]);
                excluded.insert(excluded.end(), ids.begin(), ids.end());
            }
        }
    } else if (spans_stand_in_separate_columns(spans.spans) &&
               split_lines_into_columns(lines, s.widest_size).size() >= 2) {
        // The lines could not take the text line by line, and a block over
        // the whole width would cross into the other column: the paragraph
        // is set column by column in its source lines, or keeps its source.
        // (A first line after a run-in label that starts right of where the
        // short last line ends stands in the same column as the others.)
        return end_fit(finite_or_none(typeset_segment_lines(glyphs, laid_out, font, s.in.skew, context.document().pages,
                                                            s.in.font_resource, s.in.ladder, s.digit_pairs, false,
                                                            collect_unmapped_symbols(context, glyphs), &context,
                                                            s.marked.flags, nullptr, s.slot_extents, &s.in.larger)));
    } else if (s.mode == kDisplayHeadingClass || wide) {
        const float source_size = std::max(q * s.scale, 1.0f);
        if (lines.size() >= 2 && s.side_figure && fitted->lines.size() == 1 &&
            source_size > font_size + thresholds::kMinSizeGainPoints) {
            font_size = source_size;
            drawn = split_text_into_line_count(fitted->lines.front(), lines.size());
        } else {
            drawn = fitted->lines;
            wrapped_in_box = true;
        }
    } else {
        drawn = fitted->lines;
        split_lines_to_count(drawn, lines.size());
    }
    s.all_ids = collect_glyph_ids(glyphs);
    if (hang.hanging || wide || s.numbered || grown || heading_wrapped) {
        excluded.insert(excluded.end(), s.all_ids.begin(), s.all_ids.end());
    }
    if (s.run_in) excluded.insert(excluded.end(), s.run_in->glyph_ids.begin(), s.run_in->glyph_ids.end());

    float& first_baseline = s.first_baseline;
    first_baseline = b0;
    if (interlinear) {
        std::vector<float> source_baselines;
        for (const geometry::RewriteLine& line : lines) source_baselines.push_back(line.baseline);
        if (drawn.size() > source_baselines.size()) return end_fit(std::nullopt);  // a line each, never more
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            baselines.push_back(interlinear_baseline(source_baselines[i],
                                                     baseline_above(source_baselines, i, pitch), pitch, q,
                                                     font_size, page_y1));
        }
        if (!baselines.empty()) first_baseline = baselines.front();
    } else if (grown) {
        // The source's own line pitch where the lines take it, else the
        // fit's, which the room below was measured for.
        const float source_pitch =
            lines.size() >= 2 ? s.height / static_cast<float>(lines.size() - 1) : pitch;
        const float step = std::min(pitch, std::max(source_pitch, thresholds::kMinPitchOverSize * font_size));
        for (std::size_t i = 0; i < drawn.size(); ++i) baselines.push_back(b0 - static_cast<float>(i) * step);
    } else if (heading_wrapped) {
        for (std::size_t i = 0; i < drawn.size(); ++i) baselines.push_back(b0 - static_cast<float>(i) * pitch);
    } else if (overlay) {
        baselines = overlay_baselines(b0, font_size, pitch, drawn.size(), page_y1);
        if (!baselines.empty()) first_baseline = baselines.front();
    } else if (lines.size() == 1 && drawn.size() >= 2) {
        // CJK characters are about an em tall, so the lines of the text stand
        // at least an em apart; when the line below leaves no room for that,
        // the text gets smaller in the fit's steps, down to its floor, and
        // keeps its source when even the floor does not leave room.
        float step = std::max(pitch, font_size);
        if (const std::optional<LineBelow> below = find_line_below(context, page, glyphs, b0, q)) {
            const auto room = [&] {
                return b0 - below->baseline -
                       (thresholds::kLineBelowAscentOverSize * below->font_size +
                        thresholds::kDescentOverSize * font_size + thresholds::kLineBelowClearancePoints);
            };
            while (drawn.size() >= 2 && room() < static_cast<float>(drawn.size() - 1) * font_size) {
                const float next = std::max(thresholds::kShrinkStep * font_size, fitted->floor_size);
                if (!(font_size - next >= thresholds::kSizeEpsilonPoints)) return end_fit(std::nullopt);
                // An indent in ems shrinks with the text; the room kept for
                // a label before the first line does not.
                if (!reserve) first_indent *= next / font_size;
                font_size = next;
                first_width = std::max(avail - first_indent, 0.5f * font_size);
                std::optional<std::vector<std::string>> rewrapped =
                    wrap_text_at_size(laid_out, font, font_size, first_width, avail,
                                      q >= thresholds::kMinLargeTextSize, s.digit_pairs, s.marked.flags);
                if (!rewrapped) return end_fit(std::nullopt);
                drawn = std::move(*rewrapped);
            }
            step = std::max(pitch * (font_size / fitted->font_size), font_size);
            if (drawn.size() >= 2) step = std::min(step, room() / static_cast<float>(drawn.size() - 1));
        }
        for (std::size_t i = 0; i < drawn.size(); ++i) baselines.push_back(b0 - static_cast<float>(i) * step);
    } else {
        baselines = spread_line_baselines(lines, drawn.size(), font_size);
        // The last line set on the source's last line ends before other text
        // that follows on that line; the text gets smaller in the fit's
        // steps, down to its floor, until it does. Where even the floor
        // does not leave room, the lines stay as fitted.
        if (wrapped_in_box && lines.size() >= 2 && !drawn.empty()) {
            if (const std::optional<float> after = find_text_after_line(context, page, glyphs, lines.back(), q, right)) {
                const float stop = *after - thresholds::kGapBeforeTextAfterOverSize * q;
                const auto last_line_fits = [&](const std::vector<std::string>& set, std::span<const float> ys,
                                                float size) {
                    const std::size_t k = set.size() - 1;
                    if (!(std::fabs(ys[k] - bn) <= 0.5f * q)) return true;
                    const float start = k == 0 ? x + first_indent : x;
                    return start + text_width(set[k], font, size) <= stop;
                };
                float size = font_size;
                float indent = first_indent;
                std::vector<std::string> set = drawn;
                std::vector<float> ys = baselines;
                bool fits = last_line_fits(set, ys, size);
                while (!fits) {
                    const float next = std::max(thresholds::kShrinkStep * size, fitted->floor_size);
                    if (!(size - next >= thresholds::kSizeEpsilonPoints)) break;
                    if (!reserve) indent *= next / size;
                    size = next;
                    std::optional<std::vector<std::string>> rewrapped = wrap_text_at_size(
                        laid_out, font, size, std::max(avail - indent, 0.5f * size), avail,
                        q >= thresholds::kMinLargeTextSize, s.digit_pairs, s.marked.flags);
                    if (!rewrapped || rewrapped->empty()) break;
                    set = std::move(*rewrapped);
                    ys = spread_line_baselines(lines, set.size(), size);
                    fits = last_line_fits(set, ys, size);
                }
                if (fits) {
                    first_indent = indent;
                    first_width = std::max(avail - first_indent, 0.5f * size);
                    font_size = size;
                    drawn = std::move(set);
                    baselines = std::move(ys);
                }
            }
        }
    }
    s.plain_franklin = lines_are_plain_franklin_text(lines);
    if (s.plain_franklin && !grown) baselines = enforce_baseline_step(std::move(baselines), font_size);
    // A formula taller than the text (an inline fraction, a radical over
    // one) would reach into the line under or over its slot: that line
    // stands lower, and the lines after it too, as far as the room under the
    // block allows it. Only those lines move: the text keeps its size.
    if (!overlay && !interlinear && !baselines.empty()) {
        std::vector<float> opened = open_lines_for_tall_slots(baselines, drawn, s.slot_extents, font_size);
        if (opened.back() < baselines.back()) {
            const float room = room_below_block(context.page_glyphs(page), context.page_regions(page), glyphs, x,
                                                right, bn, q, page_y0,
                                                text_area_bottom(context, page, page_y0, page_y1));
            baselines = open_lines_within(std::move(baselines), drawn, s.slot_extents, font_size, bn - room);
        }
    }
    if (!overlay && !baselines.empty()) {
        if (const std::optional<float> rule = find_rule_over_line(context, page, b0, x, right, q, font_size)) {
            std::vector<float> under = keep_first_line_under_rule(baselines, *rule, font_size);
            if (baselines_within_page(under, first_baseline, page_y0, page_y1)) baselines = std::move(under);
        }
    }
    if (!baselines_within_page(baselines, first_baseline, page_y0, page_y1)) return end_fit(std::nullopt);
    s.line_flags = distribute_marker_flags_to_lines(laid_out, drawn, s.flags);
    return std::nullopt;
}

// Stage 7: the runs. A list label drawn between the lines keeps to the size
// of the text beside it; at the source's size it would cover the lines.
Step assemble_runs(FitState& s) {
    std::optional<ListItemLabel> numbered_label = s.numbered;
    std::optional<ListItemLabel> bullet_label = s.bullet;
    if (s.interlinear) {
        if (numbered_label) numbered_label->size = std::min(numbered_label->size, s.font_size);
        if (bullet_label) bullet_label->size = std::min(bullet_label->size, s.font_size);
    }
    const FittedRunsInput input{.lines = s.drawn,
                                .baselines = s.baselines,
                                .line_flags = s.line_flags,
                                .x = s.x,
                                .font_size = s.font_size,
                                .first_width = s.first_width,
                                .width = s.avail,
                                .first_indent = s.first_indent,
                                .marker_scale = s.marker_scale,
                                .digit_pairs = s.digit_pairs,
                                .numbered = numbered_label,
                                .bullet = bullet_label,
                                .run_in_label = s.run_in_text,
                                .callout_label = s.callout_text,
                                .callout = s.callout,
                                .run_in_label_kept = s.run_in.has_value(),
                                .big_quotes = s.source.big_quotes,
                                .centred = s.centred,
                                .centre_x = s.centred_source ? std::optional<float>(median_line_centre(s.lines()))
                                                             : std::nullopt,
                                .side_figure_x = s.side_figure,
                                .overlay = s.in.overlay,
                                .plain_franklin = s.plain_franklin,
                                .source_lines = s.lines(),
                                .glyphs = s.in.glyphs,
                                .body_size = s.q,
                                .page_box = s.page_box.box,
                                .page_index = s.page,
                                .right = s.right,
                                .marks_hang = !s.cell_right.has_value(),
                                .context = s.in.context,
                                .font = s.in.font,
                                .font_resource = s.in.font_resource,
                                .skew = s.in.skew,
                                .excluded_ids = s.excluded,
                                .all_ids = s.all_ids};
    return end_fit(finite_or_none(assemble_fitted_runs(input)));
}

// The stages of a fit, in order. Each reads what the stages before it set
// in the state and ends the fit or lets the next one go on.
constexpr Step (*kFitStages[])(FitState&) = {
    prepare_marked_text,      // 1: the text, its marker flags
    read_source_geometry,     // 2: the page, the source lines, formula slots, the lines' measures
    lay_out_cases,            // 3: a paragraph over breaks, a contents line, a gapped line, label-and-value lines
    measure_block_box,        // 4a: the box, room kept before the first line
    shape_first_line,         // 4b: labels, the first line's shape and indent, centring
    fit_size,                 // 5: the size and lines (between the lines, running on, a wrapped heading)
    set_lines_and_baselines,  // 6: each line's text and baseline
    assemble_runs,            // 7: the runs
};

// The fit, with or without a heading's label kept apart from its title.
Runs fit_segment(const FitRequest& request, std::string_view text, bool heading_labels,
                 std::string* heading_label_found = nullptr) {
    FitState state{.in = request, .text = text, .heading_labels = heading_labels,
                   .heading_label_found = heading_label_found};
    for (Step (*stage)(FitState&) : kFitStages) {
        if (Step end = stage(state)) return std::move(end->runs);
    }
    return std::nullopt;  // never reached: the last stage ends every fit
}

// The lines of placed runs: their distinct baselines by page, a raised
// marker's run within half a size of its line counted with it.
std::size_t count_baselines(std::span<const TextRun> runs) {
    std::vector<std::pair<std::uint32_t, float>> seen;
    for (const TextRun& run : runs) {
        const bool known = std::ranges::any_of(seen, [&](const auto& line) {
            return line.first == run.page_index && std::fabs(line.second - run.baseline) <= 0.5f * run.font_size;
        });
        if (!known) seen.emplace_back(run.page_index, run.baseline);
    }
    return seen.size();
}

// Whether a digit, plain or superscript, stands there.
bool is_any_digit(char32_t c) { return is_ascii_digit(c) || digit_of_superscript(c) != 0; }

// Whether the text holds the note's marker, its digits as a number of their
// own: no digit right before or after them. A translation holding the year
// 2018 or the box number 9712 has not kept a note's 8 or 1, and the note
// must get it back.
bool holds_marker(std::string_view text, std::string_view marker) {
    if (marker.empty()) return false;
    const bool opens_digit = is_any_digit(utf8_decode_at(marker, 0).scalar);
    const bool ends_digit = is_any_digit(last_scalar(marker));
    for (std::size_t at = text.find(marker); at != std::string_view::npos; at = text.find(marker, at + 1)) {
        const std::string_view before = text.substr(0, at);
        const std::string_view after = text.substr(at + marker.size());
        const bool digit_before = opens_digit && !before.empty() && is_any_digit(last_scalar(before));
        const bool digit_after = ends_digit && !after.empty() && is_any_digit(utf8_decode_at(after, 0).scalar);
        if (!digit_before && !digit_after) return true;
    }
    return false;
}

// A title that does not fit after its label is set from the label's place,
// the label first in its text, as the translator may have kept it: the room
// before the title is all a short heading line may need.
Runs fit_label_and_title(const FitRequest& request, std::string_view text) {
    std::string heading_label;
    Runs runs = fit_segment(request, text, !request.overlay, &heading_label);
    if (runs || heading_label.empty()) return runs;
    const std::string labelled = heading_label + " " + std::string(strip_translated_list_label(text, heading_label));
    runs = fit_segment(request, labelled, false);
    if (runs) return runs;
    return fit_segment(request, text, false);
}

Runs fit_labelled_segment(const FitRequest& request, std::string_view text) {
    const std::span<const Glyph* const> glyphs = request.glyphs;
    bool* const no_room_between_lines = request.no_room_between_lines;
    // A heading's number stays at its own place: a copy the translator moved
    // into the title ("结果 3") is dropped, so that the number is kept apart
    // and drawn once. A text that then fits nowhere is set as it came.
    if (!request.overlay) {
        const std::vector<geometry::RewriteLine> lines = geometry::group_glyphs_into_rewrite_lines(glyphs);
        if (const std::optional<ListItemLabel> label = detect_heading_label(lines)) {
            std::string source_title;
            for (const Glyph* g : lines.front().glyphs) {
                if (g->matrix[4] >= label->body_x) source_title += g->unicode;
            }
            const std::string_view title = strip_translated_list_label(text, label->label);
            std::string without = std::string(text.substr(0, static_cast<std::size_t>(title.data() - text.data())));
            without += drop_moved_heading_number(title, label->label, source_title);
            if (without != text) {
                const bool no_room_before = no_room_between_lines != nullptr && *no_room_between_lines;
                Runs runs = fit_label_and_title(request, without);
                if (runs) return runs;
                // The attempt that failed says nothing about the text set now.
                if (no_room_between_lines != nullptr) *no_room_between_lines = no_room_before;
            }
        }
    }
    return fit_label_and_title(request, text);
}

Runs fit_marked_note(const FitRequest& request, std::string_view text) {
    const std::span<const Glyph* const> glyphs = request.glyphs;
    // A note's own marker goes back in front where the translation lost it,
    // as a translator may who reads "1Instructions" as one word; the fit
    // then draws it small and raised as the source did. Kept anywhere in
    // the text, it stays where the translator put it. A text that does not
    // fit with it, or only over more lines than both the note's source and
    // the text without it take (which may reach the next note), is set
    // without it: a note that fills the lines its source filled keeps its
    // marker.
    const std::vector<geometry::RewriteLine> source_lines = geometry::group_glyphs_into_rewrite_lines(glyphs);
    const std::optional<std::string> marker = leading_note_marker(source_lines);
    if (marker) {
        const std::string_view body = trim_leading_white_space(text);
        // A translation that opens with a note symbol of its own ("*" for
        // "∗") kept the marker.
        const bool symbol = !body.empty() && !is_ascii_digit(body.front()) &&
                            is_short_marker_text(body.substr(0, utf8_decode_at(body, 0).length));
        // Segmentation writes a marker raised before its word in
        // superscript digits (¹Department): kept so, it is kept all the same.
        std::string raised;
        for (const Utf8Step step : Utf8Range(*marker)) {
            append_utf8(raised, is_ascii_digit(step.scalar) ? superscript_of_digit(step.scalar) : step.scalar);
        }
        if (!holds_marker(text, *marker) && !holds_marker(text, raised) &&
            !symbol) {
            Runs without = fit_labelled_segment(request, text);
            const std::string with_marker = *marker + std::string(body);
            FitRequest without_room_flag = request;
            without_room_flag.no_room_between_lines = nullptr;
            Runs with = fit_labelled_segment(without_room_flag, with_marker);
            if (with && (!without || count_baselines(*with) <= std::max(count_baselines(*without),
                                                                        source_lines.size()))) {
                return with;
            }
            return without;
        }
        // The note's number travels a word space apart from its first word
        // ("5 Institute of ..."), as the translation may give it back; the
        // source sets it tight against the note's text, and so does the fit.
        const std::string_view after = body.starts_with(*marker) ? body.substr(marker->size()) : std::string_view();
        if (!after.empty() && !is_ascii_digit(after.front()) && trim_leading_white_space(after).size() < after.size()) {
            const std::string tight = *marker + std::string(trim_leading_white_space(after));
            return fit_labelled_segment(request, tight);
        }
    }
    return fit_labelled_segment(request, text);
}

}  // namespace

TranslatedFit fit_translated_segment(std::span<const Glyph* const> glyphs, std::string_view text,
                                     const SubsetFont& font, float skew, PageContext& context, bool overlay,
                                     std::string_view font_resource, const CjkSizeLadder& ladder,
                                     bool* no_room_between_lines, bool larger_fits_allowed) {
    LargerFitChoice larger{.allowed = larger_fits_allowed};
    const FitRequest request{.glyphs = glyphs,
                             .font = font,
                             .skew = skew,
                             .context = context,
                             .overlay = overlay,
                             .font_resource = font_resource,
                             .ladder = ladder,
                             .no_room_between_lines = no_room_between_lines,
                             .larger = larger};
    Runs runs = fit_marked_note(request, text);
    return TranslatedFit{.runs = std::move(runs), .larger_fit = larger.taken};
}

}  // namespace zvk::rewrite
