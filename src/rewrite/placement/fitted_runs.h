// The last stage of the fitting engine: the laid-out lines of a segment, with
// their baselines, size and box, turned into TextRuns; the runs of a list
// item's number or bullet, a run-in label, a callout label and the large
// decorative quotes added; centred and right-aligned blocks moved; and the
// finishing passes (bullet lead-ins, uncovered glyphs, subscript digits).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "content/records.h"
#include "layout/measure.h"
#include "geometry/rewrite_lines.h"
#include "rewrite/placement/callout_labels.h"
#include "rewrite/placement/list_labels.h"
#include "rewrite/placement/note_markers.h"
#include "rewrite/placement/page_context.h"
#include "rewrite/placement/run_in_alignment.h"
#include "rewrite/placement/text_run.h"

namespace zvk::rewrite {

// A translated run-in label and where the page's labels of its kind stand.
struct RunInLabelText {
    std::string text;
    RunInLabelAlignment alignment;
};

// A translated callout label with the source label's colour and left x.
struct CalloutLabelText {
    std::string text;
    Color color;
    float x = 0;
};

// What the engine hands over. The views borrow the engine's values for the
// length of the call.
struct FittedRunsInput {
    // The block as laid out: lines top first, one baseline and one flag list
    // per line.
    std::span<const std::string> lines;
    std::span<const float> baselines;
    std::span<const std::vector<std::uint8_t>> line_flags;
    float x = 0;            // the block's left edge
    float font_size = 0;    // F
    float first_width = 0;  // the first line's target width
    float width = 0;        // every later line's
    float first_indent = 0; // points, added to x on the first line
    std::optional<NoteMarkerScale> marker_scale{};
    const DigitPairWidthMap& digit_pairs;

    // Labels and decorations that keep runs of their own.
    std::optional<ListItemLabel> numbered{};
    std::optional<ListItemLabel> bullet{};
    std::optional<RunInLabelText> run_in_label{};
    std::optional<CalloutLabelText> callout_label{};
    std::optional<CalloutLabel> callout{};  // detected on the first source line
    bool run_in_label_kept = false;       // the engine kept a keyword run-in label
    std::span<const Glyph* const> big_quotes{};

    // How the block stands.
    bool centred = false;                 // a centred-line box was used
    std::optional<float> centre_x{};       // the centred source's own axis
    std::optional<float> side_figure_x{};  // left edge of a figure beside the block
    bool overlay = false;
    bool plain_franklin = false;          // the source lines are plain Franklin text

    // The source and its page.
    std::span<const geometry::RewriteLine> source_lines;  // after the big quotes were taken out
    std::span<const Glyph* const> glyphs;       // the segment's, in segment order
    float body_size = 1;                        // Q
    std::array<float, 4> page_box{0, 0, 612, 792};
    std::uint32_t page_index = 0;
    float right = 0;  // the block's final right limit
    bool marks_hang = true;  // a line's final mark may hang past its width
    PageContext& context;

    // The output font and the run style.
    const SubsetFont& font;
    std::string_view font_resource;
    float skew = 0;

    std::span<const std::uint32_t> excluded_ids{};  // never redrawn as uncovered
    std::span<const std::uint32_t> all_ids;       // the segment's ids, carried by every run
};

// The runs of the block, its labels and its quotes, after the finishing
// passes. Never fails.
std::vector<TextRun> assemble_fitted_runs(const FittedRunsInput& input);

}  // namespace zvk::rewrite
