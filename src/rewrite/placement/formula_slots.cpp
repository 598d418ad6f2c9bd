// Formula slots in placed runs: the moves of the formula glyphs and the runs
// cut around the slots.
#include "rewrite/placement/formula_slots.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_set>

#include "base/ascii.h"
#include "base/text.h"
#include "geometry/formula_order.h"
#include "layout/char_classes.h"
#include "geometry/glyph_runs.h"
#include "geometry/hanging_seats.h"
#include "geometry/math_blocks.h"
#include "geometry/measures.h"
#include "geometry/textless_signs.h"
#include "rewrite/placement/formula_rules.h"
#include "rewrite/placement/formula_slot_order.h"
#include "rewrite/placement/glyph_filters.h"
#include "rewrite/placement/touching_symbols.h"
#include "segment/glyph_order.h"

namespace zvk::rewrite {

namespace {

// Thresholds of moving a formula's glyphs into the slot its translation left
// for it. Distances are in multiples of the text's font size, sizes as ratios
// of it.
namespace thresholds {
// Script base (ratio, multiples of the size): the glyph a script hangs on is
// full size (larger than this share of the size), ends at most 0.3 of a size
// before the script, and has its baseline at most 0.9 of a size below the
// script's middle baseline.
constexpr float kMinScriptBaseSizeOverSize = 0.82f;
constexpr float kMaxScriptBaseGapOverSize = 0.3f;
constexpr float kMaxScriptBaseDropOverSize = 0.9f;
// Anchor letter (multiples of the size): the source glyph of the letter a
// script formula follows starts at most this far right of the formula's
// glyphs (its size and left reach: formula_slot_thresholds).
constexpr float kAnchorLetterReachRightOverSize = 0.35f;
// Script glyph (ratio of the size): a glyph at most a script's share of the
// size (measures.h) is a sub- or superscript's.
}  // namespace thresholds

using Ids = std::vector<std::uint32_t>;

float origin_x(const Glyph& g) { return g.matrix[4]; }
float origin_y(const Glyph& g) { return g.matrix[5]; }

// The full-size glyphs a script may carry beside its small ones; none of
// them holds a letter.
bool is_script_punctuation(std::string_view t) {
    if (t == "\u2217" || t == "\u2032") return true;
    return t.size() == 1 && std::string_view("'()*,.[]{}").find(t[0]) != std::string_view::npos;
}

using GroupSet = std::unordered_set<std::uint32_t>;

// A numerator and its denominator stand about two thirds of a size apart or
// more; a script's glyphs share a level, or nearly.
constexpr float kStackedSpan = 0.55f;

// One run's text as scalars (for the slot scan) and as UTF-8 pieces (for
// slicing).
struct RunChars {
    std::vector<char32_t> scalars;
    std::vector<std::string> pieces;
};

RunChars split_run_text(std::string_view text) {
    RunChars c;
    for (const Utf8Step step : Utf8Range(text)) {
        c.scalars.push_back(step.scalar);
        c.pieces.emplace_back(text.substr(step.offset, step.length));
    }
    return c;
}

// The baseline of the full-size text around a formula: the upper median of
// the baselines of the glyphs outside the group that are larger than 0.82 ×
// size, within six sizes of the formula across and 0.45 × size of its middle
// baseline cy; none when no glyph qualifies.
std::optional<float> reference_baseline(std::span<const Glyph* const> glyphs, const GroupSet& group, float size,
                                        float minx, float maxx, float cy) {
    const BaselineWindow window{.size = size, .unit = size, .x0 = minx, .x1 = maxx, .y = cy, .tolerance = size};
    std::vector<float> baselines = collect_nearby_baselines(glyphs, group, window);
    if (baselines.empty()) return std::nullopt;
    return geometry::upper_median(baselines);
}

// What a script hangs on: a letter (Latin or Greek), a digit or a closing
// bracket. After an operator or a space a small formula is a fraction's
// numerator or denominator set apart, not a script.
bool carries_script(std::string_view text) {
    const std::vector<char32_t> c = to_code_points(trim_white_space(text));
    if (c.empty()) return false;
    const char32_t last = c.back();
    return is_ascii_letter(last) || is_ascii_digit(last) || last == U')' || last == U']' ||
           (last >= 0x0391 && last <= 0x03C9);
}

// The baseline of the full-size glyph a script hangs on: the glyph the
// segment reads right before the script's first glyph, when it carries
// scripts and ends against the script's left edge (at most 0.3 of a size
// before it), its baseline from 0.9 of a size below the script's middle
// baseline cy to 0.5 above. An exponent set high (TeX raises Mpc⁻¹ by half
// an em) lies outside the window reference_baseline looks in; measured from
// its own middle it would be drawn on the translation's baseline. A glyph
// of the line below that happens to stand there is read long after the
// script, and never counts.
std::optional<float> script_base_baseline(std::span<const Glyph* const> glyphs, const GroupSet& group, float size,
                                          float minx, float cy) {
    std::size_t first = glyphs.size();
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (group.contains(glyphs[i]->id)) {
            first = i;
            break;
        }
    }
    const Glyph* base = nullptr;
    for (std::size_t i = first; i > 0 && i <= glyphs.size(); --i) {
        const Glyph* g = glyphs[i - 1];
        if (group.contains(g->id) || trim_white_space(g->unicode).empty()) continue;
        base = g;
        break;
    }
    if (base == nullptr || !carries_script(base->unicode) ||
        !(base->font_size > thresholds::kMinScriptBaseSizeOverSize * size)) {
        return std::nullopt;
    }
    const float right = edge_max(base->bbox[2], origin_x(*base));
    if (!(origin_x(*base) <= minx && right >= minx - thresholds::kMaxScriptBaseGapOverSize * size)) return std::nullopt;
    const float drop = cy - origin_y(*base);
    if (!(drop >= -0.5f * size && drop <= thresholds::kMaxScriptBaseDropOverSize * size)) return std::nullopt;
    return origin_y(*base);
}

// A formula group's glyphs in segment order, how far they reach across, and
// the baseline a move puts on the baseline of the slot's line: that of the
// text around them, else of the glyph a script hangs on, else their middle.
struct FormulaFrame {
    std::vector<const Glyph*> members;
    float minx = 0.0f;
    float maxx = 0.0f;
    float reference = 0.0f;
};

std::optional<FormulaFrame> frame_formula(std::span<const Glyph* const> glyphs, const GroupSet& group, float size) {
    FormulaFrame frame;
    for (const Glyph* g : glyphs) {
        if (group.contains(g->id)) frame.members.push_back(g);
    }
    if (frame.members.empty()) return std::nullopt;
    float minx = std::numeric_limits<float>::max();
    float maxx = -std::numeric_limits<float>::max();
    float top = std::numeric_limits<float>::quiet_NaN();
    float bottom = top;
    for (const Glyph* g : frame.members) {
        minx = edge_min(minx, edge_min(origin_x(*g), g->bbox[0]));
        maxx = edge_max(maxx, edge_max(origin_x(*g), g->bbox[2]));
    }
    // An integral or a radical hangs from its origin near the top of its
    // ink: its level is the line its ink stands on. Read by its origin, an
    // integral alone in its group found no text around it and was drawn a
    // line too low.
    const geometry::SeatedGlyphs seated = geometry::seat_hanging_glyphs(glyphs, size);
    for (const Glyph* g : seated.glyphs) {
        if (!group.contains(g->id)) continue;
        top = edge_max(top, origin_y(*g));
        bottom = edge_min(bottom, origin_y(*g));
    }
    const float cy = (top + bottom) / 2;
    frame.minx = minx;
    frame.maxx = maxx;
    std::optional<float> reference = reference_baseline(glyphs, group, size, minx, maxx, cy);
    // Without text around it a formula is set on its own middle baseline.
    if (!reference && is_script_formula(frame.members, size)) {
        reference = script_base_baseline(glyphs, group, size, minx, cy);
    }
    frame.reference = reference.value_or(cy);
    return frame;
}

// The redraw of a formula that the translation names a second time: the
// formula's own text, set in the output font at the slot, or nothing when the
// font lacks one of its characters.
std::optional<TextRun> redraw_formula(std::span<const Glyph* const> glyphs, const GroupSet& group, const TextRun& u,
                                      float x, const SubsetFont& font) {
    std::vector<const Glyph*> with_text = collect_formula_glyphs_with_text(glyphs, group);
    order_glyphs_by_position(with_text);
    std::string text;
    for (const Glyph* g : with_text) text += g->unicode;
    std::vector<std::uint16_t> ids = collect_text_glyph_ids(text, font);
    const std::size_t count = count_scalar_values(text);
    if (ids.size() != count) return std::nullopt;
    TextRun run = run_styled_like(u, x);
    run.output_glyph_ids = std::move(ids);
    run.text = std::move(text);
    run.advances = collect_char_advances(run.text, font, u.font_size);
    run.gap_adjustments.assign(count > 0 ? count - 1 : 0, 0.0f);
    run.marker_flags.assign(count, 0);
    return run;
}

class SlotPlacer {
public:
    SlotPlacer(std::span<const Glyph* const> glyphs, std::span<const TextRun> runs, const SubsetFont& font,
               std::span<const Glyph* const> symbols, bool textless_optional, std::span<const Region* const> paths)
        : glyphs_(glyphs), runs_(runs), font_(font), symbols_(symbols), textless_optional_(textless_optional),
          paths_(paths) {}

    std::optional<PlacedFormulas> run() {
        size_ = geometry::typical_glyph_size(glyphs_);
        const geometry::FormulaGroups groups = geometry::analyze_segment_glyph_runs(glyphs_, size_);
        if (groups.empty()) return std::nullopt;
        for (const auto& ids : groups) groups_.emplace_back(ids.begin(), ids.end());
        companions_ = find_formula_companions(groups, glyphs_, symbols_);
        if (!find_slots(groups)) return std::nullopt;
        PlacedFormulas placed;
        for (const FormulaSlot& slot : slots_) {
            if (slot.repeat) continue;
            auto move = move_for(slot, groups[slot.formula_index]);
            if (!move) return std::nullopt;
            placed.moves.push_back(std::move(*move));
        }
        placed.runs = rebuild();
        return placed;
    }

private:
    bool find_slots(const geometry::FormulaGroups& groups) {
        std::vector<bool> seen(groups_.size(), false);
        for (std::size_t r = 0; r < runs_.size(); ++r) {
            chars_.push_back(split_run_text(runs_[r].text));
            const std::vector<char32_t>& c = chars_.back().scalars;
            for (auto pair = next_digit_pair_run(c, 0); pair; pair = next_digit_pair_run(c, pair->end)) {
                const std::size_t k = (c[pair->start] - U'0') * 10 + (c[pair->start + 1] - U'0');
                if (k >= groups_.size()) return false;
                slots_.push_back({.run_index = r, .start = pair->start, .end = pair->end, .formula_index = k,
                                  .repeat = seen[k]});
                seen[k] = true;
            }
        }
        for (std::size_t k = 0; k < seen.size(); ++k) {
            if (seen[k]) continue;
            if (!textless_optional_) return false;
            if (!geometry::is_textless_group(groups[k], glyphs_) &&
                !geometry::overlay_text_of_sign_group(groups[k], glyphs_)) {
                return false;
            }
        }
        return true;
    }

    float slot_x(const FormulaSlot& slot) const {
        return text_run_char_x(runs_[slot.run_index], chars_[slot.run_index].scalars.size(), slot.start);
    }

    std::optional<GlyphShift> move_for(const FormulaSlot& slot, const Ids& ids) {
        const GroupSet& group = groups_[slot.formula_index];
        const TextRun& u = runs_[slot.run_index];
        const std::optional<FormulaFrame> frame = frame_formula(glyphs_, group, size_);
        if (!frame) return std::nullopt;
        const std::vector<const Glyph*>& members = frame->members;
        const float minx = frame->minx;
        const float maxx = frame->maxx;
        const float reference = frame->reference;
        if (!std::isfinite(minx)) return std::nullopt;
        // The symbols that touch the formula go with it; the slot was made
        // wide enough for them, from the leftmost of them all.
        const std::vector<const Glyph*>& companions = companions_[slot.formula_index];
        float left = minx;
        for (const Glyph* c : companions) left = edge_min(left, edge_min(origin_x(*c), c->bbox[0]));
        for (const Region* r : find_formula_rules(members, paths_)) {
            left = edge_min(left, r->bbox[0] - formula_rule_margin(size_));
        }
        float dx = slot_x(slot) - left;
        if (const auto anchored = anchored_x(slot, members, group, minx, maxx)) {
            dx = *anchored;
        } else {
            dx += lean_before(slot);
        }
        const float dy = u.baseline - reference;
        // A NaN or infinite baseline near the formula, or a run placed at no
        // finite x, would draw the formula nowhere: the segment keeps its
        // source text instead.
        if (!std::isfinite(dx) || !std::isfinite(dy)) return std::nullopt;
        Ids moved = ids;
        for (const Glyph* c : companions) moved.push_back(c->id);
        return GlyphShift{std::move(moved), u.page_index, dx, dy, u.baseline};
    }

    // How far right of the slot's start its formula starts: past the lean
    // of a slanted character right before the slot, less the justification
    // gap already there, and no further than the room the reservation left
    // for it (the lean at the segment's size, which the text's may pass).
    float lean_before(const FormulaSlot& slot) const {
        const TextRun& u = runs_[slot.run_index];
        const std::vector<char32_t>& c = chars_[slot.run_index].scalars;
        if (slot.start == 0 || is_unicode_white_space(c[slot.start - 1])) return 0.0f;
        const float gap = slot.start - 1 < u.gap_adjustments.size() ? u.gap_adjustments[slot.start - 1] : 0.0f;
        const float lean = slanted_overhang(u.skew, u.font_size) - std::fmax(gap, 0.0f);
        const float shift = std::fmin(lean, slanted_overhang(u.skew, size_));
        return std::isfinite(shift) && shift > 0.0f ? shift : 0.0f;
    }

    // A script formula right after a letter (one white-space character may
    // stand between them) keeps its offset from the source glyph of that
    // letter: the dx that puts the letter's source glyph on the letter.
    std::optional<float> anchored_x(const FormulaSlot& slot, std::span<const Glyph* const> members, const GroupSet& group,
                                    float minx, float maxx) const {
        if (slot.start == 0 || !is_script_formula(members, size_)) return std::nullopt;
        const std::vector<char32_t>& c = chars_[slot.run_index].scalars;
        std::size_t at = slot.start - 1;
        if (is_unicode_white_space(c[at]) && at > 0) --at;
        if (!is_ascii_letter(c[at])) return std::nullopt;
        const char letter = static_cast<char>(c[at]);
        for (const Glyph* g : glyphs_) {
            if (group.contains(g->id)) continue;
            const std::string_view t = trim_white_space(g->unicode);
            if (t.size() != 1 || t[0] != letter ||
                !(g->font_size > formula_slot_thresholds::kMinAnchorLetterSizeOverSize * size_)) {
                continue;
            }
            const float x = origin_x(*g);
            if (!(minx - formula_slot_thresholds::kAnchorLetterReachLeftOverSize * size_ <= x &&
                  x <= maxx + thresholds::kAnchorLetterReachRightOverSize * size_)) {
                continue;
            }
            return text_run_char_x(runs_[slot.run_index], c.size(), at) - x;
        }
        return std::nullopt;
    }

    std::vector<TextRun> rebuild() const {
        std::vector<std::vector<FormulaSlot>> by_run(runs_.size());
        for (const FormulaSlot& slot : slots_) by_run[slot.run_index].push_back(slot);
        std::vector<TextRun> out;
        const auto emit = [&](TextRun run) {
            if (!run.text.empty()) out.push_back(std::move(run));
        };
        for (std::size_t r = 0; r < runs_.size(); ++r) {
            const TextRun& u = runs_[r];
            const RunChars& c = chars_[r];
            const std::size_t count = c.pieces.size();
            sort_formula_slots(by_run[r]);
            std::size_t cursor = 0;
            for (const FormulaSlot& slot : by_run[r]) {
                if (cursor < slot.start) {
                    emit(slice_text_run(u, c.pieces, cursor, slot.start, text_run_char_x(u, count, cursor)));
                }
                if (slot.repeat) {
                    if (auto text = redraw_formula(glyphs_, groups_[slot.formula_index], u, slot_x(slot), font_)) {
                        emit(std::move(*text));
                    }
                }
                cursor = slot.end;
            }
            if (cursor < count) emit(slice_text_run(u, c.pieces, cursor, count, text_run_char_x(u, count, cursor)));
        }
        return out;
    }

    std::span<const Glyph* const> glyphs_;
    std::span<const TextRun> runs_;
    const SubsetFont& font_;
    std::span<const Glyph* const> symbols_;
    bool textless_optional_ = false;
    std::span<const Region* const> paths_;
    float size_ = 1.0f;
    std::vector<GroupSet> groups_;
    std::vector<std::vector<const Glyph*>> companions_;  // by group
    std::vector<RunChars> chars_;
    std::vector<FormulaSlot> slots_;
};

}  // namespace

bool is_script_formula(std::span<const Glyph* const> glyphs, float size) {
    bool any_small = false;
    float top = -std::numeric_limits<float>::max();
    float bottom = std::numeric_limits<float>::max();
    for (const Glyph* g : glyphs) {
        const std::string_view t = trim_white_space(g->unicode);
        if (t.empty()) continue;
        top = edge_max(top, origin_y(*g));
        bottom = edge_min(bottom, origin_y(*g));
        if (g->font_size <= geometry::measures_thresholds::kMaxScriptSizeOverBody * size || geometry::is_hat_text(t)) {
            any_small = true;
            continue;
        }
        if (!is_script_punctuation(t)) return false;
    }
    // Small glyphs stacked over one another (an inline fraction) stand on
    // their own, not on the letter before them.
    if (top - bottom >= kStackedSpan * size) return false;
    return any_small;
}

SlotExtent measure_slot_extent(std::span<const Glyph* const> segment_glyphs, std::span<const std::uint32_t> group,
                               float size, std::span<const Glyph* const> companions,
                               std::span<const Region* const> paths) {
    const GroupSet set(group.begin(), group.end());
    const std::optional<FormulaFrame> frame = frame_formula(segment_glyphs, set, size);
    if (!frame) return {};
    float top = std::numeric_limits<float>::quiet_NaN();
    float bottom = top;
    const auto take = [&](const Box& b) {
        top = edge_max(top, edge_max(b[1], b[3]));
        bottom = edge_min(bottom, edge_min(b[1], b[3]));
    };
    for (const Glyph* g : frame->members) take(g->bbox);
    for (const Glyph* c : companions) take(c->bbox);
    for (const Region* r : find_formula_rules(frame->members, paths)) take(r->bbox);
    const float above = top - frame->reference;
    const float below = frame->reference - bottom;
    if (!std::isfinite(above) || !std::isfinite(below)) return {};
    return {std::fmax(above, 0.0f), std::fmax(below, 0.0f)};
}

std::optional<PlacedFormulas> place_formula_slots(std::span<const Glyph* const> segment_glyphs,
                                                  std::span<const TextRun> runs, const SubsetFont& font,
                                                  std::span<const Glyph* const> unmapped_symbols,
                                                  bool textless_optional, std::span<const Region* const> paths) {
    return SlotPlacer(segment_glyphs, runs, font, unmapped_symbols, textless_optional, paths).run();
}

}  // namespace zvk::rewrite
