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

// The size from which a heading is set as a display heading.
constexpr float kDisplaySize = 14.0f;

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
        const float y0 = lines[i].baseline - 0.2f * q;
        const float y1 = lines[i].baseline + 0.7f * q;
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
        if (!font.glyphs.contains(step.scalar)) return false;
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
               std::fabs(g->matrix[5] - line.baseline) <= 0.45f * size && g->bbox[2] <= line.x0 + 0.5f &&
               g->matrix[4] >= line.x0 - 3.0f * size;
    });
}

// The fit, with or without a heading's label kept apart from its title.
std::optional<std::vector<TextRun>> fit_segment(std::span<const Glyph* const> glyphs, std::string_view text,
                                                const SubsetFont& font, float skew, PageContext& context,
                                                bool overlay, std::string_view font_resource,
                                                const CjkSizeLadder& ladder, bool* no_room_between_lines,
                                                bool heading_labels, std::string* heading_label_found = nullptr) {
    // Stage 1: text preparation.
    if (glyphs.empty() || trim_white_space(text).empty()) return std::nullopt;
    const std::optional<std::string> marker = leading_note_marker(geometry::group_glyphs_into_rewrite_lines(glyphs));
    MarkedText marked = prepare_text(text, font, glyphs);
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

    // Stage 2: source geometry.
    const std::uint32_t page = glyphs.front()->page_index;
    const FittingPage page_box = fitting_page_box(context, page);
    const float page_x0 = page_box.box[0];
    const float page_y0 = page_box.box[1];
    const float page_x1 = page_box.box[2];
    const float page_y1 = page_box.box[3];
    QuotelessLines source = take_out_big_quotes(geometry::group_glyphs_into_rewrite_lines(glyphs));
    // A paragraph's rows that are no text line of their own (an arrow row
    // over a formula that did not fold into its line) give its translation
    // no line: one set there overprints the lines around it. The rows of a
    // single line stay (a display formula with the rows of its fraction is
    // laid out as a line with rows, not as one line).
    if (std::vector<geometry::RewriteLine> text_lines = lines_to_set_text_on(source.lines); text_lines.size() >= 2) {
        source.lines = std::move(text_lines);
    }
    const std::vector<geometry::RewriteLine>& lines = source.lines;
    if (lines.empty()) return std::nullopt;
    if (!source.big_quotes.empty()) marked.keep_tail(trim_leading_quotes(marked.text));

    DigitPairWidthMap digit_pairs;
    SlotExtents slot_extents;
    if (marked.text.find("\u27E6") != std::string::npos && !font.glyphs.empty() && font.glyphs.contains(0x3000) &&
        font.glyphs.contains(U'0')) {
        ReservedSlots slots = reserve_formula_slots(marked.text, glyphs, collect_unmapped_symbols(context, glyphs),
                                                    collect_movable_paths(context, glyphs));
        marked.flags = flags_after_slots(marked.text, marked.flags, slots.text);
        marked.text = std::move(slots.text);
        digit_pairs = std::move(slots.widths);
        slot_extents = std::move(slots.extents);
    }
    if (!marked.text.empty() && !font_holds_every_char(marked.text, font)) return std::nullopt;
    const std::string& t = marked.text;
    // Set between the source lines, a formula carried into the translation
    // would still be drawn at its source size and cover the lines around the
    // gap: such a segment keeps its source, as a formula that cannot be
    // placed does.
    const bool carries_formulas = !digit_pairs.empty();

    // Stage 3: dispatch.
    if (split_segment_into_column_runs(glyphs).size() > 1) {
        // A paragraph that goes on over a page or column break is set back
        // into its lines run by run. In overlay mode the source stays drawn
        // on its baselines: each run's part is set between its own lines.
        if (overlay && carries_formulas) return std::nullopt;
        return finite_or_none(typeset_segment_lines(glyphs, t, font, skew, context.document().pages, font_resource,
                                                    ladder, digit_pairs, overlay,
                                                    collect_unmapped_symbols(context, glyphs), &context,
                                                    marked.flags, no_room_between_lines, slot_extents));
    }
    if (!overlay && lines.size() == 1) {
        Runs toc = layout_toc_entry_line(glyphs, lines.front(), t, skew, font, context, font_resource, ladder);
        if (toc) return finite_or_none(std::move(toc));
    }
    float widest_size = 1.0f;
    for (const geometry::RewriteLine& line : lines) widest_size = edge_max(widest_size, representative_font_size(line.glyphs));
    for (const geometry::RewriteLine& line : lines) {
        // The page's symbols without text are gathered only for a line that
        // shows a gap: one of them may stand in it.
        if (find_column_gap(line.glyphs, glyphs, widest_size) &&
            find_column_gap(line.glyphs, glyphs, widest_size, collect_unmapped_symbols(context, glyphs))) {
            return std::nullopt;
        }
    }
    const float q = segment_body_size(lines);
    const float q1 = std::max(q, 1.0f);
    const float b0 = lines.front().baseline;
    const float bn = lines.back().baseline;
    const float height = std::max(b0 - bn, 0.0f);
    const LineSpans spans = measure_line_spans(lines, q);

    bool reserve = false;
    float reserve_width = 0;
    if (lines.size() >= 2) {
        float others = spans.spans[1].left;
        for (std::size_t i = 2; i < spans.spans.size(); ++i) others = edge_min(others, spans.spans[i].left);
        const float first_start = spans.spans.front().left;
        if (first_start - others > 0.6f * q) {
            if (const std::optional<float> width =
                    detect_label_before_line(context, glyphs, page, b0, others, first_start, q)) {
                reserve = true;
                reserve_width = *width;
            } else if (!overlay && has_text_before_line(context, page, glyphs, lines.front(), q, others)) {
                // The end of the block before it (cut from it at a wide
                // space, or a heading run in) stands there: the first line
                // keeps that room free as it would for a label.
                reserve = true;
                reserve_width = first_start - others;
            }
        }
    }
    float right = edge_min(spans.right, page_x1 - 1.0f);
    float left = edge_max(spans.left, page_x0);

    // Stage 4: box and first-line shape.
    if (!overlay) {
        Runs label_value = place_label_value_lines(glyphs, lines, t, skew, q, ladder.k0,
                                                   page_box.known ? page_x0 : 0.0f, font, context, font_resource);
        if (label_value) return finite_or_none(std::move(label_value));
    }
    if (lines.size() == 1) {
        const geometry::RewriteLine& line = lines.front();
        float limit = right;
        if (!overlay) {
            if (const std::optional<float> reach = paragraph_extends_right_of_line(context, line)) {
                right = std::min(std::max(right, *reach), page_x1 - 1.0f);
                limit = right;
            }
            if (has_section_number_left_of_line(context, line) && page_x1 - 36 > right + q) limit = page_x1 - 36;
        }
        std::optional<float> colour_run_end;
        if (q >= 16 && count_scalar_values(t) <= 48) colour_run_end = detect_two_colour_runs(line.glyphs);
        right = colour_run_end ? std::min(limit, std::max(*colour_run_end, left + 4 * q)) : limit;
    }

    const std::uint64_t line_count = lines.size();
    const bool bold = all_glyphs_bold_in_lines(lines);
    const std::uint8_t block_class = classify_heading_block(line_count, bold, t, q);
    std::optional<ListItemLabel> numbered = detect_numbered_list_label(lines);
    // A heading's number or letter stays as the source drew it, like an
    // item's: a translator may drop a lone letter ("B PDF filters").
    bool heading_label = !numbered && heading_labels && (numbered = detect_heading_label(lines)).has_value();
    // A translation that carries the heading's number elsewhere ("方法 2")
    // draws it there; kept apart as well, it would show twice.
    if (heading_label && holds_number_apart(strip_translated_list_label(t, numbered->label), numbered->label)) {
        numbered.reset();
        heading_label = false;
    }
    if (heading_label_found != nullptr && heading_label) *heading_label_found = numbered->label;
    // A heading alone on its line may run on over the width of the text it
    // opens: measured by its English title alone, a longer translation was
    // set smaller than the source allows.
    if (!overlay && heading_label && lines.size() == 1) {
        if (const std::optional<float> edge = heading_line_column_right(context.line_boxes(page), lines.front())) {
            right = std::max(right, *edge);
        }
    }
    const std::optional<ListItemLabel> bullet =
        numbered ? std::nullopt : detect_bullet_list_label(lines);
    // So may an item alone on its line run on to the right edge of the items
    // under it: a list sets its items in one column, and measured by its own
    // English alone a longer translation was set smaller than the list allows.
    // It stays a size short of text going on beside it on its own line (an
    // item's label before its definition, a segment of its own).
    if (!overlay && bullet && lines.size() == 1) {
        if (std::optional<float> edge = heading_line_column_right(context.line_boxes(page), lines.front())) {
            if (const std::optional<float> after = find_text_after_line(context, page, glyphs, lines.front(), q1, *edge)) {
                edge = *after - q1;
            }
            right = std::max(right, *edge);
        }
    }
    HangingIndent hang;
    if (!numbered && !bullet) hang = detect_bullet_hanging_indent(lines, q);
    const std::uint8_t mode = numbered && !heading_label ? 0 : block_class;

    float indent = reserve ? 0.0f : block_expansion_factor(line_count, bold, t, q);
    if (hang.hanging) {
        left = std::min(left + hang.indent, right - q1);
        indent = -hang.indent / q1;
    }
    std::optional<geometry::RunInLabel> run_in;
    if (!numbered && !bullet && !hang.hanging) {
        run_in = geometry::detect_run_in_label(lines);
        if (run_in && !run_in->is_keyword) run_in.reset();
    }

    // The first-line shape; the laid-out text is a tail of t.
    std::optional<RunInLabelText> run_in_text;
    std::optional<CalloutLabel> callout;
    std::optional<CalloutLabelText> callout_text;
    bool shaped = false;
    if (numbered) {
        marked.keep_tail(strip_translated_list_label(t, numbered->label));
        left = std::min(numbered->body_x, right - q1);
        indent = 0;
        shaped = true;
    } else if (bullet) {
        std::string_view body = strip_leading_bullet(t);
        if (!bullet->mark.empty() && body.starts_with(bullet->mark)) {
            body = trim_leading_white_space(body.substr(bullet->mark.size()));
        }
        marked.keep_tail(body);
        left = std::min(bullet->body_x, right - q1);
        indent = 0;
        shaped = true;
    } else if (run_in) {
        const RunInLabelAlignment alignment = align_run_in_label_on_page(context, page, *run_in);
        left = std::min(alignment.body_x, right - q1);
        indent = 0;
        if (std::optional<RunInLabelSplit> split = split_translated_run_in_label(t)) {
            run_in_text = RunInLabelText{std::move(split->label), alignment};
            marked.keep_tail(split->body);
        }
        shaped = true;
    } else if (!hang.hanging) {
        callout = detect_callout_label(lines);
        if (callout) {
            if (auto split = split_callout_label(t)) {
                callout_text = CalloutLabelText{std::move(split->first), callout->label_color, callout->label_x};
                marked.keep_tail(split->second);
                indent = 0;
                shaped = true;
            }
        }
    }
    if (!shaped && (!source.big_quotes.empty() || lines_are_plain_franklin_text(lines))) indent = 0;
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
    if (!overlay && !shaped && !hang.hanging && !reserve && indent == 0) {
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
    bool centred_source = false;
    if (!overlay && !shaped && !hang.hanging && !reserve) {
        const bool on_page_axis =
            std::fabs(median_line_centre(lines) - (page_x0 + page_x1) * 0.5f) <= std::max(q, 6.0f);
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
    if (!shaped && !hang.hanging && q >= kDisplaySize && lines.size() > 1 &&
        !ends_with_sentence_terminator(trim_white_space(t))) {
        indent = 0;
    }
    const std::string& laid_out = marked.text;

    std::optional<float> side_figure;
    if (q >= 14) {
        side_figure = find_side_figure_left_edge(context, page, b0, q);
        if (side_figure) {
            const float edge = *side_figure - 0.35f * q;
            if (edge > left + 4 * q) right = std::min(right, edge);
        }
    }
    const float scale = class_size_scale(mode, ladder, q);
    if (callout_text) {
        reserve = true;
        reserve_width = std::max(callout->body_x - left, 0.0f);
    }

    // Stage 5: fitting. In overlay mode a paragraph of several lines is set
    // between its source lines, which stay drawn: one translated line in the
    // gap above each source line, at a size that gap can take.
    bool interlinear = overlay && lines.size() >= 2;
    std::vector<float> slot_widths;
    float line_pitch = 0;
    if (interlinear) {
        if (carries_formulas) return std::nullopt;
        // A paragraph that goes on in the next column is set column by
        // column, each part between its own lines.
        if (spans_stand_in_separate_columns(spans.spans) &&
            split_lines_into_columns(lines, widest_size).size() >= 2) {
            return finite_or_none(typeset_segment_lines(glyphs, t, font, skew, context.document().pages,
                                                        font_resource, ladder, digit_pairs, true,
                                                        collect_unmapped_symbols(context, glyphs), &context,
                                                        marked.flags, no_room_between_lines));
        }
        std::vector<std::vector<float>> column(1);
        for (const geometry::RewriteLine& line : lines) column.front().push_back(line.baseline);
        const std::optional<float> step = median_baseline_step(column);
        if (!step) return std::nullopt;
        line_pitch = *step;
        for (const LineArea& span : spans.spans) slot_widths.push_back(std::min(span.right, right) - left);
    }
    auto fit_in = [&](float box_left, float box_right) {
        return fit_text_in_box(laid_out, font, ladder, reserve, q, scale, std::max(box_right - box_left, q), indent,
                               height, reserve_width, digit_pairs, marked.flags);
    };
    bool centred = centred_source;
    std::optional<FittedText> fitted;
    // A line alone (or a centred block) that its translation, measured in
    // the source's own width, sets smaller than the source first takes the
    // free width of its lines up to its column's edge, or, centred, the
    // same room on both sides of its axis: a footer or a running head over
    // an empty margin need not shrink.
    auto widen_short_block_fit = [&](std::optional<FittedText>& fit, float& box_left, float& box_right) {
        if (overlay || shaped || hang.hanging || reserve || (lines.size() != 1 && !centred_source)) return;
        if (fit && !(fit->font_size < std::max(q * scale, 1.0f) - 0.01f)) return;
        const std::optional<LineBandRoom> room = free_line_band_room(context, glyphs, lines, q);
        if (!room) return;
        float wide_left = box_left;
        float wide_right = box_right;
        if (centred_source) {
            const float centre = median_line_centre(lines);
            const float half = std::min(centre - std::max(room->left, page_x0), std::min(room->right, page_x1) - centre);
            if (!(half > 0.5f * (box_right - box_left))) return;
            wide_left = centre - half;
            wide_right = centre + half;
        } else {
            wide_right = std::max(box_right, std::min(room->right, page_x1 - 1.0f));
        }
        if (!(wide_right - wide_left > box_right - box_left + 0.5f)) return;
        std::optional<FittedText> wider = fit_in(wide_left, wide_right);
        if (wider && (!fit || wider->font_size > fit->font_size + 0.01f)) {
            fit = std::move(wider);
            box_left = wide_left;
            box_right = wide_right;
        }
    };
    auto fit_between_lines = [&]() {
        // A hanging bullet keeps its place left of the body however small
        // the text: the first line's indent is the hang itself.
        const bool fixed_indent = reserve || hang.hanging;
        const float indent_value = reserve ? reserve_width : hang.hanging ? -hang.indent : indent;
        const std::optional<InterlinearText> set =
            flow_interlinear_text(laid_out, slot_widths, interlinear_sizes(line_pitch, q, context.body_size()), font,
                                  fixed_indent, indent_value, digit_pairs);
        if (set) {
            fitted = FittedText{set->lines, set->font_size, line_pitch, set->first_indent};
        } else if (no_room_between_lines != nullptr) {
            *no_room_between_lines = true;
        }
        return set.has_value();
    };
    if (interlinear) {
        if (!fit_between_lines()) return std::nullopt;
    } else {
        fitted = fit_in(left, right);
        widen_short_block_fit(fitted, left, right);
    }
    // A paragraph is not set much smaller than its source while the page
    // has room below it: when the fit had to go below 0.8 of the source
    // size, or to 0.8 itself as a step on the way down (not as the floor
    // of a single line, which never goes below it), or found no size at
    // all, the text may run on below the last source line, down to what
    // stands under the block, at the size that room allows. A hanging item's lines run on under its text as they
    // do in it; a paragraph of one line runs on onto a second line where
    // it may (single_line_may_run_on). A title or heading of two or more
    // lines does too: set solid, as titles often are, its source pitch
    // takes no readable leading at a size near its own. A later step that
    // turns the larger fit down falls back to the ordinary one
    // (larger_fits.h).
    bool grown = false;
    if (!overlay && !interlinear && (mode == 0 || lines.size() >= 2) && larger_fits_allowed() &&
        (lines.size() >= 2 ||
         single_line_may_run_on(context.page_glyphs(page), context.page_regions(page), left, right, bn, q)) &&
        (!fitted || fitted->font_size < 0.8f * q ||
         (fitted->font_size < 0.8f * q + 0.01f && fitted->floor_size < 0.8f * q - 0.01f))) {
        const float room = room_below_block(context.page_glyphs(page), context.page_regions(page), glyphs, left,
                                            right, bn, q, page_y0,
                                            text_area_bottom(context, page, page_y0, page_y1));
        if (room >= 0.5f * q) {
            std::optional<FittedText> taller =
                fit_text_in_box(laid_out, font, ladder, reserve, q, scale, std::max(right - left, q), indent,
                                height + room, reserve_width, digit_pairs, marked.flags);
            if (taller && (lines.size() >= 2 || taller->lines.size() <= 2) &&
                (!fitted || taller->font_size > fitted->font_size + 0.01f)) {
                fitted = std::move(taller);
                grown = true;
                mark_larger_fit();
            }
        }
    }
    // A numbered heading alone on its line that takes no single line at 0.8
    // of its size, or only a smaller one, goes on over a second line at the
    // largest size down to 0.8 that gives two, the text under it moving down
    // by the added line where the column has that room.
    // Its second line hangs under the title, after the number, whether the
    // source's number stays apart or the translation opens with it.
    bool heading_wrapped = false;
    if (!overlay && !interlinear && lines.size() == 1 && !centred_source && !hang.hanging &&
        (!fitted || fitted->lines.size() >= 2 || fitted->font_size < 0.8f * std::max(q * scale, 1.0f) - 0.01f)) {
        float title_hang = 0.0f;
        if (!numbered) {
            if (const std::optional<float> title = numbered_title_start(lines.front(), laid_out)) {
                title_hang = std::clamp(*title - left, 0.0f, (right - left) / 3.0f);
            }
        }
        if (std::optional<WrappedHeading> wrapped =
                wrap_section_heading(context, lines.front(), laid_out, font, std::max(q * scale, 1.0f), left,
                                     std::max(right, left + q), title_hang, page_y0, digit_pairs)) {
            fitted = FittedText{std::move(wrapped->lines), wrapped->font_size, wrapped->line_pitch, -title_hang,
                                wrapped->font_size};
            left += title_hang;
            heading_wrapped = true;
        }
    }
    if (!fitted) {
        if (const std::optional<InsetBox> inset = centred_block_inset_box(mode, q, page_x0, page_x1, left, right)) {
            left = inset->left;
            right = inset->right;
            fitted = fit_in(left, right);
        } else if (lines.size() == 1) {
            const std::optional<CentredLineBox> box =
                find_centred_line_box(context, lines.front(), glyphs, q, page_x0, page_x1);
            if (!box) return std::nullopt;
            const float width = std::max(box->right - box->left, q);
            fitted = fit_text_in_box(laid_out, font, ladder, false, q, scale, width, 0, 0, 0, digit_pairs,
                                     marked.flags);
            if (!fitted) {
                fitted = fit_text_in_box(laid_out, font, ladder, false, q, scale, width, 0, box->depth, 0, digit_pairs,
                                         marked.flags);
            }
            if (fitted) {
                left = box->left;
                right = box->right;
                centred = true;
            }
        }
        if (!fitted) return std::nullopt;
    }
    // A single line keeps its translation a step above itself, unless that
    // reaches down into the line above it: then the translation goes in the
    // gap between the two, as a paragraph's lines do.
    if (overlay && lines.size() == 1) {
        if (const std::optional<LineAbove> above =
                find_line_above(context.line_boxes(page), glyphs, b0, left, right, q)) {
            const std::vector<float> stepped =
                overlay_baselines(b0, fitted->font_size, fitted->line_pitch, fitted->lines.size(), page_y1);
            if (reaches_line_above(stepped, fitted->font_size, *above)) {
                if (carries_formulas) return std::nullopt;
                interlinear = true;
                line_pitch = above->baseline - b0;
                slot_widths = {right - left};
                if (!fit_between_lines()) return std::nullopt;
            }
        }
    }
    float font_size = fitted->font_size;
    const float pitch = fitted->line_pitch;
    float first_indent = fitted->first_line_indent;
    const float x = left;
    const float avail = std::max(right - left, q);
    const float first_box = interlinear ? slot_widths.front() : avail;
    float first_width = std::max(first_box - first_indent, 0.5f * font_size);

    const std::optional<NoteMarkerScale> marker_scale = note_marker_scale(glyphs);
    std::vector<std::uint8_t> flags = marker_scale ? marked.flags : std::vector<std::uint8_t>(marked.flags.size(), 0);

    // Stage 6: line set and baselines.
    const bool wide = lines.size() >= 2 && !hang.hanging && mode == 0 && avail >= 16 * q;
    std::vector<std::uint32_t> excluded;
    std::vector<std::string> drawn;
    bool wrapped_in_box = false;  // drawn as the fit wrapped it over the box
    std::optional<std::vector<std::string>> areas;
    if (!overlay && !hang.hanging && !grown && !heading_wrapped) {
        // Each area spans its own source line, and the first line is drawn
        // from x + first_indent: its room is from there to its area's end.
        // (The whole indent taken off an area that starts after a run-in
        // label takes the label's width off twice, leaving a character.)
        const float area_indent = spans.spans.empty() ? first_indent : x + first_indent - spans.spans.front().left;
        areas = distribute_text_over_areas(laid_out, spans.spans, font, font_size, area_indent, digit_pairs);
        if (!areas && wide && !spans_stand_in_separate_columns(spans.spans) &&
            box_takes_in_figure_beside_lines(context, page, lines, spans.spans, left, right, q)) {
            // The block over the lines' whole width would cover what stands
            // beside the narrower ones of one column (a figure panel): the
            // text is set in the lines, one each, getting smaller in the
            // fit's steps down to its floor until they take it, and keeps
            // its source when even the floor does not.
            std::vector<LineSlot> slots;
            for (float size = font_size;;) {
                slots.clear();
                for (const LineArea& span : spans.spans) slots.push_back({1, std::max(span.right - span.left, size)});
                if (const auto flowed = flow_text_into_slots(laid_out, slots, font, size, first_indent, false, digit_pairs)) {
                    areas.emplace();
                    for (const std::vector<std::string>& line : *flowed) areas->push_back(line.empty() ? "" : line.front());
                    font_size = size;
                    break;
                }
                const float next = std::max(0.94f * size, fitted->floor_size);
                if (!(size - next >= 0.01f)) return std::nullopt;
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
               split_lines_into_columns(lines, widest_size).size() >= 2) {
        // The lines could not take the text line by line, and a block over
        // the whole width would cross into the other column: the paragraph
        // is set column by column in its source lines, or keeps its source.
        // (A first line after a run-in label that starts right of where the
        // short last line ends stands in the same column as the others.)
        return finite_or_none(typeset_segment_lines(glyphs, t, font, skew, context.document().pages, font_resource,
                                                    ladder, digit_pairs, false,
                                                    collect_unmapped_symbols(context, glyphs), &context,
                                                    marked.flags, nullptr, slot_extents));
    } else if (mode == 3 || wide) {
        const float source_size = std::max(q * scale, 1.0f);
        if (lines.size() >= 2 && side_figure && fitted->lines.size() == 1 && source_size > font_size + 0.4f) {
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
    const std::vector<std::uint32_t> all_ids = collect_glyph_ids(glyphs);
    if (hang.hanging || wide || numbered || grown || heading_wrapped) excluded.insert(excluded.end(), all_ids.begin(), all_ids.end());
    if (run_in) excluded.insert(excluded.end(), run_in->glyph_ids.begin(), run_in->glyph_ids.end());

    std::vector<float> baselines;
    float first_baseline = b0;
    if (interlinear) {
        std::vector<float> source_baselines;
        for (const geometry::RewriteLine& line : lines) source_baselines.push_back(line.baseline);
        if (drawn.size() > source_baselines.size()) return std::nullopt;  // a line each, never more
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
            lines.size() >= 2 ? height / static_cast<float>(lines.size() - 1) : pitch;
        const float step = std::min(pitch, std::max(source_pitch, 1.05f * font_size));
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
                return b0 - below->baseline - (0.8f * below->font_size + 0.2f * font_size + 2.0f);
            };
            while (drawn.size() >= 2 && room() < static_cast<float>(drawn.size() - 1) * font_size) {
                const float next = std::max(0.94f * font_size, fitted->floor_size);
                if (!(font_size - next >= 0.01f)) return std::nullopt;
                // An indent in ems shrinks with the text; the room kept for
                // a label before the first line does not.
                if (!reserve) first_indent *= next / font_size;
                font_size = next;
                first_width = std::max(avail - first_indent, 0.5f * font_size);
                std::optional<std::vector<std::string>> rewrapped =
                    wrap_text_at_size(laid_out, font, font_size, first_width, avail, q >= 16.0f, digit_pairs,
                                      marked.flags);
                if (!rewrapped) return std::nullopt;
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
                const float stop = *after - 0.3f * q;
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
                    const float next = std::max(0.94f * size, fitted->floor_size);
                    if (!(size - next >= 0.01f)) break;
                    if (!reserve) indent *= next / size;
                    size = next;
                    std::optional<std::vector<std::string>> rewrapped = wrap_text_at_size(
                        laid_out, font, size, std::max(avail - indent, 0.5f * size), avail, q >= 16.0f, digit_pairs,
                        marked.flags);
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
    const bool plain_franklin = lines_are_plain_franklin_text(lines);
    if (plain_franklin && !grown) baselines = enforce_baseline_step(std::move(baselines), font_size);
    // A formula taller than the text (an inline fraction, a radical over
    // one) would reach into the line under or over its slot: that line
    // stands lower, and the lines after it too, as far as the room under the
    // block allows it. Only those lines move: the text keeps its size.
    if (!overlay && !interlinear && !baselines.empty()) {
        std::vector<float> opened = open_lines_for_tall_slots(baselines, drawn, slot_extents, font_size);
        if (opened.back() < baselines.back()) {
            const float room = room_below_block(context.page_glyphs(page), context.page_regions(page), glyphs, x,
                                                right, bn, q, page_y0,
                                            text_area_bottom(context, page, page_y0, page_y1));
            baselines = open_lines_within(std::move(baselines), drawn, slot_extents, font_size, bn - room);
        }
    }
    if (!overlay && !baselines.empty()) {
        if (const std::optional<float> rule = find_rule_over_line(context, page, b0, x, right, q, font_size)) {
            std::vector<float> under = keep_first_line_under_rule(baselines, *rule, font_size);
            if (baselines_within_page(under, first_baseline, page_y0, page_y1)) baselines = std::move(under);
        }
    }
    if (!baselines_within_page(baselines, first_baseline, page_y0, page_y1)) return std::nullopt;
    const std::vector<std::vector<std::uint8_t>> line_flags =
        distribute_marker_flags_to_lines(laid_out, drawn, flags);

    // Stage 7: runs. A list label drawn between the lines keeps to the size
    // of the text beside it; at the source's size it would cover the lines.
    std::optional<ListItemLabel> numbered_label = numbered;
    std::optional<ListItemLabel> bullet_label = bullet;
    if (interlinear) {
        if (numbered_label) numbered_label->size = std::min(numbered_label->size, font_size);
        if (bullet_label) bullet_label->size = std::min(bullet_label->size, font_size);
    }
    const FittedRunsInput input{.lines = drawn,
                                .baselines = baselines,
                                .line_flags = line_flags,
                                .x = x,
                                .font_size = font_size,
                                .first_width = first_width,
                                .width = avail,
                                .first_indent = first_indent,
                                .marker_scale = marker_scale,
                                .digit_pairs = digit_pairs,
                                .numbered = numbered_label,
                                .bullet = bullet_label,
                                .run_in_label = run_in_text,
                                .callout_label = callout_text,
                                .callout = callout,
                                .run_in_label_kept = run_in.has_value(),
                                .big_quotes = source.big_quotes,
                                .centred = centred,
                                .centre_x = centred_source ? std::optional<float>(median_line_centre(lines))
                                                           : std::nullopt,
                                .side_figure_x = side_figure,
                                .overlay = overlay,
                                .plain_franklin = plain_franklin,
                                .source_lines = lines,
                                .glyphs = glyphs,
                                .body_size = q,
                                .page_box = page_box.box,
                                .page_index = page,
                                .right = right,
                                .context = context,
                                .font = font,
                                .font_resource = font_resource,
                                .skew = skew,
                                .excluded_ids = excluded,
                                .all_ids = all_ids};
    return finite_or_none(assemble_fitted_runs(input));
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
std::optional<std::vector<TextRun>> fit_label_and_title(std::span<const Glyph* const> glyphs, std::string_view text,
                                                        const SubsetFont& font, float skew, PageContext& context,
                                                        bool overlay, std::string_view font_resource,
                                                        const CjkSizeLadder& ladder, bool* no_room_between_lines) {
    std::string heading_label;
    std::optional<std::vector<TextRun>> runs = fit_segment(glyphs, text, font, skew, context, overlay, font_resource,
                                                           ladder, no_room_between_lines, !overlay, &heading_label);
    if (runs || heading_label.empty()) return runs;
    const std::string labelled = heading_label + " " + std::string(strip_translated_list_label(text, heading_label));
    runs = fit_segment(glyphs, labelled, font, skew, context, overlay, font_resource, ladder, no_room_between_lines,
                       false);
    if (runs) return runs;
    return fit_segment(glyphs, text, font, skew, context, overlay, font_resource, ladder, no_room_between_lines,
                       false);
}

std::optional<std::vector<TextRun>> fit_labelled_segment(std::span<const Glyph* const> glyphs, std::string_view text,
                                                         const SubsetFont& font, float skew, PageContext& context,
                                                         bool overlay, std::string_view font_resource,
                                                         const CjkSizeLadder& ladder, bool* no_room_between_lines) {
    // A heading's number stays at its own place: a copy the translator moved
    // into the title ("结果 3") is dropped, so that the number is kept apart
    // and drawn once. A text that then fits nowhere is set as it came.
    if (!overlay) {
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
                std::optional<std::vector<TextRun>> runs = fit_label_and_title(
                    glyphs, without, font, skew, context, overlay, font_resource, ladder, no_room_between_lines);
                if (runs) return runs;
                // The attempt that failed says nothing about the text set now.
                if (no_room_between_lines != nullptr) *no_room_between_lines = no_room_before;
            }
        }
    }
    return fit_label_and_title(glyphs, text, font, skew, context, overlay, font_resource, ladder,
                               no_room_between_lines);
}

}  // namespace

std::optional<std::vector<TextRun>> fit_translated_segment(std::span<const Glyph* const> glyphs,
                                                           std::string_view text, const SubsetFont& font,
                                                           float skew, PageContext& context, bool overlay,
                                                           std::string_view font_resource,
                                                           const CjkSizeLadder& ladder,
                                                           bool* no_room_between_lines) {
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
            std::optional<std::vector<TextRun>> without = fit_labelled_segment(
                glyphs, text, font, skew, context, overlay, font_resource, ladder, no_room_between_lines);
            const std::string with_marker = *marker + std::string(body);
            std::optional<std::vector<TextRun>> with = fit_labelled_segment(
                glyphs, with_marker, font, skew, context, overlay, font_resource, ladder, nullptr);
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
            return fit_labelled_segment(glyphs, tight, font, skew, context, overlay, font_resource, ladder,
                                        no_room_between_lines);
        }
    }
    return fit_labelled_segment(glyphs, text, font, skew, context, overlay, font_resource, ladder,
                                no_room_between_lines);
}

}  // namespace zvk::rewrite
