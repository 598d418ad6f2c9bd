#include "rewrite/placement/run_in_heading_merge.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "font/font_style.h"
#include "layout/block_classes.h"
#include "layout/char_classes.h"
#include "layout/justify.h"
#include "layout/measure.h"
#include "layout/wrap.h"
#include "geometry/glyph_classes.h"
#include "rewrite/placement/list_labels.h"
#include "rewrite/placement/paragraph_refit.h"
#include "rewrite/placement/rule_clearance.h"
#include "rewrite/placement/run_folds.h"
#include "rewrite/placement/run_groups.h"
#include "rewrite/placement/run_orders.h"
#include "rewrite/placement/script_digit_runs.h"
#include "rewrite/placement/subscript_digits.h"
#include "segment/glyph_order.h"
#include "segment/tick_boxes.h"

namespace zvk::rewrite {

namespace {

// Thresholds of pairing a run-in heading with its paragraph and setting the
// pair again. Distances are in points, sizes in multiples of the font size,
// counts in glyphs or letters; indices 4 and 5 of a matrix are its origin.
namespace thresholds {
// Glyphs (count): a group shorter than this is a lone mark or digit, no label.
constexpr int kMinHeadingGlyphs = 3;
// Letters (count): a bold group with more letters than this is a bold
// sentence or paragraph, not a label that runs into one.
constexpr int kMaxHeadingLetters = 80;
// Multiples of the label's size: a label's baselines lie within this of each
// other, on one line.
constexpr float kMaxHeadingBaselineSpreadOverSize = 0.45f;
// Multiples of the label's size: a glyph whose baseline is more than this
// above the label's stands on a line above it.
constexpr float kLineAboveOverSize = 0.45f;
// A rule closes the pair's cell on the right when it stands from the body's
// last baseline up to this many sizes over the label's (the middle of its
// letters).
constexpr float kCellBandOverSize = 0.5f;
// Points: a glyph or run whose baseline is within this of the label's line
// stands on that line (a body's first line may sit a little off the bold
// label's baseline).
constexpr float kOnHeadingLinePoints = 1.6f;
// Points: runs whose baselines are within this of each other share a line.
constexpr float kSameBaselinePoints = 0.8f;
// Multiples of the label's size: a column narrower than this holds no label
// and paragraph that could be set again side by side.
constexpr float kMinColumnWidthOverSize = 8.0f;
// Multiples of the size: the space set between a translated label and its
// paragraph's first words.
constexpr float kLabelBodyGapOverSize = 0.4f;
// Multiples of the size: the line pitch of a body set again when it has one
// line to measure none from, and the bounds a measured pitch is held to.
constexpr float kDefaultPitchOverSize = 1.55f;
constexpr float kMinPitchOverSize = 1.15f;
constexpr float kMaxPitchOverSize = 1.85f;
// Points: a body whose first line starts no more than this left of where
// the translated label ends still stands beside it.
constexpr float kBesideSlackPoints = 0.6f;
// Multiples of the label's size: the line under a label stands within this
// below its baseline (a line pitch, with the extra lead a heading may have).
constexpr float kLineUnderOverSize = 2.5f;
// Points: a close-up shorter than this moves nothing (rounding noise).
constexpr float kMinCloseUpPoints = 0.4f;
// Multiples of the size: digits set under or over a line within this of its
// baseline hang on it and move with it.
constexpr float kScriptDigitReachOverSize = 0.45f;
// Multiples of the run's size: a run that starts more than this after the
// previous one on its baseline stands beside it, apart (a word space is less).
constexpr float kSideBySideGapOverSize = 0.45f;
// Letters (count): a body is a paragraph of at least this many ASCII letters
// (or one short sentence that ends in a full stop).
constexpr int kMinBodyLetters = 12;
}  // namespace thresholds


constexpr float kLargest = std::numeric_limits<float>::max();
constexpr float kLowest = -std::numeric_limits<float>::max();
// A label with no closing mark runs into its paragraph at a word space or
// a quad; a body that starts further off on the line is other text: a
// narrow gutter is a size and a half or more, and a heading or caption
// that fills its column would pair with the next column's first line.
constexpr float kUnmarkedBodyGapSizes = 1.5f;
// Lines that start within this of each other share a left edge.
constexpr float kColumnEdgeTolerance = 1.0f;

std::size_t count_ascii_letters(std::span<const Glyph* const> glyphs) {
    std::size_t n = 0;
    for (const Glyph* g : glyphs) {
        n += zvk::count_ascii_letters(g->unicode);
    }
    return n;
}

const FontEntry* font_named(std::span<const FontEntry> fonts, std::string_view name) {
    for (const FontEntry& entry : fonts) {
        if (entry.resource_name == name) return &entry;
    }
    return nullptr;
}

// The last glyph that draws something (in origin x order) is a full stop.
bool ends_with_full_stop(std::span<const Glyph* const> by_x) {
    for (auto g = by_x.rbegin(); g != by_x.rend(); ++g) {
        const std::string_view u = trim_white_space((*g)->unicode);
        if (!u.empty()) return u == ".";
    }
    return false;
}

// A group's source glyphs, origin x ascending.
struct GroupGlyphs {
    std::vector<const Glyph*> by_x;
    std::size_t ascii_letters = 0;
};

// What a group that passes as a heading measures in the source.
struct HeadingShape {
    float size = 1.0f;  // s
    float line_y = 0.0f;
    float left = 0.0f;
    float right = 0.0f;
    std::uint32_t page = 0;
    // The source closes the label with a full stop or colon; without one
    // it runs into its paragraph on its line, set off by a space or gap.
    bool marked = true;
};

std::optional<HeadingShape> heading_shape(std::span<const Glyph* const> g) {
    if (g.size() < thresholds::kMinHeadingGlyphs) return std::nullopt;
    std::size_t letter_glyphs = 0;
    bool any_bold = false;
    bool all_bold = true;
    bool all_italic = true;
    bool any_italic = false;
    std::string joined;
    for (const Glyph* glyph : g) {
        joined += glyph->unicode;
        if (!holds_ascii_letter(glyph->unicode)) continue;
        ++letter_glyphs;
        const bool bold = is_bold_face_name(glyph->font_name) || glyph->heavy_font;
        const bool italic = is_italic_style(classify_font_name(glyph->font_name));
        const bool math = geometry::is_math_font_glyph(*glyph);
        all_bold = all_bold && (bold || math);
        all_italic = all_italic && (italic || math);
        any_bold = any_bold || bold;
        any_italic = any_italic || (italic && !math);
    }
    if (letter_glyphs < 2 || letter_glyphs > thresholds::kMaxHeadingLetters) return std::nullopt;
    const std::string_view text = trim_white_space(joined);
    if (text.empty()) return std::nullopt;

    HeadingShape h;
    h.marked = text.ends_with(".") || text.ends_with(":") || text.ends_with("\u3002");
    // A label in bold runs into its paragraph with or without a closing
    // mark. Papers set the labels of list items in italic too ("• extremely
    // low cost: We just ..."): an italic group is a label when it opens an
    // item and closes with its mark. An italic "Proof." or a title in
    // italic is no such label: the paragraph after it may well be set apart.
    const bool bold_label = all_bold && any_bold;
    const bool opens_item = strip_leading_bullet(text).size() < text.size();
    const bool italic_label = all_italic && any_italic && h.marked && opens_item;
    if (!bold_label && !italic_label) return std::nullopt;
    float low = g.front()->matrix[5];
    float high = low;
    h.line_y = 0.0f;
    h.left = kLargest;
    h.right = kLowest;
    for (const Glyph* glyph : g) {
        h.size = edge_max(h.size, glyph->font_size);
        low = edge_min(low, glyph->matrix[5]);
        high = edge_max(high, glyph->matrix[5]);
        h.line_y = edge_max(h.line_y, glyph->matrix[5]);
        // The word space that sets the label off from its paragraph may
        // travel with the label: the label ends at its last drawn glyph.
        if (trim_white_space(glyph->unicode).empty()) continue;
        h.left = edge_min(h.left, glyph_box_left(*glyph));
        h.right = edge_max(h.right, glyph_box_right(*glyph));
    }
    if (!(high - low <= thresholds::kMaxHeadingBaselineSpreadOverSize * h.size)) return std::nullopt;
    h.page = g.front()->page_index;
    return h;
}

struct HeadingMerge {
    std::vector<std::size_t> removed_runs;
    std::vector<TextRun> new_runs;
    std::vector<std::uint32_t> body_ids;
    std::uint32_t page = 0;  // of the heading, and of the line whose redraws follow the shift
    float shift = 0.0f;
    float body_line_y = 0.0f;
};

std::vector<const TextRun*> runs_on_page(const std::vector<TextRun>& runs, std::span<const std::size_t> indices,
                                         std::uint32_t page) {
    std::vector<const TextRun*> out;
    for (const std::size_t r : indices) {
        if (runs[r].page_index == page) out.push_back(&runs[r]);
    }
    order_runs_by_baseline(out);
    return out;
}

// Some glyph of the body stands on a line above the heading's, over the
// stretch [start, end] the body takes on the heading's line: that line is
// not the paragraph's first.
bool goes_on_above(std::span<const Glyph* const> body_glyphs, std::uint32_t page, const HeadingShape& h, float start,
                   float end) {
    return std::any_of(body_glyphs.begin(), body_glyphs.end(), [&](const Glyph* g) {
        const bool above = g->page_index == page && g->matrix[5] > h.line_y + thresholds::kLineAboveOverSize * h.size;
        return above && glyph_box_right(*g) > start && glyph_box_left(*g) < end;
    });
}

// The body for a heading: of the page's candidates, the one whose glyphs on
// the heading's line start leftmost while some of them start right of the
// heading. The earlier group wins a tie. A body that runs over a page break
// has lines on the next page too, level with the heading's or not: only
// its glyphs on the heading's page stand beside it.
std::optional<std::size_t> find_body(const HeadingShape& h, std::size_t heading, std::span<const std::size_t> candidates,
                                     std::span<const GroupGlyphs> groups) {
    std::optional<std::size_t> body;
    float best = kLargest;
    for (const std::size_t c : candidates) {
        if (c == heading) continue;
        bool starts_right = false;
        float start = kLargest;
        bool any_on_line = false;
        for (const Glyph* g : groups[c].by_x) {
            if (g->page_index != h.page || !(std::fabs(g->matrix[5] - h.line_y) <= thresholds::kOnHeadingLinePoints)) {
                continue;
            }
            const float x = g->matrix[4];
            starts_right = starts_right || (x > h.right - 0.5f && x < best);
            start = any_on_line ? edge_min(start, x) : x;
            any_on_line = true;
        }
        if (!starts_right) continue;
        if (start < best) {
            best = start;
            body = c;
        }
    }
    return body;
}

// A label of the source ends on the run's line, no more than the unmarked
// label's gap left of where the run starts.
bool after_label(std::span<const HeadingShape> labels, const TextRun& run) {
    return std::ranges::any_of(labels, [&](const HeadingShape& l) {
        return l.page == run.page_index && std::fabs(l.line_y - run.baseline) <= thresholds::kOnHeadingLinePoints &&
               l.right <= run.x + 0.5f && run.x - l.right <= kUnmarkedBodyGapSizes * l.size;
    });
}

// A run of the same text (the same source glyphs) ends left of where the
// run starts on its baseline: the run is the rest of a line set in pieces.
bool continues_its_line(std::span<const TextRun> runs, std::size_t r) {
    const TextRun& run = runs[r];
    std::optional<std::vector<std::uint32_t>> key;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const TextRun& other = runs[i];
        if (i == r || other.page_index != run.page_index ||
            !(std::fabs(other.baseline - run.baseline) <= thresholds::kSameBaselinePoints) || !(other.x < run.x) ||
            !(text_run_right_end(other) <= run.x + 0.5f) || trim_white_space(other.text).empty()) {
            continue;
        }
        if (!key) key = run_source_key(run);
        if (run_source_key(other) == *key) return true;
    }
    return false;
}

// The text beside the label on its line stands across a column gutter: on
// the line under the label, text of its own column (another paragraph, in
// the plain weight) starts under the label, runs on past its end and stops
// short of where that text starts. A two-column page's bold lead-in and the
// next column's first line share a baseline so; set again as one text, the
// pair would span both columns, over the paragraphs under each. The labels
// of a list whose items stand apart from them have the next label (bold) or
// nothing under them, and a paragraph the label opens wraps under it as the
// body's own lines.
bool body_across_gutter(const HeadingShape& h, std::size_t heading, std::size_t body,
                        std::span<const std::size_t> candidates, std::span<const GroupGlyphs> groups) {
    float body_start = kLargest;
    for (const Glyph* g : groups[body].by_x) {
        if (g->page_index != h.page || !(std::fabs(g->matrix[5] - h.line_y) <= thresholds::kOnHeadingLinePoints) ||
            trim_white_space(g->unicode).empty()) {
            continue;
        }
        body_start = edge_min(body_start, glyph_box_left(*g));
    }
    if (!(body_start < kLargest)) return false;
    for (const std::size_t c : candidates) {
        if (c == heading || c == body) continue;
        // The column's line under the label: its highest baseline in reach.
        float line_y = kLowest;
        for (const Glyph* g : groups[c].by_x) {
            const float drop = h.line_y - g->matrix[5];
            if (g->page_index == h.page && drop > thresholds::kLineAboveOverSize * h.size &&
                drop <= thresholds::kLineUnderOverSize * h.size) {
                line_y = edge_max(line_y, g->matrix[5]);
            }
        }
        if (!(line_y > kLowest)) continue;
        float left = kLargest;
        float right = kLowest;
        std::size_t letters = 0;
        std::size_t bold_letters = 0;
        for (const Glyph* g : groups[c].by_x) {
            if (g->page_index != h.page || !(std::fabs(g->matrix[5] - line_y) <= thresholds::kSameBaselinePoints) ||
                trim_white_space(g->unicode).empty()) {
                continue;
            }
            left = edge_min(left, glyph_box_left(*g));
            right = edge_max(right, glyph_box_right(*g));
            if (holds_ascii_letter(g->unicode)) {
                ++letters;
                bold_letters += is_bold_face_name(g->font_name) || g->heavy_font ? 1 : 0;
            }
        }
        if (letters == 0 || 2 * bold_letters >= letters) continue;
        if (left < h.right && right > h.right + h.size && right < body_start) return true;
    }
    return false;
}

struct PairFonts {
    const FontEntry* heading = nullptr;
    const FontEntry* body = nullptr;
};

// The heading's first run on its line when it draws only a list item's
// mark (the "•" of "• Domain:") and the label follows in runs of its own.
std::optional<std::size_t> leading_mark_run(std::span<const TextRun* const> heading_runs) {
    if (heading_runs.size() < 2) return std::nullopt;
    std::size_t first = 0;
    for (std::size_t i = 1; i < heading_runs.size(); ++i) {
        if (std::fabs(heading_runs[i]->baseline - heading_runs[0]->baseline) <= thresholds::kSameBaselinePoints &&
            heading_runs[i]->x < heading_runs[first]->x) {
            first = i;
        }
    }
    const std::string_view text = trim_white_space(heading_runs[first]->text);
    if (text.empty() || !strip_leading_bullet(text).empty()) return std::nullopt;
    return first;
}

// The texts joined as `join_run_texts` joins its runs' texts.
std::string join_texts(std::span<const std::string> texts, const SubsetFont& font) {
    if (font.glyphs.contains(U' ')) return join_texts_with_word_space(texts);
    std::string out;
    for (const std::string& t : texts) out += trim_white_space(t);
    return out;
}

// Where a redraw travelling with a body's text is drawn from: the run's
// baseline and the drawn left edge of its glyphs.
struct RedrawLeft {
    float baseline = 0.0f;
    float left = 0.0f;
};

// Whether a tick box stands on the label's line between the label and where
// its body starts there: the body is then an option the box opens ("You:
// □ Were born before ..."), chosen on its own, not a paragraph the label
// runs into. Closed up against the translated label, the option's
// translation would be drawn over its box.
bool tick_box_before_body(std::span<const Region* const> page_regions, const HeadingShape& h,
                          std::span<const Glyph* const> body_glyphs) {
    float body_start = kLargest;
    float body_size = 0.0f;
    for (const Glyph* g : body_glyphs) {
        if (g->page_index != h.page || !(std::fabs(g->matrix[5] - h.line_y) <= thresholds::kOnHeadingLinePoints)) {
            continue;
        }
        if (trim_white_space(g->unicode).empty()) continue;
        if (glyph_box_left(*g) < body_start) {
            body_start = glyph_box_left(*g);
            body_size = std::fabs(g->font_size);
        }
    }
    if (!(body_start < kLargest)) return false;
    return std::ranges::any_of(page_regions, [&](const Region* r) {
        if (!draws_as_path(*r)) return false;
        const float x0 = std::fmin(r->bbox[0], r->bbox[2]);
        const float x1 = std::fmax(r->bbox[0], r->bbox[2]);
        return x0 >= h.right - 0.5f && x1 <= body_start + 0.5f &&
               tick_box_beside_letters(r->bbox, body_size, h.line_y);
    });
}

std::optional<HeadingMerge> merge_pair(const std::vector<TextRun>& runs, const RunGroup& heading_group,
                                       const RunGroup& body_group, const HeadingShape& shape,
                                       std::span<const Glyph* const> body_glyphs,
                                       std::span<const Glyph* const> body_in_order, std::span<const FontEntry> fonts,
                                       std::span<const RedrawLeft> body_redraws, std::span<const HeadingShape> labels,
                                       std::span<const Region> regions) {
    const bool body_carries_redraws = !body_redraws.empty();
    HeadingShape h = shape;
    const std::uint32_t p = h.page;
    // The heading is set on its own page; runs of it elsewhere would be
    // carried there.
    std::vector<const TextRun*> hr = runs_on_page(runs, heading_group.run_indices, p);
    if (hr.size() != heading_group.run_indices.size()) return std::nullopt;
    // A list item's mark stays where placement drew it; the label and the
    // body's later lines hang right of it, as the source set them: set again
    // from the mark's place, the label would take in the mark and the body
    // would run on under it.
    std::optional<TextRun> mark;
    if (const std::optional<std::size_t> m = leading_mark_run(hr)) {
        mark = *hr[*m];
        hr.erase(hr.begin() + static_cast<std::ptrdiff_t>(*m));
        float label_x = kLargest;
        for (const TextRun* r : hr) {
            if (std::fabs(r->baseline - mark->baseline) <= thresholds::kSameBaselinePoints) {
                label_x = edge_min(label_x, r->x);
            }
        }
        if (!(label_x < kLargest) || !(label_x > mark->x)) return std::nullopt;
        h.left = label_x;
    }
    // A body that goes on above the heading's line on its page goes on in
    // another column: the heading's column alone measures the width, and the
    // body is not set again as one block (it would span both columns).
    float right = h.right;
    bool other_column = false;
    for (const Glyph* g : body_glyphs) {
        if (g->page_index != p) continue;
        if (g->matrix[5] > h.line_y + thresholds::kLineAboveOverSize * h.size) {
            other_column = true;
        } else {
            right = edge_max(right, glyph_box_right(*g));
        }
    }
    // Set in a cell that an upright rule closes, the pair's lines end a
    // clearance before it, and no final mark hangs onto it.
    bool marks_hang = true;
    {
        std::vector<const Region*> page_regions;
        for (const Region& region : regions) {
            if (region.page_index == p) page_regions.push_back(&region);
        }
        if (tick_box_before_body(page_regions, h, body_glyphs)) return std::nullopt;
        float skew = 0.0f;
        for (const TextRun* r : hr) skew = edge_max(skew, r->skew);
        float bottom = h.line_y;
        for (const Glyph* g : body_glyphs) {
            if (g->page_index == p && !(g->matrix[5] > h.line_y + thresholds::kLineAboveOverSize * h.size)) {
                bottom = edge_min(bottom, g->matrix[5]);
            }
        }
        if (const std::optional<float> limit =
                cell_right_limit(page_regions, h.left, right, right, bottom,
                                 h.line_y + thresholds::kCellBandOverSize * h.size, h.size, skew)) {
            right = std::min(right, *limit);
            marks_hang = false;
        }
    }
    const float width = right - h.left;
    if (thresholds::kMinColumnWidthOverSize * h.size > width) return std::nullopt;
    // A label without a mark is one only with its paragraph's first words
    // beside it on its line, a space or a quad on, in the plain weight (a
    // bold line there is the next column's heading), and the paragraph's
    // lines below it (if any) wrapping back to the label's left edge: text
    // that stays right of it is another column's. A paragraph with lines
    // above the label's over the line beside it is one that began in one
    // column and goes on in the next, whose line beside the label is no
    // first line; lines above in the next column are the paragraph going
    // on there after the label's column ends.
    // A label with its closing mark opens its paragraph just as well: a
    // paragraph whose line beside it is not its first (the next column's
    // text, level with a bold line that ends in a stop) is none of its body.
    if (h.marked) {
        float body_start = kLargest;
        float body_end = kLowest;
        for (const Glyph* g : body_glyphs) {
            if (g->page_index != p || !(std::fabs(g->matrix[5] - h.line_y) <= thresholds::kOnHeadingLinePoints)) {
                continue;
            }
            if (trim_white_space(g->unicode).empty()) continue;
            body_start = edge_min(body_start, glyph_box_left(*g));
            body_end = edge_max(body_end, glyph_box_right(*g));
        }
        if (goes_on_above(body_glyphs, p, h, body_start, body_end)) return std::nullopt;
    }
    if (!h.marked) {
        float body_start = kLargest;
        float body_end = kLowest;
        float body_origin = kLargest;
        float below_start = kLargest;
        bool below = false;
        std::size_t bold_letters = 0;
        std::size_t letters = 0;
        for (const Glyph* g : body_glyphs) {
            if (g->page_index != p) continue;
            if (std::fabs(g->matrix[5] - h.line_y) <= thresholds::kOnHeadingLinePoints) {
                // So may it open the paragraph's text ("Table 1" bold,
                // " Overview ..." plain), flush with the label: the
                // paragraph starts at its first drawn glyph, a space on.
                if (trim_white_space(g->unicode).empty()) continue;
                body_start = edge_min(body_start, glyph_box_left(*g));
                body_end = edge_max(body_end, glyph_box_right(*g));
                body_origin = edge_min(body_origin, g->matrix[4]);
                if (holds_ascii_letter(g->unicode)) {
                    ++letters;
                    bold_letters += is_bold_face_name(g->font_name) || g->heavy_font ? 1 : 0;
                }
            } else if (g->matrix[5] < h.line_y) {
                below = true;
                below_start = edge_min(below_start, glyph_box_left(*g));
            }
        }
        const float gap = body_start - h.right;
        if (!(gap > 0.0f && gap <= kUnmarkedBodyGapSizes * h.size)) return std::nullopt;
        if (2 * bold_letters >= letters) return std::nullopt;
        if (below && !(below_start < h.left + 0.5f * h.size)) return std::nullopt;
        if (goes_on_above(body_glyphs, p, h, body_start, body_end)) return std::nullopt;
        // Text that starts where other lines of the page start stands at a
        // column's left edge (a one-line paragraph of the next column), not
        // after a label whose width set where it starts. A line that starts
        // there just after a label of its own line is no column's edge: the
        // labels have the same width ("Background", "Conclusions"). Nor
        // does a piece of a line that goes on after a formula kept in it
        // start a line: it starts wherever the formula ends.
        for (std::size_t r = 0; r < runs.size(); ++r) {
            const TextRun& other = runs[r];
            if (other.page_index != p || std::fabs(other.baseline - h.line_y) <= thresholds::kOnHeadingLinePoints ||
                std::ranges::binary_search(body_group.run_indices, r)) {
                continue;
            }
            if (std::fabs(other.x - body_origin) <= kColumnEdgeTolerance && !after_label(labels, other) &&
                !continues_its_line(runs, r)) {
                return std::nullopt;
            }
        }
    }

    std::vector<const TextRun*> br = runs_on_page(runs, body_group.run_indices, p);
    const bool body_elsewhere = other_column || br.size() != body_group.run_indices.size();
    // The body's lines in the heading's column are the ones it shares.
    if (other_column) {
        std::erase_if(
            br, [&](const TextRun* r) { return r->baseline > h.line_y + thresholds::kLineAboveOverSize * h.size; });
    }
    if (br.empty()) return std::nullopt;
    // Digits the subscript pass set small under or over a line hang on that
    // line: no line of their own, they go back into its text where they
    // stood, for a body set again to lower them after their letters anew.
    const std::size_t placed_body_runs = br.size();
    ScriptDigitFold fold = fold_script_digit_runs(br);
    br = std::move(fold.lines);
    const bool body_has_scripts = br.size() < placed_body_runs;

    const FontEntry* font_h = font_named(fonts, hr.front()->font_resource);
    const FontEntry* font_b = font_named(fonts, br.front()->font_resource);
    if (font_h == nullptr || font_b == nullptr) return std::nullopt;

    std::string th = join_run_texts(hr, font_h->font);
    const std::string tb = join_texts(fold.texts, font_b->font);
    // A translated label ends as the source's did: a closing mark the
    // translation lost comes back; one the source never had is not added.
    // The label's font is a subset of the translations' characters: a mark
    // none of them holds cannot be drawn, and measured undrawn it would
    // only open a gap before the paragraph.
    if (h.marked && font_h->font.glyphs.contains(U'\u3002') &&
        (th.empty() ||
         !(th.ends_with(".") || th.ends_with(":") || th.ends_with("\u3002") || th.ends_with("\uFF1A")))) {
        th += "\u3002";
    }
    if (trim_white_space(th).empty() || trim_white_space(tb).empty()) return std::nullopt;

    // The pair is set at the size placement gave the body: the heading's
    // source size would make a body placement had to shrink taller than
    // the room it had, over whatever follows it.
    float s = 1.0f;
    for (const TextRun* r : br) s = edge_max(s, r->font_size);
    const float gap = thresholds::kLabelBodyGapOverSize * s;
    const float heading_width = text_width(th, font_h->font, s);
    const float top = max_run_baseline(hr, br, kLowest);
    float pitch = thresholds::kDefaultPitchOverSize * s;
    if (br.size() > 1) {
        pitch = std::fabs(br[0]->baseline - br[1]->baseline);
        if (pitch < thresholds::kMinPitchOverSize * s) pitch = thresholds::kMinPitchOverSize * s;
        if (pitch > thresholds::kMaxPitchOverSize * s) pitch = thresholds::kMaxPitchOverSize * s;
    }
    std::vector<std::uint32_t> ids = heading_group.key;
    ids.insert(ids.end(), body_group.key.begin(), body_group.key.end());
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    const float body_y = max_run_baseline(br, {}, kLowest);
    float body_x = kLargest;
    for (const TextRun* r : br) {
        if (std::fabs(r->baseline - body_y) <= thresholds::kSameBaselinePoints) body_x = edge_min(body_x, r->x);
    }
    // A formula that opens the body's first line is drawn left of its first
    // run: the line closes up from the formula's edge, else the formula
    // moves over the heading's last characters.
    for (const RedrawLeft& d : body_redraws) {
        if (std::fabs(d.baseline - body_y) <= thresholds::kSameBaselinePoints) body_x = edge_min(body_x, d.left);
    }
    const float after = h.left + heading_width + gap;

    HeadingMerge merge;
    merge.page = p;
    merge.body_ids = body_group.key;
    merge.body_line_y = body_y;
    const TextRun& h0 = *hr.front();
    const TextRun& b0 = *br.front();
    const JustifiedRunPlace heading_line{.page_index = p,
                                        .fill_color = h0.fill_color,
                                        .size = s,
                                        .skew = h0.skew,
                                        .width = width,
                                        .font_resource = h0.font_resource,
                                        .marks_hang = marks_hang};
    const auto add_heading_line = [&](const std::string& line, float x, float baseline) {
        JustifiedRunPlace place = heading_line;
        place.x = x;
        place.baseline = baseline;
        merge.new_runs.push_back(build_justified_text_run(place, line, font_h->font, ids));
    };
    const auto add_body_lines = [&](const std::vector<std::string>& lines, float first_x, float first_width,
                                    float first_y, float later_y0, std::size_t later_from) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const bool first = i < later_from;
            const JustifiedRunPlace place{.page_index = p,
                                        .fill_color = b0.fill_color,
                                        .x = first ? first_x : h.left,
                                        .baseline = first ? first_y : later_y0 - static_cast<float>(i) * pitch,
                                        .size = s,
                                        .skew = b0.skew,
                                        .width = first ? first_width : width,
                                        .font_resource = b0.font_resource,
                                        .justify = has_joinable_next_line(lines, i),
                                        .marks_hang = marks_hang};
            merge.new_runs.push_back(build_justified_text_run(place, lines[i], font_b->font, ids));
        }
    };

    // A body that cannot be set again (its formulas, its note markers, or
    // its lines elsewhere) but whose first line stands on the heading's
    // baseline closes up too: else the gap the shorter translated heading
    // leaves stays, ems wide.
    const float heading_y = max_run_baseline(hr, {}, kLowest);
    const bool body_has_markers = std::any_of(br.begin(), br.end(), [](const TextRun* r) {
        return std::any_of(r->marker_flags.begin(), r->marker_flags.end(), [](std::uint8_t f) { return f != 0; });
    });
    const bool fixed = body_elsewhere || body_carries_redraws || body_has_markers;
    const bool kept_beside = fixed && std::fabs(body_y - heading_y) <= thresholds::kSameBaselinePoints;
    if ((has_side_by_side_runs(br) || kept_beside) && body_x + thresholds::kBesideSlackPoints >= after) {
        // The body's first line already sits beside the heading: keep the
        // body as placed and close the gap the translated heading leaves.
        const auto lines = wrap_text_plain(th, font_h->font, s, width, width, marks_hang);
        if (!lines || lines->empty()) return std::nullopt;
        for (std::size_t i = 0; i < lines->size(); ++i) {
            add_heading_line((*lines)[i], h.left, top - static_cast<float>(i) * pitch);
        }
        merge.shift = std::min(after - body_x, 0.0f);
        for (const std::size_t r : body_group.run_indices) {
            TextRun copy = runs[r];
            copy.source_glyph_ids = ids;
            // The digits set under or over the line move with it.
            const bool on_line = std::fabs(copy.baseline - body_y) <=
                                 edge_max(thresholds::kSameBaselinePoints, thresholds::kScriptDigitReachOverSize * s);
            if (merge.shift < -thresholds::kMinCloseUpPoints && copy.page_index == p && on_line) {
                copy.x += merge.shift;
            }
            merge.new_runs.push_back(std::move(copy));
        }
    } else {
        // Setting the body again would pull text from the next page or
        // column onto this one, or lose the room its lines make for the
        // formulas that placement set into them (drawn over the new text,
        // they would take the whole paragraph back to its English), or set
        // its raised note markers as plain digits run into the text.
        if (fixed) return std::nullopt;
        const float hw = heading_width + gap;
        std::size_t heading_lines_set = 1;
        if (width >= 2.0f * s + hw) {
            const float first_width = std::max(width - hw, s);
            const auto lines = wrap_text_plain(tb, font_b->font, s, first_width, width, marks_hang);
            if (!lines || lines->empty()) return std::nullopt;
            add_heading_line(th, h.left, top);
            add_body_lines(*lines, h.left + hw, first_width, top, top, 1);
        } else {
            const auto heading_lines = wrap_text_plain(th, font_h->font, s, width, width, marks_hang);
            if (!heading_lines || heading_lines->empty()) return std::nullopt;
            const float body_top = top - static_cast<float>(heading_lines->size()) * pitch;
            const auto lines = wrap_text_plain(tb, font_b->font, s, width, width, marks_hang);
            if (!lines || lines->empty()) return std::nullopt;
            for (std::size_t i = 0; i < heading_lines->size(); ++i) {
                add_heading_line((*heading_lines)[i], h.left, top - static_cast<float>(i) * pitch);
            }
            heading_lines_set = heading_lines->size();
            add_body_lines(*lines, h.left, width, body_top, body_top, 0);
        }
        if (body_has_scripts) {
            const auto first_body = merge.new_runs.begin() + static_cast<std::ptrdiff_t>(heading_lines_set);
            std::vector<TextRun> body_runs(std::make_move_iterator(first_body),
                                           std::make_move_iterator(merge.new_runs.end()));
            merge.new_runs.erase(first_body, merge.new_runs.end());
            restore_subscript_digits(body_runs, body_in_order, font_b->font);
            for (TextRun& run : body_runs) merge.new_runs.push_back(std::move(run));
        }
        // Set again (in the heading's size, a body fitted smaller takes more
        // lines) it may reach below where it was placed, but not onto the
        // text placed after it there.
        float placed_bottom = kLargest;
        float new_bottom = kLargest;
        for (const TextRun* r : hr) placed_bottom = edge_min(placed_bottom, r->baseline);
        for (const TextRun* r : br) placed_bottom = edge_min(placed_bottom, r->baseline);
        for (const TextRun& r : merge.new_runs) new_bottom = edge_min(new_bottom, r.baseline);
        if (new_bottom < placed_bottom - 0.5f * s) {
            for (std::size_t r = 0; r < runs.size(); ++r) {
                const TextRun& other = runs[r];
                if (other.page_index != p || std::ranges::binary_search(heading_group.run_indices, r) ||
                    std::ranges::binary_search(body_group.run_indices, r)) {
                    continue;
                }
                const bool in_band = other.baseline < placed_bottom - 0.5f * s && other.baseline > new_bottom - s;
                const bool across = other.x < h.left + width && text_run_right_end(other) > h.left;
                if (in_band && across) return std::nullopt;
            }
        }
    }
    if (mark) {
        mark->source_glyph_ids = ids;
        merge.new_runs.push_back(std::move(*mark));
    }
    merge.removed_runs = heading_group.run_indices;
    merge.removed_runs.insert(merge.removed_runs.end(), body_group.run_indices.begin(), body_group.run_indices.end());
    return merge;
}

bool shares_id(std::span<const std::uint32_t> ids, std::span<const std::uint32_t> sorted_key) {
    return std::any_of(ids.begin(), ids.end(),
                       [&](std::uint32_t id) { return std::binary_search(sorted_key.begin(), sorted_key.end(), id); });
}

}  // namespace

std::vector<const Glyph*> glyphs_for_ids(std::span<const std::uint32_t> ids, const geometry::GlyphIdIndex& index,
                                         std::span<const Glyph> glyphs) {
    std::vector<const Glyph*> out;
    out.reserve(ids.size());
    for (const std::uint32_t id : ids) {
        const std::optional<std::size_t> pos = index.position(id);
        if (pos && *pos < glyphs.size()) out.push_back(&glyphs[*pos]);
    }
    return out;
}

bool has_side_by_side_runs(std::span<const TextRun* const> runs) {
    std::vector<const TextRun*> text;
    for (const TextRun* r : runs) {
        if (!trim_white_space(r->text).empty()) text.push_back(r);
    }
    if (text.size() < 2) return false;
    order_runs_by_position(text);
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const TextRun& a = *text[i];
        const TextRun& b = *text[i + 1];
        if (!(std::fabs(a.baseline - b.baseline) <= thresholds::kSameBaselinePoints)) continue;
        if (b.x > text_run_right_end(a) + thresholds::kSideBySideGapOverSize * edge_max(a.font_size, 1.0f)) return true;
    }
    return false;
}

std::string join_run_texts(std::span<const TextRun* const> runs, const SubsetFont& font) {
    std::vector<std::string> texts;
    texts.reserve(runs.size());
    for (const TextRun* r : runs) texts.push_back(r->text);
    return join_texts(texts, font);
}

TextRun build_justified_text_run(const JustifiedRunPlace& place, std::string_view text, const SubsetFont& font,
                                 std::vector<std::uint32_t> source_glyph_ids) {
    static const DigitPairWidthMap kNoPairs;
    TextRun run;
    run.fill_color = place.fill_color;
    run.output_glyph_ids = collect_text_glyph_ids(text, font);
    run.font_resource = std::string(place.font_resource);
    run.text = std::string(text);
    run.source_glyph_ids = std::move(source_glyph_ids);
    run.advances = collect_char_advances(text, font, place.size);
    float target = place.width;
    if (!place.marks_hang) {
        const std::vector<char32_t> chars = to_code_points(text);
        if (chars.size() >= 2 && is_hanging_mark(chars.back())) target -= char_advance(font, chars.back(), place.size);
    }
    run.gap_adjustments = cjk_justification_spacing(text, font, place.justify, kNoPairs, place.size, target);
    run.marker_flags.assign(count_scalar_values(text), 0);
    run.page_index = place.page_index;
    run.x = place.x;
    run.baseline = place.baseline;
    run.font_size = place.size;
    run.skew = place.skew;
    run.marker_size_factor = 1.0f;
    run.marker_rise_factor = 0.0f;
    return run;
}

void merge_run_in_headings(std::vector<TextRun>& runs, std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& index,
                           std::span<const FontEntry> fonts, std::vector<GlyphShift>& shifts,
                           std::span<const Region> regions) {
    if (runs.empty()) return;
    const std::vector<RunGroup> groups = group_runs_by_source_ids(runs);

    // Each group's glyphs once, and per page the groups that could be a
    // body there: a heading only looks at its own page's candidates.
    std::vector<GroupGlyphs> group_glyphs(groups.size());
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> bodies_by_page;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        GroupGlyphs& gg = group_glyphs[i];
        gg.by_x = glyphs_for_ids(groups[i].key, index, glyphs);
        sort_origin_x(gg.by_x);
        gg.ascii_letters = count_ascii_letters(gg.by_x);
        // A body is a paragraph, or one short sentence that is a part's
        // whole text ("Competing interests None.").
        if (gg.by_x.empty() || !(gg.ascii_letters >= thresholds::kMinBodyLetters ||
                                 (gg.ascii_letters >= 2 && ends_with_full_stop(gg.by_x)))) {
            continue;
        }
        // A body that runs on over a page break is a candidate on each of its
        // pages: its leftmost glyph may well stand on the next page, while
        // its label is on this one.
        std::vector<std::uint32_t> pages;
        for (const Glyph* g : gg.by_x) pages.push_back(g->page_index);
        std::ranges::sort(pages);
        pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
        for (const std::uint32_t page : pages) bodies_by_page[page].push_back(i);
    }

    std::vector<std::optional<HeadingShape>> shapes(groups.size());
    std::vector<HeadingShape> labels;
    for (std::size_t k = 0; k < groups.size(); ++k) {
        shapes[k] = heading_shape(group_glyphs[k].by_x);
        if (shapes[k]) labels.push_back(*shapes[k]);
    }

    std::unordered_set<std::size_t> used;  // group positions; a key names one group
    std::vector<HeadingMerge> merges;
    for (std::size_t k = 0; k < groups.size(); ++k) {
        if (used.contains(k)) continue;
        const std::optional<HeadingShape>& h = shapes[k];
        if (!h) continue;
        const auto page_bodies = bodies_by_page.find(h->page);
        if (page_bodies == bodies_by_page.end()) continue;
        const std::optional<std::size_t> body = find_body(*h, k, page_bodies->second, group_glyphs);
        // A body another heading took stays with it.
        if (!body || used.contains(*body)) continue;
        if (body_across_gutter(*h, k, *body, page_bodies->second, group_glyphs)) continue;
        // A heading with a formula placement set into its own text (a
        // judgment's "Γ ⊢ S") stays as placed: set again, its text would
        // close over the formula's slot while the formula is still drawn
        // there, and both would go back to their English.
        const bool heading_carries_formula = std::ranges::any_of(shifts, [&](const GlyphShift& s) {
            return s.page_index == h->page && shares_id(s.glyph_ids, groups[k].key);
        });
        if (heading_carries_formula) continue;
        std::vector<RedrawLeft> carries;
        for (const GlyphShift& s : shifts) {
            if (s.page_index != h->page || !shares_id(s.glyph_ids, groups[*body].key)) continue;
            float left = kLargest;
            for (const std::uint32_t id : s.glyph_ids) {
                const std::optional<std::size_t> at = index.position(id);
                if (!at || *at >= glyphs.size()) continue;
                const Glyph& g = glyphs[*at];
                left = edge_min(left, edge_min(g.matrix[4], g.bbox[0]) + s.dx);
            }
            carries.push_back(RedrawLeft{s.baseline, left});
        }
        const std::vector<const Glyph*> body_in_order = glyphs_for_ids(groups[*body].key, index, glyphs);
        std::optional<HeadingMerge> merge = merge_pair(runs, groups[k], groups[*body], *h, group_glyphs[*body].by_x,
                                                       body_in_order, fonts, carries, labels, regions);
        if (!merge) continue;
        used.insert(k);
        used.insert(*body);
        merges.push_back(std::move(*merge));
    }
    if (merges.empty()) return;

    // Redraws travelling on a closed-up line move with it; only those of
    // the line's own page.
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> shifts_by_page;
    for (std::size_t i = 0; i < shifts.size(); ++i) shifts_by_page[shifts[i].page_index].push_back(i);
    for (const HeadingMerge& m : merges) {
        if (!(m.shift < -thresholds::kMinCloseUpPoints)) continue;
        const auto on_page = shifts_by_page.find(m.page);
        if (on_page == shifts_by_page.end()) continue;
        for (const std::size_t i : on_page->second) {
            GlyphShift& s = shifts[i];
            if (std::fabs(s.baseline - m.body_line_y) > thresholds::kSameBaselinePoints) continue;
            if (shares_id(s.glyph_ids, m.body_ids)) s.dx += m.shift;
        }
    }

    std::vector<bool> removed(runs.size(), false);
    for (const HeadingMerge& m : merges) {
        for (const std::size_t r : m.removed_runs) removed[r] = true;
    }
    std::vector<TextRun> rebuilt;
    rebuilt.reserve(runs.size());
    for (std::size_t r = 0; r < runs.size(); ++r) {
        if (!removed[r]) rebuilt.push_back(std::move(runs[r]));
    }
    for (HeadingMerge& m : merges) {
        for (TextRun& run : m.new_runs) rebuilt.push_back(std::move(run));
    }
    runs = std::move(rebuilt);
}

}  // namespace zvk::rewrite
