// Formula placeholders of a translation turned into slots as wide as their
// formulas, before the text is laid out.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>

#include "base/ascii.h"
#include "base/text.h"
#include "layout/char_classes.h"
#include "geometry/glyph_runs.h"
#include "geometry/math_blocks.h"
#include "geometry/measures.h"
#include "geometry/textless_signs.h"
#include "rewrite/placement/formula_rules.h"
#include "rewrite/placement/formula_slots.h"
#include "rewrite/placement/glyph_filters.h"
#include "rewrite/placement/touching_symbols.h"
#include "segment/glyph_order.h"

namespace zvk::rewrite {

namespace {

// Thresholds of measuring the slot a formula's translation reserves. Reaches
// are multiples of the text's font size.
namespace thresholds {
// Anchor letter (multiples of the size): the source glyph of the letter a
// script follows starts at most this far right of the formula's left edge
// and has its baseline within this of the formula's (its size and left
// reach: formula_slot_thresholds).
constexpr float kAnchorLetterReachRightOverSize = 0.45f;
constexpr float kAnchorLetterDropOverSize = 0.7f;
}  // namespace thresholds

constexpr char32_t kOpen = 0x27E6;
constexpr char32_t kClose = 0x27E7;
constexpr char32_t kIdeographicSpace = 0x3000;

float origin_x(const Glyph& g) { return g.matrix[4]; }

// How far right a glyph reaches: its box and origin, but no further than its
// advance when it has one (a box padded past the pen would widen the gap).
float reach(const Glyph& g) {
    float r = edge_max(edge_max(g.bbox[0], g.bbox[2]), origin_x(g));
    if (g.advance[0] > 0) r = edge_min(r, origin_x(g) + g.advance[0]);
    return r;
}

// The right edge of the box of the glyph that stands rightmost by its origin
// (the later one on a tie); NaN for no glyphs.
float last_box_right(std::span<const Glyph* const> glyphs) {
    const Glyph* last = nullptr;
    for (const Glyph* g : glyphs) {
        if (last == nullptr || !(origin_x(*g) < origin_x(*last))) last = g;
    }
    if (last == nullptr) return std::numeric_limits<float>::quiet_NaN();
    return edge_max(last->bbox[0], last->bbox[2]);
}

std::optional<char> first_ascii_letter(std::string_view text) {
    for (char c : text) {
        if (is_ascii_letter(c)) return c;
    }
    return std::nullopt;
}

// The number a placeholder's content names: an optional "+" and one or more
// ASCII digits, at most 99.
std::optional<std::size_t> placeholder_number(std::span<const char32_t> content) {
    std::size_t i = 0;
    if (i < content.size() && content[i] == U'+') ++i;
    if (i == content.size()) return std::nullopt;
    std::size_t n = 0;
    for (; i < content.size(); ++i) {
        if (!is_ascii_digit(content[i])) return std::nullopt;
        n = n * 10 + (content[i] - U'0');
        if (n > 99) return std::nullopt;
    }
    return n;
}

class Reservation {
public:
    Reservation(std::span<const Glyph* const> glyphs, float size, const geometry::FormulaGroups& groups,
                std::span<const Glyph* const> symbols, std::span<const Region* const> paths, float skew)
        : glyphs_(glyphs), size_(size), groups_(groups),
          companions_(find_formula_companions(groups, glyphs, symbols)), paths_(paths),
          lean_(slanted_overhang(skew, size)) {
        for (const Glyph* g : glyphs) by_id_.emplace(g->id, g);
    }

    ReservedSlots run(std::span<const char32_t> t) {
        ReservedSlots result;
        std::size_t i = 0;
        while (i < t.size()) {
            if (t[i] != kOpen) {
                copy(t[i++]);
                continue;
            }
            std::size_t close = i + 1;
            while (close < t.size() && t[close] != kClose) ++close;
            const auto n = close < t.size() ? placeholder_number(t.subspan(i + 1, close - i - 1)) : std::nullopt;
            if (!n || *n >= groups_.size()) {
                copy(t[i++]);
                continue;
            }
            // A slanted character right before the slot leans over its
            // start: the slot leaves that room before the formula (the
            // move puts it there), so the lean falls on blank paper. A
            // script kept at its letter's offset takes none.
            const SlotWidth w = slot_width(*n);
            result.widths[*n] = w.width + (!w.anchored && follows_ink() ? lean_ : 0.0f);
            result.extents[*n] = measure_slot_extent(glyphs_, groups_[*n], size_, companions_[*n], paths_);
            push(U'0' + static_cast<char32_t>(*n / 10));
            push(U'0' + static_cast<char32_t>(*n % 10));
            push(kIdeographicSpace);
            i = close + 1;
        }
        result.text = from_code_points(out_);
        return result;
    }

private:
    void push(char32_t c) {
        out_.push_back(c);
        if (is_ascii_digit(c)) {
            trailing_digits_ = std::min<std::size_t>(trailing_digits_ + 1, 2);
            slot_tail_ = false;
        } else {
            slot_tail_ = c == kIdeographicSpace && (slot_tail_ || trailing_digits_ == 2);
            trailing_digits_ = 0;
        }
    }

    // A translation's own ideographic space after two digits ("表 12　与"),
    // or right after a slot, would read as a slot (or part of one) once the
    // text is laid out: it is set as an ordinary space.
    void copy(char32_t c) {
        const bool would_join_slot = trailing_digits_ == 2 || slot_tail_;
        push(c == kIdeographicSpace && would_join_slot ? U' ' : c);
    }

    // The slot would start right after a character with ink.
    bool follows_ink() const { return !out_.empty() && !is_unicode_white_space(out_.back()); }

    std::optional<char> letter_before() const {
        for (std::size_t k = out_.size(); k > 0; --k) {
            if (is_unicode_white_space(out_[k - 1])) continue;
            if (is_ascii_letter(out_[k - 1])) return static_cast<char>(out_[k - 1]);
            return std::nullopt;
        }
        return std::nullopt;
    }

    struct SlotWidth {
        float width = 0.0f;
        bool anchored = false;  // measured from the letter a script hangs on
    };

    SlotWidth slot_width(std::size_t n) const {
        std::vector<const Glyph*> members;
        for (const std::uint32_t id : groups_[n]) {
            if (const auto it = by_id_.find(id); it != by_id_.end()) members.push_back(it->second);
        }
        if (members.empty()) return {};
        float minx = std::numeric_limits<float>::quiet_NaN();
        float maxr = minx;
        // The move into the slot puts the leftmost box or origin of the
        // formula and its companions at the slot's start; measured from the
        // origins alone, a box that starts left of its origin (a wide hat, an
        // italic's overhang) pushed the formula's end past the slot, over the
        // text after it.
        for (const Glyph* g : members) {
            minx = edge_min(minx, edge_min(origin_x(*g), g->bbox[0]));
            maxr = edge_max(maxr, reach(*g));
        }
        // The formula's last glyph has nothing of the formula drawn after it:
        // its whole box is ink the text after the slot must clear. A bar
        // whose pen was pulled back under its box reached past a slot
        // bounded by its advance, under the next character, and that run
        // had to go.
        maxr = edge_max(maxr, last_box_right(members));
        // The symbols without text that touch the formula move into the slot
        // with it, so it is wide enough for them too; a script still hangs
        // on its letter by the formula's own left edge.
        const float own_minx = minx;
        for (const Glyph* c : companions_[n]) {
            minx = edge_min(minx, edge_min(origin_x(*c), c->bbox[0]));
            maxr = edge_max(maxr, reach(*c));
        }
        // So are the formula's rules: a fraction bar reaches a little past
        // its numerator and denominator, and keeps some room beyond.
        for (const Region* r : find_formula_rules(members, paths_)) {
            minx = edge_min(minx, r->bbox[0] - formula_rule_margin(size_));
            maxr = edge_max(maxr, r->bbox[2] + formula_rule_margin(size_));
        }
        float width = std::isfinite(minx) && minx < maxr ? maxr - minx : 0.0f;
        const std::optional<char> letter = letter_before();
        if (!letter || !is_script_formula(members, size_)) return {width};
        // The translation already holds the letter the script hangs on (x²
        // after "x"): the slot covers only what stands right of that letter.
        const float median = geometry::upper_median_baseline(members);
        std::vector<const Glyph*> candidates;
        for (const Glyph* g : glyphs_) {
            if (std::find(groups_[n].begin(), groups_[n].end(), g->id) != groups_[n].end()) continue;
            const float x = origin_x(*g);
            if (holds_ascii_letter(g->unicode) &&
                g->font_size > formula_slot_thresholds::kMinAnchorLetterSizeOverSize * size_ &&
                own_minx - formula_slot_thresholds::kAnchorLetterReachLeftOverSize * size_ <= x &&
                x <= own_minx + thresholds::kAnchorLetterReachRightOverSize * size_ &&
                std::fabs(g->matrix[5] - median) <= thresholds::kAnchorLetterDropOverSize * size_) {
                candidates.push_back(g);
            }
        }
        const Glyph* anchor = find_anchor_glyph(candidates, static_cast<char32_t>(*letter));
        if (anchor && first_ascii_letter(anchor->unicode) == letter) return {std::fmax(maxr - reach(*anchor), 0.0f), true};
        return {width};
    }

    std::span<const Glyph* const> glyphs_;
    float size_;
    const geometry::FormulaGroups& groups_;
    std::vector<std::vector<const Glyph*>> companions_;  // by group
    std::span<const Region* const> paths_;
    float lean_ = 0.0f;  // slanted_overhang of the text at the segment's size
    std::unordered_map<std::uint32_t, const Glyph*> by_id_;
    std::vector<char32_t> out_;
    std::size_t trailing_digits_ = 0;  // ASCII digits that end the output, at most 2
    bool slot_tail_ = false;           // the output ends in two digits and one or more U+3000
};

}  // namespace

std::string drop_textless_placeholders(std::string_view text, std::span<const Glyph* const> segment_glyphs) {
    if (text.find("\u27E6") == std::string_view::npos) return std::string(text);
    const float size = geometry::typical_glyph_size(segment_glyphs);
    const geometry::FormulaGroups groups = geometry::analyze_segment_glyph_runs(segment_glyphs, size);
    std::vector<bool> textless(groups.size(), false);
    std::vector<std::optional<std::string>> written(groups.size());
    bool any = false;
    for (std::size_t k = 0; k < groups.size(); ++k) {
        textless[k] = geometry::is_textless_group(groups[k], segment_glyphs);
        if (!textless[k]) written[k] = geometry::overlay_text_of_sign_group(groups[k], segment_glyphs);
        any = any || textless[k] || written[k];
    }
    if (!any) return std::string(text);
    const std::vector<char32_t> t = to_code_points(text);
    std::vector<char32_t> out;
    std::size_t i = 0;
    while (i < t.size()) {
        std::size_t close = i + 1;
        while (t[i] == kOpen && close < t.size() && t[close] != kClose) ++close;
        const auto n = t[i] == kOpen && close < t.size() ? placeholder_number(std::span(t).subspan(i + 1, close - i - 1))
                                                         : std::nullopt;
        if (!n || *n >= groups.size() || !(textless[*n] || written[*n])) {
            out.push_back(t[i++]);
            continue;
        }
        i = close + 1;
        if (written[*n]) {
            for (const char c : *written[*n]) out.push_back(static_cast<char32_t>(c));
            continue;
        }
        // The token stood between two spaces: one of them goes with it.
        if (!out.empty() && out.back() == U' ' && i < t.size() && t[i] == U' ') ++i;
    }
    return from_code_points(out);
}

ReservedSlots reserve_formula_slots(std::string_view text, std::span<const Glyph* const> segment_glyphs,
                                    std::span<const Glyph* const> unmapped_symbols,
                                    std::span<const Region* const> paths, float skew) {
    const float size = geometry::typical_glyph_size(segment_glyphs);
    const geometry::FormulaGroups groups = geometry::analyze_segment_glyph_runs(segment_glyphs, size);
    if (groups.empty()) return {std::string(text), {}, {}};
    const std::vector<char32_t> t = to_code_points(text);
    return Reservation(segment_glyphs, size, groups, unmapped_symbols, paths, skew).run(t);
}

}  // namespace zvk::rewrite
